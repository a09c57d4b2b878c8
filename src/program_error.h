// The program's error, and the system's account of a failure that it may
// carry. Every operation that fails raises a ProgramError; nothing catches it
// on the way to the run driver, which prints its message as the error line
// and its notes after it.
//
// Like generator.h it belongs to no subsystem: every one of them raises it,
// and the platform routines tell why the system failed in a SystemFailure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// Whose code a SystemFailure holds.
enum FailureSource : int32_t {
  FailureNone = 0,     // nothing failed, or the failure came with no code
  FailureRuntime = 1,  // the C runtime's errno
  FailureWin32 = 2,    // the Win32 API's GetLastError
};

// Why a call of the system failed, as the system told it where it failed.
// platform::failureReason gives its English text.
struct SystemFailure {
  FailureSource source = FailureNone;
  int code = 0;

  bool known() const { return source != FailureNone; }
};

// The program's error: what() is the message of the error line, byte for byte
// as ever; the notes are the lines that may follow it, the system's reason
// first. Being a std::logic_error, it is reported like the standard library's
// own errors of that class.
class ProgramError : public std::logic_error {
 public:
  // No error line is followed by more notes than this.
  static constexpr std::size_t kMaxNotes = 2;

  explicit ProgramError(const std::string& message) : std::logic_error(message) {}
  ProgramError(const std::string& message, const std::string& note) : std::logic_error(message) {
    addNote(note);
  }

  // Adds `note` after the notes held. An empty note adds nothing: where there
  // is nothing to tell, no line is printed. A note past kMaxNotes is dropped.
  void addNote(const std::string& note) {
    if (!note.empty() && notes_.size() < kMaxNotes) notes_.push_back(note);
  }

  const std::vector<std::string>& notes() const { return notes_; }

 private:
  std::vector<std::string> notes_;
};

// A limit of expansion ("tul mely beagyazas", "tul nagy lap"): a ProgramError
// like any other for the driver, and the one error that the findings' own
// trial expansions catch, since the run reports that limit itself where it
// meets it.
class ExpansionLimitError : public ProgramError {
 public:
  using ProgramError::ProgramError;
};
