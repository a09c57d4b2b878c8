#include "text/charset_declaration.h"

#include <algorithm>

#include "page_syntax.h"

namespace {

constexpr std::string_view kUtf8 = "utf-8";
constexpr std::string_view kMetaOpen = "<meta";
constexpr std::string_view kCommentOpen = "<!--";
constexpr std::string_view kCommentClose = "-->";

bool isBlankOrLineEnd(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool isAttributeNameByte(char c) {
  return !isBlankOrLineEnd(c) && c != '/' && c != '>' && c != '=';
}

// True when `text` holds `lower` at `at`, A to Z folded.
bool holdsFoldedAt(std::string_view text, std::size_t at, std::string_view lower) {
  return at <= text.size() && syntax::beginsFolded(text.substr(at), lower);
}

bool equalsFolded(std::string_view text, std::string_view lower) {
  return text.size() == lower.size() && holdsFoldedAt(text, 0, lower);
}

// The first position from `from` on where `text` holds `lower`, A to Z
// folded; npos when there is none.
std::size_t findFolded(std::string_view text, std::string_view lower, std::size_t from = 0) {
  for (std::size_t at = from; at < text.size(); ++at) {
    if (holdsFoldedAt(text, at, lower)) return at;
  }
  return std::string_view::npos;
}

std::size_t skipBlanks(std::string_view text, std::size_t at, std::size_t end) {
  while (at < end && text[at] == ' ') ++at;
  return at;
}

struct Attribute {
  std::string_view name;  // as written
  bool hasValue;          // an "=" follows the name
  bool quoted;
  std::size_t valueAt;  // position of the value in the page
  std::string_view value;
};

// Reads the value that starts at `at` (after the "=" and its blanks) into
// `attribute`; returns the position after it.
std::size_t readValue(std::string_view page, std::size_t at, std::size_t end,
                      Attribute& attribute) {
  attribute.hasValue = true;
  attribute.quoted = at < end && (page[at] == '"' || page[at] == '\'');
  std::size_t valueEnd = attribute.quoted ? at + 1 : at;
  if (attribute.quoted) {
    while (valueEnd < end && page[valueEnd] != page[at]) ++valueEnd;
  } else {
    while (valueEnd < end && !isBlankOrLineEnd(page[valueEnd])) ++valueEnd;
  }
  attribute.valueAt = attribute.quoted ? at + 1 : at;
  attribute.value = page.substr(attribute.valueAt, valueEnd - attribute.valueAt);
  // After a closing quote; a quote left open ends with the element.
  return attribute.quoted && valueEnd < end ? valueEnd + 1 : valueEnd;
}

// The attributes of page[from, end), where `end` is the element's closing ">".
// Bytes that open no name (blanks, "/", a stray "=") are passed over.
std::vector<Attribute> attributesOf(std::string_view page, std::size_t from, std::size_t end) {
  std::vector<Attribute> attributes;
  std::size_t at = from;
  while (at < end) {
    if (!isAttributeNameByte(page[at])) {
      ++at;
      continue;
    }
    const std::size_t nameStart = at;
    while (at < end && isAttributeNameByte(page[at])) ++at;
    Attribute attribute{page.substr(nameStart, at - nameStart), false, false, at, {}};
    const std::size_t equals = skipBlanks(page, at, end);
    if (equals < end && page[equals] == '=') {
      at = readValue(page, skipBlanks(page, equals + 1, end), end, attribute);
    }
    attributes.push_back(attribute);
  }
  return attributes;
}

// The first attribute whose name is `lower` (folded when `fold`), with a
// value; null when there is none or the first of that name has no value.
const Attribute* valuedAttribute(const std::vector<Attribute>& attributes, std::string_view lower,
                                 bool fold) {
  const auto named = std::find_if(attributes.begin(), attributes.end(), [&](const Attribute& a) {
    return fold ? equalsFolded(a.name, lower) : a.name == lower;
  });
  return named != attributes.end() && named->hasValue ? &*named : nullptr;
}

void addDeclaration(std::vector<CharsetDeclaration>& found, std::string_view page, std::size_t at,
                    std::size_t length) {
  found.push_back({at, length, std::string(page.substr(at, length))});
}

// The charset named in a content-type value: what follows its first "charset"
// (folded), blanks, "=" and blanks, up to ";", a blank, a tab or a quote.
void addContentCharset(std::vector<CharsetDeclaration>& found, std::string_view page,
                       const Attribute& content) {
  constexpr std::string_view kCharset = "charset";
  const std::string_view value = content.value;
  const std::size_t name = findFolded(value, kCharset);
  if (name == std::string_view::npos) return;
  const std::size_t equals = skipBlanks(value, name + kCharset.size(), value.size());
  if (equals >= value.size() || value[equals] != '=') return;
  const std::size_t start = skipBlanks(value, equals + 1, value.size());
  const std::size_t end = std::min(value.find_first_of("; \t\"'", start), value.size());
  addDeclaration(found, page, content.valueAt + start, end - start);
}

void addMetaDeclarations(std::vector<CharsetDeclaration>& found, std::string_view page,
                         std::size_t from, std::size_t end) {
  const std::vector<Attribute> attributes = attributesOf(page, from, end);
  if (const Attribute* charset = valuedAttribute(attributes, "charset", true)) {
    addDeclaration(found, page, charset->valueAt, charset->value.size());
  }
  const Attribute* httpEquiv = valuedAttribute(attributes, "http-equiv", true);
  const Attribute* content = valuedAttribute(attributes, "content", true);
  if (httpEquiv && content && equalsFolded(httpEquiv->value, "content-type")) {
    addContentCharset(found, page, *content);
  }
}

// The position after the XML declaration that opens `page`, having added
// its encoding; 0 when the page opens with none.
std::size_t readXmlDeclaration(std::vector<CharsetDeclaration>& found, std::string_view page) {
  constexpr std::string_view kOpen = "<?xml";
  if (page.substr(0, kOpen.size()) != kOpen || page.size() == kOpen.size() ||
      !isBlankOrLineEnd(page[kOpen.size()])) {
    return 0;
  }
  const std::size_t end = page.find('>');
  if (end == std::string_view::npos) return 0;
  const std::vector<Attribute> attributes = attributesOf(page, kOpen.size(), end);
  const Attribute* encoding = valuedAttribute(attributes, "encoding", false);
  if (encoding && encoding->quoted) {
    addDeclaration(found, page, encoding->valueAt, encoding->value.size());
  }
  return end + 1;
}

bool opensMetaElement(std::string_view page, std::size_t at) {
  if (!holdsFoldedAt(page, at, kMetaOpen) || at + kMetaOpen.size() >= page.size()) return false;
  const char next = page[at + kMetaOpen.size()];
  return isBlankOrLineEnd(next) || next == '/' || next == '>';
}

}  // namespace

bool isUtf8CharsetName(std::string_view name) {
  return equalsFolded(name, kUtf8);
}

std::vector<CharsetDeclaration> charsetDeclarations(std::string_view page) {
  std::vector<CharsetDeclaration> found;
  const std::size_t headEnd = std::min(findFolded(page, "</head>"), page.size());
  std::size_t at = readXmlDeclaration(found, page);
  // Each element is read whole before the search goes on after its ">", so a
  // "<meta" or "<!--" inside another element's attribute is not one.
  while ((at = page.find('<', at)) < headEnd) {
    std::size_t resume = at + 1;
    if (page.substr(at, kCommentOpen.size()) == kCommentOpen) {
      resume = page.find(kCommentClose, at + kCommentOpen.size());
      if (resume == std::string_view::npos) break;
      resume += kCommentClose.size();
    } else if (opensMetaElement(page, at)) {
      const std::size_t end = page.find('>', at);
      if (end == std::string_view::npos) break;
      addMetaDeclarations(found, page, at + kMetaOpen.size(), end);
      resume = end + 1;
    }
    at = resume;
  }
  // A meta element may name its charset after its content-type.
  std::stable_sort(
      found.begin(), found.end(),
      [](const CharsetDeclaration& a, const CharsetDeclaration& b) { return a.at < b.at; });
  return found;
}

bool rewriteDeclaredCharsetsToUtf8(std::string& page) {
  const std::vector<CharsetDeclaration> declarations = charsetDeclarations(page);
  // From the last one back, so that the positions before each still hold.
  for (auto it = declarations.rbegin(); it != declarations.rend(); ++it) {
    if (!isUtf8CharsetName(it->value)) page.replace(it->at, it->length, kUtf8);
  }
  return !declarations.empty();
}

bool declaresUtf8(std::string_view text) {
  const std::vector<CharsetDeclaration> declarations = charsetDeclarations(text);
  return std::any_of(declarations.begin(), declarations.end(),
                     [](const CharsetDeclaration& d) { return isUtf8CharsetName(d.value); });
}
