/*
 * Gives each test a directory of its own and turns raised errors into strings that a test can
 * compare. SetUp remembers the old working directory and moves into a new one, so relative paths
 * given to the file helpers resolve there. TearDown moves back, then deletes it.
 */
#include "test_helpers.h"

#include <filesystem>
#include <fstream>
#include <random>

namespace fs = std::filesystem;

void TempDirTest::SetUp() {
  previousDir_ = fs::current_path().string();
  // Test cases may run in parallel processes: the name must not repeat.
  std::random_device random;
  std::error_code error;
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path candidate = fs::temp_directory_path() / ("varnok-test-" + std::to_string(random()) +
                                                      "-" + std::to_string(attempt));
    // False also means that the name already exists, so a taken name leads to another draw, not a
    // shared directory.
    if (fs::create_directory(candidate, error)) {
      dir_ = candidate.string();
      break;
    }
  }
  ASSERT_FALSE(dir_.empty()) << "no temporary directory";
  fs::current_path(dir_);
}

void TempDirTest::TearDown() {
  // Leave first, since some platforms refuse to remove a current directory.
  fs::current_path(previousDir_);
  std::error_code error;
  if (!dir_.empty()) fs::remove_all(dir_, error);
}

void TempDirTest::writeFile(const std::string& path, const std::string& content) {
  fs::path parent = fs::path(path).parent_path();
  // A bare name such as "a.txt" has an empty parent and needs no directory.
  if (!parent.empty()) fs::create_directories(parent);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(content.data(), static_cast<std::streamsize>(content.size()));
  ASSERT_TRUE(file.good()) << "cannot write " << path;
}

std::string TempDirTest::readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  EXPECT_TRUE(file.is_open()) << "missing " << path;
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

std::string TempDirTest::readText(const std::string& path) {
  std::ifstream file(path);
  EXPECT_TRUE(file.is_open()) << "missing " << path;
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

bool TempDirTest::exists(const std::string& path) {
  return fs::exists(path);
}

void TempDirTest::makeDir(const std::string& path) {
  fs::create_directories(path);
}

// Exceptions not derived from std::logic_error pass through to the caller.
std::string errorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::logic_error& error) {
    return error.what();
  }
  return "<no error>";
}

std::string errorAndNotesOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const ProgramError& error) {
    std::string text = error.what();
    // Message "bad" with notes "x" and "y" gives "bad | x | y".
    for (const std::string& note : error.notes()) text += " | " + note;
    return text;
  } catch (const std::exception& error) {
    // Records the failure without stopping, so the message is still returned.
    ADD_FAILURE() << "not the program's error: " << error.what();
    return error.what();
  }
  return "<no error>";
}
