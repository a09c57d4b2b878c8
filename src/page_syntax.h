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
// No other byte, and no byte of 0x80 or above, is one.
inline constexpr char kNameCharacters[] =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";

constexpr bool isNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The option filter compares the letters A to Z without their case, and
// every other byte as it is: `c` with A to Z folded to a to z.
constexpr char foldedOptionByte(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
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
