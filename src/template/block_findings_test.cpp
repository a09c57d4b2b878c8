#include "template/block_findings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

TEST(BlockFindings, UnpairedBlockMarkers) {
  struct {
    const char* text;
    const char* found;  // name, b(egin) or e(nd), and position, per marker
  } cases[] = {
      {"<!-- $a_begin -->x<!-- $a_end -->", ""},
      {"<!-- $a_begin --><!-- $a_begin --><!-- $a_end --><!-- $a_end -->", ""},
      {"<!-- $a_begin -->x", "a b 0;"},
      {"x<!-- $a_end -->", "a e 1;"},
      {"<!-- $a_end --><!-- $a_begin --><!-- $a_end -->", "a e 0;"},
      {"<!-- $a_begin --><!-- $a_end --><!-- $a_end --><!-- $a_begin -->", "a e 32;a b 47;"},
      {"<!-- $a_begin --><!-- $a_begin --><!-- $a_end -->", "a b 17;"},
      // A name holding "_begin" is the name; without the marker's spacing or
      // "$" no marker.
      {"<!-- $x_begin_begin --><!-- $x_begin_end -->", ""},
      {"<!--$a_begin --> $a_begin --> <!-- a_begin -->", ""},
      {"<!-- $b_begin --><!-- $a_end -->", "b b 0;a e 17;"},
  };
  for (const auto& c : cases) {
    std::string found;
    for (const UnpairedMarker& marker : unpairedBlockMarkers(c.text)) {
      found += marker.name + (marker.begin ? " b " : " e ") + std::to_string(marker.position) + ";";
    }
    EXPECT_EQ(c.found, found) << c.text;
  }
}

TEST(BlockFindings, EveryMarkerOfEachName) {
  const BlockMarkers markers = findBlockMarkers(
      "<!-- $a_begin -->x<!-- $b_end --><!-- $a_end --><!-- $a_begin -->$a_begin -->");
  ASSERT_EQ(1u, markers.begins.size());
  EXPECT_EQ((std::vector<std::size_t>{0, 48}), markers.begins.at("a"));
  ASSERT_EQ(2u, markers.ends.size());
  EXPECT_EQ((std::vector<std::size_t>{33}), markers.ends.at("a"));
  EXPECT_EQ((std::vector<std::size_t>{18}), markers.ends.at("b"));
}

namespace {

bool isNameByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The markers of each kind of `text` as the literal reading finds them:
// every occurrence of the kind's close, whose name runs back over name
// characters to a marker's opening; "name@position;" in text order.
std::string literalMarkers(const std::string& text, const std::string& close) {
  std::string found;
  for (std::size_t at = text.find(close); at != std::string::npos; at = text.find(close, at + 1)) {
    std::size_t start = at;
    while (start > 0 && isNameByte(text[start - 1])) --start;
    if (start == at || start < 6 || text.compare(start - 6, 6, "<!-- $") != 0) continue;
    found += text.substr(start, at - start) + "@" + std::to_string(start - 6) + ";";
  }
  return found;
}

// The markers of one kind as findBlockMarkers keeps them, in text order.
std::string keptMarkers(const MarkerPositions& markers) {
  std::vector<std::pair<std::size_t, std::string>> byPosition;
  for (std::size_t i = 0; i < markers.size(); ++i) {
    for (const std::size_t position : markers.positions(i)) {
      byPosition.emplace_back(position, std::string(markers.name(i)));
    }
  }
  std::sort(byPosition.begin(), byPosition.end());
  std::string found;
  for (const auto& [position, name] : byPosition) {
    found += name + "@" + std::to_string(position) + ";";
  }
  return found;
}

}  // namespace

TEST(BlockFindings, TheMarkersOfOnePassAreThoseOfTheLiteralSearch) {
  // Random texts of marker pieces, names that share their starts and hold
  // "_begin" or "_end", and near misses: both kinds found in one pass are
  // the markers each close finds alone, and each name's positions are in
  // text order and found by its name.
  const char* const pieces[] = {"<!-- $",
                                "<!-- ",
                                "$",
                                "a",
                                "ab",
                                "_",
                                "_begin",
                                "_end",
                                " -->",
                                "-->",
                                " ",
                                "\n",
                                "x_y",
                                "_begin -->",
                                "_end -->",
                                "<!-- $a_begin -->",
                                "<!-- $ab_end -->"};
  std::mt19937 random(4108);
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    for (std::size_t n = random() % 14; n > 0; --n) text += pieces[random() % std::size(pieces)];
    const BlockMarkers markers = findBlockMarkers(text);
    ASSERT_EQ(literalMarkers(text, "_begin -->"), keptMarkers(markers.begins)) << text;
    ASSERT_EQ(literalMarkers(text, "_end -->"), keptMarkers(markers.ends)) << text;
    for (std::size_t i = 0; i < markers.begins.size(); ++i) {
      const MarkerPositions::Range positions = markers.begins.positions(i);
      ASSERT_TRUE(std::is_sorted(positions.begin(), positions.end())) << text;
      ASSERT_EQ(positions.begin(), markers.begins.of(markers.begins.name(i)).begin()) << text;
    }
  }
  EXPECT_TRUE(findBlockMarkers("<!-- $a_begin -->").ends.of("a").empty());
  EXPECT_THROW(findBlockMarkers("<!-- $a_begin -->").begins.at("b"), std::out_of_range);
}
