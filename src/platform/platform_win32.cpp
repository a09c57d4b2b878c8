// Win32 implementation of the platform routines. The path routines are the
// shell's own (shlwapi), so paths are joined and taken apart exactly as on the
// users' consoles: "\" is the separator, and PathAppendA canonicalises the
// joined path (".\x" becomes "x"). The file streams are the runtime's text
// streams, which write every line feed as CR LF and read CR LF as one line feed.
#include "platform/platform.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ostream>
#include <stdexcept>

#include <fcntl.h>
#include <io.h>
#include <shlwapi.h>
#include <windows.h>

// After windows.h, which it builds on.
#include <sddl.h>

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
  // Worked on a copy, so that a refusal leaves the buffer as it was.
  PathBuffer result = buffer;
  if (!PathAppendA(result.text, component)) return false;
  buffer = result;
  return true;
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

int makeDirectory(const char* path, SystemFailure* failure) {
  if (CreateDirectoryA(path, nullptr)) return 0;
  DWORD code = GetLastError();
  const int status = code != 0 ? static_cast<int>(code) : ERROR_GEN_FAILURE;
  failedWith(failure, FailureWin32, status);
  return status;
}

bool openTextInput(std::ifstream& stream, const char* path, SystemFailure* failure) {
  // The runtime refuses to open a directory too, but only by chance of how it
  // opens files; a directory is no text file on any platform.
  if (pathIsDirectory(path)) return failedWith(failure, FailureRuntime, EISDIR);
  errno = 0;
  stream.open(path, std::ios::in);
  return stream.is_open() || failedInRuntime(failure, EIO);
}

bool openTextOutput(std::ofstream& stream, const char* path, SystemFailure* failure) {
  errno = 0;
  stream.open(path, std::ios::out | std::ios::trunc);
  return stream.is_open() || failedInRuntime(failure, EIO);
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

void writeInBinaryMode(std::ostream& out, const std::string& bytes) {
  // std::cout writes through the C library's stdout, whose descriptor's mode
  // decides the translation; both are flushed at each switch, so no byte
  // crosses into the other mode. For a stream that does not reach stdout the
  // switch changes nothing.
  out.flush();
  std::fflush(stdout);
  const int descriptor = _fileno(stdout);
  const int previous = _setmode(descriptor, _O_BINARY);
  out << bytes;
  out.flush();
  std::fflush(stdout);
  if (previous != -1) _setmode(descriptor, previous);
}

bool isWritableFile(const char* path, SystemFailure* failure) {
  DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return failed(failure);
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return failedWith(failure, FailureRuntime, EISDIR);
  // Writing a read-only file is what the system denies.
  if (attributes & FILE_ATTRIBUTE_READONLY) {
    return failedWith(failure, FailureWin32, ERROR_ACCESS_DENIED);
  }
  return true;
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
  // Back in the ANSI code page; a name that it cannot hold is not written.
  BOOL lost = FALSE;
  int narrowLength = WideCharToMultiByte(CP_ACP, 0, final.c_str(), -1, nullptr, 0, nullptr, &lost);
  // A name that the code page cannot hold names no file the program can reach.
  if (narrowLength <= 0 || lost) return failedWith(failure, FailureWin32, ERROR_PATH_NOT_FOUND);
  std::string narrow(static_cast<std::size_t>(narrowLength), '\0');
  WideCharToMultiByte(CP_ACP, 0, final.c_str(), -1, &narrow[0], narrowLength, nullptr, nullptr);
  narrow.resize(static_cast<std::size_t>(narrowLength - 1));
  target = narrow;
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
  // Opened with no access and backup semantics, the directory is only looked
  // at.
  HANDLE directory =
      CreateFileW(widePath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (directory == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  const BOOL known = GetFileInformationByHandle(directory, &info);
  CloseHandle(directory);
  if (!known || !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  identity.volume = info.dwVolumeSerialNumber;
  identity.index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return true;
}

bool documentationBesideProgram() {
  return true;
}

ConsoleFacts consoleFacts() {
  ConsoleFacts facts;
  // The count of all processes of the console, also when more than the list
  // holds; 0 without a console.
  DWORD processes[2];
  facts.consoleProcesses = static_cast<int>(GetConsoleProcessList(processes, 2));
  // A console handle is one whose console mode can be read; a file, a pipe
  // or NUL has none.
  DWORD mode = 0;
  facts.inputIsConsole = GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != FALSE;
  facts.outputIsConsole = GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != FALSE;
  HWND window = GetConsoleWindow();
  facts.windowVisible = window != nullptr && IsWindowVisible(window) != FALSE;
  return facts;
}

void waitForEnter(int seconds) {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (GetConsoleMode(input, &mode) == FALSE) return;
  // Keys pressed while the run went on are not the answer.
  FlushConsoleInputBuffer(input);
  const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(seconds) * 1000;
  for (;;) {
    const ULONGLONG now = GetTickCount64();
    if (now >= deadline) return;
    if (WaitForSingleObject(input, static_cast<DWORD>(deadline - now)) != WAIT_OBJECT_0) return;
    INPUT_RECORD record;
    DWORD read = 0;
    if (ReadConsoleInputA(input, &record, 1, &read) == FALSE) return;
    if (read == 1 && record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown &&
        record.Event.KeyEvent.wVirtualKeyCode == VK_RETURN) {
      return;
    }
  }
}

}  // namespace platform

namespace platform {

namespace {

void appendHex(std::wstring& text, unsigned long long value, int digits) {
  static const wchar_t kDigits[] = L"0123456789abcdef";
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) text += kDigits[(value >> shift) & 15];
}

// Every user may wait on the mutex and release it once owned: runs of
// different users on one output directory then meet the same lock.
const wchar_t kEveryoneMayWait[] = L"D:(A;;0x00100001;;;WD)";  // SYNCHRONIZE | MUTEX_MODIFY_STATE

HANDLE openLockMutex(const std::wstring& name) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kEveryoneMayWait, SDDL_REVISION_1,
                                                            &descriptor, nullptr)) {
    descriptor = nullptr;
  }
  SECURITY_ATTRIBUTES attributes = {sizeof attributes, descriptor, FALSE};
  SECURITY_ATTRIBUTES* security = descriptor != nullptr ? &attributes : nullptr;
  const DWORD access = SYNCHRONIZE | MUTEX_MODIFY_STATE;
  // The global namespace reaches the runs of every session; where it is
  // refused, the session's own namespace still keeps its runs apart.
  HANDLE mutex = CreateMutexExW(security, (L"Global\\" + name).c_str(), 0, access);
  if (mutex == nullptr) mutex = CreateMutexExW(security, (L"Local\\" + name).c_str(), 0, access);
  if (descriptor != nullptr) LocalFree(descriptor);
  return mutex;
}

}  // namespace

