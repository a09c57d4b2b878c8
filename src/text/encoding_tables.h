// The character sets behind detectEncoding and Generator::utf8ToReferences,
// and the candidate counts of the classification. The sets are defined once,
// as lists, in encoding.cpp; the lookups below answer from tables built from
// those lists at compile time. They are exposed so that the tests can check
// the sets member by member.
#pragma once

#include <cstdint>

namespace encoding_tables {

// What a byte does to the Latin-2 or the DOS 852 count.
enum ByteRole : uint8_t {
  RoleIgnored,        // changes nothing
  RoleCounted,        // adds one
  RoleDisqualifying,  // the text cannot be in this encoding
};

// What a byte does to the ANSEL count when it is examined on its own.
enum AnselRole : uint8_t {
  AnselNothing,
  AnselDiacritic,      // counts together with a letter of its row after it
  AnselPrefix,         // counts and takes the next byte along
  AnselSingle,         // counts alone
  AnselDisqualifying,  // the text cannot be ANSEL
};

ByteRole latin2Role(uint8_t byte);
ByteRole dos852Role(uint8_t byte);
AnselRole anselRole(uint8_t byte);

// True when the diacritic byte `diacritic` followed by `letter` (lower case or
// capital) is one recognised ANSEL character.
bool anselPairs(uint8_t diacritic, uint8_t letter);

// 2 or 3 when `byte` opens a recognised UTF-8 character of that length,
// otherwise 0.
int utf8SequenceLength(uint8_t byte);

// True when the UTF-8 candidate recognises the character `code`.
bool utf8Recognised(uint32_t code);

// The byte that Generator::utf8ToReferences writes for the character `code`,
// or -1 when it writes a character reference.
int referenceByte(uint32_t code);

// The count of each candidate over the bytes before the first zero byte of
// `text`: the number of characters it recognised, or -1 when a byte
// disqualified it.
struct CandidateCounts {
  int64_t utf8;
  int64_t latin2;
  int64_t dos852;
  int64_t ansel;
};
CandidateCounts countCandidates(const char* text);

}  // namespace encoding_tables
