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
  std::ostringstream out, err;
  recording.replay(out, err);
  EXPECT_EQ("Feldolgozas: p.cfg\n + p.html OK\r\nx", out.str());
  EXPECT_EQ("varnok: warning: a\r\nvarnok: warning: b\r\n", err.str());
}

TEST(ConsoleStreams, MarkedConsoleTellsWhetherAnythingWasPrinted) {
  std::ostringstream out, err;
  MarkedConsole quiet(out, err);
  quiet.out() << "";
  EXPECT_FALSE(quiet.printed());
  MarkedConsole warned(out, err);
  warned.err() << "varnok: warning: x\r\n";
  EXPECT_TRUE(warned.printed());
  EXPECT_EQ("varnok: warning: x\r\n", err.str());
  MarkedConsole written(out, err);
  written.out() << 'c';
  EXPECT_TRUE(written.printed());
  EXPECT_EQ("c", out.str());
}
