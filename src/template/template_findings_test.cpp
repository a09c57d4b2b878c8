#include "template/template_findings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "text/string_utils.h"

TEST(TemplateFindings, LineFeedsAreCountedAtEveryLength) {
  // Around the 64 columns and the 255 rounds a column counts before it is
  // added up, and with line feeds in every column.
  std::mt19937 random(64);
  for (std::size_t size : {0, 1, 15, 63, 64, 65, 127, 128, 4095, 16319, 16320, 16321, 40000}) {
    for (const int share : {0, 3, 100}) {
      std::string text(size, 'x');
      for (char& c : text) {
        if (static_cast<int>(random() % 100) < share) c = '\n';
      }
      EXPECT_EQ(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')),
                countLineFeeds(text.data(), text.size()))
          << size << " " << share;
    }
  }
}

TEST(TemplateFindings, TheLineOfEveryPositionInAnyOrder) {
  // Positions asked forward, backward and at random, within a step of the
  // count and far behind it, and past the text's end: each the line that
  // counting from the start gives.
  std::mt19937 random(4096);
  std::string text;
  while (text.size() < 30000) text += std::string(random() % 200, 'a') + "\n";
  std::vector<std::size_t> positions;
  for (std::size_t at = 0; at <= text.size() + 10; at += 1 + random() % 700)
    positions.push_back(at);
  std::vector<std::size_t> backward(positions.rbegin(), positions.rend());
  std::vector<std::size_t> shuffled = positions;
  std::shuffle(shuffled.begin(), shuffled.end(), random);
  for (const auto* order : {&positions, &backward, &shuffled}) {
    TemplateFindings found(text);
    for (const std::size_t at : *order) {
      ASSERT_EQ(lineOf(text, at), found.lineOf(at)) << at;
      ASSERT_EQ(lineOf(text, at / 2), found.lineOf(at / 2)) << at / 2;
    }
  }
}

TEST(TemplateFindings, TheMarkersAreFoundOnceForAll) {
  const std::string text = "<!-- $a_begin -->x<!-- $a_end -->\n";
  TemplateFindings found(text);
  const BlockMarkers& markers = found.markers();
  EXPECT_EQ(&markers, &found.markers());
  EXPECT_EQ(0u, markers.begins.of("a").front());
  EXPECT_EQ(18u, markers.ends.of("a").front());
}
