#include <algorithm>
#include <cstddef>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <utility>

#include "config/config_lines.h"
#include "generator.h"
#include "page_syntax.h"
#include "platform/platform.h"
#include "program_error.h"
#include "template/classification.h"
#include "text/encoding.h"
#include "text/input_prefetch.h"
#include "text/string_utils.h"
#include "text/text_files.h"
#include "text/utf8_input.h"

namespace {

// A configuration line ready to be interpreted. Its strings keep their
// buffers from line to line.
struct PreparedLine {
  std::string text;  // trimmed, whitespace runs collapsed, UTF-8 converted
  std::string firstWord;
  std::string rest;  // what follows the first space; empty when there is none
};

// Prepares `line`, a line that carries something as collapseConfigLine left
// it; with `references`, a line taken as UTF-8 is written with character
// references. Returns false for one whose first word is empty. `line` is
// left with what `prepared` held before.
bool prepareLine(std::string& line, bool references, PreparedLine& prepared) {
  if (references && detectEncoding(line.c_str()) == EncodingUtf8)
    line = Generator::utf8ToReferences(line.c_str());
  std::size_t space = line.find(' ');
  // A tab after the leading spaces turned into a space that trimming no longer
  // removes; such a line is skipped rather than read with an empty first word.
  if (space == 0) return false;
  prepared.firstWord.assign(line, 0, space);
  if (space == std::string::npos) {
    prepared.rest.clear();
  } else {
    prepared.rest.assign(line, space + 1, std::string::npos);
  }
  prepared.text.swap(line);
  return true;
}

bool isLanguageKeyword(const std::string& word) {
  static constexpr char kKeyword[] = "language";
  if (word.size() != sizeof kKeyword - 1) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    const char c = word[i];
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != kKeyword[i]) return false;
  }
  return true;
}

// Generator::isIdentifier, by the rule itself rather than by a search of
// the set of name characters for each byte.
bool isName(const std::string& text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (!syntax::isNameCharacter(c)) return false;
  }
  return true;
}

// A real site has a handful of languages; every section costs a template, and
// every table takes every language's entry, so their number is bounded.
const int kMostLanguageLines = 100;

