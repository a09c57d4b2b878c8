// The routines varnok needs from its platform: path buffers and the shell path
// routines on them, file tests, directory creation and listing, file
// replacement, the text streams, the system's reasons for failures and the
// console window. One implementation per platform is built
// (platform_posix.cpp, platform_win32.cpp), and what is the same on every
// platform lies in portable.cpp; nothing else in the tree knows which one it
// runs on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iosfwd>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "program_error.h"

// A path of at most 259 bytes and its terminating zero byte, the platform's
// maximum path length. Paths are built in such buffers only through the bounded
// routines below and copyIntoPathBuffer / appendToPathBuffer.
struct PathBuffer {
  static constexpr std::size_t kSize = 260;
  char text[kSize] = {};

  const char* c_str() const { return text; }
  std::string str() const { return text; }
  bool empty() const { return text[0] == '\0'; }
};

namespace platform {

// --- The encoding of paths ---

// Whether the paths of the run are UTF-8 (-utf8), or in the system's own
// 8-bit encoding as by default (on Windows the ANSI code page, in which the
// runtime hands over the command line). POSIX uses a path's bytes as they are
// either way. On Windows, with UTF-8 paths, a path that holds a byte from 80
// on is converted to UTF-16 and every routine below goes through the wide
// form of its system call for it (the shell's path routines too, so that no
// byte of a character is taken for a separator); a plain-ASCII path means
// the same in every encoding and goes through the routines it always did.
// The default is off; Utf8PathsScope sets it for a run.
void setUtf8Paths(bool utf8);
bool utf8Paths();

// Sets whether paths are UTF-8 while it lives, and puts back what was set
// before.
class Utf8PathsScope {
 public:
  explicit Utf8PathsScope(bool utf8) : previous_(utf8Paths()) { setUtf8Paths(utf8); }
  ~Utf8PathsScope() { setUtf8Paths(previous_); }
  Utf8PathsScope(const Utf8PathsScope&) = delete;
  Utf8PathsScope& operator=(const Utf8PathsScope&) = delete;

 private:
  const bool previous_;
};

// `argument`, a path as the command line handed it over, as UTF-8: on
// Windows converted from the ANSI code page (a character that the code page
// could not hold was lost before the program started); on POSIX its bytes as
// they are.
std::string commandLinePathAsUtf8(const std::string& argument);

// The separator that pathAppend puts between components.
char pathSeparator();

// Raises the program's error "tul hosszu utvonal: " + `formed`: the path that
// would not fit a PathBuffer. Nothing is ever written past the buffer.
[[noreturn]] void raisePathTooLong(const std::string& formed);

// PathAppendA: appends `component` to `buffer` as a further path component.
// Raises "tul hosszu utvonal: " when the result does not fit; the buffer is
// then unchanged.
void pathAppend(PathBuffer& buffer, const char* component);

// pathAppend for a path that may not fit: false, the buffer unchanged, where
// pathAppend would raise.
bool tryPathAppend(PathBuffer& buffer, const char* component);

// PathRemoveFileSpecA: removes the last component of `buffer` together with the
// separator before it. A path without a separator becomes empty.
void pathRemoveFileSpec(PathBuffer& buffer);

// PathFindFileNameA: the file-name part of `path`, what follows its last
// separator, or the whole path. Points into `path`.
const char* pathFindFileName(const char* path);

// PathFindExtensionA: the extension of the last component of `path`, from its
// last "." to the end, or the terminating zero when there is none. Points into
// `path`.
const char* pathFindExtension(const char* path);

// PathRemoveExtensionA: removes the extension of the last component of `buffer`.
void pathRemoveExtension(PathBuffer& buffer);

// PathRenameExtensionA: replaces the extension of the last component of
// `buffer` by `extension` (which includes its "."), or appends it when there is
// none. Raises "tul hosszu utvonal: " when the result does not fit.
void pathRenameExtension(PathBuffer& buffer, const char* extension);

// PathFileExistsA: true when a file or a directory exists at `path`.
bool pathFileExists(const char* path);

// PathIsDirectoryA: true when a directory exists at `path`.
bool pathIsDirectory(const char* path);

// The routines below that may fail tell why in `failure`, when one is given:
// the system's code, taken where the failure happened. They leave it as it was
// when they succeed.

// CreateDirectoryA with default security: creates the last component of `path`
// (its parent must exist). Returns 0 on success, otherwise the platform's error
// code of the failure, which is never 0. An existing file or directory at
// `path` is a failure.
int makeDirectory(const char* path, SystemFailure* failure = nullptr);

// Opens `path` for reading as a text stream of the platform. False when it
// cannot be opened: missing, access denied, or a directory (whose failure is
// the runtime's EISDIR on every platform).
bool openTextInput(std::ifstream& stream, const char* path, SystemFailure* failure = nullptr);

// Opens `path` for writing as a text stream of the platform, creating or
// truncating it. False when it cannot be opened.
bool openTextOutput(std::ofstream& stream, const char* path, SystemFailure* failure = nullptr);

// Opens `path` for reading as a binary stream, which translates nothing on
// any platform. False when it cannot be opened; a directory is no file.
bool openBinaryInput(std::ifstream& stream, const char* path);

// The bytes that a text stream of the platform writes for `content`: the
// content itself, or on the program's home platform every line feed as CR LF.
std::string textStreamBytes(const std::string& content);

// A stream buffer that keeps what it is given, to write it out later (a
// recording of the console), is handed here the bytes that writeUntranslated
// writes to a stream over it, so that it can write them out untranslated in
// their turn.
class UntranslatedSink {
 public:
  virtual void keepUntranslated(const std::string& bytes) = 0;

