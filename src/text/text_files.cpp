#include "text/text_files.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <ostream>
#include <utility>

#include "generator.h"
#include "platform/platform.h"
#include "program_error.h"
#include "text/string_utils.h"
#include "text/utf8_input.h"

namespace {

// Where a new file is written before it replaces the old one: one fixed name
// per directory, in the directory of the file it replaces, so the replacement
// is a rename within one file system. A file of this name that a run finds is
// what a killed run left.
const char kTemporaryName[] = ".varnok-tmp";

// What replacing a file takes: the file replaced (`target`: the file at the
// path itself, or the file a link there names), whether it stands, and
// where the new content is written first (`temporary`), and what stands
// there now.
struct Replacement {
  std::string target;
  bool oldExists = false;
  std::string temporary;
  platform::EntryType temporaryType = platform::EntryMissing;
};

// The Replacement of `path`: its temporary name is the directory's, or with
// `ownTemporary` the target's name and the temporary suffix. False when the
// run must not write there: `path` is a dangling link or a read-only file
// (`failure` then tells why), or something other than a regular file (a
// leftover) stands at the temporary name.
bool planReplacement(const char* path, Replacement& plan, SystemFailure* failure = nullptr,
                     bool ownTemporary = false) {
  if (!platform::resolveLink(path, plan.target, plan.oldExists, failure)) return false;
  const std::string& target = plan.target;
  if (plan.oldExists && !platform::isWritableFile(target.c_str(), failure)) return false;
  plan.temporary =
      ownTemporary ? target + kTemporaryName : platform::pathBeside(target, kTemporaryName);
  plan.temporaryType = platform::entryTypeOf(plan.temporary);
  return plan.temporaryType != platform::EntryOther;
}

// Writes `bytes` to the new file `temporary`, with `asText` as a text stream
// of the platform writes them, and renames it over `target`, which keeps its
// permission bits where it exists. False when a step failed (`failure` tells
// why); the temporary file is then removed, and `target` is as it was.
bool writeAndRename(const std::string& target, const std::string& temporary,
                    const std::string& bytes, bool asText, bool oldExists, SystemFailure& failure) {
  const bool written = asText ? platform::writeNewFile(temporary, bytes, &failure)
                              : platform::writeNewBytes(temporary, bytes, &failure);
  // The old file is only ever replaced by a complete new one: whatever fails
  // before the rename leaves it as it was.
  const bool replaced = written &&
                        (!oldExists || platform::copyPermissions(target, temporary, &failure)) &&
                        platform::replaceFile(temporary, target, &failure);
  // The reason is the step's that failed, not the clean-up's.
  if (!replaced) platform::removeFile(temporary);
  return replaced;
}

}  // namespace

void raiseNotWritable(const char* path, const SystemFailure& failure) {
  // The note tells why the system refused, where it said why.
  throw ProgramError(std::string("nem irhato ") + path, platform::failureReason(failure));
}

bool replacementWouldFail(const char* path, bool directoryWillExist, SystemFailure* failure) {
  Replacement plan;
  if (!planReplacement(path, plan, failure)) return true;
  return !directoryWillExist &&
         !platform::mayAddEntries(platform::pathBeside(plan.target, "."), failure);
}

std::string leftoverTemporary(const char* path) {
  std::string target;
  if (!platform::resolveLink(path, target)) return std::string();
  std::string temporary = platform::pathBeside(target, kTemporaryName);
  if (platform::entryTypeOf(temporary) != platform::EntryRegularFile) return std::string();
  return temporary;
}

void replaceFileContent(const char* path, const std::string& content) {
  Replacement plan;
  SystemFailure failure;
  // Something of the user's at the temporary name sets no failure: no call
  // failed that could say why it is in the way.
  if (!planReplacement(path, plan, &failure)) raiseNotWritable(path, failure);
  if (plan.temporaryType == platform::EntryRegularFile &&
      !platform::removeFile(plan.temporary, &failure)) {
    raiseNotWritable(path, failure);
  }
  if (!writeAndRename(plan.target, plan.temporary, content, true, plan.oldExists, failure)) {
    raiseNotWritable(path, failure);
  }
}

HeldReplacement::HeldReplacement(const std::string& path) : path_(path) {
  SystemFailure failure;
  Replacement plan;
  if (!planReplacement(path.c_str(), plan, &failure, true) ||
      !platform::mayAddEntries(platform::pathBeside(plan.target, "."), &failure)) {
    raiseNotWritable(path.c_str(), failure);
  }
  target_ = plan.target;
  temporary_ = plan.temporary;
  if (plan.temporaryType == platform::EntryRegularFile &&
      !platform::removeFile(temporary_, &failure)) {
    raiseNotWritable(path.c_str(), failure);
  }
  if (!platform::writeNewBytes(temporary_, std::string(), &failure)) {
    platform::removeFile(temporary_);
    raiseNotWritable(path.c_str(), failure);
  }
  held_ = true;
}

