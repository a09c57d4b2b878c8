// POSIX implementation of the platform routines. The path routines are plain
// string operations: "/" is the separator, nothing is canonicalised, and
// nothing converts line ends in the text streams.
#include "platform/platform.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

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

bool isWritableFile(const char* path) {
  return pathFileExists(path) && !pathIsDirectory(path) && ::access(path, W_OK) == 0;
}

bool copyPermissions(const char* source, const char* target) {
  struct stat info;
  if (::stat(source, &info) != 0) return false;
  return ::chmod(target, info.st_mode & 07777) == 0;
}

bool replaceFile(const char* source, const char* target) {
  return std::rename(source, target) == 0;
}

bool removeFile(const char* path) {
  return std::remove(path) == 0;
}

}  // namespace platform
