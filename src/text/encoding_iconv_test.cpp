// Checks the reference table against the C library's own ISO 8859-2
// converter. Built only where the C library has iconv (not with mingw).
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdint>
#include <string>
#include <vector>

#include "generator.h"

namespace {

std::string utf8Of(uint32_t code) {
  std::string text;
  if (code < 0x80) {
    text += static_cast<char>(code);
  } else if (code < 0x800) {
    text += static_cast<char>(0xC0 | code >> 6);
    text += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    text += static_cast<char>(0xE0 | code >> 12);
    text += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    text += static_cast<char>(0x80 | (code & 0x3F));
  }
  return text;
}

std::string reference(uint32_t code) {
  return "&#" + std::to_string(code) + ";";
}

// glibc's converter knows ISO 8859-2 independently of our table.
TEST(EncodingTest, ReferenceTableAgreesWithIconv) {
  iconv_t converter = iconv_open("ISO-8859-2", "UTF-32LE");
  ASSERT_NE(reinterpret_cast<iconv_t>(-1), converter);
  std::vector<uint32_t> mismatches;
  for (uint32_t code = 1; code <= 0xFFFF; ++code) {
    char in[4] = {static_cast<char>(code), static_cast<char>(code >> 8), 0, 0};
    char out[4];
    char* inAt = in;
    char* outAt = out;
    size_t inLeft = sizeof in;
    size_t outLeft = sizeof out;
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    const bool converted =
        iconv(converter, &inAt, &inLeft, &outAt, &outLeft) != static_cast<size_t>(-1) &&
        outAt == out + 1;
    int expectedByte = converted ? static_cast<uint8_t>(out[0]) : -1;
    // Where our table differs on purpose: the C1 controls from 151 on and the
    // no-break space get references.
    if (code >= 151 && code <= 0xA0) expectedByte = -1;
    const std::string expected =
        expectedByte >= 0 ? std::string(1, static_cast<char>(expectedByte)) : reference(code);
    if (Generator::utf8ToReferences(utf8Of(code).c_str()) != expected) mismatches.push_back(code);
  }
  iconv_close(converter);
  EXPECT_EQ(std::vector<uint32_t>{}, mismatches);
}

// The four-byte forms as glibc encodes them: each is the reference of its code.
TEST(EncodingTest, FourByteFormsAgreeWithIconv) {
  iconv_t encoder = iconv_open("UTF-8", "UTF-32LE");
  ASSERT_NE(reinterpret_cast<iconv_t>(-1), encoder);
  std::vector<uint32_t> mismatches;
  for (uint32_t code = 0x10000; code <= 0x10FFFF; ++code) {
    char in[4] = {static_cast<char>(code), static_cast<char>(code >> 8),
                  static_cast<char>(code >> 16), 0};
    char out[5] = {};
    char* inAt = in;
    char* outAt = out;
    size_t inLeft = sizeof in;
    size_t outLeft = sizeof out - 1;
    iconv(encoder, nullptr, nullptr, nullptr, nullptr);
    if (iconv(encoder, &inAt, &inLeft, &outAt, &outLeft) == static_cast<size_t>(-1) ||
        outAt != out + 4 || Generator::utf8ToReferences(out) != reference(code)) {
      mismatches.push_back(code);
    }
  }
  iconv_close(encoder);
  EXPECT_EQ(std::vector<uint32_t>{}, mismatches);
}

}  // namespace
