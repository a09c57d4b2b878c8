#include "text/encoding.h"

#include <array>
#include <charconv>
#include <cstddef>

#include "generator.h"
#include "text/encoding_tables.h"

namespace encoding_tables {
namespace {

struct ByteRange {
  uint8_t first;
  uint8_t last;
};

struct CodeRange {
  uint16_t first;
  uint16_t last;
};

// Every diacritic byte of `diacritics` pairs with every letter of `letters`
// (written in lower case; the capital pairs too).
struct AnselRow {
  const char* diacritics;
  const char* letters;
};

// The characters that the UTF-8 candidate recognises: accented Latin letters
// and a few signs, the Greek and the basic Cyrillic letters, two dashes, two
// quotation marks and the euro sign (262 characters).
constexpr CodeRange kUtf8Recognised[] = {
    {0x00A0, 0x00A3}, {0x00A5, 0x00A7}, {0x00AB, 0x00AB}, {0x00B0, 0x00B1}, {0x00BB, 0x00BB},
    {0x00BF, 0x00DD}, {0x00DF, 0x00FD}, {0x00FF, 0x0101}, {0x0104, 0x0107}, {0x010C, 0x0113},
    {0x0118, 0x011B}, {0x012A, 0x012B}, {0x0139, 0x013A}, {0x013D, 0x013E}, {0x0141, 0x0144},
    {0x0147, 0x0148}, {0x014C, 0x014D}, {0x0150, 0x0155}, {0x0158, 0x0165}, {0x0168, 0x016B},
    {0x016E, 0x0171}, {0x0178, 0x017E}, {0x01CD, 0x01CE}, {0x0391, 0x03A1}, {0x03A3, 0x03A9},
    {0x03B1, 0x03C1}, {0x03C3, 0x03C9}, {0x0401, 0x0401}, {0x0410, 0x044F}, {0x0451, 0x0451},
    {0x2013, 0x2014}, {0x201D, 0x201E}, {0x20AC, 0x20AC},
};

// The upper half of ISO 8859-2, the byte 96 and four control bytes (101 bytes).
constexpr ByteRange kLatin2Counted[] = {{0x12, 0x15}, {0x96, 0x96}, {0xA0, 0xFF}};

// Code page 852 without most of its line-drawing characters and its currency
// sign (115 bytes).
constexpr ByteRange kDos852Counted[] = {
    {0x12, 0x15}, {0x80, 0xB2}, {0xB5, 0xBA}, {0xBC, 0xBE}, {0xC1, 0xC2},
    {0xC5, 0xC8}, {0xCD, 0xCE}, {0xD0, 0xD8}, {0xDB, 0xF1}, {0xF4, 0xFE},
};
// Ogonek and caron: possible in code page 852 text, but no evidence for it.
constexpr ByteRange kDos852Accepted[] = {{0xF2, 0xF3}};

constexpr ByteRange kAnselDiacritics[] = {{0xE0, 0xFB}};
constexpr AnselRow kAnselRows[] = {
    {"\xE0\xE1\xE5", "aeiou"},
    {"\xE2", "aceilnorsuyz"},
    {"\xE3", "aeiosu"},
    {"\xE4\xFA\xFB", "anou"},
    {"\xE6\xEA", "a"},
    {"\xE7", "uz"},
    {"\xE8", "aeiouy"},
    {"\xE9", "acdelnrstz"},
    {"\xED", "dl"},
    {"\xEE", "ou"},
    {"\xF0\xF1\xF7\xF8\xF9", "acest"},
};
constexpr ByteRange kAnselPrefixes[] = {{0x1B, 0x1B}, {0xC3, 0xC3}};
constexpr ByteRange kAnselSingles[] = {{0x97, 0x97}, {0xA0, 0xA3}, {0xA5, 0xA6},
                                       {0xAD, 0xAD}, {0xB1, 0xB3}, {0xB5, 0xB6}};

// The characters of the bytes A1 to FF in ISO 8859-2.
constexpr uint8_t kIsoHighFirst = 0xA1;
constexpr uint16_t kIsoHigh[] = {
    /* A1 */ 0x0104, 0x02D8, 0x0141, 0x00A4, 0x013D, 0x015A, 0x00A7, 0x00A8,
    /* A9 */ 0x0160, 0x015E, 0x0164, 0x0179, 0x00AD, 0x017D, 0x017B,
    /* B0 */ 0x00B0, 0x0105, 0x02DB, 0x0142, 0x00B4, 0x013E, 0x015B, 0x02C7,
    /* B8 */ 0x00B8, 0x0161, 0x015F, 0x0165, 0x017A, 0x02DD, 0x017E, 0x017C,
    /* C0 */ 0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    /* C8 */ 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    /* D0 */ 0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,
    /* D8 */ 0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    /* E0 */ 0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    /* E8 */ 0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
    /* F0 */ 0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    /* F8 */ 0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};
static_assert(sizeof(kIsoHigh) / sizeof(kIsoHigh[0]) == 0x100 - kIsoHighFirst,
              "one character for every byte from A1 to FF");

// Codes from 1 up to this bound are written as the byte of the same value;
// the rest of the C1 controls, 151 to 159, get references, and so does the
// no-break space: no code is written as the byte A0.
constexpr uint16_t kOwnByteLast = 150;

// --- Lookup tables built from the lists above ---

struct ByteTraits {
  ByteRole latin2 = RoleIgnored;
  ByteRole dos852 = RoleIgnored;
  AnselRole ansel = AnselNothing;
  uint8_t utf8Length = 0;     // of the sequences this byte opens, 0 when none
  uint32_t anselLetters = 0;  // of a diacritic byte: the letterBit of its row
  uint32_t letterBit = 0;     // of a letter, the same for both cases; else 0
};

constexpr uint32_t letterBitOf(uint8_t byte) {
  if (byte >= 'a' && byte <= 'z') return 1u << (byte - 'a');
  if (byte >= 'A' && byte <= 'Z') return 1u << (byte - 'A');
  return 0;
}

template <std::size_t N, typename Setter>
constexpr void forEachByte(const ByteRange (&ranges)[N], Setter set) {
  for (const ByteRange& range : ranges) {
    for (int byte = range.first; byte <= range.last; ++byte) set(byte);
  }
}

constexpr std::array<ByteTraits, 256> buildByteTraits() {
  std::array<ByteTraits, 256> traits{};
  for (int byte = 0x81; byte <= 0xFF; ++byte) {
    traits[byte].latin2 = RoleDisqualifying;
    traits[byte].dos852 = RoleDisqualifying;
    traits[byte].ansel = AnselDisqualifying;
  }
  forEachByte(kLatin2Counted, [&](int byte) { traits[byte].latin2 = RoleCounted; });
  forEachByte(kDos852Counted, [&](int byte) { traits[byte].dos852 = RoleCounted; });
  forEachByte(kDos852Accepted, [&](int byte) { traits[byte].dos852 = RoleIgnored; });
  // The ANSEL scan tests diacritic, prefix, single in this order; assigning
  // in the reverse order lets the earlier test win should the sets overlap.
  forEachByte(kAnselSingles, [&](int byte) { traits[byte].ansel = AnselSingle; });
  forEachByte(kAnselPrefixes, [&](int byte) { traits[byte].ansel = AnselPrefix; });
  forEachByte(kAnselDiacritics, [&](int byte) { traits[byte].ansel = AnselDiacritic; });
  for (const AnselRow& row : kAnselRows) {
    for (const char* d = row.diacritics; *d != '\0'; ++d) {
      for (const char* l = row.letters; *l != '\0'; ++l) {
        traits[static_cast<uint8_t>(*d)].anselLetters |= letterBitOf(static_cast<uint8_t>(*l));
      }
    }
  }
  for (int byte = 0; byte <= 0xFF; ++byte) traits[byte].letterBit = letterBitOf(byte);
  for (const CodeRange& range : kUtf8Recognised) {
    for (uint32_t code = range.first; code <= range.last; ++code) {
      if (code < 0x800) {
        traits[0xC0 | (code >> 6)].utf8Length = 2;
      } else {
        traits[0xE0 | (code >> 12)].utf8Length = 3;
      }
    }
  }
  return traits;
}

constexpr std::array<ByteTraits, 256> kByteTraits = buildByteTraits();

// Bytes that no candidate counts or reacts to while none waits for a next
// byte. The zero byte ends a text and is never neutral.
constexpr std::array<bool, 256> buildNeutralBytes() {
  std::array<bool, 256> neutral{};
  for (int byte = 1; byte < 256; ++byte) {
    const ByteTraits& traits = kByteTraits[byte];
    neutral[byte] = traits.latin2 == RoleIgnored && traits.dos852 == RoleIgnored &&
                    traits.ansel == AnselNothing && traits.utf8Length == 0;
  }
  return neutral;
}

constexpr std::array<bool, 256> kNeutralBytes = buildNeutralBytes();

constexpr uint32_t utf8SetSize() {
  uint32_t last = 0;
  for (const CodeRange& range : kUtf8Recognised) last = range.last > last ? range.last : last;
  return last + 1;
}

constexpr uint32_t kUtf8SetSize = utf8SetSize();

constexpr std::array<uint64_t, (kUtf8SetSize + 63) / 64> buildUtf8Set() {
  std::array<uint64_t, (kUtf8SetSize + 63) / 64> set{};
  for (const CodeRange& range : kUtf8Recognised) {
    for (uint32_t code = range.first; code <= range.last; ++code) {
      set[code / 64] |= uint64_t{1} << (code % 64);
    }
  }
  return set;
}

constexpr std::array<uint64_t, (kUtf8SetSize + 63) / 64> kUtf8Set = buildUtf8Set();

constexpr uint32_t referenceTableSize() {
  uint32_t last = kOwnByteLast;
  for (uint16_t code : kIsoHigh) last = code > last ? code : last;
  return last + 1;
}

// The byte of every code below the table's size; 0 where there is none (the
// code 0 never reaches the table).
constexpr std::array<uint8_t, referenceTableSize()> buildReferenceBytes() {
  std::array<uint8_t, referenceTableSize()> bytes{};
  for (std::size_t i = 0; i < std::size(kIsoHigh); ++i) {
    bytes[kIsoHigh[i]] = static_cast<uint8_t>(kIsoHighFirst + i);
  }
  for (uint16_t code = 1; code <= kOwnByteLast; ++code) bytes[code] = static_cast<uint8_t>(code);
  return bytes;
}

constexpr std::array<uint8_t, referenceTableSize()> kReferenceBytes = buildReferenceBytes();

inline bool inUtf8Set(uint32_t code) {
  return code < kUtf8SetSize && (kUtf8Set[code / 64] >> (code % 64) & 1) != 0;
}

inline int lookUpReferenceByte(uint32_t code) {
  if (code == 0 || code >= kReferenceBytes.size() || kReferenceBytes[code] == 0) return -1;
  return kReferenceBytes[code];
}

inline bool inByteRange(char byte, uint8_t first, uint8_t last) {
  const uint8_t value = static_cast<uint8_t>(byte);
  return value >= first && value <= last;
}

// The code of the well-formed four-byte form at `at` (U+10000 to U+10FFFF),
// or 0 when `at` holds none. The zero byte is no continuation byte, so the
// test stops at the end of the text.
inline uint32_t fourByteCode(const char* at) {
  const uint8_t lead = static_cast<uint8_t>(at[0]);
  if (lead < 0xF0 || lead > 0xF4) return 0;
  const uint8_t low = lead == 0xF0 ? 0x90 : 0x80;
  const uint8_t high = lead == 0xF4 ? 0x8F : 0xBF;
  if (!inByteRange(at[1], low, high) || !inByteRange(at[2], 0x80, 0xBF) ||
      !inByteRange(at[3], 0x80, 0xBF)) {
    return 0;
  }
  return (lead & 0x07u) << 18 | (static_cast<uint8_t>(at[1]) & 0x3Fu) << 12 |
         (static_cast<uint8_t>(at[2]) & 0x3Fu) << 6 | (static_cast<uint8_t>(at[3]) & 0x3Fu);
}

// --- The candidates, each fed one byte at a time ---

class Utf8Counter {
 public:
  void take(uint8_t byte) {
    if (length_ == 0) {
      length_ = kByteTraits[byte].utf8Length;
      code_ = byte & (0x7Fu >> length_);
      taken_ = 1;
      wellFormed_ = true;
      return;
    }
    // The byte is used up by the pending sequence whatever it is.
    wellFormed_ = wellFormed_ && (byte & 0xC0) == 0x80;
    code_ = code_ << 6 | (byte & 0x3F);
    if (++taken_ < length_) return;
    if (wellFormed_ && inUtf8Set(code_)) ++count_;
    length_ = 0;
  }
  int64_t count() const { return count_; }
  // No sequence is pending: a byte that opens none changes nothing.
  bool idle() const { return length_ == 0; }

