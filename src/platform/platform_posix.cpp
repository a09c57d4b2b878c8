// POSIX implementation of the platform routines. The path routines are plain
// string operations: "/" is the separator, nothing is canonicalised, and
// nothing converts line ends in the text streams.
#include "platform/platform.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

const char* lastComponent(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

void storeIfItFits(PathBuffer& buffer, const std::string& formed) {
  if (formed.size() >= PathBuffer::kSize) raisePathTooLong(formed);
  std::memcpy(buffer.text, formed.c_str(), formed.size() + 1);
}

}  // namespace

char pathSeparator() {
  return '/';
}

void raisePathTooLong(const std::string& formed) {
  throw std::logic_error("tul hosszu utvonal: " + formed);
}

void pathAppend(PathBuffer& buffer, const char* component) {
  std::string formed = buffer.text;
  if (!formed.empty() && formed.back() != '/') formed += '/';
  formed += component;
  storeIfItFits(buffer, formed);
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

int makeDirectory(const char* path) {
  if (::mkdir(path, 0777) == 0) return 0;
  return errno != 0 ? errno : EIO;
}

bool openTextInput(std::ifstream& stream, const char* path) {
  // A directory opens for reading here, unlike on Windows; it is no text file.
  if (pathIsDirectory(path)) return false;
  stream.open(path, std::ios::in);
  return stream.is_open();
}

bool openTextOutput(std::ofstream& stream, const char* path) {
  stream.open(path, std::ios::out | std::ios::trunc);
  return stream.is_open();
}

std::string textStreamBytes(const std::string& content) {
  return content;
}

void writeUntranslated(std::ostream& out, const std::string& bytes) {
  out << bytes;
}

bool isWritableFile(const char* path) {
  return pathFileExists(path) && !pathIsDirectory(path) && ::access(path, W_OK) == 0;
}

EntryType entryTypeOf(const std::string& path) {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0) {
    return errno == ENOENT || errno == ENOTDIR ? EntryMissing : EntryOther;
  }
  return S_ISREG(info.st_mode) ? EntryRegularFile : EntryOther;
}

bool resolveLink(const char* path, std::string& target) {
  struct stat info;
  if (::lstat(path, &info) != 0 || !S_ISLNK(info.st_mode)) {
    target = path;
    return true;
  }
  // The whole chain of links is followed; a dangling one has no real path.
  char* real = ::realpath(path, nullptr);
  if (!real) return false;
  target = real;
  std::free(real);
  return true;
}

std::string pathBeside(const std::string& path, const char* name) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return name;
  return path.substr(0, slash + 1) + name;
}

bool writeNewFile(const std::string& path, const std::string& content) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  const char* at = content.data();
  std::size_t left = content.size();
  while (left > 0) {
    ssize_t written = ::write(fd, at, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      ::close(fd);
      return false;
    }
    at += written;
    left -= static_cast<std::size_t>(written);
  }
  return ::close(fd) == 0;
}

bool copyPermissions(const std::string& source, const std::string& target) {
  struct stat info;
  if (::stat(source.c_str(), &info) != 0) return false;
  return ::chmod(target.c_str(), info.st_mode & 07777) == 0;
}

bool replaceFile(const std::string& source, const std::string& target) {
  return std::rename(source.c_str(), target.c_str()) == 0;
}

bool removeFile(const std::string& path) {
  return ::unlink(path.c_str()) == 0;
}

}  // namespace platform
