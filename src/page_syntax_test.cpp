/*
 * Checks the rules for a placeholder's name and for an option's start. The first test holds the
 * predicate for name characters against the text made from it, and runs the library search that
 * uses that text. The second takes the folded prefix comparison through a table of cases, then
 * through the option search built on it.
 */
#include "page_syntax.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(PageSyntax, TheNameCharacterTextHoldsTheBytesOfTheRule) {
  EXPECT_EQ(63u, std::strlen(syntax::kNameCharacters));
  // Byte 0 is left out because strchr also finds the zero that ends the text, while
  // isNameCharacter rejects it.
  for (int c = 1; c < 256; ++c) {
    const char byte = static_cast<char>(c);
    const bool inText = std::strchr(syntax::kNameCharacters, byte) != nullptr;
    EXPECT_EQ(syntax::isNameCharacter(byte), inText) << c;
  }
  EXPECT_EQ(std::string::npos, std::string("Az_09zZ").find_first_not_of(syntax::kNameCharacters));
  EXPECT_EQ(2u, std::string("ab-c").find_first_not_of(syntax::kNameCharacters));
  EXPECT_EQ(1u, std::string("a\xe1").find_first_not_of(syntax::kNameCharacters));
}

TEST(PageSyntax, BeginsFoldedComparesTheLettersWithoutTheirCase) {
  struct {
    const char* text;
    const char* prefix;
    bool begins;
  } cases[] = {
      {"<OPTION Value=\"x\">", "<option value=\"", true},
      {"<option value=\"", "<OPTION VALUE=\"", true},
      {"<option value", "<option value=\"", false},  // too short
      {"<optioN valuE='", "<option value=\"", false},
      {"\xc1", "\xe1", false},  // only A to Z are folded
      {"[", "{", false},        // nor the bytes 32 apart beside them
      {"@", "`", false},
      {"", "", true},
      {"abc", "", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.begins, syntax::beginsFolded(c.text, c.prefix)) << c.text << " / " << c.prefix;
  }
  const std::string page = "a<Option value=\"b\">";
  EXPECT_TRUE(syntax::optionStartAt(page.data() + 1, page.size() - 1));
  // The size bounds the comparison: given 14 of the start's 15 bytes, the answer is false although
  // the page goes on with the missing quote.
  EXPECT_FALSE(syntax::optionStartAt(page.data() + 1, syntax::kOptionStart.size() - 1));
  EXPECT_FALSE(syntax::optionStartAt(page.data(), page.size()));
}
