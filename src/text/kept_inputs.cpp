// Reading the run's input files through their kept texts (text/kept_texts.h):
// each file is read from disk once, and prepared once for each kind it is
// read as.
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "generator.h"
#include "platform/platform.h"
#include "program_error.h"
#include "text/encoding.h"
#include "text/kept_texts.h"
#include "text/text_files.h"
#include "text/utf8_input.h"

namespace {

using SharedText = std::shared_ptr<const std::string>;

// `read`, the normalised text of an input file, prepared as `kind` under
// `utf8`. A preparation that leaves the text as it is shares it.
InputText prepared(InputKind kind, bool utf8, SharedText read) {
  InputText input;
  input.read = read;
  input.text = read;
  const std::string& text = *read;
  if (kind == InputTextFile) {
    input.takenAsUtf8 = !text.empty() && detectEncoding(text.c_str()) == EncodingUtf8;
  }
  if (utf8) {
    // A text file without text is missed, not decided.
    if (kind == InputTextFile && text.empty()) return input;
    DecidedText decided = decideInputText(text);
    input.decided = decided.encoding;
    if (decided.utf8 != text) {
      input.text = std::make_shared<const std::string>(std::move(decided.utf8));
      // Only a text file's reader asks for the text as read besides; for
      // the others it is not kept beside the converted one, and reading such
      // a file back reads the disk.
      if (kind != InputTextFile) input.read.reset();
    }
  } else if (input.takenAsUtf8) {
    // A byte order mark is no content; converted, it would become a
    // reference that shows as a gap before the text.
    const std::size_t start = startsWithByteOrderMark(text) ? 3 : 0;
    input.text =
        std::make_shared<const std::string>(Generator::utf8ToReferences(text.c_str() + start));
  }
  return input;
}

// The configuration whose bytes are [bytes, bytes + size) (all of them,
// unless `whole` is false) prepared under `utf8`: its byte order mark
// skipped, and its lines, each trimmed as readTrimmedLine trims it and
// followed by one line feed.
InputText preparedConfiguration(const char* bytes, std::size_t size, bool utf8, bool whole) {
  InputText input;
  // The mark is no part of the first line.
  const bool mark = size >= 3 && std::memcmp(bytes, kByteOrderMark, 3) == 0;
  if (mark) {
    bytes += 3;
    size -= 3;
  }
  std::string lines;
  if (utf8) {
    // Under -utf8 the file is read whole and decided; a mark is part of no
    // finding and of no note then.
    std::string text;
    appendNormalised(bytes, size, true, text);
    DecidedText decided = decideInputText(text);
    input.decided = decided.encoding;
    appendNormalised(decided.utf8.data(), decided.utf8.size(), true, lines);
  } else {
    // A line that reading stopped in was never read.
    appendNormalised(bytes, size, whole, lines);
    input.byteOrderMark = mark;
  }
  input.text = std::make_shared<const std::string>(std::move(lines));
  return input;
}

}  // namespace

InputText Generator::readPrepared(const char* path, bool mustExist, InputKind kind) const {
  KeptTexts* const kept = output_.keptTexts();
  if (kept == nullptr || output_.recordsOwnFile(path)) {
    return prepared(kind, utf8_,
                    std::make_shared<const std::string>(output_.readText(path, mustExist)));
  }
  platform::FileIdentity identity;
  bool exists = false;
  bool identified = kept->lookups().identify(path, identity, exists);
  InputText input;
  if (identified) {
    if (kept->find(identity, kind, utf8_, input)) return input;
    // The file was read as another kind: its text as read is prepared anew.
    if (SharedText read = kept->readBack(identity)) {
      input = prepared(kind, utf8_, std::move(read));
      kept->keep(identity, kind, utf8_, input);
      return input;
    }
  }
  // The identity kept is that of the file read, whatever stood at the path
  // when it was asked for. Where nothing stands, a file that may be missing
  // reads as no text (readTextFromDisk), and is not looked for again.
  std::string text;
  bool heldNoByte = false;
  if (exists || mustExist) text = readTextFromDisk(path, identity, identified, &heldNoByte);
  input = prepared(kind, utf8_, std::make_shared<const std::string>(std::move(text)));
  input.heldNoByte = heldNoByte ? HeldNoByteYes : HeldNoByteNo;
  if (identified) kept->keep(identity, kind, utf8_, input);
  return input;
}

std::string Generator::readInput(const char* path, bool mustExist, InputKind kind,
                                 DecidedEncoding* decided) const {
  const InputText input = readPrepared(path, mustExist, kind);
  if (utf8_) {
    if (decided != nullptr) *decided = input.decided;
    sayDecided(path, input.decided);
  }
  return *input.text;
}

ConfigurationText Generator::readConfigurationText(const char* path) const {
  ConfigurationText configuration;
  KeptTexts* const kept = output_.keptTexts();
  platform::FileIdentity identity;
  bool exists = false;
  if (kept != nullptr && kept->lookups().identify(path, identity, exists) &&
      kept->find(identity, InputConfiguration, utf8_, configuration.prepared)) {
    return configuration;
  }
  ReadScratch scratch;
  platform::ReadBuffer& bytes = scratch.buffer();
  bool identified = false;
  switch (platform::readTextInput(path, bytes, identity, identified, &configuration.failure)) {
    case platform::ReadNotOpened:
      throw ProgramError(std::string("nyitasi hiba: ") + path,
                         platform::failureReason(configuration.failure));
    case platform::ReadStopped:
      configuration.readFailed = true;
      break;
    case platform::ReadWhole:
      break;
  }
  configuration.prepared =
      preparedConfiguration(bytes.data(), bytes.size(), utf8_, !configuration.readFailed);
  if (kept != nullptr && identified && !configuration.readFailed) {
    kept->keep(identity, InputConfiguration, utf8_, configuration.prepared);
  }
  return configuration;
}
