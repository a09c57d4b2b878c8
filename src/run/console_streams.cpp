/*
 * Puts stream buffers that have no put area between a run and its console, so what is written
 * reaches overflow or xsputn without waiting. The marking buffer passes it to its target and sets
 * a flag; the recording one appends it to a list of labelled pieces, which replay writes out in
 * order.
 */
#include "run/console_streams.h"

MarkingBuffer::int_type MarkingBuffer::overflow(int_type c) {
  // No byte has come, so nothing is marked; not_eof is returned because eof would report a
  // failure.
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  marked_ = true;
  return target_->sputc(traits_type::to_char_type(c));
}

std::streamsize MarkingBuffer::xsputn(const char* bytes, std::streamsize count) {
  if (count > 0) marked_ = true;
  return target_->sputn(bytes, count);
}

int MarkingBuffer::sync() {
  return target_->pubsync();
}

MarkedConsole::MarkedConsole(std::ostream& out, std::ostream& err)
    : outBuffer_(out.rdbuf()), errBuffer_(err.rdbuf()), out_(&outBuffer_), err_(&errBuffer_) {
  err_.tie(&out_);
  err_.setf(std::ios::unitbuf);
}

ConsoleRecording::ConsoleRecording()
    : outBuffer_(*this, PieceOut),
      errBuffer_(*this, PieceErr),
      out_(&outBuffer_),
      err_(&errBuffer_) {}

ConsoleRecording::Buffer::int_type ConsoleRecording::Buffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char byte = traits_type::to_char_type(c);
  recording_.keep(stream_, &byte, 1);
  return c;
}

std::streamsize ConsoleRecording::Buffer::xsputn(const char* bytes, std::streamsize count) {
  if (count > 0) recording_.keep(stream_, bytes, static_cast<std::size_t>(count));
  return count;
}

void ConsoleRecording::Buffer::keepUntranslated(const std::string& bytes) {
  // Only the output stream's bytes are ever written untranslated.
  recording_.keep(stream_ == PieceOut ? PieceOutUntranslated : stream_, bytes.data(), bytes.size());
}

void ConsoleRecording::keep(Piece stream, const char* bytes, std::size_t count) {
  // Writes to one stream in a row share a piece: "a" and "b" on out, then "c" on err, give two
  // pieces, "ab" and "c".
  if (pieces_.empty() || pieces_.back().first != stream) pieces_.emplace_back(stream, "");
  pieces_.back().second.append(bytes, count);
}

void ConsoleRecording::replay(std::ostream& out, std::ostream& err) const {
  for (const auto& [stream, bytes] : pieces_) {
    if (stream == PieceOutUntranslated) {
      platform::writeUntranslated(out, bytes);
      out.flush();
      continue;
    }
    std::ostream& target = stream == PieceOut ? out : err;
    target.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushed before the next piece, so that two streams ending at one console keep the recorded
    // order.
    target.flush();
  }
}
