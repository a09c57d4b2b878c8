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
// `utf8`. A preparation that leaves the text as it is shares it. A template
// whose reading ahead decided it (`ahead`) takes that decision.
InputText prepared(InputKind kind, bool utf8, SharedText read,
                   const InputPrefetch::Made* ahead = nullptr) {
  InputText input;
  input.read = read;
  input.text = read;
  const std::string& text = *read;
  if (kind == InputTextFile) {
    input.takenAsUtf8 = !text.empty() && detectEncoding(text.c_str()) == EncodingUtf8;
  }
  if (utf8 && kind == InputTemplate && ahead != nullptr && ahead->decided) {
    input.decided = ahead->encoding;
    if (ahead->utf8 != nullptr) {
      input.text = ahead->utf8;
      input.read.reset();
    }
  } else if (utf8) {
    // A text file without text is missed, not decided.
    if (kind == InputTextFile && text.empty()) return input;
    DecidedText decided = decideInputText(text);
    input.decided = decided.encoding;
    if (decided.utf8 != text) {
      input.text = std::make_shared<const std::string>(std::move(decided.utf8));
      // Only a text file's reader asks for the text as read besides, and the
      // run reads back the stylesheet it writes; for the others it is not
      // kept beside the converted one, and reading such a file back reads
      // the disk.
      if (kind != InputTextFile && kind != InputStylesheet) input.read.reset();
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

// The configuration whose text is `text`, the text that reading gives of its
// bytes after its byte order mark (`mark`: where it had one), prepared under
// `utf8`: its lines, each trimmed as readTrimmedLine trims it and followed by
// one line feed.
InputText configurationFrom(SharedText text, bool mark, bool utf8) {
  InputText input;
  if (utf8) {
    // Under -utf8 the file is read whole and decided; a mark is part of no
    // finding and of no note then.
    DecidedText decided = decideInputText(*text);
    input.decided = decided.encoding;
    std::string lines;
    appendNormalised(decided.utf8.data(), decided.utf8.size(), true, lines);
    input.text = std::make_shared<const std::string>(std::move(lines));
  } else {
    input.text = std::move(text);
    input.byteOrderMark = mark;
  }
  return input;
}

// The configuration whose bytes are [bytes, bytes + size) (all of them,
// unless `whole` is false) prepared under `utf8` (configurationFrom), its
// byte order mark skipped; where it was read whole, with the text that
// reading it back gives, for the other kinds it may be read as.
InputText preparedConfiguration(const char* bytes, std::size_t size, bool utf8, bool whole) {
  // The mark is no part of the first line.
  const bool mark = size >= 3 && std::memcmp(bytes, kByteOrderMark, 3) == 0;
  const std::size_t skipped = mark ? 3 : 0;
  // Without -utf8 a line that reading stopped in was never read.
  std::string text;
  appendNormalised(bytes + skipped, size - skipped, utf8 || whole, text);
  SharedText lines = std::make_shared<const std::string>(std::move(text));
  InputText input = configurationFrom(lines, mark, utf8);
  if (!whole) return input;
  if (mark) {
    std::string read;
    appendNormalised(bytes, size, true, read);
    lines = std::make_shared<const std::string>(std::move(read));
  }
  input.read = std::move(lines);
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
  SharedText text;
  InputPrefetch::Made made;
  bool heldNoByte = false;
  InputPrefetch* const ahead = kept->readingsAhead();
  const bool readAhead = identified && exists && ahead != nullptr &&
                         ahead->take(path, identity, text, made, heldNoByte);
  if (!readAhead) {
    std::string read;
    if (exists || mustExist) read = readTextFromDisk(path, identity, identified, &heldNoByte);
    text = std::make_shared<const std::string>(std::move(read));
  }
  input = prepared(kind, utf8_, std::move(text), readAhead ? &made : nullptr);
  input.heldNoByte = heldNoByte ? HeldNoByteYes : HeldNoByteNo;
  if (identified) kept->keep(identity, kind, utf8_, input);
  input.madeAhead = std::move(made.more);
  return input;
}

std::string Generator::readInput(const char* path, bool mustExist, InputKind kind,
                                 DecidedEncoding* decided) const {
  return *readSharedInput(path, mustExist, kind, decided);
}

std::shared_ptr<const std::string> Generator::readSharedInput(
    const char* path, bool mustExist, InputKind kind, DecidedEncoding* decided,
    std::shared_ptr<void>* madeAhead) const {
  InputText input = readPrepared(path, mustExist, kind);
  if (utf8_) {
    if (decided != nullptr) *decided = input.decided;
    sayDecided(path, input.decided);
  }
  if (madeAhead != nullptr) *madeAhead = std::move(input.madeAhead);
  return std::move(input.text);
}

ConfigurationText Generator::readConfigurationText(const char* path) const {
  ConfigurationText configuration;
  KeptTexts* const kept = output_.keptTexts();
  platform::FileIdentity identity;
  bool exists = false;
  if (kept != nullptr && kept->lookups().identify(path, identity, exists)) {
    if (kept->find(identity, InputConfiguration, utf8_, configuration.prepared)) {
      return configuration;
    }
    // Read as another kind: where reading gave a text that begins with no
    // byte order mark, the bytes began with none, and that text is the
    // configuration's.
    const SharedText read = kept->readBack(identity);
    if (read != nullptr && !startsWithByteOrderMark(*read)) {
      configuration.prepared = configurationFrom(read, false, utf8_);
      configuration.prepared.read = read;
      kept->keep(identity, InputConfiguration, utf8_, configuration.prepared);
      return configuration;
    }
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
