#include "template/block_findings.h"

#include <gtest/gtest.h>

#include <string>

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
