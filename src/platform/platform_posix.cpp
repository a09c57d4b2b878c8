// POSIX implementation of the platform routines. The path routines are plain
// string operations: "/" is the separator, nothing is canonicalised, and
// nothing converts line ends in the text streams. A path is its bytes, UTF-8
// or not.
#include "platform/platform.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>

#include <algorithm>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {

namespace {

const char* lastComponent(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

// `component` appended to the path in `buffer` as a further component.
std::string joined(const PathBuffer& buffer, const char* component) {
  std::string formed = buffer.text;
  if (!formed.empty() && formed.back() != '/') formed += '/';
  formed += component;
  return formed;
}

void storeIfItFits(PathBuffer& buffer, const std::string& formed) {
  if (formed.size() >= PathBuffer::kSize) raisePathTooLong(formed);
  std::memcpy(buffer.text, formed.c_str(), formed.size() + 1);
}

// Records errno, or `code` where errno holds none, as why a call failed, and
// returns false for the caller to return.
bool failed(SystemFailure* failure, int code = 0) {
  const int recorded = errno != 0 ? errno : code;
  if (failure != nullptr && recorded != 0) *failure = {FailureRuntime, recorded};
  return false;
}

// A failure that no call of the system reported, but that the system would.
bool failedWith(SystemFailure* failure, int code) {
  if (failure != nullptr) *failure = {FailureRuntime, code};
  return false;
}

}  // namespace

char pathSeparator() {
  return '/';
}

void raisePathTooLong(const std::string& formed) {
  throw ProgramError("tul hosszu utvonal: " + formed);
}

void pathAppend(PathBuffer& buffer, const char* component) {
  storeIfItFits(buffer, joined(buffer, component));
}

bool tryPathAppend(PathBuffer& buffer, const char* component) {
  const std::string formed = joined(buffer, component);
  if (formed.size() >= PathBuffer::kSize) return false;
  storeIfItFits(buffer, formed);
  return true;
}

void pathRemoveFileSpec(PathBuffer& buffer) {
  char* slash = std::strrchr(buffer.text, '/');
  if (slash)
    *slash = '\0';
  else
    buffer.text[0] = '\0';
}

const char* pathFindFileName(const char* path) {
  return lastComponent(path);
}

const char* pathFindExtension(const char* path) {
  const char* name = lastComponent(path);
  const char* dot = std::strrchr(name, '.');
  return dot ? dot : name + std::strlen(name);
}

void pathRemoveExtension(PathBuffer& buffer) {
  char* extension = const_cast<char*>(pathFindExtension(buffer.text));
  *extension = '\0';
}

void pathRenameExtension(PathBuffer& buffer, const char* extension) {
  const char* path = buffer.text;
  std::string formed(path, pathFindExtension(path));
  formed += extension;
  storeIfItFits(buffer, formed);
}

bool pathFileExists(const char* path) {
  struct stat info;
  return ::stat(path, &info) == 0;
}

bool pathIsDirectory(const char* path) {
  struct stat info;
  return ::stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

int makeDirectory(const char* path, SystemFailure* failure) {
  if (::mkdir(path, 0777) == 0) return 0;
  const int code = errno != 0 ? errno : EIO;
  failedWith(failure, code);
  return code;
}

bool openTextInput(std::ifstream& stream, const char* path, SystemFailure* failure) {
  // A directory opens for reading here, unlike on Windows; it is no text file.
  if (pathIsDirectory(path)) return failedWith(failure, EISDIR);
  errno = 0;
  stream.open(path, std::ios::in);
  return stream.is_open() || failed(failure, EIO);
}

bool openTextOutput(std::ofstream& stream, const char* path, SystemFailure* failure) {
  errno = 0;
  stream.open(path, std::ios::out | std::ios::trunc);
  return stream.is_open() || failed(failure, EIO);
}

bool openBinaryInput(std::ifstream& stream, const char* path) {
  if (!pathIsDirectory(path)) stream.open(path, std::ios::in | std::ios::binary);
  return stream.is_open();
}

std::string textStreamBytes(const std::string& content) {
  return content;
}

std::string commandLinePathAsUtf8(const std::string& argument) {
  return argument;
}

void writeInBinaryMode(std::ostream& out, const std::string& bytes) {
  out << bytes;
}

bool mayAddEntries(const std::string& directory, SystemFailure* failure) {
  errno = 0;
  if (::access(directory.c_str(), W_OK | X_OK) != 0) return failed(failure);
  return pathIsDirectory(directory.c_str()) || failedWith(failure, ENOTDIR);
}

bool isWritableFile(const char* path, SystemFailure* failure) {
  struct stat info;
  errno = 0;
  if (::stat(path, &info) != 0) return failed(failure, ENOENT);
  if (S_ISDIR(info.st_mode)) return failedWith(failure, EISDIR);
  errno = 0;
  return ::access(path, W_OK) == 0 || failed(failure, EACCES);
}

EntryType entryTypeOf(const std::string& path) {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0) {
    return errno == ENOENT || errno == ENOTDIR ? EntryMissing : EntryOther;
  }
  return S_ISREG(info.st_mode) ? EntryRegularFile : EntryOther;
}

bool isRealDirectory(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool resolveLink(const char* path, std::string& target, SystemFailure* failure) {
  bool exists = false;
  return resolveLink(path, target, exists, failure);
}

bool resolveLink(const char* path, std::string& target, bool& exists, SystemFailure* failure) {
  struct stat info;
  // What no lstat finds, no stat finds either; what is no link is what a
  // stat finds.
  exists = ::lstat(path, &info) == 0;
  if (!exists || !S_ISLNK(info.st_mode)) {
    target = path;
    return true;
  }
  // The whole chain of links is followed; a dangling one has no real path,
  // and one that has names what stands there.
  errno = 0;
  char* real = ::realpath(path, nullptr);
  if (!real) return failed(failure, ENOENT);
  target = real;
  std::free(real);
  return true;
}

std::string pathBeside(const std::string& path, const char* name) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return name;
  return path.substr(0, slash + 1) + name;
}

bool writeNewBytes(const std::string& path, const std::string& bytes, SystemFailure* failure) {
  errno = 0;
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return failed(failure, EIO);
  const char* at = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t written = ::write(fd, at, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      // A write that wrote nothing without an error is a full disk's.
      const int code = written < 0 && errno != 0 ? errno : ENOSPC;
      ::close(fd);
      return failedWith(failure, code);
    }
    at += written;
    left -= static_cast<std::size_t>(written);
  }
  errno = 0;
  return ::close(fd) == 0 || failed(failure, EIO);
}

