#include <cstddef>
#include <memory>
#include <ostream>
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

// Collapses `line` as readTrimmedLine delivered it (collapseConfigLine) and
// tells the notes of it where it carries something; false where it carries
// nothing.
bool collapseAndNote(VariantNotes& notes, std::string& line, int32_t lineNumber) {
  if (!collapseConfigLine(line)) return false;
  notes.configurationLine(lineNumber, line);
  return true;
}

// The lines of a configuration file, as the Generator reads them
// (readConfigurationText): from disk, or from the text kept when an earlier
// variant of the run read the same file.
class ConfigurationLines {
 public:
  // Reads `path`. Raises "nyitasi hiba: " + path.
  ConfigurationLines(const Generator& generator, const char* path)
      : path_(path), read_(generator.readConfigurationText(path)) {}

  // Under -utf8 says the notice of the file's decision (decideInput), on
  // every reading of it alike. Without it, nothing.
  void decide(const Generator& generator) const {
    if (generator.utf8()) generator.sayDecided(path_, read_.prepared.decided);
  }

  // The next line, as Generator::readTrimmedLine reads it.
  bool next(std::string& line, int32_t& counter) {
    const std::string& lines = *read_.prepared.text;
    if (at_ >= lines.size()) return false;
    const std::size_t end = lines.find('\n', at_);
    line.assign(lines, at_, end - at_);
    at_ = end + 1;
    ++counter;
    return true;
  }

  // Pages made from the first part of a configuration would look like a
  // success; a line that could not be read is an error, not the end. Raises
  // "olvasasi hiba: " + path when reading stopped before the end.
  void requireWholeRead() const {
    if (read_.readFailed) {
      throw ProgramError(std::string("olvasasi hiba: ") + path_,
                         platform::failureReason(read_.failure));
    }
  }

 private:
  const char* path_;
  const ConfigurationText read_;
  std::size_t at_ = 0;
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
  ConfigurationLines stream(*this, configPath);
  if (sources != nullptr) {
    sources->configPath = configPath;
    sources->templatePath = templatePath;
  }
  if (!quiet()) out_ << "Feldolgozas: " << configPath << "\n";
  stream.decide(*this);

  DecidedEncoding decided = DecidedUtf8;
  templates[""] = readInput(templatePath, !ignoreMissing, InputTemplate, &decided);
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
      templates[currentCode] = readInput(path.c_str(), !ignoreMissing, InputTemplate, &decided);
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
