// The platform routines that are the same on every platform: the one table of
// the system's reasons, the runtime's failure record, and the decision to hold
// a console window open. Built on every platform, beside the platform's own
// file.
#include <cerrno>
#include <ostream>
#include <string>

#include "platform/platform.h"

namespace platform {

namespace {

// One reason, and the codes of each source that mean it; a zero ends a list.
struct Reason {
  const char* text;
  int runtimeCodes[2];
  int win32Codes[4];
};

// What a user reads after an error; the texts are those that the C runtimes
// give for these errno values, so that a reason reads the same whether the
// runtime or Win32 told it.
const Reason kReasons[] = {
    {"No such file or directory",
     {ENOENT, 0},
     {win32::kFileNotFound, win32::kPathNotFound, win32::kInvalidDrive, 0}},
    {"Permission denied",
     {EACCES, 0},
     {win32::kAccessDenied, win32::kSharingViolation, win32::kLockViolation, 0}},
    {"Is a directory", {EISDIR, 0}, {0}},
    {"Not a directory", {ENOTDIR, 0}, {win32::kDirectory, 0}},
    {"No space left on device", {ENOSPC, 0}, {win32::kDiskFull, win32::kHandleDiskFull, 0}},
    {"Read-only file system", {EROFS, 0}, {win32::kWriteProtect, 0}},
    {"File exists", {EEXIST, 0}, {win32::kFileExists, win32::kAlreadyExists, 0}},
};

bool listHolds(const int* codes, int count, int code) {
  for (int i = 0; i < count && codes[i] != 0; ++i) {
    if (codes[i] == code) return true;
  }
  return false;
}

// Long enough for the output of a run to be read; short enough that a window
// left open does not stay for good.
constexpr int kHoldSeconds = 10 * 60;

// Whether the run's paths are UTF-8: one setting for the process, which runs
// one run at a time on one thread.
bool utf8PathsSet = false;

}  // namespace

void setUtf8Paths(bool utf8) {
  utf8PathsSet = utf8;
}

bool utf8Paths() {
  return utf8PathsSet;
}

std::string failureReason(const SystemFailure& failure) {
  if (!failure.known()) return std::string();
  for (const Reason& reason : kReasons) {
    const bool runtime =
        failure.source == FailureRuntime && listHolds(reason.runtimeCodes, 2, failure.code);
    const bool win32 =
        failure.source == FailureWin32 && listHolds(reason.win32Codes, 4, failure.code);
    if (runtime || win32) return reason.text;
  }
  return "system error " + std::to_string(failure.code);
}

SystemFailure runtimeFailure() {
  SystemFailure failure;
  if (errno != 0) failure = {FailureRuntime, errno};
  return failure;
}

void clearRuntimeFailure() {
  errno = 0;
}

bool startedByDoubleClick(const ConsoleFacts& facts) {
  return facts.consoleProcesses == 1 && facts.inputIsConsole && facts.outputIsConsole &&
         facts.windowVisible;
}

void holdOwnConsoleWindow(std::ostream& err) {
  if (!startedByDoubleClick(consoleFacts())) return;
  err << "Press Enter to close this window.\r\n" << std::flush;
  waitForEnter(kHoldSeconds);
}

bool fileIdentity(const char* path, FileIdentity& identity, bool& exists) {
  return lookUpFile(path, identity, exists) == LookupFile;
}

bool liesWithin(const std::string& directory, const std::string& outer) {
  DirectoryIdentity wanted, at;
  if (!directoryIdentity(outer, wanted) || !directoryIdentity(directory, at)) return false;
  // Each ".." is the parent that the system takes, whatever links the path
  // went through; the root is its own parent.
  std::string path = directory;
  for (;;) {
    if (at == wanted) return true;
    path += pathSeparator();
    path += "..";
    DirectoryIdentity parent;
    if (!directoryIdentity(path, parent) || parent == at) return false;
    at = parent;
  }
}

void writeUntranslated(std::ostream& out, const std::string& bytes) {
  if (auto* sink = dynamic_cast<UntranslatedSink*>(out.rdbuf())) {
    out.flush();
    sink->keepUntranslated(bytes);
    return;
  }
  writeInBinaryMode(out, bytes);
}

}  // namespace platform
