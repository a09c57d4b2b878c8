#include "text/charset_declaration.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

struct Case {
  const char* what;
  std::string page;
  std::vector<std::string> declared;  // the values, in page order
  std::string rewritten;              // the page after the rewrite
};

TEST(CharsetDeclarationTest, FindsAndRewrites) {
  const Case cases[] = {
      // No declaration.
      {"empty page", "", {}, ""},
      {"page without one", "<html><head><title>x</title></head></html>", {}, ""},
      {"a meta of another kind", "<meta name=\"author\" content=\"charset=x\">", {}, ""},
      {"an attribute whose name holds charset", "<meta data-charset=\"latin2\">", {}, ""},
      {"charset without a value", "<meta charset>", {}, ""},
      {"meta without its >", "<meta charset=\"iso-8859-2\"", {}, ""},

      // The charset attribute.
      {"double quotes",
       "<meta charset=\"iso-8859-2\">",
       {"iso-8859-2"},
       "<meta charset=\"utf-8\">"},
      {"single quotes",
       "<meta charset='windows-1250'>",
       {"windows-1250"},
       "<meta charset='utf-8'>"},
      {"unquoted", "<meta charset=iso-8859-2>", {"iso-8859-2"}, "<meta charset=utf-8>"},
      {"unquoted before a blank", "<meta charset=latin2 />", {"latin2"}, "<meta charset=utf-8 />"},
      {"unquoted takes a slash along",
       "<meta charset=latin2/>",
       {"latin2/"},
       "<meta charset=utf-8>"},
      {"blanks around =",
       "<meta charset = \"iso-8859-2\">",
       {"iso-8859-2"},
       "<meta charset = \"utf-8\">"},
      {"names and element folded",
       "<META CharSet=\"ISO-8859-2\">",
       {"ISO-8859-2"},
       "<META CharSet=\"utf-8\">"},
      {"utf-8 stays", "<meta charset=\"utf-8\">", {"utf-8"}, ""},
      {"UTF-8 stays as written", "<meta charset=\"UTF-8\">", {"UTF-8"}, ""},
      {"utf8 is not utf-8", "<meta charset=\"utf8\">", {"utf8"}, "<meta charset=\"utf-8\">"},
      {"blanks inside quotes are part of the value",
       "<meta charset=\" utf-8\">",
       {" utf-8"},
       "<meta charset=\"utf-8\">"},
      {"empty value", "<meta charset=\"\">", {""}, "<meta charset=\"utf-8\">"},
      {"quote left open runs to the >",
       "<meta charset=\"iso-8859-2>",
       {"iso-8859-2"},
       "<meta charset=\"utf-8>"},
      {"the first of two charset attributes",
       "<meta charset=\"a\" charset=\"b\">",
       {"a"},
       "<meta charset=\"utf-8\" charset=\"b\">"},
      {"a stray = is passed over", "<meta = charset=x>", {"x"}, "<meta = charset=utf-8>"},
      {"tab, CR and LF between attributes",
       "<meta\tname=\"x\"\r\ncharset=\"iso-8859-2\">",
       {"iso-8859-2"},
       "<meta\tname=\"x\"\r\ncharset=\"utf-8\">"},
      {"a slash after meta", "<meta/charset=x>", {"x"}, "<meta/charset=utf-8>"},
      {"a line feed after meta", "<meta\ncharset=x>", {"x"}, "<meta\ncharset=utf-8>"},
      {"the element ends at its first >", "<meta content=\"a>b\" charset=x>", {}, ""},

      // Other names that begin with meta.
      {"metadata is another element", "<metadata charset=\"x\">", {}, ""},
      {"meta= is another element", "<meta=x charset=\"x\">", {}, ""},

      // http-equiv and content.
      {"content-type",
       "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-2\">",
       {"iso-8859-2"},
       "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"},
      {"content first",
       "<meta content=\"text/html;charset=latin2\" http-equiv=content-type>",
       {"latin2"},
       "<meta content=\"text/html;charset=utf-8\" http-equiv=content-type>"},
      {"unquoted content",
       "<meta http-equiv=CONTENT-TYPE content=text/html;CHARSET=ISO-8859-2>",
       {"ISO-8859-2"},
       "<meta http-equiv=CONTENT-TYPE content=text/html;CHARSET=utf-8>"},
      {"blanks in the content",
       "<meta http-equiv=content-type content=\"text/html; charset = iso-8859-2 ; x\">",
       {"iso-8859-2"},
       "<meta http-equiv=content-type content=\"text/html; charset = utf-8 ; x\">"},
      {"the charset ends at a tab",
       "<meta http-equiv=content-type content=\"text/html; charset=latin2\tx\">",
       {"latin2"},
       "<meta http-equiv=content-type content=\"text/html; charset=utf-8\tx\">"},
      // The charset stops at a quote, so one quoted inside the content is empty.
      {"a quote inside the content",
       "<meta http-equiv=content-type content='text/html; charset=\"latin2\"'>",
       {""},
       "<meta http-equiv=content-type content='text/html; charset=utf-8\"latin2\"'>"},
      {"utf-8 in the content stays",
       "<meta http-equiv=content-type content=\"text/html; charset=UTF-8\">",
       {"UTF-8"},
       ""},
      {"content without charset", "<meta http-equiv=content-type content=\"text/html\">", {}, ""},
      {"charset without =",
       "<meta http-equiv=content-type content=\"text/html; charset x\">",
       {},
       ""},
      {"only the first charset in the content counts",
       "<meta http-equiv=content-type content=\"charsets; charset=x\">",
       {},
       ""},
      {"http-equiv of another kind",
       "<meta http-equiv=\"refresh\" content=\"5; charset=iso-8859-2\">",
       {},
       ""},
      {"http-equiv without content", "<meta http-equiv=content-type charset2=x>", {}, ""},
      {"both in one element, in page order",
       "<meta http-equiv=content-type content=\"text/html; charset=b\" charset=a>",
       {"b", "a"},
       "<meta http-equiv=content-type content=\"text/html; charset=utf-8\" charset=utf-8>"},

      // Where the search looks.
      {"two elements",
       "<meta charset=a><meta http-equiv=content-type content='charset=b'>",
       {"a", "b"},
       "<meta charset=utf-8><meta http-equiv=content-type content='charset=utf-8'>"},
      {"a comment before the real one",
       "<!-- <meta charset=\"iso-8859-1\"> --><meta charset=\"iso-8859-2\">",
       {"iso-8859-2"},
       "<!-- <meta charset=\"iso-8859-1\"> --><meta charset=\"utf-8\">"},
      {"a comment left open",
       "<meta charset=a><!-- <meta charset=b>",
       {"a"},
       "<meta charset=utf-8><!-- <meta charset=b>"},
      {"a comment's close comes after its open", "<!--><meta charset=x>", {}, ""},
      {"inside another element's attribute",
       "<a title=\"<meta charset=x>\">",
       {"x"},
       "<a title=\"<meta charset=utf-8>\">"},
      {"after the head",
       "<head><meta charset=a></head><meta charset=b>",
       {"a"},
       "<head><meta charset=utf-8></head><meta charset=b>"},
      {"the head's end in capitals", "<head></HEAD><meta charset=b>", {}, ""},
      {"the first head end counts, also in a comment", "<!-- </head> --><meta charset=x>", {}, ""},
      {"an element that begins before the head's end",
       "<meta charset=x </head>",
       {"x"},
       "<meta charset=utf-8 </head>"},

      // The XML declaration.
      {"XML declaration",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-2\"?>\n<html>",
       {"ISO-8859-2"},
       "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<html>"},
      {"XML declaration in single quotes",
       "<?xml version='1.0' encoding='latin2'?>",
       {"latin2"},
       "<?xml version='1.0' encoding='utf-8'?>"},
      {"XML declaration and meta",
       "<?xml version=\"1.0\" encoding=\"a\"?><meta charset=b>",
       {"a", "b"},
       "<?xml version=\"1.0\" encoding=\"utf-8\"?><meta charset=utf-8>"},
      {"XML declaration not at the first byte", " <?xml version=\"1.0\" encoding=\"a\"?>", {}, ""},
      {"XML declaration after a line feed", "\n<?xml version=\"1.0\" encoding=\"a\"?>", {}, ""},
      {"unquoted encoding", "<?xml version=\"1.0\" encoding=a?>", {}, ""},
      {"encoding in capitals is not XML's", "<?xml version=\"1.0\" ENCODING=\"a\"?>", {}, ""},
      {"XML in capitals is no declaration", "<?XML version=\"1.0\" encoding=\"a\"?>", {}, ""},
      {"a processing instruction that begins with xml",
       "<?xml-stylesheet href=\"a.css\" encoding=\"a\"?>",
       {},
       ""},
      {"XML declaration without its >", "<?xml version=\"1.0\" encoding=\"a\"", {}, ""},
  };
  for (const Case& c : cases) {
    const std::vector<CharsetDeclaration> found = charsetDeclarations(c.page);
    std::vector<std::string> values;
    for (const CharsetDeclaration& d : found) {
      values.push_back(d.value);
      EXPECT_EQ(d.value, c.page.substr(d.at, d.length)) << c.what;
    }
    EXPECT_EQ(c.declared, values) << c.what;

    std::string page = c.page;
    EXPECT_EQ(!c.declared.empty(), rewriteDeclaredCharsetsToUtf8(page)) << c.what;
    EXPECT_EQ(c.rewritten.empty() ? c.page : c.rewritten, page) << c.what;
  }
}

