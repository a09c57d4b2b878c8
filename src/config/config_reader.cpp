#include <fstream>
#include <istream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>

#include "config/config_lines.h"
#include "generator.h"
#include "platform/platform.h"
#include "program_error.h"
#include "template/classification.h"
#include "text/encoding.h"
#include "text/string_utils.h"
#include "text/text_files.h"

namespace {

// A configuration line ready to be interpreted.
struct PreparedLine {
  std::string text;  // trimmed, whitespace runs collapsed, UTF-8 converted
  std::string firstWord;
  std::string rest;  // what follows the first space; empty when there is none
};

// Prepares `line`, a line that carries something as collapseConfigLine left
// it; with `references`, a line taken as UTF-8 is written with character
// references. Returns false for one whose first word is empty.
bool prepareLine(std::string line, bool references, PreparedLine& prepared) {
  if (references && detectEncoding(line.c_str()) == EncodingUtf8)
    line = Generator::utf8ToReferences(line.c_str());
  std::size_t space = line.find(' ');
  // A tab after the leading spaces turned into a space that trimming no longer
  // removes; such a line is skipped rather than read with an empty first word.
  if (space == 0) return false;
  prepared.firstWord = line.substr(0, space);
  prepared.rest = space == std::string::npos ? std::string() : line.substr(space + 1);
  prepared.text = std::move(line);
  return true;
}

bool isLanguageKeyword(std::string word) {
  toLowerCase(word);
  return word == "language";
}

// A real site has a handful of languages; every section costs a template, and
// every table takes every language's entry, so their number is bounded.
const int kMostLanguageLines = 100;

bool isLanguageCode(const std::string& text) {
  return text.size() == 3 && Generator::isIdentifier(text);
}

// Leaves the stream of a file, which stands at its start, after the UTF-8
// byte order mark the file begins with, which no editor shows and which is no
// part of the first line; a file without one is left at its start.
void skipByteOrderMark(std::istream& stream) {
  char bytes[3] = {};
  stream.read(bytes, 3);
  if (!startsWithByteOrderMark(std::string(bytes, static_cast<std::size_t>(stream.gcount())))) {
    stream.clear();
    stream.seekg(0);
  }
}

// Collapses `line` as readTrimmedLine delivered it (collapseConfigLine) and
// tells the notes of it where it carries something; false where it carries
// nothing.
bool collapseAndNote(VariantNotes& notes, std::string& line, int32_t lineNumber) {
  if (!collapseConfigLine(line)) return false;
  notes.configurationLine(lineNumber, line);
  return true;
}

// The lines of a configuration file: read from its text stream one by one,
// or, under -utf8, from the whole file decided at once.
class ConfigurationLines {
 public:
  // Opens `path`. Raises "nyitasi hiba: " + path.
  explicit ConfigurationLines(const char* path) : path_(path) {
    SystemFailure failure;
    if (!platform::openTextInput(file_, path, &failure)) {
      throw ProgramError(std::string("nyitasi hiba: ") + path, platform::failureReason(failure));
    }
    skipByteOrderMark(file_);
  }

  // Under -utf8 reads the whole file and decides it (decideInput, which says
  // its notice); the lines come from the decided text then. Without it,
  // nothing.
  void decide(const Generator& generator) {
    if (!generator.utf8()) return;
    platform::clearRuntimeFailure();
    std::string bytes = bytesOf(file_);
    readFailed_ = !file_.eof();
    failure_ = platform::runtimeFailure();
    decided_.str(generator.decideInput(path_, normalisedText(std::move(bytes))));
    whole_ = true;
  }

  // The next line, as Generator::readTrimmedLine reads it.
  bool next(std::string& line, int32_t& counter) {
    if (whole_) return Generator::readTrimmedLine(decided_, line, counter);
    // What the runtime records while a line is read tells why reading failed.
    platform::clearRuntimeFailure();
    if (Generator::readTrimmedLine(file_, line, counter)) return true;
    readFailed_ = !file_.eof();
    failure_ = platform::runtimeFailure();
    return false;
  }

  // Pages made from the first part of a configuration would look like a
  // success; a line that could not be read is an error, not the end. Raises
  // "olvasasi hiba: " + path when reading stopped before the end.
  void requireWholeRead() const {
    if (readFailed_) {
      throw ProgramError(std::string("olvasasi hiba: ") + path_, platform::failureReason(failure_));
    }
  }


 private:
  const char* path_;
  std::ifstream file_;
  std::istringstream decided_;
  bool whole_ = false;
  bool readFailed_ = false;
  SystemFailure failure_;
};

// Every message about a line of the configuration names the file and the line.
// The notes hear of it first: what they report of the configuration stands
// before the error.
[[noreturn]] void raiseLineError(VariantNotes& notes, const char* configPath, int32_t lineNumber,
                                 const std::string& message) {
  notes.configurationFailed(configPath);
  throw ProgramError(std::string(configPath) + "(" + Generator::numberText(lineNumber) +
                     "): " + message);
}

}  // namespace