 protected:
  ~UntranslatedSink() = default;
};

// Writes `bytes` to `out` as they are, line ends untranslated, in order with
// what `out` is given before and after them (portable.cpp). A stream whose
// buffer is an UntranslatedSink hands them to it; any other stream gets them
// through writeInBinaryMode.
void writeUntranslated(std::ostream& out, const std::string& bytes);

// Writes `bytes` to `out` with the process's standard output in binary: `out`
// and standard output are flushed, standard output is switched to binary where
// it is a text stream that translates line feeds, the bytes are written and
// flushed, and it is switched back. So the bytes reach standard output
// untranslated where `out` writes there, directly or through buffers that
// pass bytes straight on, and the lines before and after keep their
// translation; any other stream gets them as they are.
void writeInBinaryMode(std::ostream& out, const std::string& bytes);

// True when `path` names an existing file that this process may write; when
// it does not, `failure` tells why (a directory is the runtime's EISDIR, a
// file it may not write a denied access).
bool isWritableFile(const char* path, SystemFailure* failure = nullptr);

// The routines below take paths of any length: they are not built in a
// PathBuffer (a temporary file beside a page of 259 bytes may be longer).

// What stands at a path, the path itself looked at (a link is not followed).
enum EntryType {
  EntryMissing,      // nothing, or a parent that is no directory
  EntryRegularFile,  // a plain file
  EntryOther,        // a directory, a link, a device, or what cannot be looked at
};
EntryType entryTypeOf(const std::string& path);

// True when a directory stands at `path`, the path itself looked at: no
// symbolic link to one (POSIX), no reparse point such as a junction
// (Windows).
bool isRealDirectory(const std::string& path);

// The file that writing `path` replaces, in `target`: `path` itself, or the
// file that a symbolic link at `path` finally names. False when `path` is a
// link that names nothing (a dangling link).
bool resolveLink(const char* path, std::string& target, SystemFailure* failure = nullptr);

// resolveLink that tells besides, in `exists`, whether anything stands at
// `target`, as pathFileExists(target) tells it: on POSIX from the one lstat
// of `path` where no link stands there.
bool resolveLink(const char* path, std::string& target, bool& exists,
                 SystemFailure* failure = nullptr);

// The path of the file `name` in the directory of the file `path`.
std::string pathBeside(const std::string& path, const char* name);

// Creates the file `path`, which must not exist yet, writes `bytes` to it as
// they are, no line end translated on any platform, and closes it. False when
// any step failed; a file it created may then be left, incomplete.
bool writeNewBytes(const std::string& path, const std::string& bytes,
                   SystemFailure* failure = nullptr);

// writeNewBytes of what a text stream of the platform writes for `content`
// (textStreamBytes): where that is the content itself, it is written as it
// is, not copied first.
bool writeNewFile(const std::string& path, const std::string& content,
                  SystemFailure* failure = nullptr);

// Gives `target` the permission bits of `source`. False on failure.
bool copyPermissions(const std::string& source, const std::string& target,
                     SystemFailure* failure = nullptr);

// Replaces `target` by `source` in one step (a rename over the old file).
// False on failure; both files are then as they were.
bool replaceFile(const std::string& source, const std::string& target,
                 SystemFailure* failure = nullptr);

// True when this process may make new files and directories in the existing
// directory `directory` (POSIX: write and search access; Windows: an open of
// the directory with the rights to add a file and a subdirectory). Creates
// nothing. `failure`, when given, tells why not, as the creation of a file
// there would.
bool mayAddEntries(const std::string& directory, SystemFailure* failure = nullptr);

// Removes the file at `path`. False on failure.
bool removeFile(const std::string& path, SystemFailure* failure = nullptr);

// True when this process may remove the existing file `path`, as far as the
// access to it tells beforehand (POSIX: write and search access to its
// directory; Windows: the file is not read-only and opens with the right to
// delete it). Removes nothing. `failure`, when given, tells why not, as the
// removal would.
bool mayRemoveFile(const std::string& path, SystemFailure* failure = nullptr);

// What tells one directory from every other, however its path is spelled:
// the device and the inode (POSIX), the volume and the file index (Windows).
struct DirectoryIdentity {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;

