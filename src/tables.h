// The in-memory model of one page variant: per language the table of
// placeholder values, the template of every language, and the language entries
// collected while a configuration file is read.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

// How a placeholder's name occurs in the template it was classified against.
enum PlaceholderKind : int32_t {
  KindAbsent = 0,           // no form of the name occurs
  KindDollar = 1,           // "$" + name, but no marker and not both block markers
  KindMarker = 2,           // "<!-- $name -->", but not both block markers
  KindBlockWithMarker = 3,  // both block markers and the marker
  KindBlock = 4,            // both block markers, no marker
  KindFileName = 5,         // the file-name entry (key ""); never a classification
};

// Where a table entry came from.
enum PlaceholderOrigin : int32_t {
  OriginFileName = 0,    // the file-name entry
  OriginConfigured = 1,  // given by the configuration file
  OriginDiscovered = 2,  // found only in the template; its text is empty
};

struct PlaceholderValue {
  PlaceholderValue(std::string text, PlaceholderKind kind, PlaceholderOrigin origin)
      : text(std::move(text)), kind(kind), origin(origin) {}

  std::string text;
  PlaceholderKind kind;
  PlaceholderOrigin origin;
};

inline bool operator==(const PlaceholderValue& a, const PlaceholderValue& b) {
  return a.text == b.text && a.kind == b.kind && a.origin == b.origin;
}

// Keys of every map compare byte by byte as unsigned values, a proper prefix
// first: std::string's ordering through char_traits<char> does exactly that, so
// "" < "IndexKihagy" < "KONYVTARNEV" < "_x" < "eng_nyelv", and 0x80 and above
// sort after "z".
using PlaceholderTable = std::map<std::string, PlaceholderValue>;  // name -> value
using LanguageTables = std::map<std::string, PlaceholderTable>;    // code -> table
// A template's text. It is shared, not copied, with the text that the run
// keeps of its file once read (text/kept_texts.h): a variant's templates
// are not copied out of their readings. It reads as the string it holds.
class TemplateText {
 public:
  TemplateText() : text_(std::make_shared<const std::string>()) {}
  TemplateText(std::string text) : text_(std::make_shared<const std::string>(std::move(text))) {}
  TemplateText(const char* text) : TemplateText(std::string(text)) {}
  explicit TemplateText(std::shared_ptr<const std::string> text) : text_(std::move(text)) {}
  operator const std::string&() const { return *text_; }
  const std::string& str() const { return *text_; }

 private:
  std::shared_ptr<const std::string> text_;
};
inline bool operator==(const TemplateText& a, const TemplateText& b) {
  return a.str() == b.str();
}

using TemplateTexts = std::map<std::string, TemplateText>;  // code -> template
using LanguageList = std::vector<std::pair<std::string, PlaceholderValue>>;

// The index of each language's template, by language code
// (template/classification.h): made once by the reader, used by discovery
// and, in a run with findings, by the findings.
class TemplateIndex;
using TemplateIndexes = std::map<std::string, std::shared_ptr<TemplateIndex>>;

// A language's entry is named by its code as the Language line writes it and
// this suffix: ENG_nyelv for "Language ENG".
inline constexpr char kLanguageEntrySuffix[] = "_nyelv";
using NameSet = std::set<std::string>;

// A "+" line of a configuration file: its number (every line counted, from 1)
// and the line as it was prepared for reading.
struct ConfigLine {
  int32_t number = 0;
  std::string text;
};

// Beside a variant's tables: where its "+" entries were set, for the notes of
// an error about the text file that an entry's value names.
struct EntrySources {
  std::string configPath;
  std::string templatePath;                                        // the base template, as given
  std::map<std::string, std::map<std::string, ConfigLine>> lines;  // code -> name -> its line

  // The "+" line that set `name` in the table of `code`, or null.
  const ConfigLine* lineOf(const std::string& code, const std::string& name) const {
    const auto table = lines.find(code);
    if (table == lines.end()) return nullptr;
    const auto line = table->second.find(name);
    return line == table->second.end() ? nullptr : &line->second;
  }
};

// The only way table entries are added: when `name` is already a key the table
// stays as it is, so the first value given for a name wins. Returns true when
// the entry was added.
inline bool insertIfAbsent(PlaceholderTable& table, const std::string& name,
                           const PlaceholderValue& value) {
  return table.try_emplace(name, value).second;
}
inline bool insertIfAbsent(PlaceholderTable& table, const std::string& name,
                           PlaceholderValue&& value) {
  return table.try_emplace(name, std::move(value)).second;
}
