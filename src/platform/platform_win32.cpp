// Win32 implementation of the platform routines. The path routines are the
// shell's own (shlwapi), so paths are joined and taken apart exactly as on the
// users' consoles: "\" is the separator, and PathAppendA canonicalises the
// joined path (".\x" becomes "x"). The file streams are the runtime's text
// streams, which write every line feed as CR LF and read CR LF as one line feed.
// A path is in the ANSI code page, or under UTF-8 paths (-utf8) UTF-8; such a
// path that is not plain ASCII goes through the wide forms of the same
// routines (toWide below).
#include "platform/platform.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <stdexcept>

#include <fcntl.h>
#include <io.h>
#include <shlwapi.h>
#include <windows.h>

namespace platform {

namespace {

static_assert(PathBuffer::kSize == MAX_PATH, "a PathBuffer is what the shell routines expect");

// The table of reasons names the Win32 codes by number.
static_assert(win32::kFileNotFound == ERROR_FILE_NOT_FOUND, "winerror.h");
static_assert(win32::kPathNotFound == ERROR_PATH_NOT_FOUND, "winerror.h");
static_assert(win32::kAccessDenied == ERROR_ACCESS_DENIED, "winerror.h");
static_assert(win32::kInvalidDrive == ERROR_INVALID_DRIVE, "winerror.h");
static_assert(win32::kWriteProtect == ERROR_WRITE_PROTECT, "winerror.h");
static_assert(win32::kSharingViolation == ERROR_SHARING_VIOLATION, "winerror.h");
static_assert(win32::kLockViolation == ERROR_LOCK_VIOLATION, "winerror.h");
static_assert(win32::kHandleDiskFull == ERROR_HANDLE_DISK_FULL, "winerror.h");
static_assert(win32::kFileExists == ERROR_FILE_EXISTS, "winerror.h");
static_assert(win32::kDiskFull == ERROR_DISK_FULL, "winerror.h");
static_assert(win32::kAlreadyExists == ERROR_ALREADY_EXISTS, "winerror.h");
static_assert(win32::kDirectory == ERROR_DIRECTORY, "winerror.h");

// Records GetLastError, taken right after the call that failed, as why it
// failed, and returns false for the caller to return.
bool failed(SystemFailure* failure) {
  const DWORD code = GetLastError();
  if (failure != nullptr && code != 0) *failure = {FailureWin32, static_cast<int>(code)};
  return false;
}

// A failure that the program tells without a call of the system.
bool failedWith(SystemFailure* failure, FailureSource source, int code) {
  if (failure != nullptr) *failure = {source, code};
  return false;
}

// The runtime's errno after a call of it failed, `fallback` where it holds none.
bool failedInRuntime(SystemFailure* failure, int fallback) {
  return failedWith(failure, FailureRuntime, errno != 0 ? errno : fallback);
}

// The shell routines refuse a result of MAX_PATH bytes or more only after they
// have worked on it, and then leave the buffer emptied; so the length is
// checked on the path as it would be formed before they are called.
void requireFits(const std::string& formed) {
  if (formed.size() >= PathBuffer::kSize) raisePathTooLong(formed);
}

bool isSeparator(char c) {
  return c == '\\';
}

// `component` appended to the path in `buffer` as a further component, as
// PathAppendA joins them before it canonicalises the result.
std::string joined(const PathBuffer& buffer, const char* component) {
  std::string formed = buffer.text;
  if (!formed.empty() && !isSeparator(formed.back()) && !isSeparator(component[0])) formed += '\\';
  formed += component;
  return formed;
}

// The code page of the program's paths.
UINT pathCodePage() {
  return utf8Paths() ? CP_UTF8 : CP_ACP;
}

// True when `path` is a UTF-8 path that the ANSI routines would misread: under
// UTF-8 paths, one that holds a byte from 80 on.
bool isWideUtf8(const char* path) {
  return utf8Paths() && std::any_of(path, path + std::strlen(path),
                                    [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// `text` in `codePage` as UTF-16; empty where it cannot be converted.
std::wstring toWide(const std::string& text, UINT codePage) {
  const int length = MultiByteToWideChar(codePage, 0, text.c_str(), -1, nullptr, 0);
  if (length <= 0) return std::wstring();
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(codePage, 0, text.c_str(), -1, &wide[0], length);
  wide.resize(static_cast<std::size_t>(length - 1));
  return wide;
}

// `wide` in `codePage`. False where a character has no byte form there (UTF-8
// has one for every character).
bool fromWide(const wchar_t* wide, UINT codePage, std::string& text) {
  BOOL lost = FALSE;
  // The code page of UTF-8 takes no default character and no flag for it.
  BOOL* lostFlag = codePage == CP_UTF8 ? nullptr : &lost;
  const int length = WideCharToMultiByte(codePage, 0, wide, -1, nullptr, 0, nullptr, lostFlag);
  if (length <= 0 || lost) return false;
  text.assign(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(codePage, 0, wide, -1, &text[0], length, nullptr, nullptr);
  text.resize(static_cast<std::size_t>(length - 1));
  return true;
}

// A UTF-8 buffer changed by the wide form of a shell routine: `change` works
// on it as UTF-16 and returns false where it refuses, which leaves the buffer
// as it was; a result that would not fit raises "tul hosszu utvonal: ".
template <typename Change>
bool changedAsWide(PathBuffer& buffer, Change change) {
  // A UTF-8 path never has fewer bytes than UTF-16 units, so it fits.
  wchar_t wide[MAX_PATH] = {};
  const std::wstring text = toWide(buffer.text, CP_UTF8);
  std::copy(text.begin(), text.end(), wide);
  if (!change(wide)) return false;
  std::string changed;
  if (!fromWide(wide, CP_UTF8, changed)) return false;
  requireFits(changed);
  std::copy(changed.begin(), changed.end(), buffer.text);
  buffer.text[changed.size()] = '\0';
  return true;
}

// The byte in the UTF-8 `path` at which the wide form of a shell routine
// that points into a path (PathFindFileNameW, PathFindExtensionW) points.
template <typename Find>
const char* foundAsWide(const char* path, Find find) {
  const std::wstring wide = toWide(path, CP_UTF8);
  const wchar_t* found = find(wide.c_str());
  std::string before;
  fromWide(std::wstring(wide.c_str(), found).c_str(), CP_UTF8, before);
  return path + before.size();
}

}  // namespace

char pathSeparator() {
  return '\\';
}

void raisePathTooLong(const std::string& formed) {
  throw ProgramError("tul hosszu utvonal: " + formed);
}

void pathAppend(PathBuffer& buffer, const char* component) {
  if (!tryPathAppend(buffer, component)) raisePathTooLong(joined(buffer, component));
}

bool tryPathAppend(PathBuffer& buffer, const char* component) {
  if (joined(buffer, component).size() >= PathBuffer::kSize) return false;
  if (isWideUtf8(buffer.text) || isWideUtf8(component)) {
    const std::wstring wideComponent = toWide(component, CP_UTF8);
    PathBuffer result = buffer;
    if (!changedAsWide(result, [&](wchar_t* wide) {
          return PathAppendW(wide, wideComponent.c_str()) != FALSE;
        })) {
      return false;
    }
    buffer = result;
    return true;
  }
  // Worked on a copy, so that a refusal leaves the buffer as it was.
  PathBuffer result = buffer;
  if (!PathAppendA(result.text, component)) return false;
  buffer = result;
  return true;
}

void pathRemoveFileSpec(PathBuffer& buffer) {
  if (isWideUtf8(buffer.text)) {
    changedAsWide(buffer, [](wchar_t* wide) {
      PathRemoveFileSpecW(wide);
      return true;
    });
    return;
  }
  PathRemoveFileSpecA(buffer.text);
}

const char* pathFindFileName(const char* path) {
  if (isWideUtf8(path))
    return foundAsWide(path, [](const wchar_t* w) { return PathFindFileNameW(w); });
  return PathFindFileNameA(path);
}

const char* pathFindExtension(const char* path) {
  if (isWideUtf8(path))
    return foundAsWide(path, [](const wchar_t* w) { return PathFindExtensionW(w); });
  return PathFindExtensionA(path);
}

void pathRemoveExtension(PathBuffer& buffer) {
  if (isWideUtf8(buffer.text)) {
    changedAsWide(buffer, [](wchar_t* wide) {
      PathRemoveExtensionW(wide);
      return true;
    });
    return;
  }
  PathRemoveExtensionA(buffer.text);
}

void pathRenameExtension(PathBuffer& buffer, const char* extension) {
  const char* path = buffer.text;
  std::string formed(path, pathFindExtension(path));
  formed += extension;
  requireFits(formed);
  PathBuffer renamed = buffer;
  if (isWideUtf8(buffer.text) || isWideUtf8(extension)) {
    const std::wstring wideExtension = toWide(extension, CP_UTF8);
    if (!changedAsWide(renamed, [&](wchar_t* wide) {
          return PathRenameExtensionW(wide, wideExtension.c_str()) != FALSE;
        })) {
      raisePathTooLong(formed);
    }
  } else if (!PathRenameExtensionA(renamed.text, extension)) {
    raisePathTooLong(formed);
  }
  buffer = renamed;
}

bool pathFileExists(const char* path) {
  if (isWideUtf8(path)) return PathFileExistsW(toWide(path, CP_UTF8).c_str()) != FALSE;
  return PathFileExistsA(path) != FALSE;
}

bool pathIsDirectory(const char* path) {
  if (isWideUtf8(path)) return PathIsDirectoryW(toWide(path, CP_UTF8).c_str()) != FALSE;
  return PathIsDirectoryA(path) != FALSE;
}

int makeDirectory(const char* path, SystemFailure* failure) {
  const BOOL made = isWideUtf8(path) ? CreateDirectoryW(toWide(path, CP_UTF8).c_str(), nullptr)
                                     : CreateDirectoryA(path, nullptr);
  if (made) return 0;
  DWORD code = GetLastError();
  const int status = code != 0 ? static_cast<int>(code) : ERROR_GEN_FAILURE;
  failedWith(failure, FailureWin32, status);
  return status;
}

namespace {

// Opens `stream` on `path` in `mode`; a UTF-8 name through its wide form,
// which the runtime opens with _wfopen.
template <typename Stream>
void openStream(Stream& stream, const char* path, std::ios::openmode mode) {
  if (isWideUtf8(path)) {
    stream.open(toWide(path, CP_UTF8).c_str(), mode);
  } else {
    stream.open(path, mode);
  }
}

}  // namespace

bool openTextInput(std::ifstream& stream, const char* path, SystemFailure* failure) {
  // The runtime refuses to open a directory too, but only by chance of how it
  // opens files; a directory is no text file on any platform.
  if (pathIsDirectory(path)) return failedWith(failure, FailureRuntime, EISDIR);
  errno = 0;
  openStream(stream, path, std::ios::in);
  return stream.is_open() || failedInRuntime(failure, EIO);
}

bool openTextOutput(std::ofstream& stream, const char* path, SystemFailure* failure) {
  errno = 0;
  openStream(stream, path, std::ios::out | std::ios::trunc);
  return stream.is_open() || failedInRuntime(failure, EIO);
}

bool openBinaryInput(std::ifstream& stream, const char* path) {
  if (!pathIsDirectory(path)) openStream(stream, path, std::ios::in | std::ios::binary);
  return stream.is_open();
}

std::string commandLinePathAsUtf8(const std::string& argument) {
  std::string utf8;
  if (!fromWide(toWide(argument, CP_ACP).c_str(), CP_UTF8, utf8)) return argument;
  return utf8;
}

bool isWritableFile(const char* path, SystemFailure* failure) {
  DWORD attributes = isWideUtf8(path) ? GetFileAttributesW(toWide(path, CP_UTF8).c_str())
                                      : GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return failed(failure);
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return failedWith(failure, FailureRuntime, EISDIR);
  // Writing a read-only file is what the system denies.
  if (attributes & FILE_ATTRIBUTE_READONLY) {
    return failedWith(failure, FailureWin32, ERROR_ACCESS_DENIED);
  }
  return true;
}

namespace {

// `path` (in the code page of the program's paths) as a wide path. One that
// passes MAX_PATH is made absolute with the "\\?\" prefix, the only form in
// which the wide calls take it; that form takes no relative parts, so
// GetFullPathNameW resolves them first.
std::wstring widePath(const std::string& path) {
  std::wstring wide = toWide(path, pathCodePage());
  if (wide.empty()) return wide;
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

// The volume serial and file index of what `path` names, when it is a
// directory (`directory`) or a file (otherwise). Opened with no access and
// backup semantics, it is only looked at.
bool identityOf(const std::string& path, bool directory, DWORD& volume, std::uint64_t& index) {
  HANDLE handle =
      CreateFileW(widePath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  const BOOL known = GetFileInformationByHandle(handle, &info);
  CloseHandle(handle);
  if (!known || ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) != directory) {
    return false;
  }
  volume = info.dwVolumeSerialNumber;
  index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return true;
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

bool isRealDirectory(const std::string& path) {
  DWORD attributes = GetFileAttributesW(widePath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
         !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool resolveLink(const char* path, std::string& target, SystemFailure* failure) {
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
  if (file == INVALID_HANDLE_VALUE) return failed(failure);
  DWORD length = GetFinalPathNameByHandleW(file, nullptr, 0, FILE_NAME_NORMALIZED);
  std::wstring final(length, L'\0');
  if (length != 0)
    length = GetFinalPathNameByHandleW(file, &final[0], length, FILE_NAME_NORMALIZED);
  const DWORD code = length == 0 ? GetLastError() : 0;
  CloseHandle(file);
  if (length == 0 || length >= final.size()) {
    return failedWith(failure, FailureWin32,
                      code != 0 ? static_cast<int>(code) : ERROR_PATH_NOT_FOUND);
  }
  final.resize(length);
  // Back in the code page of the paths; a name that the ANSI code page cannot
  // hold names no file the program can reach, and is not written.
  std::string narrow;
  if (!fromWide(final.c_str(), pathCodePage(), narrow)) {
    return failedWith(failure, FailureWin32, ERROR_PATH_NOT_FOUND);
  }
  target = narrow;
  return true;
}

bool resolveLink(const char* path, std::string& target, bool& exists, SystemFailure* failure) {
  if (!resolveLink(path, target, failure)) return false;
  exists = pathFileExists(target.c_str());
  return true;
}

bool mayAddEntries(const std::string& directory, SystemFailure* failure) {
  HANDLE handle = CreateFileW(widePath(directory).c_str(), FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return failed(failure);
  BY_HANDLE_FILE_INFORMATION information;
  const bool isDirectory = GetFileInformationByHandle(handle, &information) &&
                           (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  CloseHandle(handle);
  // A file opens here too; making an entry under it fails as under a missing
  // directory.
  return isDirectory || failedWith(failure, FailureWin32, ERROR_PATH_NOT_FOUND);
}

std::string pathBeside(const std::string& path, const char* name) {
  std::size_t end = path.size();
  while (end > 0 && !isPathSeparator(path[end - 1])) --end;
  // A drive-relative path (C:page.html) lies in that drive's current directory.
  if (end == 0 && path.size() >= 2 && path[1] == ':') end = 2;
  return path.substr(0, end) + name;
}

bool writeNewBytes(const std::string& path, const std::string& bytes, SystemFailure* failure) {
  HANDLE file =
      CreateFileW(widePath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return failed(failure);
  bool written = true;
  const char* at = bytes.data();
  std::size_t left = bytes.size();
  while (written && left > 0) {
    DWORD chunk = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
    DWORD done = 0;
    if (WriteFile(file, at, chunk, &done, nullptr) == FALSE) {
      failed(failure);
      written = false;
    } else if (done != chunk) {
      // A write that wrote less without an error is a full disk's.
      failedWith(failure, FailureWin32, ERROR_DISK_FULL);
      written = false;
    }
    at += done;
    left -= done;
  }
  if (CloseHandle(file) == FALSE) return written ? failed(failure) : false;
  return written;
}

bool copyPermissions(const std::string& source, const std::string& target, SystemFailure* failure) {
  // What stands for permission bits here are the attributes a user sets on a
  // file: read-only, hidden, system and archive.
  const DWORD settable = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                         FILE_ATTRIBUTE_ARCHIVE;
  DWORD from = GetFileAttributesW(widePath(source).c_str());
  if (from == INVALID_FILE_ATTRIBUTES) return failed(failure);
  DWORD wanted = from & settable;
  return SetFileAttributesW(widePath(target).c_str(),
                            wanted != 0 ? wanted : FILE_ATTRIBUTE_NORMAL) != FALSE ||
         failed(failure);
}

bool replaceFile(const std::string& source, const std::string& target, SystemFailure* failure) {
  return MoveFileExW(widePath(source).c_str(), widePath(target).c_str(),
                     MOVEFILE_REPLACE_EXISTING) != FALSE ||
         failed(failure);
}

bool removeFile(const std::string& path, SystemFailure* failure) {
  return DeleteFileW(widePath(path).c_str()) != FALSE || failed(failure);
}

bool mayRemoveFile(const std::string& path, SystemFailure* failure) {
  const std::wstring wide = widePath(path);
  DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return failed(failure);
  // DeleteFile refuses a read-only file, whatever the rights on it.
  if (attributes & FILE_ATTRIBUTE_READONLY) {
    return failedWith(failure, FailureWin32, ERROR_ACCESS_DENIED);
  }
  // The right to delete comes from the file or from its directory; opening
  // the file for it asks both, and a file that another process holds without
  // sharing its deletion refuses it too.
  HANDLE file = CreateFileW(
      wide.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return failed(failure);
  CloseHandle(file);
  return true;
}

bool directoryIdentity(const std::string& path, DirectoryIdentity& identity) {
  DWORD volume = 0;
  if (!identityOf(path, true, volume, identity.index)) return false;
  identity.volume = volume;
  return true;
}

bool fileIdentity(const char* path, FileIdentity& identity) {
  DWORD volume = 0;
  if (!identityOf(path, false, volume, identity.index)) return false;
  identity.volume = volume;
  return true;
}

LookupOutcome lookUpFile(const char* path, FileIdentity& identity, bool& exists) {
  exists = fileIdentity(path, identity);
  if (exists) return LookupFile;
  // What stands at a name is looked at as it is, a link too.
  exists = pathFileExists(path);
  return exists ? LookupOther : LookupNothing;
}

ReadOutcome readTextInput(const char* path, ReadBuffer& bytes, FileIdentity& identity,
                          bool& identified, SystemFailure* failure, bool* heldNoByte) {
  bytes.clear();
  identified = false;
  // The runtime refuses to open a directory too, but only by chance of how it
  // opens files; a directory is no text file on any platform.
  if (pathIsDirectory(path)) {
    failedWith(failure, FailureRuntime, EISDIR);
    return ReadNotOpened;
  }
  // The runtime's own descriptor in text mode, as its text streams open a
  // file: its reads turn CR LF into one line feed and end at a Ctrl-Z.
  errno = 0;
  const int fd = isWideUtf8(path) ? _wopen(toWide(path, CP_UTF8).c_str(), _O_RDONLY | _O_TEXT)
                                  : _open(path, _O_RDONLY | _O_TEXT);
  if (fd < 0) {
    failedInRuntime(failure, EIO);
    return ReadNotOpened;
  }
  BY_HANDLE_FILE_INFORMATION info;
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  // Text mode may read no byte of a file that holds some: its size tells.
  bool empty = true;
  if (handle != INVALID_HANDLE_VALUE && GetFileInformationByHandle(handle, &info)) {
    identity.volume = info.dwVolumeSerialNumber;
    identity.index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    identified = true;
    const std::uint64_t size =
        (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    empty = size == 0;
    // One byte more is room for the line feed that reading back may add.
    if (size < (1u << 30)) bytes.room(static_cast<std::size_t>(size) + 1);
  }
  // Text mode hands over fewer bytes than the file holds, so the file is
  // read to its end, in pieces that fit the room made for its size.
  bool whole = true;
  for (;;) {
    const std::size_t spare = bytes.capacity() - bytes.size();
    const unsigned piece = spare > 0 && spare < 16384 ? static_cast<unsigned>(spare) : 16384;
    errno = 0;
    const int got = _read(fd, bytes.room(piece), piece);
    if (got < 0) whole = failedInRuntime(failure, EIO);
    if (got <= 0) break;
    bytes.added(static_cast<std::size_t>(got));
  }
  _close(fd);
  if (heldNoByte != nullptr) *heldNoByte = whole && empty && bytes.size() == 0;
  return whole ? ReadWhole : ReadStopped;
}

bool documentationBesideProgram() {
  return true;
}

void keepFreedMemory() {
  // The heap here decommits freed memory by thresholds that the program's
  // image and the system set before it runs, not by a call at run time.
}

bool listDirectory(const std::string& path, std::vector<std::string>& names) {
  names.clear();
  std::string pattern = path;
  if (!pattern.empty() && !isPathSeparator(pattern.back())) pattern += '\\';
  pattern += '*';
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(widePath(pattern).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  do {
    // A name that the ANSI code page cannot hold names no path of the
    // program, so it is left out.
    std::string name;
    if (!fromWide(found.cFileName, pathCodePage(), name)) continue;
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  std::sort(names.begin(), names.end());
  return true;
}

}  // namespace platform