  bool operator==(const DirectoryIdentity& other) const {
    return volume == other.volume && index == other.index;
  }
  bool operator<(const DirectoryIdentity& other) const {
    return volume != other.volume ? volume < other.volume : index < other.index;
  }
};

// What tells one file from every other, however its path is spelled and by
// whichever of its hard links it is reached: the device and the inode
// (POSIX), the volume serial number and the file index (Windows). A file
// that a rename replaces has a new identity; the identity of a file that is
// gone may be given to a new one.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;

  bool operator==(const FileIdentity& other) const {
    return volume == other.volume && index == other.index;
  }
  bool operator<(const FileIdentity& other) const {
    return volume != other.volume ? volume < other.volume : index < other.index;
  }
};

// The identity of the file at `path` (a link to one is followed): on POSIX
// one stat, which opens nothing. False where no file can be looked at there:
// nothing stands there, it cannot be reached, or it is a directory.
bool fileIdentity(const char* path, FileIdentity& identity);

// fileIdentity that also tells, in `exists`, whether anything stands at
// `path` that can be looked at, as pathFileExists tells it: a directory does.
// The lookUpFile below that tells only whether it found a file (portable.cpp).
bool fileIdentity(const char* path, FileIdentity& identity, bool& exists);

// What a lookup of a path for the file there found.
enum LookupOutcome {
  LookupFile,     // a file, whose identity is told
  LookupNothing,  // nothing at all at the path's last name, not even a link:
                  // only an entry made there, or a directory made on the way,
                  // puts something there
  LookupOther,    // anything else: a directory, a link that names nothing,
                  // what cannot be looked at
};

// fileIdentity(path, identity, exists), which tells besides which of the
// three it found. On POSIX one lstat, and one stat more where a link stands
// at the path.
LookupOutcome lookUpFile(const char* path, FileIdentity& identity, bool& exists);

// What reading a file whole gave.
enum ReadOutcome {
  ReadWhole,      // every byte was read
  ReadNotOpened,  // the file could not be opened: missing, access denied, or
                  // a directory (the runtime's EISDIR on every platform)
  ReadStopped,    // reading stopped before the end; what came before is read
};

