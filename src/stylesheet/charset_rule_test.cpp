/*
 * Runs a table of stylesheets through the charset rewrite and checks both the returned flag and
 * the resulting text, so a case fails if the two disagree.
 */
#include "stylesheet/charset_rule.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
  const char* what;
  std::string stylesheet;
  std::string rewritten;  // empty: the stylesheet stays as it is
};

TEST(CharsetRuleTest, RewritesTheLeadingRule) {
  // The first five cases are rewritten; the rest must come back byte for byte. The last one ends
  // right after the opening quote, so the search for a closing one starts at the end of the text
  // and finds none.
  const Case cases[] = {
      {"ISO 8859-2", "@charset \"iso-8859-2\";\na { color: red }\n",
       "@charset \"UTF-8\";\na { color: red }\n"},
      {"Windows-1250 in capitals", "@charset \"WINDOWS-1250\";", "@charset \"UTF-8\";"},
      {"empty value", "@charset \"\";", "@charset \"UTF-8\";"},
      {"utf8 is not utf-8", "@charset \"utf8\";", "@charset \"UTF-8\";"},
      {"only the first rule", "@charset \"latin2\";@charset \"latin2\";",
       "@charset \"UTF-8\";@charset \"latin2\";"},
      {"utf-8 stays", "@charset \"utf-8\";", ""},
      {"Utf-8 stays as written", "@charset \"Utf-8\";", ""},
      {"empty stylesheet", "", ""},
      {"no rule", "a { color: red }\n", ""},
      {"single quotes", "@charset 'iso-8859-2';", ""},
      {"two blanks", "@charset  \"iso-8859-2\";", ""},
      {"a tab", "@charset\t\"iso-8859-2\";", ""},
      {"capitals", "@CHARSET \"iso-8859-2\";", ""},
      {"after a blank", " @charset \"iso-8859-2\";", ""},
      {"after a line feed", "\n@charset \"iso-8859-2\";", ""},
      {"after a rule", "a { color: red }\n@charset \"iso-8859-2\";", ""},
      {"after a byte order mark left in", "\xEF\xBB\xBF@charset \"iso-8859-2\";", ""},
      {"no closing quote", "@charset \"iso-8859-2;\na { color: red }\n", ""},
      {"only the opening", "@charset \"", ""},
  };
  for (const Case& c : cases) {
    // The rewrite works in place, so each case hands it a copy and keeps the original to compare
    // with.
    std::string stylesheet = c.stylesheet;
    // An empty `rewritten` can stand for "unchanged" because a rewritten stylesheet holds at least
    // the rule itself.
    EXPECT_EQ(!c.rewritten.empty(), rewriteCharsetRuleToUtf8(stylesheet)) << c.what;
    EXPECT_EQ(c.rewritten.empty() ? c.stylesheet : c.rewritten, stylesheet) << c.what;
  }
}

}  // namespace