 private:
  int64_t count_ = 0;
  int length_ = 0;  // of the pending sequence, 0 when none is pending
  int taken_ = 0;
  uint32_t code_ = 0;
  bool wellFormed_ = true;
};

class RoleCounter {
 public:
  void take(ByteRole role) {
    if (count_ < 0) return;
    if (role == RoleCounted) ++count_;
    if (role == RoleDisqualifying) count_ = -1;
  }
  int64_t count() const { return count_; }

 private:
  int64_t count_ = 0;
};

class AnselCounter {
 public:
  void take(uint8_t byte) {
    if (count_ < 0) return;
    if (skipNext_) {
      skipNext_ = false;
      return;
    }
    const ByteTraits& traits = kByteTraits[byte];
    if ((pendingLetters_ & traits.letterBit) != 0) {
      ++count_;
      pendingLetters_ = 0;
      return;
    }
    pendingLetters_ = 0;
    switch (traits.ansel) {
      case AnselDiacritic:
        pendingLetters_ = traits.anselLetters;
        break;
      case AnselPrefix:
        ++count_;
        skipNext_ = true;
        break;
      case AnselSingle:
        ++count_;
        break;
      case AnselDisqualifying:
        count_ = -1;
        break;
      case AnselNothing:
        break;
    }
  }
  int64_t count() const { return count_; }
  // Nothing waits for this byte: a byte of no ANSEL role changes nothing.
  bool idle() const { return count_ < 0 || (pendingLetters_ == 0 && !skipNext_); }

