// Pages in the encodings they declare: a byte order mark, the charset of the
// HTTP Content-Type, a <meta> in the first 1024 bytes or later, or none. Python's
// codecs write the fixtures; the page's title, text and source must come
// back as the text Python encoded.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "EngineFixture.h"
#include "LoopbackServer.h"
#include "platform/browser/BrowserInterfaces.h"
#include "platform/browser/HtmlDocument.h"
#include "platform/browser/Text.h"

using namespace platform;
using namespace platform::browser;

namespace {

// `text` (UTF-8) encoded by Python's codec.
std::string PythonEncode(const std::string& text, const std::string& codec) {
  std::string hex;
  char digits[3];
  for (unsigned char c : text) {
    std::snprintf(digits, sizeof digits, "%02x", c);
    hex += digits;
  }
  std::string command = "python3 -c \"import sys; sys.stdout.buffer.write(bytes.fromhex(sys.argv[1])"
                        ".decode('utf-8').encode(sys.argv[2]))\" " + hex + " " + codec;
  std::string bytes;
  FILE* p = popen(command.c_str(), "r");
  char buffer[4096];
  size_t n;
  while (p && (n = std::fread(buffer, 1, sizeof buffer, p)) > 0) bytes.append(buffer, n);
  if (p) pclose(p);
  return bytes;
}

struct Case {
  const char* name;
  const char* declaration;  // markup in the head before the title
  const char* codec;        // Python's codec for the whole page
  const char* text;         // UTF-8; the page's title and paragraph
  bool mark;                // the page starts with U+FEFF
  const char* httpCharset;  // served over HTTP with this charset; null: a file
  const char* expected;     // what the text reads as; null: the text itself
  bool late = false;        // the declaration comes after 1100 bytes
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Case kCases[] = {
    // ISO-8859-1 is read as windows-1252: its quotes and euro sign too.
    {"MetaCharsetLatin1", "<meta charset=\"iso-8859-1\">", "cp1252", "Caf\u00e9 \u201cd\u00e9j\u00e0\u201d \u2013 20 \u20ac",
     false, nullptr, nullptr},
    {"MetaHttpEquivLatin1", "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=ISO-8859-1\">", "cp1252",
     "na\u00efve \u00fcber", false, nullptr, nullptr},
    {"MetaLatin9", "<meta charset=iso-8859-15>", "iso8859_15", "\u0152uvre \u20ac \u0160\u017d", false, nullptr,
     nullptr},
    {"MetaLatin2", "<meta charset='latin2'>", "iso8859_2", "\u017dlu\u0165ou\u010dk\u00fd k\u016f\u0148", false,
     nullptr, nullptr},
    {"MetaWindows1251", "<meta http-equiv=content-type content=\"text/html;charset=windows-1251\">", "cp1251",
     "\u041f\u0440\u0438\u0432\u0435\u0442", false, nullptr, nullptr},
    {"MetaKoi8r", "<meta charset=\"koi8-r\">", "koi8_r", "\u041f\u0440\u0438\u0432\u0435\u0442", false, nullptr,
     nullptr},
    {"MetaGreek", "<meta charset=\"iso-8859-7\">", "iso8859_7", "\u039a\u03b1\u03bb\u03b7\u03bc\u03ad\u03c1\u03b1",
     false, nullptr, nullptr},
    {"MetaShiftJis", "<meta charset=\"shift_jis\">", "cp932", "\u65e5\u672c\u8a9e", false, nullptr, nullptr},
    {"MetaGbk", "<meta charset=\"gb2312\">", "gbk", "\u4e2d\u6587", false, nullptr, nullptr},
    // The transport's charset comes before the page's own.
    {"HttpBeforeMeta", "<meta charset=\"iso-8859-1\">", "cp1251", "\u041c\u0438\u0440", false, "windows-1251",
     nullptr},
    {"HttpQuoted", "", "iso8859_15", "\u20ac", false, "%22ISO-8859-15%22", nullptr},
    {"HttpBeforeLateMeta", "<meta charset=\"iso-8859-1\">", "cp1251", "\u041c\u0438\u0440", false, "windows-1251",
     nullptr, true},
    // x-user-defined keeps ASCII and reads the other bytes as U+F780-U+F7FF.
    {"HttpUserDefined", "", "latin-1", "A\u00e9\u00ff", false, "x-user-defined", "A\uf7e9\uf7ff"},
    // A byte order mark comes before everything.
    {"MarkBeforeHttp", "<meta charset=\"iso-8859-1\">", "utf-8", "\u00e9\u20ac", true, "iso-8859-1", nullptr},
    {"MarkUtf16Le", "", "utf-16-le", "\u00e9\u4e2d", true, nullptr, nullptr},
    {"MarkUtf16Be", "<meta charset=\"iso-8859-1\">", "utf-16-be", "\u00e9\u4e2d", true, nullptr, nullptr},
    // Without a declaration, UTF-8; one past the prescan's bytes is read
    // again in the encoding it declares.
    {"NoneIsUtf8", "", "utf-8", "\u00e9\u4e2d", false, nullptr, nullptr},
    {"MetaPast1024Bytes", "<meta charset=\"iso-8859-1\">", "cp1252", "Caf\u00e9", false, nullptr, nullptr, true},
    {"HttpEquivPast1024Bytes", "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=koi8-r\">", "koi8_r",
     "\u041f\u0440\u0438\u0432\u0435\u0442", false, nullptr, nullptr, true},
    {"MetaUserDefinedIsWindows1252", "<meta charset=\"x-user-defined\">", "cp1252", "Caf\u00e9 \u20ac", false, nullptr,
     nullptr},
    {"MetaInAComment", "<!-- <meta charset=\"iso-8859-1\"> -->", "utf-8", "\u00e9", false, nullptr, nullptr},
    {"ContentWithoutHttpEquiv", "<meta content=\"text/html; charset=iso-8859-1\">", "utf-8", "\u00e9", false,
     nullptr, nullptr},
    {"MetaUtf16MeansUtf8", "<meta charset=\"utf-16\">", "utf-8", "\u00e9", false, nullptr, nullptr},
};

class PageCharset : public Engine, public ::testing::WithParamInterface<Case> {
 protected:
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
    if (served_) std::filesystem::remove_all(*served_);
    delete served_;
    served_ = nullptr;
  }