bool isLanguageCode(const std::string& text) {
  return text.size() == 3 && isName(text);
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

// A template's index made where the template was read ahead
// (Generator::readVariantAhead), and the text it indexes.
struct IndexAhead {
  const std::string* text;
  std::shared_ptr<TemplateIndex> index;
};

// Reads the template of the section `code` from `path` into `templates`, and
// leaves its index in `held`, where it replaces the index of an earlier
// section of the code. Returns the index.
const TemplateIndex* readTemplate(const Generator& generator, VariantNotes& notes,
                                  const std::string& code, const char* path, bool ignoreMissing,
                                  TemplateTexts& templates, TemplateIndexes& held) {
  DecidedEncoding decided = DecidedUtf8;
  std::shared_ptr<void> madeAhead;
  TemplateText& text = templates[code];
  text = TemplateText(
      generator.readSharedInput(path, !ignoreMissing, InputTemplate, &decided, &madeAhead));
  const std::string& kept = text;
  notes.templateDecided(code, decided);
  // The index read ahead is of this very text where its preparation kept it
  // as read.
  const auto* ahead = static_cast<const IndexAhead*>(madeAhead.get());
  std::shared_ptr<TemplateIndex>& index = held[code];
  index = ahead != nullptr && ahead->text == &kept ? ahead->index
                                                   : std::make_shared<TemplateIndex>(kept);
  return index.get();
}

// The content lines of a configuration's sections, read into their tables:
// the first three of a section by their position, then "+" and "-" lines.
// Insert if absent throughout: across several sections of one language, the
// first value given for each entry wins.
class ContentLines {
 public:
  ContentLines(LanguageTables& tables, EntrySources* sources, VariantNotes& notes,
               const Messages& messages, const char* configPath)
      : tables_(tables),
        sources_(sources),
        notes_(notes),
        messages_(messages),
        configPath_(configPath) {}

  // The lines that follow belong to a section of `code` (folded), whose
  // names are classified against its template's `index`.
  void beginSection(const std::string& code, const TemplateIndex* index) {
    code_ = code;
    index_ = index;
    position_ = 0;
    table_ = nullptr;
    lines_ = nullptr;
  }

  // Reads `prepared`, the line `lineNumber`, into the section's table; its
  // rest may be taken. Raises the line error "rossz adat".
  void read(PreparedLine& prepared, int32_t lineNumber) {
    if (position_ == 0) {
      insertIfAbsent(table(), "",
                     PlaceholderValue(prepared.firstWord, KindFileName, OriginFileName));
    } else if (position_ == 1) {
      insertIfAbsent(table(), "KONYVTARNEV",
                     PlaceholderValue(prepared.text, KindDollar, OriginConfigured));
    } else if (position_ == 2) {
      std::string address = prepared.text;
      if (address.find("://") == std::string::npos) address = "http://" + address;
      // Printed for every section, also when an earlier section's address wins.
      messages_.say(MessageKind::MinorWarning, "$KONYVTARURL is now '" + address + "'");
      insertIfAbsent(table(), "KONYVTARURL",
                     PlaceholderValue(std::move(address), KindDollar, OriginConfigured));
    } else {
      readEntry(prepared, lineNumber);
    }
    if (position_ < 3) ++position_;
  }

 private:
  // The section's table, made when its first content line is read.
  PlaceholderTable& table() {
    if (table_ == nullptr) table_ = &tables_[code_];
    return *table_;
  }

  void readEntry(PreparedLine& prepared, int32_t lineNumber) {
    const char sign = prepared.firstWord[0];
    std::string name = prepared.firstWord.substr(1);
    if ((sign != '+' && sign != '-') || !isName(name)) {
      raiseLineError(notes_, configPath_, lineNumber, "rossz adat: '" + prepared.text + "'");
    }
    if (sign == '-') {
      notes_.switchedOff(code_, name);
      return;
    }
    const PlaceholderKind kind = index_->kindOf(name);
    if (!insertIfAbsent(table(), name,
                        PlaceholderValue(std::move(prepared.rest), kind, OriginConfigured))) {
      return;
    }
    if (sources_ == nullptr) return;
    if (lines_ == nullptr) lines_ = &sources_->lines[code_];
    lines_->insert_or_assign(std::move(name), ConfigLine{lineNumber, prepared.text});
  }

  LanguageTables& tables_;
  EntrySources* const sources_;
  VariantNotes& notes_;
  const Messages& messages_;
  const char* const configPath_;
  std::string code_;
  const TemplateIndex* index_ = nullptr;
  int position_ = 0;  // content lines of the section so far, at most 3
  PlaceholderTable* table_ = nullptr;
  std::map<std::string, ConfigLine>* lines_ = nullptr;
};

}  // namespace

std::vector<std::string> languageCodesIn(const std::string& lines) {
  std::vector<std::string> codes;
  std::string line;
  for (std::size_t at = 0; at < lines.size();) {
    std::size_t end = lines.find('\n', at);
    if (end == std::string::npos) end = lines.size();
    line.assign(lines, at, end - at);
    at = end + 1;
    if (!collapseConfigLine(line)) continue;
    const std::size_t space = line.find(' ');
    if (space == 0 || space == std::string::npos) continue;
    std::string code = line.substr(space + 1);
    if (!isLanguageKeyword(line.substr(0, space)) || !isLanguageCode(code)) continue;
    toLowerCase(code);
    if (std::find(codes.begin(), codes.end(), code) == codes.end()) codes.push_back(code);
    if (codes.size() >= static_cast<std::size_t>(kMostLanguageLines)) break;
  }
  return codes;
}