 private:
  int64_t count_ = 0;
  uint32_t pendingLetters_ = 0;  // letters that complete the diacritic before
  bool skipNext_ = false;        // the byte before was a prefix
};

}  // namespace

ByteRole latin2Role(uint8_t byte) {
  return kByteTraits[byte].latin2;
}
ByteRole dos852Role(uint8_t byte) {
  return kByteTraits[byte].dos852;
}
AnselRole anselRole(uint8_t byte) {
  return kByteTraits[byte].ansel;
}

bool anselPairs(uint8_t diacritic, uint8_t letter) {
  return kByteTraits[diacritic].ansel == AnselDiacritic &&
         (kByteTraits[diacritic].anselLetters & kByteTraits[letter].letterBit) != 0;
}

int utf8SequenceLength(uint8_t byte) {
  return kByteTraits[byte].utf8Length;
}
bool utf8Recognised(uint32_t code) {
  return inUtf8Set(code);
}
int referenceByte(uint32_t code) {
  return lookUpReferenceByte(code);
}

CandidateCounts countCandidates(const char* text) {
  Utf8Counter utf8;
  RoleCounter latin2;
  RoleCounter dos852;
  AnselCounter ansel;
  for (const char* at = text; *at != '\0'; ++at) {
    // Most text is plain ASCII, which no candidate counts: skip it while no
    // candidate waits for the next byte.
    if (utf8.idle() && ansel.idle()) {
      while (kNeutralBytes[static_cast<uint8_t>(*at)]) ++at;
      if (*at == '\0') break;
    }
    const uint8_t byte = static_cast<uint8_t>(*at);
    utf8.take(byte);
    latin2.take(kByteTraits[byte].latin2);
    dos852.take(kByteTraits[byte].dos852);
    ansel.take(byte);
  }
  return {utf8.count(), latin2.count(), dos852.count(), ansel.count()};
}

}  // namespace encoding_tables