TEST(CharsetDeclarationTest, AWholePageKeepsEveryOtherByte) {
  const std::string before =
      "<html><head>\r\n<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; "
      "charset=iso-8859-2\">\r\n<title>\xE1rv\xEDz</title>\r\n</head>\r\n"
      "<body><meta charset=\"iso-8859-2\"></body></html>\r\n";
  const std::string after =
      "<html><head>\r\n<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; "
      "charset=utf-8\">\r\n<title>\xE1rv\xEDz</title>\r\n</head>\r\n"
      "<body><meta charset=\"iso-8859-2\"></body></html>\r\n";
  std::string page = before;
  EXPECT_TRUE(rewriteDeclaredCharsetsToUtf8(page));
  EXPECT_EQ(after, page);
  // A second rewrite finds only utf-8 and changes nothing.
  EXPECT_TRUE(rewriteDeclaredCharsetsToUtf8(page));
  EXPECT_EQ(after, page);
}

// Pages pieced together at random from the bytes the reading turns on: every
// declaration found lies inside the page, in order and apart from the others,
// and the rewrite changes those values and nothing else.
TEST(CharsetDeclarationTest, RandomPagesKeepTheContract) {
  const char* const pieces[] = {"<meta ",
                                "<META\t",
                                "<meta charset=",
                                " charset = ",
                                "charset=\"",
                                "charset='",
                                "<meta http-equiv=content-type content=\"",
                                "http-equiv='Content-Type' ",
                                "content=",
                                "text/html; charset=",
                                "CHARSET",
                                "<?xml version=\"1.0\" encoding=\"",
                                "encoding='",
                                "<!--",
                                "-->",
                                "</head>",
                                "</HEAD>",
                                "utf-8",
                                "latin2",
                                " ",
                                "\t",
                                "\r\n",
                                "/",
                                "=",
                                "\"",
                                "'",
                                ">",
                                ";",
                                "<",
                                "x"};
  std::mt19937 random(20240623);
  std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1);
  std::uniform_int_distribution<int> count(0, 40);
  for (int round = 0; round < 20000; ++round) {
    std::string page;
    for (int k = count(random); k > 0; --k) page += pieces[piece(random)];
    const std::vector<CharsetDeclaration> found = charsetDeclarations(page);
    std::string expected;
    std::size_t copied = 0;
    for (const CharsetDeclaration& d : found) {
      ASSERT_LE(copied, d.at) << page;
      ASSERT_LE(d.at + d.length, page.size()) << page;
      ASSERT_EQ(page.substr(d.at, d.length), d.value) << page;
      expected += page.substr(copied, d.at - copied);
      expected += isUtf8CharsetName(d.value) ? d.value : "utf-8";
      copied = d.at + d.length;
    }
    expected += page.substr(copied);
    std::string rewritten = page;
    ASSERT_EQ(!found.empty(), rewriteDeclaredCharsetsToUtf8(rewritten)) << page;
    ASSERT_EQ(expected, rewritten) << page;
  }
}