bool collapseConfigLine(std::string& line) {
  trim(line, " ");
  if (line.empty() || line[0] == '#') return false;
  replaceAll(line, "\t", " ");
  while (replaceAll(line, "  ", " ")) {
  }
  return true;
}

void Generator::readConfiguration(LanguageTables& tables, TemplateTexts& templates,
                                  const char* configPath, const char* templatePath,
                                  bool ignoreMissing, TemplateIndexes* indexes,
                                  EntrySources* sources) const {
  ConfigurationLines stream(configPath);
  if (sources != nullptr) {
    sources->configPath = configPath;
    sources->templatePath = templatePath;
  }
  if (!quiet()) out_ << "Feldolgozas: " << configPath << "\n";
  stream.decide(*this);

  DecidedEncoding decided = DecidedUtf8;
  templates[""] = decideInput(templatePath, readTextFile(templatePath, !ignoreMissing), &decided);
  notes_.templateDecided("", decided);
  // Map nodes stay where they are, so the pointer survives later insertions.
  const std::string* currentTemplate = &templates[""];
  // Names are classified against the current template by lookups in its
  // index, made once each time a template is read; discovery takes the
  // indexes over when the caller keeps them.
  TemplateIndexes ownIndexes;
  TemplateIndexes& held = indexes != nullptr ? *indexes : ownIndexes;
  held[""] = std::make_unique<TemplateIndex>(*currentTemplate);
  const TemplateIndex* currentIndex = held[""].get();
  std::string currentCode;
  int position = 0;  // content lines of the current section so far, at most 3
  LanguageList languages;
  int languageLines = 0;  // accepted Language lines, a repeated code counted again

  std::string line;
  int32_t lineNumber = 0;
  PreparedLine prepared;
  while (stream.next(line, lineNumber)) {
    if (!collapseAndNote(notes_, line, lineNumber)) continue;
    if (!prepareLine(std::move(line), !utf8(), prepared)) continue;

    if (isLanguageKeyword(prepared.firstWord)) {
      if (!isLanguageCode(prepared.rest)) {
        raiseLineError(notes_, configPath, lineNumber, "rossz language sor: " + prepared.text);
      }
      if (++languageLines > kMostLanguageLines) {
        raiseLineError(notes_, configPath, lineNumber, "tul sok nyelv");
      }
      currentCode = prepared.rest;
      toLowerCase(currentCode);
      const std::string path = pathWithSuffix(templatePath, currentCode.c_str());
      decided = DecidedUtf8;
      templates[currentCode] =
          decideInput(path, readTextFile(path.c_str(), !ignoreMissing), &decided);
      notes_.templateDecided(currentCode, decided);
      currentTemplate = &templates[currentCode];
      held[currentCode] = std::make_unique<TemplateIndex>(*currentTemplate);
      currentIndex = held[currentCode].get();
      // The entry keeps the code as written; only keys and paths are folded.
      std::string name = prepared.rest + kLanguageEntrySuffix;
      PlaceholderKind kind = currentIndex->kindOf(name);
      languages.emplace_back(name, PlaceholderValue(std::string(), kind, OriginConfigured));
      position = 0;
      continue;
    }

    // Insert if absent throughout: across several sections of one language,
    // the first value given for each entry wins.
    if (position == 0) {
      insertIfAbsent(tables[currentCode], "",
                     PlaceholderValue(prepared.firstWord, KindFileName, OriginFileName));
      position = 1;
    } else if (position == 1) {
      insertIfAbsent(tables[currentCode], "KONYVTARNEV",
                     PlaceholderValue(prepared.text, KindDollar, OriginConfigured));
      position = 2;
    } else if (position == 2) {
      std::string address = prepared.text;
      if (address.find("://") == std::string::npos) address = "http://" + address;
      // Printed for every section, also when an earlier section's address wins.
      messages_.say(MessageKind::MinorWarning, "$KONYVTARURL is now '" + address + "'");
      insertIfAbsent(tables[currentCode], "KONYVTARURL",
                     PlaceholderValue(address, KindDollar, OriginConfigured));
      position = 3;
    } else {
      char sign = prepared.firstWord[0];
      std::string name = prepared.firstWord.substr(1);
      if ((sign != '+' && sign != '-') || !isIdentifier(name)) {
        raiseLineError(notes_, configPath, lineNumber, "rossz adat: '" + prepared.text + "'");
      }
      if (sign == '+') {
        PlaceholderKind kind = currentIndex->kindOf(name);
        bool added = insertIfAbsent(tables[currentCode], name,
                                    PlaceholderValue(prepared.rest, kind, OriginConfigured));
        if (added && sources != nullptr) {
          sources->lines[currentCode][name] = ConfigLine{lineNumber, prepared.text};
        }
      } else {
        notes_.switchedOff(currentCode, name);
      }
    }
  }
  stream.requireWholeRead();

  // A table's own "+" line for a language entry's name keeps its value.
  for (auto& entry : tables) {
    for (const auto& [name, value] : languages) insertIfAbsent(entry.second, name, value);
  }
}