bool writeNewFile(const std::string& path, const std::string& content, SystemFailure* failure) {
  return writeNewBytes(path, content, failure);
}

bool copyPermissions(const std::string& source, const std::string& target, SystemFailure* failure) {
  struct stat info;
  errno = 0;
  if (::stat(source.c_str(), &info) != 0) return failed(failure, EIO);
  return ::chmod(target.c_str(), info.st_mode & 07777) == 0 || failed(failure, EIO);
}

bool replaceFile(const std::string& source, const std::string& target, SystemFailure* failure) {
  errno = 0;
  return std::rename(source.c_str(), target.c_str()) == 0 || failed(failure, EIO);
}

bool removeFile(const std::string& path, SystemFailure* failure) {
  errno = 0;
  return ::unlink(path.c_str()) == 0 || failed(failure, EIO);
}

bool mayRemoveFile(const std::string& path, SystemFailure* failure) {
  // Removing an entry is a change of its directory, as adding one is.
  return mayAddEntries(pathBeside(path, "."), failure);
}

bool directoryIdentity(const std::string& path, DirectoryIdentity& identity) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
  identity.volume = static_cast<std::uint64_t>(info.st_dev);
  identity.index = static_cast<std::uint64_t>(info.st_ino);
  return true;
}

bool fileIdentity(const char* path, FileIdentity& identity) {
  bool exists = false;
  return fileIdentity(path, identity, exists);
}

LookupOutcome lookUpFile(const char* path, FileIdentity& identity, bool& exists) {
  struct stat info;
  exists = false;
  // Where the name itself is missing, a stat would find nothing either; a
  // link is followed as a stat follows it, and one that names nothing is no
  // missing name.
  if (::lstat(path, &info) != 0) {
    return errno == ENOENT || errno == ENOTDIR ? LookupNothing : LookupOther;
  }
  if (S_ISLNK(info.st_mode) && ::stat(path, &info) != 0) return LookupOther;
  exists = true;
  if (S_ISDIR(info.st_mode)) return LookupOther;
  identity.volume = static_cast<std::uint64_t>(info.st_dev);
  identity.index = static_cast<std::uint64_t>(info.st_ino);
  return LookupFile;
}

