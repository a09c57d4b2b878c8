/*
 * Writes to recordings and marked consoles and compares what arrives in string streams. Replaying
 * both streams into one shows the order between them; replaying into two shows that each gets its
 * own text. For untranslated writing a sink puts brackets round such bytes, so the expected string
 * tells which way they came.
 */
#include "run/console_streams.h"

#include <gtest/gtest.h>

#include <sstream>

TEST(ConsoleStreams, RecordingReplaysBothStreamsInTheOrderWritten) {
  ConsoleRecording recording;
  recording.out() << "Feldolgozas: p.cfg\n";
  recording.err() << "varnok: warning: a\r\n";
  recording.out() << " + p.html OK\r\n" << 'x';
  recording.err() << "varnok: warning: b\r\n";
  std::ostringstream both;
  recording.replay(both, both);
  EXPECT_EQ("Feldolgozas: p.cfg\nvarnok: warning: a\r\n + p.html OK\r\nxvarnok: warning: b\r\n",
            both.str());
  // replay leaves the recording as it was, so the same pieces can be printed a second time.
  std::ostringstream out, err;
  recording.replay(out, err);
  EXPECT_EQ("Feldolgozas: p.cfg\n + p.html OK\r\nx", out.str());
  EXPECT_EQ("varnok: warning: a\r\nvarnok: warning: b\r\n", err.str());
}

TEST(ConsoleStreams, MarkedConsoleTellsWhetherAnythingWasPrinted) {
  std::ostringstream out, err;
  MarkedConsole quiet(out, err);
  // An empty string brings no byte, so it must not count as printed.
  quiet.out() << "";
  EXPECT_FALSE(quiet.printed());
  MarkedConsole warned(out, err);
  warned.err() << "varnok: warning: x\r\n";
  EXPECT_TRUE(warned.printed());
  EXPECT_EQ("varnok: warning: x\r\n", err.str());
  // Each console starts with its own marks off, though all three write to the same out and err.
  MarkedConsole written(out, err);
  written.out() << 'c';
  EXPECT_TRUE(written.printed());
  EXPECT_EQ("c", out.str());
}

namespace {

// Shows which bytes reached it untranslated.
class SinkBuffer : public std::stringbuf, public platform::UntranslatedSink {
 public:
  void keepUntranslated(const std::string& bytes) override {
    sputn("[", 1);
    sputn(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    sputn("]", 1);
  }
};

}  // namespace

TEST(ConsoleStreams, RecordingReplaysWhatWasWrittenUntranslatedUntranslated) {
  ConsoleRecording recording;
  recording.out() << " + p.html valtozna\r\n";
  platform::writeUntranslated(recording.out(), "--- p.html\n+x\r\n");
  recording.err() << "varnok: warning: a\r\n";
  // The error line in between has started a new piece, so the two untranslated writes come back in
  // two pairs of brackets; written one right after the other they would share a piece and a single
  // pair.
  platform::writeUntranslated(recording.out(), "--- q.html\n");
  recording.out() << "Feldolgozas:p.csp\n";
  SinkBuffer sink;
  std::ostream out(&sink);
  std::ostringstream err;
  recording.replay(out, err);
  EXPECT_EQ(" + p.html valtozna\r\n[--- p.html\n+x\r\n][--- q.html\n]Feldolgozas:p.csp\n",
            sink.str());
  EXPECT_EQ("varnok: warning: a\r\n", err.str());
  // A console stream passes the bytes straight on, and they count as printed.
  std::ostringstream plainOut, plainErr;
  MarkedConsole console(plainOut, plainErr);
  platform::writeUntranslated(console.out(), "--- p.html\n");
  EXPECT_TRUE(console.printed());
  EXPECT_EQ("--- p.html\n", plainOut.str());
}
