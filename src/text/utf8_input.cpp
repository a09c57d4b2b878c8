#include "text/utf8_input.h"

#include <algorithm>
#include <cstring>

#include "text/encoding.h"
#include "text/string_utils.h"

namespace {

// The characters of the bytes 80 to FF.
using UpperHalf = char16_t[128];

constexpr UpperHalf kIso8859_2 = {
    0x0080, 0x0081, 0x0082, 0x0083, 0x0084, 0x0085, 0x0086, 0x0087,  // 80
    0x0088, 0x0089, 0x008A, 0x008B, 0x008C, 0x008D, 0x008E, 0x008F,  // 88
    0x0090, 0x0091, 0x0092, 0x0093, 0x0094, 0x0095, 0x0096, 0x0097,  // 90
    0x0098, 0x0099, 0x009A, 0x009B, 0x009C, 0x009D, 0x009E, 0x009F,  // 98
    0x00A0, 0x0104, 0x02D8, 0x0141, 0x00A4, 0x013D, 0x015A, 0x00A7,  // A0
    0x00A8, 0x0160, 0x015E, 0x0164, 0x0179, 0x00AD, 0x017D, 0x017B,  // A8
    0x00B0, 0x0105, 0x02DB, 0x0142, 0x00B4, 0x013E, 0x015B, 0x02C7,  // B0
    0x00B8, 0x0161, 0x015F, 0x0165, 0x017A, 0x02DD, 0x017E, 0x017C,  // B8
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,  // C0
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,  // C8
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,  // D0
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,  // D8
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,  // E0
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,  // E8
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,  // F0
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,  // F8
};

// Windows-1250 defines no character for 81, 83, 88, 90 and 98; each stands
// for the C1 control of its own number, so that no byte is lost.
constexpr UpperHalf kWindows1250 = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,  // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,  // 98
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,  // A0
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,  // A8
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,  // B8
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,  // C0
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,  // C8
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,  // D0
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,  // D8
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,  // E0
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,  // E8
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,  // F0
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,  // F8
};

unsigned char byteAt(std::string_view text, std::size_t at) {
  return at < text.size() ? static_cast<unsigned char>(text[at]) : 0;
}

bool inRange(unsigned char byte, unsigned char low, unsigned char high) {
  return byte >= low && byte <= high;
}

// The UTF-8 forms of the characters of the bytes 80 to FF in one encoding,
// each of two or three bytes: every 8-bit character is one of the Basic
// Multilingual Plane above 7F.
struct UpperForms {
  unsigned char length[128];
  char bytes[128][4];   // the form, and zero bytes after it
  std::size_t longest;  // the length of the longest form
};

UpperForms formsOf(const UpperHalf& upper) {
  UpperForms forms = {};
  for (std::size_t k = 0; k < 128; ++k) {
    const char32_t code = upper[k];
    char* bytes = forms.bytes[k];
    if (code < 0x800) {
      bytes[0] = static_cast<char>(0xC0 | code >> 6);
      bytes[1] = static_cast<char>(0x80 | (code & 0x3F));
      forms.length[k] = 2;
    } else {
      bytes[0] = static_cast<char>(0xE0 | code >> 12);
      bytes[1] = static_cast<char>(0x80 | (code >> 6 & 0x3F));
      bytes[2] = static_cast<char>(0x80 | (code & 0x3F));
      forms.length[k] = 3;
    }
    forms.longest = std::max<std::size_t>(forms.longest, forms.length[k]);
  }
  return forms;
}

const UpperForms& upperFormsOf(DecidedEncoding encoding) {
  static const UpperForms iso8859_2 = formsOf(kIso8859_2);
  static const UpperForms windows1250 = formsOf(kWindows1250);
  return encoding == DecidedWindows1250 ? windows1250 : iso8859_2;
}

// The top bit of each byte of a word of eight.
constexpr std::uint64_t kHighBits = 0x8080808080808080u;

// How many bytes of `text` are from 80 on, counted eight at a time.
std::size_t upperHalfBytes(std::string_view text) {
  std::size_t count = 0, at = 0;
  for (; at + 8 <= text.size(); at += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + at, 8);
    word &= kHighBits;
    // One bit a byte, summed into the top byte of the word.
    count += static_cast<std::size_t>(((word >> 7) * 0x0101010101010101u) >> 56);
  }
  for (; at < text.size(); ++at) count += static_cast<unsigned char>(text[at]) >> 7;
  return count;
}

