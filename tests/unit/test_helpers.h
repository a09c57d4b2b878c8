// Helpers shared by the unit tests: a fresh temporary directory per test, file
// writing and reading byte for byte, and checking the exact message of the
// program's error.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <vector>

#include "generator.h"
#include "program_error.h"

// Shows a table entry readably when a comparison fails.
inline void PrintTo(const PlaceholderValue& value, std::ostream* os) {
  *os << "{" << testing::PrintToString(value.text) << ", kind " << value.kind << ", origin "
      << value.origin << "}";
}

// A stream buffer that keeps each write that reaches it as a piece of its
// own, to tell how output was cut into writes.
class PieceBuffer : public std::streambuf {
 public:
  std::vector<std::string> pieces;

 protected:
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      pieces.emplace_back(1, traits_type::to_char_type(c));
    }
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* bytes, std::streamsize count) override {
    pieces.emplace_back(bytes, static_cast<std::size_t>(count));
    return count;
  }
};

// Makes a new empty directory under the system's temporary directory, makes it
// the current directory for the test, and removes it afterwards.
class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes `content` byte for byte (binary mode) to `path`, relative to the
  // temporary directory; creates missing parent directories.
  static void writeFile(const std::string& path, const std::string& content);
  // Reads the bytes of `path` (binary mode); fails the test when missing.
  static std::string readFile(const std::string& path);
  // Reads `path` as a text stream of the platform, so what the program wrote
  // through its text streams reads back with line feeds on every platform.
  static std::string readText(const std::string& path);
  static bool exists(const std::string& path);
  static void makeDir(const std::string& path);

  std::ostringstream out;
  std::ostringstream err;
  Generator generator{out, err};

 private:
  std::string previousDir_;
  std::string dir_;
};

// Runs `action` and returns the message of the std::logic_error it raises, or
// "<no error>" when it raises none.
std::string errorOf(const std::function<void()>& action);

// Runs `action` and returns the message of the ProgramError it raises followed
// by its notes, each after " | ", or "<no error>" when it raises none; another
// error fails the test. So one comparison shows the error line and the lines
// that follow it.
std::string errorAndNotesOf(const std::function<void()>& action);