HeldReplacement::~HeldReplacement() {
  if (held_) platform::removeFile(temporary_);
}

void HeldReplacement::replaceWith(const std::string& bytes) {
  // The temporary file made at the start held the name; the content is
  // written into a new one, as every replacement writes it.
  held_ = false;
  platform::removeFile(temporary_);
  SystemFailure failure;
  const bool oldExists = platform::pathFileExists(target_.c_str());
  if (!writeAndRename(target_, temporary_, bytes, false, oldExists, failure)) {
    raiseNotWritable(path_.c_str(), failure);
  }
}

void raiseNotRemovable(const char* path, const SystemFailure& failure) {
  throw ProgramError(std::string("nem torolheto: ") + path, platform::failureReason(failure));
}

bool removalWouldFail(const char* path, SystemFailure* failure) {
  switch (platform::entryTypeOf(path)) {
    case platform::EntryRegularFile:
      return !platform::mayRemoveFile(path, failure);
    case platform::EntryMissing:
      // The runtime's code reads the same through the table of reasons on
      // every platform.
      if (failure != nullptr) *failure = {FailureRuntime, ENOENT};
      return true;
    case platform::EntryOther:
      break;
  }
  return true;
}

void removeRegularFile(const char* path) {
  SystemFailure failure;
  // Only a plain file is removed: what else stands there is the user's, and
  // no call of the system failed that could say why it is in the way.
  const platform::EntryType type = platform::entryTypeOf(path);
  if (type == platform::EntryMissing) failure = {FailureRuntime, ENOENT};
  if (type != platform::EntryRegularFile || !platform::removeFile(path, &failure)) {
    raiseNotRemovable(path, failure);
  }
}

std::string bytesOf(std::istream& stream) {
  std::string text;
  // The file's size, where the stream can tell it, lets the text be read in
  // one piece; a text stream may deliver fewer bytes, and a stream that
  // cannot seek is read in chunks.
  std::size_t expected = 0;
  const std::istream::pos_type start = stream.tellg();
  if (start != std::istream::pos_type(-1) && stream.seekg(0, std::ios::end)) {
    const std::istream::pos_type end = stream.tellg();
    // A size past 1 GB is no text file's: such a stream is read in chunks.
    if (end != std::istream::pos_type(-1) && end > start && end - start <= (1 << 30)) {
      expected = static_cast<std::size_t>(end - start);
    }
  }
  stream.clear();
  stream.seekg(start);
  // What the runtime records from here on tells why reading failed.
  platform::clearRuntimeFailure();
  if (expected > 0) {
    text.reserve(expected + 1);
    text.resize(expected);
    stream.read(&text[0], static_cast<std::streamsize>(expected));
    text.resize(static_cast<std::size_t>(stream.gcount()));
  }
  char chunk[16384];
  while (stream) {
    stream.read(chunk, sizeof chunk);
    text.append(chunk, static_cast<std::size_t>(stream.gcount()));
  }
  return text;
}

namespace {

// The bytes that reading trims at both ends of a line. A line feed stands in
// a line only where lineAsRead is given one.
bool trimmedAtBothEnds(char c) {
  return c == '\r' || c == '\n' || c == '\t';
}

// The bounds of the line [first, last) of `bytes` as reading trims it: CR,
// LF and tab at both ends, then blanks at its end.
void trimAsRead(const char* bytes, std::size_t& first, std::size_t& last) {
  while (first < last && trimmedAtBothEnds(bytes[first])) ++first;
  while (last > first && trimmedAtBothEnds(bytes[last - 1])) --last;
  while (last > first && bytes[last - 1] == ' ') --last;
}

}  // namespace

void appendNormalised(const char* bytes, std::size_t size, bool lastLine, std::string& text) {
  text.reserve(text.size() + size + 1);
  // The lines from `copied` up to `start` are as reading leaves them, and
  // not yet copied.
  std::size_t copied = 0, start = 0;
  while (start < size) {
    const void* found = std::memchr(bytes + start, '\n', size - start);
    if (found == nullptr && !lastLine) break;
    const std::size_t end = found ? static_cast<const char*>(found) - bytes : size;
    std::size_t first = start, last = end;
    trimAsRead(bytes, first, last);
    if (found != nullptr && first == start && last == end) {
      start = end + 1;
      continue;
    }
    // A line trimmed only at its end is copied with the lines before it.
    if (first > start) {
      text.append(bytes + copied, start - copied);
      copied = first;
    }
    text.append(bytes + copied, last - copied);
    text.push_back('\n');
    start = copied = end + 1;
  }
  if (start > copied) text.append(bytes + copied, start - copied);
}

