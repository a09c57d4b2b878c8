/*
 * Pins two rules of the table maps: keys iterate in unsigned byte order, and insertIfAbsent leaves
 * an entry that is already there untouched.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tables.h"

namespace {

TEST(TablesTest, KeysOrderByUnsignedBytesWithAProperPrefixFirst) {
  PlaceholderTable table;
  for (const char* name : {"title", "\xe9", "eng_nyelv", "_x", "ab", "KONYVTARURL", "", "a", "Z",
                           "IndexKihagy", "9", "KONYVTARNEV"}) {
    insertIfAbsent(table, name, PlaceholderValue("", KindAbsent, OriginConfigured));
  }
  std::vector<std::string> order;
  for (const auto& entry : table) order.push_back(entry.first);
  // A byte of 0x80 or above sorts after "z", as an unsigned value does.
  const std::vector<std::string> expected = {
      "",   "9", "IndexKihagy", "KONYVTARNEV", "KONYVTARURL", "Z",
      "_x", "a", "ab",          "eng_nyelv",   "title",       "\xe9"};
  EXPECT_EQ(expected, order);

  // Language codes follow the same order: if bytes compared as signed, 0xe9 would be negative and
  // sort before "deu", leaving "eng" last.
  LanguageTables tables = {{"eng", {}}, {"\xe9\xe9\xe9", {}}, {"", {}}, {"deu", {}}};
  EXPECT_EQ("", tables.begin()->first);
  EXPECT_EQ("\xe9\xe9\xe9", tables.rbegin()->first);
}

TEST(TablesTest, InsertIfAbsentKeepsTheFirstValue) {
  PlaceholderTable table;
  EXPECT_TRUE(
      insertIfAbsent(table, "title", PlaceholderValue("first", KindMarker, OriginConfigured)));
  // Differs from the first value in text, kind and origin, so the comparison below notices if even
  // one field is overwritten.
  EXPECT_FALSE(
      insertIfAbsent(table, "title", PlaceholderValue("second", KindDollar, OriginDiscovered)));
  // The extra parentheses keep the macro from splitting its argument at the commas inside the
  // braces.
  EXPECT_EQ((PlaceholderTable{{"title", PlaceholderValue("first", KindMarker, OriginConfigured)}}),
            table);
}

}  // namespace
