// Generator's own making: what it works through when it was given no output
// or no notes. Its operations are defined in the folders of their subsystems
// (generator.h).
#include "generator.h"

#include <memory>

#include "text/writing_output.h"

namespace {

// What a Generator without notes tells: nothing is kept.
VariantNotes noNotes;

}  // namespace

Generator::Generator(std::ostream& out, std::ostream& err, OutputFiles* output, VariantNotes* notes,
                     bool quiet, bool utf8)
    : out_(out),
      err_(err),
      ownOutput_(output == nullptr ? std::make_unique<WritingOutput>(out, quiet) : nullptr),
      output_(output != nullptr ? *output : *ownOutput_),
      notes_(notes != nullptr ? *notes : noNotes),
      quiet_(quiet),
      utf8_(utf8) {}

Generator::~Generator() = default;