namespace {

// True when reading leaves the bytes [bytes, bytes + size) as they are: each
// of its lines ends in a line feed, and none is trimmed.
bool readsBackAsItIs(const char* bytes, std::size_t size) {
  for (std::size_t start = 0; start < size;) {
    const void* found = std::memchr(bytes + start, '\n', size - start);
    if (found == nullptr) return false;
    const std::size_t end = static_cast<const char*>(found) - bytes;
    std::size_t first = start, last = end;
    trimAsRead(bytes, first, last);
    if (first != start || last != end) return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

bool readsBackAs(const char* bytes, std::size_t size, const std::string& content,
                 std::string& text) {
  text.clear();
  if (size == content.size() && (size == 0 || std::memcmp(bytes, content.data(), size) == 0) &&
      readsBackAsItIs(bytes, size)) {
    return true;
  }
  appendNormalised(bytes, size, true, text);
  return text == content;
}

namespace {

// The buffer that ReadScratch lends, and whether it is lent now.
// Lent to one reading at a time, of whichever thread (text/input_prefetch.h
// reads on threads of its own): the others read into buffers of their own.
// No thread-local buffer: the Windows runtime's destructors of such objects
// at a thread's end crashed now and then.
struct SharedReading {
  platform::ReadBuffer buffer;
  std::atomic<bool> lent{false};
};

SharedReading& sharedReading() {
  static SharedReading shared;
  return shared;
}

// The most memory the shared buffer keeps between readings: a template or a
// page of a real site stays below it, and the buffer of a larger file is not
// held while its text is worked on.
const std::size_t kKeptReadingBytes = std::size_t(1) << 20;

}  // namespace

ReadScratch::ReadScratch() {
  SharedReading& shared = sharedReading();
  if (shared.lent.exchange(true, std::memory_order_acquire)) {
    own_ = std::make_unique<platform::ReadBuffer>();
    buffer_ = own_.get();
  } else {
    buffer_ = &shared.buffer;
  }
}

ReadScratch::~ReadScratch() {
  if (own_ != nullptr) return;
  SharedReading& shared = sharedReading();
  shared.buffer.clear();
  if (shared.buffer.capacity() > kKeptReadingBytes) shared.buffer.release();
  shared.lent.store(false, std::memory_order_release);
}

std::string lineAsRead(std::string line) {
  std::size_t first = 0, last = line.size();
  trimAsRead(line.data(), first, last);
  line.erase(last);
  line.erase(0, first);
  return line;
}

std::string normalisedText(std::string text) {
  // In place: a line never grows, and only a last line without a line feed
  // gains one byte.
  const std::size_t size = text.size();
  text.push_back('\n');
  char* bytes = &text[0];
  std::size_t written = 0;
  for (std::size_t start = 0; start < size;) {
    const void* found = std::memchr(bytes + start, '\n', size - start);
    const std::size_t end = found ? static_cast<const char*>(found) - bytes : size;
    std::size_t first = start, last = end;
    trimAsRead(bytes, first, last);
    std::memmove(bytes + written, bytes + first, last - first);
    written += last - first;
    bytes[written++] = '\n';
    start = end + 1;
  }
  text.resize(written);
  return text;
}

bool Generator::readTrimmedLine(std::istream& stream, std::string& line, int32_t& counter) {
  if (stream.eof()) return false;
  if (!std::getline(stream, line)) return false;
  line = lineAsRead(std::move(line));
  ++counter;
  return true;
}

std::string readTextFromDisk(const char* path, bool mustExist) {
  platform::FileIdentity identity;
  bool identified = false;
  return readTextFromDisk(path, mustExist, identity, identified);
}

std::string readTextFromDisk(const char* path, bool mustExist, platform::FileIdentity& identity,
                             bool& identified) {
  identified = false;
  if (!mustExist && !platform::pathFileExists(path)) return std::string();
  return readTextFromDisk(path, identity, identified);
}

namespace {

// Reads the file at `path` whole into `bytes` (platform::readTextInput), with
// readTextFromDisk's errors.
void readWhole(const char* path, platform::ReadBuffer& bytes, platform::FileIdentity& identity,
               bool& identified, bool* heldNoByte = nullptr) {
  SystemFailure failure;
  switch (platform::readTextInput(path, bytes, identity, identified, &failure, heldNoByte)) {
    case platform::ReadNotOpened:
      throw ProgramError(std::string("nyitasi hiba: ") + path, platform::failureReason(failure));
    case platform::ReadStopped:
      throw ProgramError(std::string("olvasasi hiba: ") + path, platform::failureReason(failure));
    case platform::ReadWhole:
      break;
  }
}

}  // namespace

std::string readTextFromDisk(const char* path, platform::FileIdentity& identity, bool& identified,
                             bool* heldNoByte) {
  ReadScratch scratch;
  platform::ReadBuffer& bytes = scratch.buffer();
  readWhole(path, bytes, identity, identified, heldNoByte);
  std::string text;
  appendNormalised(bytes.data(), bytes.size(), true, text);
  return text;
}

OldPage judgeOldPage(const char* path, const std::string& page) {
  OldPage old;
  ReadScratch scratch;
  platform::ReadBuffer& bytes = scratch.buffer();
  bool identified = false;
  if (platform::readTextInput(path, bytes, old.identity, identified, nullptr) !=
          platform::ReadWhole ||
      !identified) {
    return old;
  }
  old.judged = true;
  old.holdsPage = bytes.size() == page.size() &&
                  (page.empty() || std::memcmp(bytes.data(), page.data(), page.size()) == 0) &&
                  readsBackAsItIs(bytes.data(), bytes.size());
  return old;
}

bool readsBackFromDisk(const char* path, bool mustExist, const std::string& content,
                       std::string& text) {
  text.clear();
  if (!mustExist && !platform::pathFileExists(path)) return content.empty();
  ReadScratch scratch;
  platform::ReadBuffer& bytes = scratch.buffer();
  platform::FileIdentity identity;
  bool identified = false;
  readWhole(path, bytes, identity, identified);
  return readsBackAs(bytes.data(), bytes.size(), content, text);
}

std::string readBytesFromDisk(const char* path, bool mustExist) {
  if (!mustExist && !platform::pathFileExists(path)) return std::string();
  // A binary stream translates nothing on any platform; a directory, which
  // opens for reading on some, is no file.
  std::ifstream stream;
  if (!platform::openBinaryInput(stream, path)) {
    throw ProgramError(std::string("nyitasi hiba: ") + path);
  }
  std::string bytes = bytesOf(stream);
  if (!stream.eof()) throw ProgramError(std::string("olvasasi hiba: ") + path);
  return bytes;
}

bool isEmptyFile(const char* path) {
  if (platform::pathIsDirectory(path)) return false;
  std::ifstream stream(path, std::ios::in | std::ios::binary);
  return stream.is_open() && stream.peek() == std::ifstream::traits_type::eof();
}

int createDirectory(const char* path, SystemFailure* failure) {
  int code = platform::makeDirectory(path, failure);
  if (code == 0) return 0;
  return code <= 32 ? code : 33;
}

std::string Generator::readTextFile(const char* path, bool mustExist) const {
  return output_.readText(path, mustExist);
}

DecidedText decideInputText(const std::string& text) {
  DecidedText decided = decideText(text);
  if (decided.byteOrderMarkDropped) {
    // What stood after the mark begins the first line now, and reading trims
    // a line at its start too; its end was trimmed already.
    std::string& utf8 = decided.utf8;
    std::size_t first = 0;
    while (first < utf8.size() && trimmedAtBothEnds(utf8[first]) && utf8[first] != '\n') ++first;
    utf8.erase(0, first);
    // A file of its mark alone is empty, as an editor shows it.
    if (utf8 == "\n") utf8.clear();
  }
  return decided;
}

std::string Generator::decideInput(const std::string& path, std::string text,
                                   DecidedEncoding* decidedAs) const {
  if (!utf8_) return text;
  DecidedText decided = decideInputText(text);
  if (decidedAs != nullptr) *decidedAs = decided.encoding;
  sayDecided(path, decided.encoding);
  return std::move(decided.utf8);
}

void Generator::sayDecided(const std::string& path, DecidedEncoding decided) const {
  if (decided == DecidedUtf8) return;
  messages_.say(
      MessageKind::Notice,
      "file " + path +
          (decided == DecidedWindows1250 ? " has windows-1250 encoding" : " has latin2 encoding"));
}

std::string Generator::writeIfChanged(const char* path, const std::string& content) const {
  output_.removeLeftover(path);
  return output_.writeIfChanged(path, content);
}
