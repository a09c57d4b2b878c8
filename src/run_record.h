// How a run treats its output files, and what it keeps while it runs: the
// contents a checking run would have written, the counts of the -quiet summary
// and the notes that the findings of a variant are made from. The driver owns
// one RunRecord per run and hands it to the Generator; like Generator's
// declaration it belongs to no subsystem, since every subsystem reports to it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "config/tables.h"

struct RunMode {
  bool check = false;  // judge every output file, write nothing (-check, -diff)
  bool diff = false;   // and show what would change (-diff)
  bool quiet = false;  // only the lines that tell of a change or a problem (-quiet)
};

// One output file as writeIfChanged judged it.
struct OutputJudgement {
  std::string path;
  std::string old;      // what reading the file back gave before
  std::string content;  // what the run writes, or would write
};

// A "+" line of the configuration: the name that it sets and where.
struct SetLine {
  std::string code;  // its language
  std::string name;
  int32_t line;
};

// A text file read for a placeholder, as it was read, before any conversion.
struct TextFileRead {
  std::string path;
  std::string content;
};

// What the findings of one variant are made from, beyond its tables and
// templates. Collected only by a checking run; cleared at each variant's start.
struct VariantNotes {
  std::vector<SetLine> setLines;               // in file order, the first of each name
  std::map<std::string, NameSet> switchedOff;  // code -> names of its "-" lines
  std::vector<TextFileRead> textFiles;         // in the order they were read
  std::vector<OutputJudgement> outputs;  // judged since the variant began: its pages, in order
};

struct OutputCounts {
  int32_t files = 0;    // output files judged
  int32_t changed = 0;  // written, or under check would be
  int32_t kept = 0;     // left as they were
};

struct RunRecord {
  explicit RunRecord(RunMode mode) : mode(mode) {}

  const RunMode mode;
  OutputCounts counts;
  // Under check: per path written so far, the text that reading it back would
  // give after the write, so that a path written twice is judged as a run
  // judges it.
  std::map<std::string, std::string> pendingFiles;
  VariantNotes notes;
};
