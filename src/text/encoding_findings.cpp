#include "text/encoding_findings.h"

#include <cstring>

#include "text/encoding.h"
#include "text/encoding_tables.h"
#include "text/string_utils.h"
#include "text/utf8_input.h"

namespace {

// The length of the well-formed UTF-8 sequence of two to four bytes at `at`,
// or 0.
std::size_t sequenceLength(const std::string& text, std::size_t at) {
  const std::size_t length = wellFormedUtf8Length(text, at);
  return length > 1 ? length : 0;
}

// True when the well-formed sequence of `length` bytes at `at` is reported as
// UTF-8: a four-byte form, a sequence that holds a byte from 80 to 9F, which
// ISO 8859-2 text never holds, or a character the detection recognises. What
// is left, two or three bytes from A0 to FF that are no recognised character,
// ISO 8859-2 text holds as its letters and signs.
bool reportedAsUtf8(const std::string& text, std::size_t at, std::size_t length) {
  if (length == 4) return true;
  auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  uint32_t code = byteAt(0) & (0x7Fu >> length);
  for (std::size_t i = 0; i < length; ++i) {
    if (byteAt(i) < 0xA0) return true;
    if (i > 0) code = code << 6 | (byteAt(i) & 0x3Fu);
  }
  return encoding_tables::utf8Recognised(code);
}

// The position of the first byte of 80 (hex) or above at or after `at`, or
// the text's size. Neither search stops at a byte below 80: it begins no
// sequence and is no Windows-1250 byte; so a text of mostly ASCII is read
// eight bytes at a time.
std::size_t skipAscii(const std::string& text, std::size_t at) {
  const char* bytes = text.data();
  const std::size_t size = text.size();
  for (; at + 8 <= size; at += 8) {
    uint64_t word;
    std::memcpy(&word, bytes + at, sizeof word);
    if ((word & 0x8080808080808080u) != 0) break;
  }
  while (at < size && static_cast<unsigned char>(bytes[at]) < 0x80) ++at;
  return at;
}

// The position of the first byte from 80 to BF (hex) at or after `at`, or
// the text's size. Every UTF-8 sequence holds one, right after its lead, and
// every Windows-1250 byte is one; so a text of ASCII and of letters of
// ISO 8859-2 from C0 up is passed over a chunk at a time, in a loop that the
// compiler turns into one over whole registers of bytes.
std::size_t skipToContinuationRange(const std::string& text, std::size_t at) {
  const char* bytes = text.data();
  const std::size_t size = text.size();
  constexpr std::size_t kChunk = 64;
  auto inRange = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; };
  for (; at + kChunk <= size; at += kChunk) {
    unsigned char found = 0;
    for (std::size_t i = 0; i < kChunk; ++i) found |= inRange(bytes[at + i]) ? 1 : 0;
    if (found != 0) break;
  }
  while (at < size && !inRange(bytes[at])) ++at;
  return at;
}

// The first reported UTF-8 sequence of `text` at or after `utf8From` (npos:
// none is looked for) and its first Windows-1250 byte, in one pass that ends where
// what it looks for is found; npos for either where there is none. Each
// sequence is met at its first continuation byte, the byte after its lead,
// and passed over whole; a byte from 80 to BF met otherwise is part of no
// sequence. Leads are never continuation bytes, so sequences neither overlap
// nor hide one another: these are the sequences that findUnconvertedUtf8 and
// findWindows1250Byte meet as they read the text from its start.
void scanEncodings(const std::string& text, std::size_t utf8From, std::size_t& utf8,
                   std::size_t& windows1250) {
  utf8 = windows1250 = std::string::npos;
  for (std::size_t at = skipToContinuationRange(text, 0);
       at < text.size() && ((utf8 == std::string::npos && utf8From != std::string::npos) ||
                            windows1250 == std::string::npos);
       at = skipToContinuationRange(text, at)) {
    if (const std::size_t length = at > 0 ? sequenceLength(text, at - 1) : 0) {
      if (utf8 == std::string::npos && at - 1 >= utf8From && reportedAsUtf8(text, at - 1, length)) {
        utf8 = at - 1;
      }
      at += length - 1;
      continue;
    }
    if (static_cast<unsigned char>(text[at]) <= 0x9F && windows1250 == std::string::npos) {
      windows1250 = at;
    }
    ++at;
  }
}

// The encodings of a text read whole. Its byte order mark and its UTF-8
// count where `utf8Stays`: the conversion of a text taken as UTF-8 drops the
// mark and turns the rest into references.
TextEncodings encodingsOf(const std::string& text, bool utf8Stays) {
  TextEncodings found;
  const bool mark = startsWithByteOrderMark(text);
  found.byteOrderMark = mark && utf8Stays;
  std::size_t utf8 = 0, windows1250 = 0;
  const std::size_t utf8From = !utf8Stays ? std::string::npos : mark ? 3 : 0;
  scanEncodings(text, utf8From, utf8, windows1250);
  // Numbered in text order, so that the text is counted once.
  LineCounter lines(text);
  auto lineAt = [&](std::size_t at) { return at == std::string::npos ? 0 : lines.lineOf(at); };
  if (utf8 < windows1250) {
    found.unconvertedUtf8Line = lineAt(utf8);
    found.windows1250Line = lineAt(windows1250);
  } else {
    found.windows1250Line = lineAt(windows1250);
    found.unconvertedUtf8Line = lineAt(utf8);
  }
  return found;
}

}  // namespace

std::size_t findUtf8Sequence(const std::string& text, std::size_t from) {
  for (std::size_t at = skipAscii(text, from); at < text.size(); at = skipAscii(text, at + 1)) {
    if (sequenceLength(text, at) != 0) return at;
  }
  return std::string::npos;
}

std::size_t findUnconvertedUtf8(const std::string& text, std::size_t from) {
  // No sequence begins inside another (its bytes after the lead are no
  // leads), so the search goes on after each sequence passed over.
  for (std::size_t at = findUtf8Sequence(text, from); at != std::string::npos;) {
    const std::size_t length = sequenceLength(text, at);
    if (reportedAsUtf8(text, at, length)) return at;
    at = findUtf8Sequence(text, at + length);
  }
  return std::string::npos;
}

std::size_t findWindows1250Byte(const std::string& text, std::size_t from) {
  for (std::size_t at = skipAscii(text, from); at < text.size(); at = skipAscii(text, at)) {
    if (const std::size_t length = sequenceLength(text, at)) {
      at += length;
      continue;
    }
    const unsigned char byte = static_cast<unsigned char>(text[at]);
    if (byte >= 0x80 && byte <= 0x9F) return at;
    ++at;
  }
  return std::string::npos;
}

TextEncodings templateEncodings(const std::string& templateText) {
  return encodingsOf(templateText, true);
}

TextEncodings textFileEncodings(const std::string& content, bool takenAsUtf8) {
  return encodingsOf(content, !takenAsUtf8);
}

void LineEncodings::lineRead(int32_t number, const std::string& line) {
  if (unconvertedUtf8Line == 0 && detectEncoding(line.c_str()) != EncodingUtf8 &&
      findUnconvertedUtf8(line) != std::string::npos) {
    unconvertedUtf8Line = number;
  }
  if (windows1250Line == 0 && findWindows1250Byte(line) != std::string::npos) {
    windows1250Line = number;
  }
}
