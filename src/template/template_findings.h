// What the findings of a variant read of one of its templates, each found at
// most once however many findings ask: its block markers, which the block,
// name and option findings all read (block_findings.h), and the line of a
// position, which every finding of the template prints.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "template/block_findings.h"

class TemplateFindings {
 public:
  // Of `templateText`, which must outlive it.
  explicit TemplateFindings(const std::string& templateText);

  const std::string& text() const { return text_; }

  // Every block marker of the template (findBlockMarkers), found on the
  // first call.
  const BlockMarkers& markers();

  // The line of `position`: 1 and the line feeds before it (lineOf of
  // text/string_utils.h), in any order of positions. The line feeds are
  // counted once, as far as the positions asked reach, and the line of every
  // step of bytes passed is kept: a position behind the count is counted
  // from the step it stands in, or from the position behind it asked last,
  // so that the positions of each kind of finding, asked in text order one
  // kind after another, cost a count of the template's bytes each at most.
  int32_t lineOf(std::size_t position);

 private:
  static constexpr std::size_t kStep = 4096;

  const std::string& text_;
  std::unique_ptr<BlockMarkers> markers_;
  // The line feeds are counted up to counted_, whose line is countedLine_;
  // lineAtStep_[k] is the line of position k * kStep, for every step before.
  std::size_t counted_ = 0;
  int32_t countedLine_ = 1;
  std::vector<int32_t> lineAtStep_{1};
  // The position behind the count asked last, and its line.
  std::size_t behind_ = 0;
  int32_t behindLine_ = 1;
};

// The line feeds among the `count` bytes at `bytes`, counted in chunks that
// the compiler turns into loops over whole registers of bytes.
std::size_t countLineFeeds(const char* bytes, std::size_t count);
