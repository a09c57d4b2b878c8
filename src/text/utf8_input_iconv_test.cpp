// Checks the 8-bit tables against the C library's own converters. Built only
// where the C library has iconv (not with mingw).
#include <gtest/gtest.h>
#include <iconv.h>

#include <string>
#include <vector>

#include "text/utf8_input.h"

namespace {

// `byte` converted by iconv from `charset` to UTF-8; empty when iconv finds
// no character for it.
std::string iconvToUtf8(const char* charset, unsigned char byte) {
  iconv_t converter = iconv_open("UTF-8", charset);
  EXPECT_NE(reinterpret_cast<iconv_t>(-1), converter) << charset;
  char in[1] = {static_cast<char>(byte)};
  char out[8];
  char* inAt = in;
  char* outAt = out;
  size_t inLeft = sizeof in;
  size_t outLeft = sizeof out;
  const bool converted =
      iconv(converter, &inAt, &inLeft, &outAt, &outLeft) != static_cast<size_t>(-1);
  iconv_close(converter);
  return converted ? std::string(out, outAt) : std::string();
}

TEST(Utf8InputTest, EightBitTablesAgreeWithIconv) {
  std::vector<int> mismatches;
  for (int byte = 0; byte < 256; ++byte) {
    const auto b = static_cast<unsigned char>(byte);
    const std::string oneByte(1, static_cast<char>(b));
    if (eightBitToUtf8(oneByte, DecidedIso8859_2) != iconvToUtf8("ISO-8859-2", b)) {
      mismatches.push_back(byte);
    }
    // The bytes Windows-1250 leaves undefined, which iconv refuses, stand for
    // the C1 control of their own number.
    std::string windows = iconvToUtf8("CP1250", b);
    if (windows.empty()) windows = {static_cast<char>(0xC2), static_cast<char>(b)};
    if (eightBitToUtf8(oneByte, DecidedWindows1250) != windows) mismatches.push_back(0x100 + byte);
  }
  EXPECT_EQ(std::vector<int>{}, mismatches);
}

}  // namespace
