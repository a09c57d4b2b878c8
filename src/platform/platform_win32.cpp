// Win32 implementation of the platform routines. The path routines are the
// shell's own (shlwapi), so paths are joined and taken apart exactly as on the
// users' consoles: "\" is the separator, and PathAppendA canonicalises the
// joined path (".\x" becomes "x"). The file streams are the runtime's text
// streams, which write every line feed as CR LF and read CR LF as one line feed.
#include "platform/platform.h"

#include <cstdio>
#include <iostream>
#include <stdexcept>

#include <fcntl.h>
#include <io.h>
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

std::string textStreamBytes(const std::string& content) {
  std::string bytes;
  bytes.reserve(content.size() + content.size() / 16);
  for (char c : content) {
    if (c == '\n') bytes += '\r';
    bytes += c;
  }
  return bytes;
}

void writeUntranslated(std::ostream& out, const std::string& bytes) {
  // std::cout writes through the C library's stdout, whose descriptor's mode
  // decides the translation; both are flushed at each switch, so no byte
  // crosses into the other mode.
  if (out.rdbuf() != std::cout.rdbuf()) {
    out << bytes;
    return;
  }
  out.flush();
  std::fflush(stdout);
  const int descriptor = _fileno(stdout);
  const int previous = _setmode(descriptor, _O_BINARY);
  out << bytes;
  out.flush();
  std::fflush(stdout);
  if (previous != -1) _setmode(descriptor, previous);
}

bool isWritableFile(const char* path) {
  DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY) &&
         !(attributes & FILE_ATTRIBUTE_READONLY);
}

namespace {

// `path` (in the ANSI code page, as every path of the program) as a wide path.
// One that passes MAX_PATH is made absolute with the "\\?\" prefix, the only
// form in which the wide calls take it; that form takes no relative parts, so
// GetFullPathNameW resolves them first.
std::wstring widePath(const std::string& path) {
  int length = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
  if (length <= 0) return std::wstring();
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, &wide[0], length);
  wide.resize(static_cast<std::size_t>(length - 1));
  if (wide.size() < MAX_PATH || wide.compare(0, 4, L"\\\\?\\") == 0) return wide;
  DWORD fullLength = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (fullLength == 0) return wide;
  std::wstring full(fullLength, L'\0');
  fullLength = GetFullPathNameW(wide.c_str(), fullLength, &full[0], nullptr);
  full.resize(fullLength);
  if (full.compare(0, 2, L"\\\\") == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

bool isPathSeparator(char c) {
  return c == '\\' || c == '/';
}

}  // namespace

EntryType entryTypeOf(const std::string& path) {
  DWORD attributes = GetFileAttributesW(widePath(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD code = GetLastError();
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? EntryMissing : EntryOther;
  }
  const DWORD notPlain =
      FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
  return (attributes & notPlain) ? EntryOther : EntryRegularFile;
}

bool resolveLink(const char* path, std::string& target) {
  target = path;
  std::wstring wide = widePath(path);
  DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    return true;
  }
  // Opening the link opens the file it finally names, which then tells its
  // own path; a dangling link opens nothing.
  HANDLE file = CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD length = GetFinalPathNameByHandleW(file, nullptr, 0, FILE_NAME_NORMALIZED);
  std::wstring final(length, L'\0');
  if (length != 0)
    length = GetFinalPathNameByHandleW(file, &final[0], length, FILE_NAME_NORMALIZED);
  CloseHandle(file);
  if (length == 0 || length >= final.size()) return false;
  final.resize(length);
  // Back in the ANSI code page; a name that it cannot hold is not written.
  BOOL lost = FALSE;
  int narrowLength = WideCharToMultiByte(CP_ACP, 0, final.c_str(), -1, nullptr, 0, nullptr, &lost);
  if (narrowLength <= 0 || lost) return false;
  std::string narrow(static_cast<std::size_t>(narrowLength), '\0');
  WideCharToMultiByte(CP_ACP, 0, final.c_str(), -1, &narrow[0], narrowLength, nullptr, nullptr);
  narrow.resize(static_cast<std::size_t>(narrowLength - 1));
  target = narrow;
  return true;
}

std::string pathBeside(const std::string& path, const char* name) {
  std::size_t end = path.size();
  while (end > 0 && !isPathSeparator(path[end - 1])) --end;
  // A drive-relative path (C:page.html) lies in that drive's current directory.
  if (end == 0 && path.size() >= 2 && path[1] == ':') end = 2;
  return path.substr(0, end) + name;
}

bool writeNewFile(const std::string& path, const std::string& content) {
  HANDLE file =
      CreateFileW(widePath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  // As the runtime's text streams write it: every line feed as CR LF.
  const std::string bytes = textStreamBytes(content);
  bool written = true;
  const char* at = bytes.data();
  std::size_t left = bytes.size();
  while (written && left > 0) {
    DWORD chunk = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
    DWORD done = 0;
    written = WriteFile(file, at, chunk, &done, nullptr) != FALSE && done == chunk;
    at += done;
    left -= done;
  }
  return CloseHandle(file) != FALSE && written;
}

bool copyPermissions(const std::string& source, const std::string& target) {
  // What stands for permission bits here are the attributes a user sets on a
  // file: read-only, hidden, system and archive.
  const DWORD settable = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                         FILE_ATTRIBUTE_ARCHIVE;
  DWORD from = GetFileAttributesW(widePath(source).c_str());
  if (from == INVALID_FILE_ATTRIBUTES) return false;
  DWORD wanted = from & settable;
  return SetFileAttributesW(widePath(target).c_str(),
                            wanted != 0 ? wanted : FILE_ATTRIBUTE_NORMAL) != FALSE;
}

bool replaceFile(const std::string& source, const std::string& target) {
  return MoveFileExW(widePath(source).c_str(), widePath(target).c_str(),
                     MOVEFILE_REPLACE_EXISTING) != FALSE;
}

bool removeFile(const std::string& path) {
  return DeleteFileW(widePath(path).c_str()) != FALSE;
}

}  // namespace platform