TEST(CharsetDeclarationTest, DeclaresUtf8) {
  EXPECT_TRUE(declaresUtf8("<meta charset=\"utf-8\">"));
  EXPECT_TRUE(declaresUtf8("<meta charset=UTF-8>"));
  EXPECT_TRUE(declaresUtf8("<meta http-equiv=content-type content=\"text/html; charset=Utf-8\">"));
  EXPECT_TRUE(declaresUtf8("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
  EXPECT_TRUE(declaresUtf8("<meta charset=\"iso-8859-2\"><meta charset=\"utf-8\">"));
  EXPECT_FALSE(declaresUtf8(""));
  EXPECT_FALSE(declaresUtf8("<meta charset=\"iso-8859-2\">"));
  EXPECT_FALSE(declaresUtf8("<meta charset=\"utf8\">"));
  EXPECT_FALSE(declaresUtf8("<!-- <meta charset=\"utf-8\"> -->"));
  EXPECT_FALSE(declaresUtf8("</head><meta charset=\"utf-8\">"));
  EXPECT_FALSE(declaresUtf8("<p>utf-8</p>"));
}

TEST(CharsetDeclarationTest, Utf8Name) {
  EXPECT_TRUE(isUtf8CharsetName("utf-8"));
  EXPECT_TRUE(isUtf8CharsetName("UTF-8"));
  EXPECT_TRUE(isUtf8CharsetName("uTf-8"));
  EXPECT_FALSE(isUtf8CharsetName("utf8"));
  EXPECT_FALSE(isUtf8CharsetName("utf-8 "));
  EXPECT_FALSE(isUtf8CharsetName("utf-16"));
  EXPECT_FALSE(isUtf8CharsetName(""));
}

}  // namespace
