#include "template/template_findings.h"

#include <algorithm>
#include <cstring>

TemplateFindings::TemplateFindings(const std::string& templateText) : text_(templateText) {}

const BlockMarkers& TemplateFindings::markers() {
  if (!markers_) markers_ = std::make_unique<BlockMarkers>(findBlockMarkers(text_));
  return *markers_;
}

int32_t TemplateFindings::lineOf(std::size_t position) {
  position = std::min(position, text_.size());
  if (position < counted_) {
    // Behind the count: from the step the position stands in, or from the
    // position asked before it in that step, as a finding after another
    // of the same template asks.
    const std::size_t step = position / kStep;
    std::size_t from = step * kStep;
    int32_t line = lineAtStep_[step];
    if (behind_ >= from && behind_ <= position) {
      from = behind_;
      line = behindLine_;
    }
    behindLine_ = line + static_cast<int32_t>(countLineFeeds(text_.data() + from, position - from));
    behind_ = position;
    return behindLine_;
  }
  // On from the count, noting the line of each step passed.
  for (std::size_t next = lineAtStep_.size() * kStep; next <= position; next += kStep) {
    countedLine_ += static_cast<int32_t>(countLineFeeds(text_.data() + counted_, next - counted_));
    counted_ = next;
    lineAtStep_.push_back(countedLine_);
  }
  countedLine_ +=
      static_cast<int32_t>(countLineFeeds(text_.data() + counted_, position - counted_));
  counted_ = position;
  return countedLine_;
}

namespace {

// The sum of the 64 bytes at `lanes`: added up as 16-bit sums, four to a
// word, which a multiplication adds up in its top 16 bits.
std::size_t sumOfBytes(const unsigned char* lanes) {
  constexpr uint64_t kEven = 0x00FF00FF00FF00FFu;
  uint64_t pairs = 0;
  for (std::size_t i = 0; i < 64; i += 8) {
    uint64_t word;
    std::memcpy(&word, lanes + i, sizeof word);
    pairs += (word & kEven) + (word >> 8 & kEven);
  }
  return static_cast<std::size_t>((pairs * 0x0001000100010001u) >> 48);
}

}  // namespace

std::size_t countLineFeeds(const char* bytes, std::size_t count) {
  // 64 counts of one byte each, one a column of the bytes, which the
  // compiler keeps in whole registers; a count holds at most 255 before it
  // is added up.
  constexpr std::size_t kLanes = 64;
  std::size_t found = 0;
  while (count >= kLanes) {
    const std::size_t rounds = std::min<std::size_t>(count / kLanes, 255);
    unsigned char lanes[kLanes] = {};
    for (std::size_t round = 0; round < rounds; ++round, bytes += kLanes) {
      for (std::size_t k = 0; k < kLanes; ++k) lanes[k] += bytes[k] == '\n' ? 1 : 0;
    }
    count -= rounds * kLanes;
    found += sumOfBytes(lanes);
  }
  // The rest a word at a time: turned by line feeds, a line feed is the one
  // byte whose top bit stays clear when its low seven bits are carried into
  // it and it is joined with itself.
  constexpr uint64_t kLineFeeds = 0x0A0A0A0A0A0A0A0Au, kLow = 0x7F7F7F7F7F7F7F7Fu;
  for (; count >= 8; bytes += 8, count -= 8) {
    uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    const uint64_t turned = word ^ kLineFeeds;
    const uint64_t zeros = ~(((turned & kLow) + kLow) | turned | kLow);
    found += static_cast<std::size_t>(((zeros >> 7) * 0x0101010101010101u) >> 56);
  }
  for (std::size_t i = 0; i < count; ++i) found += bytes[i] == '\n' ? 1 : 0;
  return found;
}
