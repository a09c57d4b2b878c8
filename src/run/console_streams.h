// Console streams that the driver puts between a run and the real console:
// one that tells whether anything was printed, and one that keeps what a run
// printed, in order, to be shown later or dropped.
#pragma once

#include <ostream>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"

// A stream buffer that hands every byte straight on to `target` and notes
// that something passed; sync flushes the target.
class MarkingBuffer : public std::streambuf {
 public:
  explicit MarkingBuffer(std::streambuf* target) : target_(target) {}
  bool marked() const { return marked_; }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* bytes, std::streamsize count) override;
  int sync() override;

 private:
  std::streambuf* target_;
  bool marked_ = false;
};

// The two console streams of a run, over `out` and `err`, with the error
// stream unit-buffered and tied to the output stream like the real ones, so
// that lines keep their order. Tells whether the run printed any line.
class MarkedConsole {
 public:
  MarkedConsole(std::ostream& out, std::ostream& err);
  std::ostream& out() { return out_; }
  std::ostream& err() { return err_; }
  bool printed() const { return outBuffer_.marked() || errBuffer_.marked(); }

 private:
  MarkingBuffer outBuffer_, errBuffer_;
  std::ostream out_, err_;
};

// What a run printed on its two streams, kept in the order it was printed;
// what was written untranslated to the output stream (platform's
// writeUntranslated) is replayed untranslated.
class ConsoleRecording {
 public:
  ConsoleRecording();
  std::ostream& out() { return out_; }
  std::ostream& err() { return err_; }
  // Prints everything kept on `out` and `err`, in the order it came.
  void replay(std::ostream& out, std::ostream& err) const;

 private:
  // Where a piece of the recording goes when it is replayed.
  enum Piece { PieceOut, PieceErr, PieceOutUntranslated };

  class Buffer : public std::streambuf, public platform::UntranslatedSink {
   public:
    Buffer(ConsoleRecording& recording, Piece stream) : recording_(recording), stream_(stream) {}
    void keepUntranslated(const std::string& bytes) override;

   protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* bytes, std::streamsize count) override;

   private:
    ConsoleRecording& recording_;
    const Piece stream_;
  };
  void keep(Piece stream, const char* bytes, std::size_t count);

  // The pieces in the order they came, each where it goes and its bytes.
  std::vector<std::pair<Piece, std::string>> pieces_;
  Buffer outBuffer_, errBuffer_;
  std::ostream out_, err_;
};