// Converts `text`, read with the characters of `forms`, into UTF-8. With
// `untilWindows1250`, stops at the first byte from 80 to 9F, which makes the
// text Windows-1250, and returns false; otherwise returns true. A file may
// be megabytes long, and most of a page is ASCII: eight ASCII bytes are
// copied at once, and each other byte's form is written as one four-byte
// store from the table (its zero bytes past the form are overwritten by what
// follows, or cut). The text is made as long as its forms may make it, which
// is exactly their length for ISO 8859-2, whose forms are all two bytes long,
// and the room of the last store.
bool convertUpperHalf(std::string_view text, const UpperForms& forms, bool untilWindows1250,
                      std::string& utf8) {
  utf8.assign(text.size() + upperHalfBytes(text) * (forms.longest - 1) + 3, '\0');
  char* out = &utf8[0];
  for (std::size_t at = 0; at < text.size();) {
    std::uint64_t word;
    if (at + 8 <= text.size() && (std::memcpy(&word, text.data() + at, 8), true) &&
        (word & kHighBits) == 0) {
      std::memcpy(out, &word, 8);
      out += 8;
      at += 8;
      continue;
    }
    for (const std::size_t end = std::min(at + 8, text.size()); at < end; ++at) {
      const unsigned char byte = static_cast<unsigned char>(text[at]);
      if (byte < 0x80) {
        *out++ = static_cast<char>(byte);
        continue;
      }
      if (untilWindows1250 && byte < 0xA0) return false;
      std::memcpy(out, forms.bytes[byte - 0x80], 4);
      out += forms.length[byte - 0x80];
    }
  }
  utf8.resize(static_cast<std::size_t>(out - utf8.data()));
  return true;
}

}  // namespace

std::size_t wellFormedUtf8Length(std::string_view text, std::size_t at) {
  if (at >= text.size()) return 0;
  const unsigned char lead = byteAt(text, at);
  if (lead < 0x80) return 1;
  // The second byte's range is narrower after four leads: E0 and F0 would
  // otherwise begin overlong forms, ED a surrogate, F4 a code above U+10FFFF.
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;
  if (inRange(lead, 0xC2, 0xDF)) {
    length = 2;
  } else if (inRange(lead, 0xE0, 0xEF)) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (inRange(lead, 0xF0, 0xF4)) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (!inRange(byteAt(text, at + 1), low, high)) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if (!inRange(byteAt(text, at + k), 0x80, 0xBF)) return 0;
  }
  return length;
}

bool isWellFormedUtf8(std::string_view text) {
  std::size_t at = 0;
  while ((at = asciiRunEnd(text, at)) < text.size()) {
    const std::size_t length = wellFormedUtf8Length(text, at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

char32_t eightBitCharacter(DecidedEncoding encoding, unsigned char byte) {
  if (byte < 0x80) return byte;
  const UpperHalf& upper = encoding == DecidedWindows1250 ? kWindows1250 : kIso8859_2;
  return upper[byte - 0x80];
}

std::string eightBitToUtf8(std::string_view text, DecidedEncoding encoding) {
  std::string utf8;
  convertUpperHalf(text, upperFormsOf(encoding), false, utf8);
  return utf8;
}

DecidedText decideText(std::string_view fileBytes) {
  const std::string_view mark = kByteOrderMark;
  const bool marked = fileBytes.substr(0, mark.size()) == mark;
  const std::string_view rest = marked ? fileBytes.substr(mark.size()) : fileBytes;
  if (isWellFormedUtf8(rest)) return {std::string(rest), DecidedUtf8, marked};
  // Read as ISO 8859-2 until a byte from 80 to 9F shows Windows-1250, which
  // is read again from the start.
  DecidedText decided{std::string(), DecidedIso8859_2, marked};
  if (!convertUpperHalf(rest, upperFormsOf(DecidedIso8859_2), true, decided.utf8)) {
    decided.encoding = DecidedWindows1250;
    convertUpperHalf(rest, upperFormsOf(DecidedWindows1250), false, decided.utf8);
  }
  return decided;
}
