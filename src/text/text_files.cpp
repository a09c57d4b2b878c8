#include "text/text_files.h"

#include <fstream>
#include <ostream>
#include <stdexcept>

#include "generator.h"
#include "platform/platform.h"
#include "text/string_utils.h"

namespace {

// Where a new file is written before it replaces the old one. It lies in the
// same directory, so the replacement is a rename within one file system.
const char kTemporarySuffix[] = ".varnok-tmp";

[[noreturn]] void raiseNotWritable(const char* path) {
  throw std::logic_error(std::string("nem irhato ") + path);
}

// Writes `content` and closes the stream; false when any step failed.
bool writeAndClose(std::ofstream& stream, const std::string& content) {
  stream.write(content.data(), static_cast<std::streamsize>(content.size()));
  stream.flush();
  stream.close();
  return !stream.fail();
}

// Writes `content` to a new file beside `path` and renames it over `path`, so
// the old file is replaced whole or not at all. Returns false, having left
// nothing behind, when the new file cannot be made or given the old file's
// permission bits; raises "nem irhato " when writing it fails.
bool replaceByNewFile(const char* path, const std::string& content, bool oldExists) {
  std::string temporary = std::string(path) + kTemporarySuffix;
  if (temporary.size() >= PathBuffer::kSize) return false;
  std::ofstream stream;
  if (!platform::openTextOutput(stream, temporary.c_str())) return false;
  bool written = writeAndClose(stream, content);
  if (written && oldExists && !platform::copyPermissions(path, temporary.c_str())) {
    platform::removeFile(temporary.c_str());
    return false;
  }
  if (written && platform::replaceFile(temporary.c_str(), path)) return true;
  platform::removeFile(temporary.c_str());
  raiseNotWritable(path);
}

void writeFile(const char* path, const std::string& content) {
  bool oldExists = platform::pathFileExists(path);
  if (oldExists && !platform::isWritableFile(path)) raiseNotWritable(path);
  if (replaceByNewFile(path, content, oldExists)) return;
  // The directory admits no new file, but the old one may still be written.
  std::ofstream stream;
  if (!platform::openTextOutput(stream, path)) raiseNotWritable(path);
  if (!writeAndClose(stream, content)) raiseNotWritable(path);
}

}  // namespace

bool Generator::readTrimmedLine(std::istream& stream, std::string& line, int32_t& counter) {
  if (stream.eof()) return false;
  if (!std::getline(stream, line)) return false;
  trimLeft(line, "\r\n\t");
  trimRight(line, "\r\n\t");
  trimRight(line, " ");
  ++counter;
  return true;
}

std::string Generator::readTextFile(const char* path, bool mustExist) const {
  if (!mustExist && !platform::pathFileExists(path)) return std::string();
  std::ifstream stream;
  if (!platform::openTextInput(stream, path)) {
    throw std::logic_error(std::string("nyitasi hiba: ") + path);
  }
  std::string text;
  std::string line;
  int32_t counter = 0;
  while (readTrimmedLine(stream, line, counter)) {
    text += line;
    text += '\n';
  }
  if (!stream.eof()) throw std::logic_error(std::string("olvasasi hiba: ") + path);
  return text;
}

void Generator::writeIfChanged(const char* path, const std::string& content) const {
  if (readTextFile(path, false) == content) {
    out_ << " + " << path << " maradt\r\n";
    return;
  }
  writeFile(path, content);
  out_ << " + " << path << " OK\r\n";
}

int createDirectory(const char* path) {
  int code = platform::makeDirectory(path);
  if (code == 0) return 0;
  return code <= 32 ? code : 33;
}
