// The walk that cuts text into the token page's pieces: the wide search for
// its events against the byte by byte one, from every start of texts made of
// the bytes that matter, and the pieces of a few texts as the token page
// must see them.
#include "template/token_page_text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

TEST(TokenPageText, TheWideSearchFindsWhatTheBytewiseOneFinds) {
  // Runs of the bytes an event is made of, in every mix, across the
  // steps of sixteen and thirty-two bytes and up to the ends of the text.
  const std::string alphabet = "$<oO\n\nxa *";
  std::mt19937 random(20240611);
  for (int round = 0; round < 4000; ++round) {
    // Every other text is plain but for a few such bytes.
    const bool sparse = round % 2 == 1;
    std::string text(random() % 100, 'x');
    for (char& c : text) {
      if (!sparse || random() % 20 == 0) c = alphabet[random() % alphabet.size()];
    }
    const char* end = text.data() + text.size();
    for (std::size_t from = 0; from <= text.size(); ++from) {
      const char* at = text.data() + from;
      ASSERT_EQ(token_text::nextTextEventByBytes(at, end) - text.data(),
                token_text::nextTextEvent(at, end) - text.data())
          << "text \"" << text << "\" from " << from;
    }
  }
}

TEST(TokenPageText, TheWideRunEndIsTheBytewiseOne) {
  // Name characters, the bytes right beside their ranges, "_" with its case
  // bit flipped, and bytes from 0x80 on.
  const std::string bytes = std::string("09AZaz_/:@[`{\x7f") + "\xc1\xe1\xff\x80 $";
  std::mt19937 random(7);
  for (int round = 0; round < 4000; ++round) {
    std::string text(random() % 60, 'a');
    for (char& c : text) {
      if (random() % 8 == 0) c = bytes[random() % bytes.size()];
    }
    const char* end = text.data() + text.size();
    for (std::size_t from = 0; from <= text.size(); ++from) {
      const char* at = text.data() + from;
      ASSERT_EQ(token_text::runEndByBytes(at, end) - text.data(),
                token_text::runEnd(at, end) - text.data())
          << "text \"" << text << "\" from " << from;
    }
  }
}

TEST(TokenPageText, EveryKindOfEventIsFoundWhereItBegins) {
  struct Case {
    std::string text;
    std::ptrdiff_t event;  // -1: none
  };
  const std::string plain(40, 'x');
  const std::vector<Case> cases = {
      {plain, -1},
      {plain + "$", 40},
      {plain + "<a><O", 43},
      {plain + "<o", 40},
      {plain + "<", -1},
      {plain + "\n\n", -1},
      {plain + "\n\nx\n\n\n", 43},
      {plain + "\n\n\n", 40},
      {"<p>\n\n<br>" + plain + "$x", 49},
  };
  for (const Case& c : cases) {
    const char* end = c.text.data() + c.text.size();
    const char* found = token_text::nextTextEvent(c.text.data(), end);
    EXPECT_EQ(c.event < 0 ? end : c.text.data() + c.event, found) << c.text;
  }
}

std::string piecesOf(const std::string& text, const OptionValues* values, bool cut) {
  std::string shown;
  token_text::forEachPiece(text, values, cut, [&](const PreparedText::Piece& piece) {
    shown += "[" + text.substr(piece.offset, piece.size) + "]";
    if (piece.lineFeedRun) shown += "r";
    if (piece.option) shown += "o";
    if (piece.pending) shown += "p";
  });
  return shown;
}

TEST(TokenPageText, PiecesEndAtDollarsAndAtOptionStartsThatAreNotQuiet) {
  const OptionValues values({"isbn"});
  const std::string text =
      "a\n\n\nb$x_1 y<option value=\"isbn\">I\n<option value=\"ev\">E\n<OPTION value=\"";
  // The option start of "ev" is quiet: no listed value has its length.
  EXPECT_EQ(
      "[a\n\n\nb]r[$x_1][ y][<option value=\"isbn\">I\n<option value=\"ev\">E\n]o"
      "[<OPTION value=\"]o",
      piecesOf(text, &values, true));
  EXPECT_EQ(
      "[a\n\n\nb]r[$x_1][ y<option value=\"isbn\">I\n<option value=\"ev\">E\n<OPTION value=\"]p",
      piecesOf(text, &values, false));
  EXPECT_EQ(
      "[a\n\n\nb]r[$x_1][ y<option value=\"isbn\">I\n<option value=\"ev\">E\n<OPTION value=\"]",
      piecesOf(text, nullptr, true));
  EXPECT_EQ("[$][$][$a][\n\n]", piecesOf("$$$a\n\n", &values, true));
  EXPECT_EQ("", piecesOf("", &values, true));
}

}  // namespace
