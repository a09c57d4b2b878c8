// The charset a page declares, and its rewrite to utf-8.
//
// A declaration is looked for in the page before its first "</head>" (A to Z
// folded; the whole page when it has none), outside "<!--" ... "-->" comments
// (a comment without its "-->" runs to the end of the page). Two kinds count:
//  - a "<meta" element (folded) followed by a blank, tab, CR, LF, "/" or ">",
//    running to its next ">": its attribute "charset", or, when its
//    "http-equiv" is "content-type" (folded), the charset named in its
//    "content" after the first "charset=". A "<meta" followed by any other
//    byte is an element of another name, as "<metadata" is in HTML, and a
//    "<meta" with no ">" after it is no element;
//  - an XML declaration "<?xml" at the page's first byte, followed by a
//    blank, tab, CR or LF, running to its next ">": its quoted "encoding"
//    attribute (the name as XML writes it, not folded).
// Attributes are read as HTML writes them: a name (bytes other than blank,
// tab, CR, LF, "/", ">" and "="; folded for a meta element), optional blanks,
// "=", optional blanks, and a value quoted with '"' or "'" (a quote left open
// runs to the element's end) or unquoted up to a blank, tab, CR, LF or the
// element's end. Of two attributes of the same name the first counts.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// One declared charset: where its value stands in the page, and the value.
struct CharsetDeclaration {
  std::size_t at;      // the value's first byte
  std::size_t length;  // 0 for an empty value
  std::string value;
};

// True when `name` is "utf-8" with A to Z folded.
bool isUtf8CharsetName(std::string_view name);

// Every charset that `page` declares, in page order. Changes nothing.
std::vector<CharsetDeclaration> charsetDeclarations(std::string_view page);

// Replaces every declared charset of `page` that is not utf-8
// (isUtf8CharsetName) by "utf-8"; every other byte stays. Returns true when
// `page` declares at least one charset, utf-8 or not.
bool rewriteDeclaredCharsetsToUtf8(std::string& page);

// True when one of the charsets that `text` declares is utf-8.
bool declaresUtf8(std::string_view text);
