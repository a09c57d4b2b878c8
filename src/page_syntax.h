// The syntax of a template's placeholders, in one place: which bytes make a
// name, the texts of the three markers around a name, and the name of the
// entry that lists the options a kept block leaves out. Every reader of the
// syntax (configuration, classification, the token page, expansion, the
// findings) takes it from here, so a change of a rule is one change. The
// literal reference implementations (src/template/*_reference.cpp) keep
// copies of their own on purpose: they are the independent oracles the fast
// code is tested against, and a shared mistake would hide in both.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace syntax {

// The 63 name characters: the letters A to Z and a to z, the digits and "_".
// No other byte, and no byte of 0x80 or above, is one. This is the rule;
// kNameCharacters and every table of name characters are made from it.
constexpr bool isNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

namespace detail {

// The name characters in byte order, as a text ended by a zero byte.
struct NameCharacterText {
  char text[64] = {};
  constexpr NameCharacterText() {
    std::size_t size = 0;
    for (int c = 1; c < 256; ++c) {
      if (isNameCharacter(static_cast<char>(c))) text[size++] = static_cast<char>(c);
    }
  }
};
inline constexpr NameCharacterText kNameCharacterText{};

}  // namespace detail

// The name characters as a text, for the searches of the standard library
// (find_first_not_of); sizeof gives their count and the zero byte.
inline constexpr const char (&kNameCharacters)[64] = detail::kNameCharacterText.text;
static_assert(kNameCharacters[62] != '\0' && kNameCharacters[63] == '\0', "63 name characters");

// The option filter compares the letters A to Z without their case, and
// every other byte as it is: `c` with A to Z folded to a to z.
constexpr char foldedOptionByte(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether `text` begins with `prefix`, the two compared as the option filter
// compares: byte by byte, folded (foldedOptionByte).
constexpr bool beginsFolded(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (foldedOptionByte(text[i]) != foldedOptionByte(prefix[i])) return false;
  }
  return true;
}

// The sign that opens every form of a name: the dollar form is "$" + name.
inline constexpr char kDollar = '$';

// A marker is kMarkerOpen + "$" + name + kMarkerClose, with exactly one blank
// on each side; a begin marker ends in kBeginClose, an end marker in
// kEndClose, in place of kMarkerClose.
inline constexpr std::string_view kMarkerOpen = "<!-- ";
inline constexpr std::string_view kMarkerClose = " -->";
inline constexpr std::string_view kBeginWord = "_begin";
inline constexpr std::string_view kEndWord = "_end";
inline constexpr std::string_view kBeginClose = "_begin -->";
inline constexpr std::string_view kEndClose = "_end -->";

// The bytes that a marker of each kind adds to its name's length.
inline constexpr std::size_t kMarkerExtra = kMarkerOpen.size() + 1 + kMarkerClose.size();
inline constexpr std::size_t kBeginMarkerExtra = kMarkerOpen.size() + 1 + kBeginClose.size();
inline constexpr std::size_t kEndMarkerExtra = kMarkerOpen.size() + 1 + kEndClose.size();

// The entry whose text lists the option values that kept blocks leave out; it
// is never expanded as a placeholder and never read from a file.
inline constexpr char kOptionListName[] = "IndexKihagy";

// The option element of a value, as the option filter of kept blocks looks
// for it at the start of a line: kOptionStart + value + kOptionEnd, the
// letters A to Z in any case.
inline constexpr std::string_view kOptionStart = "<option value=\"";
inline constexpr std::string_view kOptionEnd = "\">";

// Whether the `size` bytes at `at` begin with an option start, in any case of
// its letters.
constexpr bool optionStartAt(const char* at, std::size_t size) {
  return beginsFolded(std::string_view(at, size), kOptionStart);
}

inline std::string optionText(const std::string& value) {
  return std::string(kOptionStart) + value + std::string(kOptionEnd);
}

inline std::string dollarForm(const std::string& name) {
  return kDollar + name;
}

inline std::string marker(const std::string& name) {
  return std::string(kMarkerOpen) + kDollar + name + std::string(kMarkerClose);
}

inline std::string beginMarker(const std::string& name) {
  return std::string(kMarkerOpen) + kDollar + name + std::string(kBeginClose);
}

inline std::string endMarker(const std::string& name) {
  return std::string(kMarkerOpen) + kDollar + name + std::string(kEndClose);
}

}  // namespace syntax
