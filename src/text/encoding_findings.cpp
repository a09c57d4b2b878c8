#include "text/encoding_findings.h"

#include <algorithm>
#include <cstdint>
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

// Neither search below stops at a byte below 80: it begins no sequence and
// is no Windows-1250 byte; so a text of mostly ASCII is read eight bytes at
// a time (asciiRunEnd).

// The encodings are read a window of kWindow bytes at a time. Every UTF-8
// sequence holds a byte from 80 to BF (hex) right after its lead, and every
// Windows-1250 byte is one; so a window without such a byte holds neither,
// and text of ASCII and of ISO 8859-2 letters from C0 up is passed over at a
// few instructions a window, in loops that the compiler turns into ones over
// whole registers of bytes.
constexpr std::size_t kWindow = 256;

// Whether the kCount bytes at `bytes`, a multiple of 16, hold a byte from
// 80 to BF: turned by 80, those are the bytes below 40, and the least byte
// of each column of 16 tells.
template <std::size_t kCount>
bool holdsContinuationByte(const unsigned char* bytes) {
  static_assert(kCount % 16 == 0, "whole columns");
  unsigned char least[16];
  for (unsigned char& byte : least) byte = 0xFF;
  for (std::size_t i = 0; i < kCount; i += 16) {
    for (std::size_t k = 0; k < 16; ++k) {
      const unsigned char turned = bytes[i + k] ^ 0x80;
      least[k] = turned < least[k] ? turned : least[k];
    }
  }
  uint64_t low, high;
  std::memcpy(&low, least, sizeof low);
  std::memcpy(&high, least + 8, sizeof high);
  // A column below 40 has neither of its two top bits set.
  constexpr uint64_t kTop = 0x8080808080808080u;
  return ((low | low << 1) & (high | high << 1) & kTop) != kTop;
}

// Whether the kWindow bytes at `bytes`, which a byte precedes, hold a byte
// that the exact reading stops at: one from 80 to 9F, or one from 80 to BF
// after a byte from C0 up, which could lead a sequence. A byte from A0 to BF
// after any other (an ISO 8859-2 letter of that range, after a letter or a
// blank) begins no sequence and is no Windows-1250 byte.
bool holdsStop(const unsigned char* bytes) {
  // Turned by 80, a byte from 80 to BF is below 40 and one from 80 to 9F
  // below 20; turned by C0, a byte from C0 up is below 40. The least of
  // these, each made below 40 only where it stops the reading, tells.
  unsigned char least = 0xFF;
  for (std::size_t i = 0; i < kWindow; ++i) {
    const unsigned char turned = bytes[i] ^ 0x80;
    const unsigned char before = bytes[i - 1] ^ 0xC0;
    const unsigned char afterLead = turned > before ? turned : before;
    const unsigned char alone = turned < 0xE0 ? static_cast<unsigned char>(turned + 0x20) : 0xFF;
    const unsigned char stop = afterLead < alone ? afterLead : alone;
    least = stop < least ? stop : least;
  }
  return least < 0x40;
}

// The first position from `at` before `to` of a byte from 80 to BF, or
// `to`: eight bytes at a time while a word has none, a byte whose top bit is
// set and the next one clear.
std::size_t skipToContinuationByte(const std::string& text, std::size_t at, std::size_t to) {
  constexpr uint64_t kTop = 0x8080808080808080u;
  for (; at + 8 <= to; at += 8) {
    uint64_t word;
    std::memcpy(&word, text.data() + at, sizeof word);
    if ((word & ~(word << 1) & kTop) != 0) break;
  }
  while (at < to && (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) ++at;
  return at;
}

// What a scan of the encodings has found so far, and where it reads on.
struct EncodingScan {
  std::size_t utf8From;  // where reported UTF-8 counts; npos: none is looked for
  std::size_t utf8 = std::string::npos;
  std::size_t windows1250 = std::string::npos;
  std::size_t at = 0;  // every byte before it has been read

  bool done() const {
    return (utf8 != std::string::npos || utf8From == std::string::npos) &&
           windows1250 != std::string::npos;
  }
};

// The exact reading of `text` from scan.at to `to`, or until the scan is
// done. Each sequence is met at its first continuation byte, the byte after
// its lead, and passed over whole (possibly past `to`); a byte from 80 to BF
// met otherwise is part of no sequence. Leads are never continuation bytes,
// so sequences neither overlap nor hide one another: these are the sequences
// that findUnconvertedUtf8 and findWindows1250Byte meet as they read the
// text from its start.
void readExactly(const std::string& text, std::size_t to, EncodingScan& scan) {
  std::size_t at = scan.at;
  while (at < to && !scan.done()) {
    if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) {
      at = skipToContinuationByte(text, at + 1, to);
      continue;
    }
    if (const std::size_t length = at > 0 ? sequenceLength(text, at - 1) : 0) {
      if (scan.utf8 == std::string::npos && at - 1 >= scan.utf8From &&
          reportedAsUtf8(text, at - 1, length)) {
        scan.utf8 = at - 1;
      }
      at += length - 1;
      continue;
    }
    if (static_cast<unsigned char>(text[at]) <= 0x9F && scan.windows1250 == std::string::npos) {
      scan.windows1250 = at;
    }
    ++at;
  }
  scan.at = std::max(at, scan.at);
}

// The first reported UTF-8 sequence of `text` at or after `utf8From` (npos:
// none is looked for) and its first Windows-1250 byte, in one pass that ends
// where what it looks for is found; npos for either where there is none. A
// window is read exactly only where both filters let it through; the last
// one ends at the text's end, overlapping the one before, whose bytes the
// filters pass over again.
void scanEncodings(const std::string& text, std::size_t utf8From, std::size_t& utf8,
                   std::size_t& windows1250) {
  EncodingScan scan{utf8From};
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  if (size < kWindow) readExactly(text, size, scan);
  for (std::size_t next = 0; size >= kWindow && next < size && !scan.done(); next += kWindow) {
    while (next + kWindow <= size && !holdsContinuationByte<kWindow>(bytes + next)) {
      next += kWindow;
    }
    if (next >= size) break;
    const std::size_t start = std::min(next, size - kWindow);
    if (start != next && !holdsContinuationByte<kWindow>(bytes + start)) break;
    if (start > 0 && !holdsStop(bytes + start)) continue;
    scan.at = std::max(scan.at, start);
    readExactly(text, start + kWindow, scan);
  }
  utf8 = scan.utf8;
  windows1250 = scan.windows1250;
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
  for (std::size_t at = asciiRunEnd(text, from); at < text.size(); at = asciiRunEnd(text, at + 1)) {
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
  for (std::size_t at = asciiRunEnd(text, from); at < text.size(); at = asciiRunEnd(text, at)) {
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
  // A line without a byte from 80 to BF holds neither finding; most lines,
  // of ASCII and ISO 8859-2 letters from C0 up, are passed over so.
  if (skipToContinuationByte(line, 0, line.size()) == line.size()) return;
  if (unconvertedUtf8Line == 0 && findUnconvertedUtf8(line) != std::string::npos &&
      detectEncoding(line.c_str()) != EncodingUtf8) {
    unconvertedUtf8Line = number;
  }
  if (windows1250Line == 0 && findWindows1250Byte(line) != std::string::npos) {
    windows1250Line = number;
  }
}
