// Win32 implementation of the platform routines. The path routines are the
// shell's own (shlwapi), so paths are joined and taken apart exactly as on the
// users' consoles: "\" is the separator, and PathAppendA canonicalises the
// joined path (".\x" becomes "x"). The file streams are the runtime's text
// streams, which write every line feed as CR LF and read CR LF as one line feed.
#include "platform/platform.h"

#include <stdexcept>

#include <shlwapi.h>
#include <windows.h>

namespace platform {

namespace {

static_assert(PathBuffer::kSize == MAX_PATH, "a PathBuffer is what the shell routines expect");

// The shell routines refuse a result of MAX_PATH bytes or more only after they
// have worked on it, and then leave the buffer emptied; so the length is
// checked on the path as it would be formed before they are called.
void requireFits(const std::string& formed) {
  if (formed.size() >= PathBuffer::kSize) raisePathTooLong(formed);
}

bool isSeparator(char c) {
  return c == '\\';
}

}  // namespace

char pathSeparator() {
  return '\\';
}

void raisePathTooLong(const std::string& formed) {
  throw std::logic_error("tul hosszu utvonal: " + formed);
}

void pathAppend(PathBuffer& buffer, const char* component) {
  std::string formed = buffer.text;
  if (!formed.empty() && !isSeparator(formed.back()) && !isSeparator(component[0])) formed += '\\';
  formed += component;
  requireFits(formed);
  // Worked on a copy, so that a refusal leaves the buffer as it was.
  PathBuffer joined = buffer;
  if (!PathAppendA(joined.text, component)) raisePathTooLong(formed);
  buffer = joined;
}

void pathRemoveFileSpec(PathBuffer& buffer) {
  PathRemoveFileSpecA(buffer.text);
}

const char* pathFindFileName(const char* path) {
  return PathFindFileNameA(path);
}

const char* pathFindExtension(const char* path) {
  return PathFindExtensionA(path);
}

void pathRemoveExtension(PathBuffer& buffer) {
  PathRemoveExtensionA(buffer.text);
}

void pathRenameExtension(PathBuffer& buffer, const char* extension) {
  std::string formed(buffer.text, PathFindExtensionA(buffer.text));
  formed += extension;
  requireFits(formed);
  PathBuffer renamed = buffer;
  if (!PathRenameExtensionA(renamed.text, extension)) raisePathTooLong(formed);
  buffer = renamed;
}

bool pathFileExists(const char* path) {
  return PathFileExistsA(path) != FALSE;
}

bool pathIsDirectory(const char* path) {
  return PathIsDirectoryA(path) != FALSE;
}

int makeDirectory(const char* path) {
  if (CreateDirectoryA(path, nullptr)) return 0;
  DWORD code = GetLastError();
  return code != 0 ? static_cast<int>(code) : ERROR_GEN_FAILURE;
}

bool openTextInput(std::ifstream& stream, const char* path) {
  // The runtime refuses to open a directory too, but only by chance of how it
  // opens files; a directory is no text file on any platform.
  if (pathIsDirectory(path)) return false;
  stream.open(path, std::ios::in);
  return stream.is_open();
}

bool openTextOutput(std::ofstream& stream, const char* path) {
  stream.open(path, std::ios::out | std::ios::trunc);
  return stream.is_open();
}

bool isWritableFile(const char* path) {
  DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY) &&
         !(attributes & FILE_ATTRIBUTE_READONLY);
}

bool copyPermissions(const char* source, const char* target) {
  // What stands for permission bits here are the attributes a user sets on a
  // file: read-only, hidden, system and archive.
  const DWORD settable = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                         FILE_ATTRIBUTE_ARCHIVE;
  DWORD from = GetFileAttributesA(source);
  if (from == INVALID_FILE_ATTRIBUTES) return false;
  DWORD wanted = from & settable;
  return SetFileAttributesA(target, wanted != 0 ? wanted : FILE_ATTRIBUTE_NORMAL) != FALSE;
}

bool replaceFile(const char* source, const char* target) {
  return MoveFileExA(source, target, MOVEFILE_REPLACE_EXISTING) != FALSE;
}

bool removeFile(const char* path) {
  return DeleteFileA(path) != FALSE;
}

}  // namespace platform
