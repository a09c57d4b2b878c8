/*
 * Checks that a ProgramError keeps its message apart from its notes, holds the notes in order,
 * capped and without empty ones, and reaches a handler for std::logic_error.
 */
#include "program_error.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(ProgramError, MessageStaysAndNotesFollowInTheirOrder) {
  ProgramError error("nyitasi hiba: p.cfg", "No such file or directory");
  EXPECT_STREQ("nyitasi hiba: p.cfg", error.what());
  error.addNote("named by p.cfg(4): +hir hir.txt");
  EXPECT_EQ(
      (std::vector<std::string>{"No such file or directory", "named by p.cfg(4): +hir hir.txt"}),
      error.notes());
  // A third note would make three lines after the error: it is dropped.
  error.addNote("third");
  // kMaxNotes is 2 and two notes are held already, so addNote drops "third" and the last note is
  // still the second.
  EXPECT_EQ(ProgramError::kMaxNotes, error.notes().size());
  EXPECT_EQ("named by p.cfg(4): +hir hir.txt", error.notes().back());
}

TEST(ProgramError, AnEmptyNoteAddsNothing) {
  // The constructor hands its note to addNote, so an empty one is dropped there too.
  ProgramError error("nem irhato p.html", "");
  EXPECT_TRUE(error.notes().empty());
  error.addNote("");
  error.addNote("Permission denied");
  EXPECT_EQ((std::vector<std::string>{"Permission denied"}), error.notes());
}

TEST(ProgramError, IsCaughtAsTheStandardLogicError) {
  try {
    throw ProgramError("parameter megadasi hiba");
  } catch (const std::logic_error& error) {
    EXPECT_STREQ("parameter megadasi hiba", error.what());
    return;
  }
  ADD_FAILURE() << "not caught as std::logic_error";
}