// The bytes that reading a file gives, in memory that is not cleared before
// it is read into, and that the buffer keeps from one reading to the next:
// reading a file costs no more than the copy of its bytes.
class ReadBuffer {
 public:
  const char* data() const { return data_.get(); }
  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }
  void clear() { size_ = 0; }
  // Where `count` bytes more can be put after those held; what stands there
  // is undefined until they are, and held once `added` says so.
  char* room(std::size_t count) {
    if (capacity_ - size_ < count) grow(size_ + count);
    return data_.get() + size_;
  }
  void added(std::size_t count) { size_ += count; }
  // Gives the memory back, the bytes with it.
  void release() {
    data_.reset();
    size_ = capacity_ = 0;
  }

 private:
  void grow(std::size_t needed) {
    const std::size_t capacity = needed > 2 * capacity_ ? needed : 2 * capacity_;
    std::unique_ptr<char[]> data(new char[capacity]);
    if (size_ > 0) std::memcpy(data.get(), data_.get(), size_);
    data_ = std::move(data);
    capacity_ = capacity;
  }

  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// Reads the file at `path` whole into `bytes`, as a text stream of the
// platform reads it (on Windows CR LF as one line feed, and nothing after a
// Ctrl-Z), and tells in `identity` the identity of the file it opened, in
// `identified` whether that could be told. A regular file is one open, one
// query of its size and one read: a file that grows meanwhile is read as it
// was when its size was asked, one that shrinks to where it ends; any other
// file (a device, a file of /proc whose size reads as 0) is read in pieces
// to its end. `failure` tells why it was not opened or why reading stopped;
// `heldNoByte`, where the file was read whole, whether it holds no byte at
// all (on Windows a file that begins with a Ctrl-Z reads as no text and does
// hold one).
ReadOutcome readTextInput(const char* path, ReadBuffer& bytes, FileIdentity& identity,
                          bool& identified, SystemFailure* failure = nullptr,
                          bool* heldNoByte = nullptr);

// readTextInput into a string.
inline ReadOutcome readTextInput(const char* path, std::string& bytes, FileIdentity& identity,
                                 bool& identified, SystemFailure* failure = nullptr,
                                 bool* heldNoByte = nullptr) {
  ReadBuffer read;
  const ReadOutcome outcome = readTextInput(path, read, identity, identified, failure, heldNoByte);
  bytes.assign(read.data() == nullptr ? "" : read.data(), read.size());
  return outcome;
}

// The identity of the directory at `path` (a link to one is followed). False
// when no directory can be looked at there.
bool directoryIdentity(const std::string& path, DirectoryIdentity& identity);

// True when the directory `directory` is the directory `outer` or lies under
// it, each decided by its identity: `directory` and its parents (its ".."
// entries, up to the root) are compared with `outer` (portable.cpp). A
// parent is the one the system takes: on POSIX the parent of the directory
// that a link names, on Windows the one that the path names without its last
// component. False where either cannot be looked at.
bool liesWithin(const std::string& directory, const std::string& outer);

// True where the user guide and the man page come as HTML files in a docs
// folder beside the program (the Windows zip); false where a package installs
// them as its documentation and its man page.
bool documentationBesideProgram();

// --- The system's reasons (portable.cpp) ---

// Win32 error codes (winerror.h) that the table of reasons names. They are
// plain numbers here, so that one table serves both platforms.
namespace win32 {
constexpr int kFileNotFound = 2;       // ERROR_FILE_NOT_FOUND
constexpr int kPathNotFound = 3;       // ERROR_PATH_NOT_FOUND
constexpr int kAccessDenied = 5;       // ERROR_ACCESS_DENIED
constexpr int kInvalidDrive = 15;      // ERROR_INVALID_DRIVE
constexpr int kWriteProtect = 19;      // ERROR_WRITE_PROTECT
constexpr int kSharingViolation = 32;  // ERROR_SHARING_VIOLATION
constexpr int kLockViolation = 33;     // ERROR_LOCK_VIOLATION
constexpr int kHandleDiskFull = 39;    // ERROR_HANDLE_DISK_FULL
constexpr int kFileExists = 80;        // ERROR_FILE_EXISTS
constexpr int kDiskFull = 112;         // ERROR_DISK_FULL
constexpr int kAlreadyExists = 183;    // ERROR_ALREADY_EXISTS
constexpr int kDirectory = 267;        // ERROR_DIRECTORY: the name is not a directory's
}  // namespace win32