LockOutcome tryLockDirectory(const char* path, DirectoryLockHandle& lock) {
  // The lock is a named mutex, since a directory takes no lock of its own
  // here. Its name comes from the directory's identity, the volume and the
  // file index, so that every spelling of the path meets the same mutex;
  // nothing is created in the directory.
  DirectoryIdentity identity;
  if (!directoryIdentity(path, identity)) return LockUnavailable;

  std::wstring name = L"varnok-";
  appendHex(name, identity.volume, 8);
  appendHex(name, identity.index, 16);
  HANDLE mutex = openLockMutex(name);
  if (mutex == nullptr) return LockUnavailable;
  DWORD waited = WaitForSingleObject(mutex, 0);
  // An abandoned mutex is one whose run ended without releasing it, killed
  // for instance: it is ours now like any free one.
  if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
    lock.held = true;
    lock.handle = reinterpret_cast<std::intptr_t>(mutex);
    return LockAcquired;
  }
  CloseHandle(mutex);
  return waited == WAIT_TIMEOUT ? LockHeldByAnother : LockUnavailable;
}

void unlockDirectory(DirectoryLockHandle& lock) {
  if (!lock.held) return;
  HANDLE mutex = reinterpret_cast<HANDLE>(lock.handle);
  ReleaseMutex(mutex);
  CloseHandle(mutex);
  lock.held = false;
  lock.handle = 0;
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
    BOOL lost = FALSE;
    int length = WideCharToMultiByte(CP_ACP, 0, found.cFileName, -1, nullptr, 0, nullptr, &lost);
    if (length <= 0 || lost) continue;
    std::string name(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, 0, found.cFileName, -1, &name[0], length, nullptr, nullptr);
    name.resize(static_cast<std::size_t>(length - 1));
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  std::sort(names.begin(), names.end());
  return true;
}

}  // namespace platform