  // Serves `bytes` as `name` with the charset given; its URL. The server
  // starts with the first page it serves.
  std::string Serve(const std::string& name, const std::string& bytes, const std::string& charset) {
    if (!server_) {
      served_ = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                          ("charset-test-" + std::to_string(getpid())));
      std::filesystem::create_directories(*served_);
      server_ = new LoopbackServer(served_->string());
    }
    std::ofstream(*served_ / name, std::ios::binary) << bytes;
    return server_->running() ? server_->Url("charset/" + charset + "/" + name) : std::string();
  }

  // The page's source as the object reads it: the html element's outer HTML.
  std::string Source() {
    IDispatch* dispatch = NewHtmlDocument(engine_, engine_->current());
    IHTMLDocument2* document = nullptr;
    dispatch->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&document));
    dispatch->Release();
    IHTMLElement* body = nullptr;
    document->get_body(&body);
    IHTMLElement* html = nullptr;
    body->get_parentElement(&html);
    BSTR text = nullptr;
    html->get_outerHTML(&text);
    std::string source = FromBstr(text);
    SysFreeString(text);
    html->Release();
    body->Release();
    document->Release();
    return source;
  }

  static inline std::filesystem::path* served_ = nullptr;
  static inline LoopbackServer* server_ = nullptr;
};

TEST_P(PageCharset, TitleTextAndSourceReadAsDeclared) {
  const Case& c = GetParam();
  std::string declaration = (c.late ? "<!--" + std::string(1100, '-') + "-->" : "") + c.declaration;
  std::string markup = std::string(c.mark ? "\ufeff" : "") + "<html><head>" + declaration + "<title>" + c.text +
                       "</title></head><body><p>" + c.text + "</p></body></html>";
  std::string bytes = PythonEncode(markup, c.codec);
  ASSERT_FALSE(bytes.empty());
  std::string name = std::string(c.name) + ".html";
  if (c.httpCharset) {
    std::string url = Serve(name, bytes, c.httpCharset);
    ASSERT_FALSE(url.empty());
    engine_->Navigate(url, false);
  } else {
    engine_->Navigate(WritePage(name, bytes), false);
  }
  const std::string expected = c.expected ? c.expected : c.text;
  Dom& dom = engine_->current()->dom();
  EXPECT_EQ(dom.Title(), expected);
  EXPECT_EQ(listener_.titles, std::vector<std::string>{expected});
  EXPECT_EQ(InnerText(dom.Body()), expected);
  EXPECT_NE(Source().find("<title>" + expected + "</title>"), std::string::npos) << Source();
}

INSTANTIATE_TEST_SUITE_P(Pages, PageCharset, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

std::string Utf16Bytes(const std::u16string& text, bool bigEndian) {
  std::string out;
  for (char16_t c : text) {
    char low = static_cast<char>(c & 0xFF), high = static_cast<char>(c >> 8);
    out += bigEndian ? high : low;
    out += bigEndian ? low : high;
  }
  return out;
}

// Bytes that are not UTF-8 read as U+FFFD, one for each maximal part of a
// sequence, and the page's scripts read them as text. Checked against chromium.
TEST_F(Engine, Utf8ErrorsReadAsReplacementCharacters) {
  engine_->Navigate(WritePage("errors.html",
                              "<meta charset=\"utf-8\"><title>\xff" "a\xe2\x82" "b\xed\xa0\x80" "c\xf0\x9f\x98\x80\xc0\xaf"
                              "</title><script>var seen = [typeof document.title, escape(document.title.slice(0, 7))].join('|');"
                              "</script>"),
                    false);
  ScriptValue value;
  engine_->current()->script().Run("seen", &value);
  EXPECT_EQ(engine_->current()->dom().Title(),
            "\uFFFD" "a\uFFFD" "b\uFFFD\uFFFD\uFFFD" "c\U0001F600\uFFFD\uFFFD");
  EXPECT_EQ(value.text, "string|%uFFFDa%uFFFDb%uFFFD%uFFFD%uFFFD");
}

TEST_F(Engine, Utf16IsRecognisedWithAndWithoutAMark) {
  struct Case {
    std::string bytes;
    const char* title;
  } cases[] = {
      {"<html><head><title>Caf\xc3\xa9</title></head></html>", "Caf\xc3\xa9"},
      {"\xef\xbb\xbf<title>bom</title>", "bom"},
      {Utf16Bytes(u"<title>\u4e2d\u6587</title>", false), "\xe4\xb8\xad\xe6\x96\x87"},
      {Utf16Bytes(u"\u4e2d<title>x</title>", false), "x"},  // a first unit above U+00FF
      {Utf16Bytes(u"\ufeff<title>A</title>", false), "A"},
      {Utf16Bytes(u"\ufeff<title>B</title>", true), "B"},
      {Utf16Bytes(u"<title>C</title>", true), "C"},
  };
  for (const Case& c : cases) {
    std::string path = WritePage("sniffed.html", c.bytes);
    engine_->Navigate(path, false);
    EXPECT_EQ(engine_->current()->dom().Title(), c.title);
    EXPECT_EQ(engine_->LocationUrl(), "file://" + path);
  }
}

}  // namespace