// The English text of why `failure` happened, the same on every platform:
// "No such file or directory", "Permission denied", "Is a directory", "Not a
// directory", "No space left on device", "Read-only file system" or "File
// exists" for the runtime's and the Win32 codes of these, "system error " +
// the code for any other code, and the empty text for a failure without one.
std::string failureReason(const SystemFailure& failure);

// The C runtime's errno as a SystemFailure: none when it holds 0. A stream
// tells only by its state that a read failed; clearRuntimeFailure before the
// read, and runtimeFailure after it, give the reason the runtime recorded.
SystemFailure runtimeFailure();
void clearRuntimeFailure();

// --- The process's memory ---

// Called once, at the start of the program: the memory that the run frees
// stays the process's, for its next allocations. A run allocates and frees
// buffers of a page's size for every page; an allocator that hands such
// blocks back to the system when they are freed (glibc: a block past its
// mmap threshold, and the top of its heap past its trim threshold) has the
// system fault each new one in again, page by page. Where nothing of the
// kind can be set at run time, it does nothing.
void keepFreedMemory();

// --- The console window ---

// What tells whether this process was started by a double click, in a console
// window of its own that closes when it ends.
struct ConsoleFacts {
  int consoleProcesses = 0;      // processes attached to its console; 0 without one
  bool inputIsConsole = false;   // standard input is that console
  bool outputIsConsole = false;  // standard output is that console
  bool windowVisible = false;    // the console's window is shown
};

// True when `facts` show a console that this process has to itself: it is the
// only process of its console, standard input and standard output are both
// that console, and its window is visible. Started from a console, a script,
// the task scheduler (no visible window) or with input or output redirected,
// it is false.
bool startedByDoubleClick(const ConsoleFacts& facts);

// The facts of this process's console. A platform without such consoles
// (POSIX) gives the facts of none, so it never waits.
ConsoleFacts consoleFacts();

// Waits until Enter is pressed on the console of standard input, at most
// `seconds` seconds. Returns at once where there is no such console.
void waitForEnter(int seconds);

// At the very end of a run: when this process was started by a double click,
// prints "Press Enter to close this window." + "\r\n" on `err` and waits for
// Enter, at most ten minutes, so that its last lines can be read before the
// window closes. Otherwise does nothing.
void holdOwnConsoleWindow(std::ostream& err);

}  // namespace platform

namespace platform {

// What one attempt to lock a directory gave.
enum LockOutcome {
  LockAcquired,       // this process holds the lock now
  LockHeldByAnother,  // another process (or another handle) holds it
  LockUnavailable,    // no lock can be had: the directory is missing or cannot
                      // be opened, or the platform refuses to lock it
};

// An exclusive lock on a directory, held by this process, or none. The lock
// belongs to the directory itself, not to the spelling of its path, and no
// file is created for it. The operating system drops it when the process ends,
// however it ends.
struct DirectoryLockHandle {
  bool held = false;
  std::intptr_t handle = 0;  // the platform's descriptor or handle, while held
};

// One attempt, without waiting, to take the exclusive lock on the directory
// at `path`. On LockAcquired `lock` holds it until unlockDirectory. Other
// processes, and other threads of this one, meet it as held; whether the
// thread that holds it may take it a second time is the platform's (POSIX:
// no; Windows: yes).
LockOutcome tryLockDirectory(const char* path, DirectoryLockHandle& lock);

// Releases a lock that tryLockDirectory took; nothing when none is held.
void unlockDirectory(DirectoryLockHandle& lock);

// The names of the entries of the directory `path`, "." and ".." left out, in
// `names`, sorted byte by byte. False, leaving `names` empty, when the
// directory cannot be read (missing, no directory, access denied).
bool listDirectory(const std::string& path, std::vector<std::string>& names);

}  // namespace platform
