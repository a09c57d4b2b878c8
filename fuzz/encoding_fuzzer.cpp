// UTF-8 detection and the conversion to 8-bit text with character references.
// Besides the sanitizers, the conversion must lose no byte: every byte before
// the first zero byte that is not part of a converted sequence appears in the
// output, in its place, and every converted sequence gives one byte or the
// reference of its code (a four-byte form always the reference).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "generator.h"
#include "text/encoding.h"

namespace {

// The length of the sequence that `lead` opens, as the conversion reads it: 1
// for ASCII, 0 for a byte that can only continue, else 2 or 3 (a lead from F0
// up that opens no four-byte form opens three bytes).
int sequenceLength(uint8_t lead) {
  return lead < 0x80 ? 1 : lead < 0xC0 ? 0 : lead < 0xE0 ? 2 : 3;
}

// The code of the well-formed four-byte form at `in` of `text`, U+10000 to
// U+10FFFF, or 0 when there is none.
uint32_t fourByteCode(const std::string& text, std::size_t in) {
  if (in + 4 > text.size()) return 0;
  const uint8_t b0 = static_cast<uint8_t>(text[in]);
  const uint8_t b1 = static_cast<uint8_t>(text[in + 1]);
  const uint8_t b2 = static_cast<uint8_t>(text[in + 2]);
  const uint8_t b3 = static_cast<uint8_t>(text[in + 3]);
  const bool second = (b0 == 0xF0 && b1 >= 0x90 && b1 <= 0xBF) ||
                      (b0 >= 0xF1 && b0 <= 0xF3 && b1 >= 0x80 && b1 <= 0xBF) ||
                      (b0 == 0xF4 && b1 >= 0x80 && b1 <= 0x8F);
  if (!second || (b2 & 0xC0) != 0x80 || (b3 & 0xC0) != 0x80) return 0;
  return (b0 & 0x07u) << 18 | (b1 & 0x3Fu) << 12 | (b2 & 0x3Fu) << 6 | (b3 & 0x3Fu);
}

// Checks the output piece at `out` for a converted sequence of code `code`:
// the code's byte itself below 151; above, one byte of the upper half or the
// reference "&#code;". Returns the length of the piece, or 0 when it does not
// match.
std::size_t convertedPiece(const std::string& output, std::size_t out, uint32_t code) {
  if (out >= output.size()) return 0;
  const uint8_t first = static_cast<uint8_t>(output[out]);
  if (code <= 150) return first == code ? 1 : 0;
  if (first >= 0xA0) return 1;
  const std::string reference = "&#" + std::to_string(code) + ";";
  return output.compare(out, reference.size(), reference) == 0 ? reference.size() : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const TextEncoding encoding = detectEncoding(bytes.c_str());
  switch (encoding) {
    case EncodingLatin2:
    case EncodingDos852:
    case EncodingUtf8:
    case EncodingAnsel:
      break;
    default:
      std::abort();
  }

  const std::string output = Generator::utf8ToReferences(bytes.c_str());
  const std::string text = bytes.substr(0, bytes.find('\0'));
  std::size_t in = 0, out = 0;
  while (in < text.size()) {
    if (const uint32_t code = fourByteCode(text, in)) {
      const std::string reference = "&#" + std::to_string(code) + ";";
      if (output.compare(out, reference.size(), reference) != 0) std::abort();
      out += reference.size();
      in += 4;
      continue;
    }
    const uint8_t lead = static_cast<uint8_t>(text[in]);
    const int length = sequenceLength(lead);
    uint32_t code = length == 1 ? lead : lead & (0x7Fu >> length);
    std::size_t taken = 1;
    while (length > 1 && taken < static_cast<std::size_t>(length) && in + taken < text.size()) {
      code = code << 6 | (static_cast<uint8_t>(text[in + taken]) & 0x3F);
      ++taken;
    }
    const bool converted = length > 1 && taken == static_cast<std::size_t>(length) && code != 0;
    if (converted) {
      const std::size_t piece = convertedPiece(output, out, code);
      if (piece == 0) std::abort();
      out += piece;
      in += taken;
      continue;
    }
    // Passed through: a byte that only continues, ASCII, or a cut-short or
    // overlong-zero sequence, byte for byte.
    if (output.compare(out, taken, text, in, taken) != 0) std::abort();
    out += taken;
    in += taken;
  }
  if (out != output.size()) std::abort();
  return 0;
}
