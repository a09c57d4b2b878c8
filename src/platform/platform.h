// The routines varnok needs from its platform: path buffers and the shell path
// routines on them, file tests, directory creation, file replacement and the
// text streams. One implementation per platform is built (platform_posix.cpp,
// platform_win32.cpp); nothing else in the tree knows which one it runs on.
#pragma once

#include <cstddef>
#include <fstream>
#include <iosfwd>
#include <string>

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

// The separator that pathAppend puts between components.
char pathSeparator();

// Raises the program's error "tul hosszu utvonal: " + `formed`: the path that
// would not fit a PathBuffer. Nothing is ever written past the buffer.
[[noreturn]] void raisePathTooLong(const std::string& formed);

// PathAppendA: appends `component` to `buffer` as a further path component.
// Raises "tul hosszu utvonal: " when the result does not fit; the buffer is
// then unchanged.
void pathAppend(PathBuffer& buffer, const char* component);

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

// CreateDirectoryA with default security: creates the last component of `path`
// (its parent must exist). Returns 0 on success, otherwise the platform's error
// code of the failure, which is never 0. An existing file or directory at
// `path` is a failure.
int makeDirectory(const char* path);

// Opens `path` for reading as a text stream of the platform. False when it
// cannot be opened: missing, access denied, or a directory.
bool openTextInput(std::ifstream& stream, const char* path);

// Opens `path` for writing as a text stream of the platform, creating or
// truncating it. False when it cannot be opened.
bool openTextOutput(std::ofstream& stream, const char* path);

// The bytes that a text stream of the platform writes for `content`: the
// content itself, or on the program's home platform every line feed as CR LF.
std::string textStreamBytes(const std::string& content);

// Writes `bytes` to `out` as they are, line ends untranslated. Where `out` is
// the process's standard output and that is a text stream that translates line
// feeds, the stream is flushed, switched to binary for the bytes, flushed
// again and switched back, so the lines written before and after keep their
// translation. Any other stream gets the bytes as they are.
void writeUntranslated(std::ostream& out, const std::string& bytes);

// True when `path` names an existing file that this process may write.
bool isWritableFile(const char* path);

// The routines below take paths of any length: they are not built in a
// PathBuffer (a temporary file beside a page of 259 bytes may be longer).

// What stands at a path, the path itself looked at (a link is not followed).
enum EntryType {
  EntryMissing,      // nothing, or a parent that is no directory
  EntryRegularFile,  // a plain file
  EntryOther,        // a directory, a link, a device, or what cannot be looked at
};
EntryType entryTypeOf(const std::string& path);

// The file that writing `path` replaces, in `target`: `path` itself, or the
// file that a symbolic link at `path` finally names. False when `path` is a
// link that names nothing (a dangling link).
bool resolveLink(const char* path, std::string& target);

// The path of the file `name` in the directory of the file `path`.
std::string pathBeside(const std::string& path, const char* name);

// Creates the file `path`, which must not exist yet, writes `content` to it as
// a text stream of the platform would and closes it. False when any step
// failed; a file it created may then be left, incomplete.
bool writeNewFile(const std::string& path, const std::string& content);

// Gives `target` the permission bits of `source`. False on failure.
bool copyPermissions(const std::string& source, const std::string& target);

// Replaces `target` by `source` in one step (a rename over the old file).
// False on failure; both files are then as they were.
bool replaceFile(const std::string& source, const std::string& target);

// Removes the file at `path`. False on failure.
bool removeFile(const std::string& path);

}  // namespace platform