namespace {

// Reads `fd` to its end onto `bytes`, in pieces. False where a read failed
// (`failure` tells why).
bool readPiecesToEnd(int fd, ReadBuffer& bytes, SystemFailure* failure) {
  const std::size_t piece = 16384;
  for (;;) {
    errno = 0;
    const ssize_t got = ::read(fd, bytes.room(piece), piece);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return failed(failure, EIO);
    if (got == 0) return true;
    bytes.added(static_cast<std::size_t>(got));
  }
}

// Reads at most `expected` bytes of `fd` into `bytes`, which is empty: one
// read, unless the system hands the file over in parts. False where a read
// failed (`failure` tells why).
bool readKnownSize(int fd, std::size_t expected, ReadBuffer& bytes, SystemFailure* failure) {
  // One byte more is room for the line feed that reading back may add.
  char* const into = bytes.room(expected + 1);
  std::size_t done = 0;
  bool whole = true;
  while (done < expected) {
    errno = 0;
    const ssize_t got = ::read(fd, into + done, expected - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) whole = failed(failure, EIO);
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  bytes.added(done);
  return whole;
}

}  // namespace

ReadOutcome readTextInput(const char* path, ReadBuffer& bytes, FileIdentity& identity,
                          bool& identified, SystemFailure* failure, bool* heldNoByte) {
  bytes.clear();
  identified = false;
  int fd;
  do {
    errno = 0;
    fd = ::open(path, O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    failed(failure, EIO);
    return ReadNotOpened;
  }
  struct stat info;
  const bool known = ::fstat(fd, &info) == 0;
  // A directory opens for reading here, unlike on Windows; it is no text file.
  if (known && S_ISDIR(info.st_mode)) {
    ::close(fd);
    failedWith(failure, EISDIR);
    return ReadNotOpened;
  }
  if (known) {
    identity.volume = static_cast<std::uint64_t>(info.st_dev);
    identity.index = static_cast<std::uint64_t>(info.st_ino);
    identified = true;
  }
  // The size of a regular file tells how much to read; a size past 1 GB is
  // no text file's, and what is not a regular file (or tells no size, as the
  // files of /proc do) is read to its end.
  const bool sized = known && S_ISREG(info.st_mode) && info.st_size > 0 &&
                     info.st_size <= static_cast<off_t>(1) << 30;
  const bool whole = sized
                         ? readKnownSize(fd, static_cast<std::size_t>(info.st_size), bytes, failure)
                         : readPiecesToEnd(fd, bytes, failure);
  ::close(fd);
  // Nothing here translates what is read: the bytes read are the file's.
  if (heldNoByte != nullptr) *heldNoByte = whole && bytes.size() == 0;
  return whole ? ReadWhole : ReadStopped;
}

bool documentationBesideProgram() {
  return false;
}

void keepFreedMemory() {
#if defined(__GLIBC__)
  // Blocks up to the mmap threshold come from the heap, and a heap that is
  // not trimmed keeps what is freed there for the next page. 8 MiB holds
  // every buffer of a page of several MB; larger blocks, of a page far past
  // any real one, are still mapped and unmapped, so that the holes such
  // blocks leave in the heap as they grow do not add up. Where the threshold
  // is refused, the trim threshold is left too: setting either stops glibc
  // from raising the threshold itself as mapped blocks are freed.
  if (::mallopt(M_MMAP_THRESHOLD, 8 << 20) == 1) ::mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
}

ConsoleFacts consoleFacts() {
  // No console window here is the program's own: a terminal outlives it.
  return ConsoleFacts();
}

void waitForEnter(int seconds) {
  (void)seconds;
}

}  // namespace platform

namespace platform {

LockOutcome tryLockDirectory(const char* path, DirectoryLockHandle& lock) {
  // The descriptor of the directory itself carries the lock: nothing is
  // created in it, and every spelling of its path meets the same lock.
  int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return LockUnavailable;
  int result;
  do {
    result = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result == 0) {
    lock.held = true;
    lock.handle = fd;
    return LockAcquired;
  }
  // Some network file systems refuse flock altogether; that is no lock held
  // by another run.
  const bool busy = errno == EWOULDBLOCK || errno == EAGAIN;
  ::close(fd);
  return busy ? LockHeldByAnother : LockUnavailable;
}

void unlockDirectory(DirectoryLockHandle& lock) {
  if (!lock.held) return;
  // Closing the only descriptor of its open file releases the lock.
  ::close(static_cast<int>(lock.handle));
  lock.held = false;
  lock.handle = 0;
}

bool listDirectory(const std::string& path, std::vector<std::string>& names) {
  names.clear();
  DIR* directory = ::opendir(path.c_str());
  if (!directory) return false;
  while (const dirent* entry = ::readdir(directory)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(directory);
  std::sort(names.begin(), names.end());
  return true;
}

}  // namespace platform