TextEncoding detectEncoding(const char* text) {
  const encoding_tables::CandidateCounts counts = encoding_tables::countCandidates(text);
  if (counts.utf8 > 2) return EncodingUtf8;
  // A count must exceed 2 to win; on a tie the candidate named first keeps it.
  const struct {
    int64_t count;
    TextEncoding encoding;
  } candidates[] = {
      {counts.ansel, EncodingAnsel},
      {counts.dos852, EncodingDos852},
      {counts.latin2, EncodingLatin2},
  };
  int64_t best = 2;
  TextEncoding result = EncodingLatin2;
  for (const auto& candidate : candidates) {
    if (candidate.count > best) {
      best = candidate.count;
      result = candidate.encoding;
    }
  }
  if (counts.utf8 == 0 && counts.latin2 == 0 && counts.dos852 == 0 && counts.ansel == 0) {
    return EncodingDos852;
  }
  return result;
}

std::string Generator::utf8ToReferences(const char* text) {
  std::string result;
  const char* at = text;
  while (*at != '\0') {
    const uint8_t lead = static_cast<uint8_t>(*at);
    uint32_t code = encoding_tables::fourByteCode(at);
    if (code != 0) {
      // A character beyond U+FFFF, which only a reference can carry.
      at += 4;
    } else {
      // Sequence length by the lead byte; 0 for a byte that can only
      // continue. Any other use of F0 to FF opens three bytes.
      const int length = lead < 0x80 ? 1 : lead < 0xC0 ? 0 : lead < 0xE0 ? 2 : 3;
      if (length == 0) {
        // Written through, so that a stray byte costs nothing of the text.
        result += *at++;
        continue;
      }
      code = length == 1 ? lead : lead & (0x7Fu >> length);
      int taken = 1;
      for (; taken < length && at[taken] != '\0'; ++taken) {
        code = code << 6 | (static_cast<uint8_t>(at[taken]) & 0x3F);
      }
      if (taken < length || code == 0) {
        // Cut short by the end, or an overlong zero, which would otherwise
        // end the text early: the bytes go through as they are.
        result.append(at, taken);
        at += taken;
        continue;
      }
      at += length;
    }
    const int byte = encoding_tables::lookUpReferenceByte(code);
    if (byte >= 0) {
      result += static_cast<char>(byte);
    } else {
      char digits[8];  // up to 1114111, seven digits
      const std::to_chars_result written = std::to_chars(digits, digits + sizeof digits, code);
      result += "&#";
      result.append(digits, written.ptr);
      result += ';';
    }
  }
  return result;
}