void Generator::readVariantAhead(const char* configPath, const char* templatePath,
                                 int64_t variant) const {
  KeptTexts* const kept = output_.keptTexts();
  InputPrefetch* const ahead = kept != nullptr ? kept->readingsAhead() : nullptr;
  if (ahead == nullptr) return;
  ahead->dropBefore(variant - 1);
  // A template read ahead is decided there too under -utf8, and indexed as
  // it will be read, its names collected.
  const bool utf8 = this->utf8();
  const InputPrefetch::Make index = [utf8](const std::string& text) {
    InputPrefetch::Made made;
    if (utf8) {
      DecidedText decided = decideInputText(text);
      made.decided = true;
      made.encoding = decided.encoding;
      if (decided.utf8 != text) {
        made.utf8 = std::make_shared<const std::string>(std::move(decided.utf8));
      }
    }
    const std::string& indexed = made.utf8 != nullptr ? *made.utf8 : text;
    auto built = std::make_shared<TemplateIndex>(indexed);
    built->keepCollectedNames();
    made.more = std::make_shared<IndexAhead>(IndexAhead{&indexed, std::move(built)});
    return made;
  };
  ahead->readAhead(templatePath, variant, index);
  // The configuration is read here, as the variant will read it, and kept:
  // it is read once. What goes wrong is met where the variant reads it.
  std::vector<std::string> codes;
  try {
    codes = languageCodesIn(*readConfigurationText(configPath).prepared.text);
    for (const std::string& code : codes) {
      ahead->readAhead(pathWithSuffix(templatePath, code.c_str()), variant, index);
    }
  } catch (const ProgramError&) {
  }
}

bool collapseConfigLine(std::string& line) {
  const std::size_t first = line.find_first_not_of(' ');
  if (first == std::string::npos) {
    line.clear();
    return false;
  }
  const std::size_t last = line.find_last_not_of(' ');
  if (line[first] == '#') {
    line.assign(line, first, last + 1 - first);
    return false;
  }
  // Tabs become blanks, and every run of blanks one blank: written over the
  // line itself, which is never behind what is read.
  std::size_t size = 0;
  for (std::size_t at = first; at <= last; ++at) {
    const char c = line[at] == '\t' ? ' ' : line[at];
    if (c == ' ' && size > 0 && line[size - 1] == ' ') continue;
    line[size++] = c;
  }
  line.resize(size);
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

  // Names are classified against the current template by lookups in its
  // index, made once each time a template is read; discovery takes the
  // indexes over when the caller keeps them.
  TemplateIndexes ownIndexes;
  TemplateIndexes& held = indexes != nullptr ? *indexes : ownIndexes;
  ContentLines content(tables, sources, notes_, messages_, configPath);
  content.beginSection(
      "", readTemplate(*this, notes_, "", templatePath, ignoreMissing, templates, held));
  LanguageList languages;
  int languageLines = 0;  // accepted Language lines, a repeated code counted again

  std::string line;
  int32_t lineNumber = 0;
  PreparedLine prepared;
  while (stream.next(line, lineNumber)) {
    if (!collapseAndNote(notes_, line, lineNumber)) continue;
    if (!prepareLine(line, !utf8(), prepared)) continue;
    if (!isLanguageKeyword(prepared.firstWord)) {
      content.read(prepared, lineNumber);
      continue;
    }
    if (!isLanguageCode(prepared.rest)) {
      raiseLineError(notes_, configPath, lineNumber, "rossz language sor: " + prepared.text);
    }
    if (++languageLines > kMostLanguageLines) {
      raiseLineError(notes_, configPath, lineNumber, "tul sok nyelv");
    }
    std::string code = prepared.rest;
    toLowerCase(code);
    const std::string path = pathWithSuffix(templatePath, code.c_str());
    const TemplateIndex* index =
        readTemplate(*this, notes_, code, path.c_str(), ignoreMissing, templates, held);
    // The entry keeps the code as written; only keys and paths are folded.
    std::string name = prepared.rest + kLanguageEntrySuffix;
    const PlaceholderKind kind = index->kindOf(name);
    languages.emplace_back(std::move(name),
                           PlaceholderValue(std::string(), kind, OriginConfigured));
    content.beginSection(code, index);
  }
  stream.requireWholeRead();

  // A table's own "+" line for a language entry's name keeps its value.
  for (auto& entry : tables) {
    for (const auto& [name, value] : languages) insertIfAbsent(entry.second, name, value);
  }
}
