#include "platform/codepage/CodePage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace platform {
namespace {

// Runs a Python script and returns its standard output.
std::string run_python(const std::string& script) {
  const std::string command = "python3 -c \"" + script + "\"";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {};
  std::string out;
  char buffer[4096];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
  pclose(pipe);
  return out;
}

std::string from_hex(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(char(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

std::string hex_of(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    char b[3];
    snprintf(b, sizeof b, "%02x", c);
    out += b;
  }
  return out;
}

std::u16string from_le(const std::string& bytes) {
  std::u16string out;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    out.push_back(char16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8));
  return out;
}

std::u16string to_wide(UINT cp, const std::string& s) {
  const int n = MultiByteToWideChar(cp, 0, s.data(), int(s.size()), nullptr, 0);
  std::u16string out(size_t(n), u'\0');
  EXPECT_EQ(MultiByteToWideChar(cp, 0, s.data(), int(s.size()), out.data(), n), n);
  return out;
}

std::string to_bytes(UINT cp, const std::u16string& s) {
  const int n = WideCharToMultiByte(cp, 0, s.data(), int(s.size()), nullptr, 0, nullptr, nullptr);
  std::string out(size_t(n), '\0');
  EXPECT_EQ(WideCharToMultiByte(cp, 0, s.data(), int(s.size()), out.data(), n, nullptr, nullptr), n);
  return out;
}

// Texts as Python escapes: non-BMP characters, accents, the euro sign,
// characters 1252 lacks.
const char* const kTexts[] = {
    "plain ascii",
    "caf\\u00e9 na\\u00efve \\u20ac5",
    "\\U0001F600 smile \\U00010348",
    "\\u4e2d\\u6587 \\u0416",
    "",
};

struct Expected {
  std::string utf8, cp1252;
  std::u16string wide;
};

// One Python run gives, per text, its UTF-8, UTF-16 and 1252 bytes; the last
// line holds every byte 1252 defines, decoded to UTF-16.
std::vector<Expected> expected_from_python(std::u16string& all_1252) {
  std::string list;
  for (const char* text : kTexts) list += std::string("'") + text + "',";
  const std::string out = run_python(
      "for t in [" + list + "]: print(t.encode('utf-8').hex(), t.encode('utf-16-le').hex(), "
      "t.encode('cp1252', 'replace').hex(), '.')\n"
      "print(bytes(b for b in range(1, 256) if b not in (0x81, 0x8D, 0x8F, 0x90, 0x9D))"
      ".decode('cp1252').encode('utf-16-le').hex())");
  std::vector<Expected> result;
  size_t pos = 0;
  auto word = [&]() {
    while (pos < out.size() && (out[pos] == ' ' || out[pos] == '\n')) ++pos;
    const size_t start = pos;
    while (pos < out.size() && out[pos] != ' ' && out[pos] != '\n') ++pos;
    return out.substr(start, pos - start);
  };
  for (size_t i = 0; i < std::size(kTexts); ++i) {
    // Empty encodings print as empty fields, so read the line whole.
    const size_t end = out.find('\n', pos);
    std::string line = out.substr(pos, end - pos);
    pos = end + 1;
    std::vector<std::string> fields(1);
    for (char c : line) {
      if (c == ' ') fields.emplace_back();
      else fields.back().push_back(c);
    }
    EXPECT_EQ(fields.size(), 4u);
    fields.resize(4);
    result.push_back({from_hex(fields[0]), from_hex(fields[2]), from_le(from_hex(fields[1]))});
  }
  all_1252 = from_le(from_hex(word()));
  return result;
}

TEST(CodePageTest, AgreesWithPythonsCodecs) {
  std::u16string all_expected;
  const std::vector<Expected> expected = expected_from_python(all_expected);
  ASSERT_EQ(expected.size(), std::size(kTexts));
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(kTexts[i]);
    const Expected& e = expected[i];
    for (UINT cp : {CP_ACP, CP_UTF8}) {
      EXPECT_EQ(to_wide(cp, e.utf8), e.wide);
      EXPECT_EQ(hex_of(to_bytes(cp, e.wide)), hex_of(e.utf8));
    }
    EXPECT_EQ(hex_of(to_bytes(1252, e.wide)), hex_of(e.cp1252));
  }
  std::string all;
  for (int b = 1; b < 256; ++b)
    if (b != 0x81 && b != 0x8D && b != 0x8F && b != 0x90 && b != 0x9D) all.push_back(char(b));
  ASSERT_EQ(all_expected.size(), all.size());
  EXPECT_EQ(to_wide(1252, all), all_expected);
}

// Ill-formed UTF-8 gives U+FFFD for each maximal ill-formed part, as the
// Unicode standard recommends: overlong forms (never '/'), surrogates and
// values past U+10FFFF byte by byte. The shortest forms at each length
// boundary decode, and encode back to the same bytes. Python's decoder gives
// the same answers.
TEST(CodePageTest, OverlongFormsAndLengthBoundaries) {
  struct Case {
    const char* bytes;
    std::u16string wide;
  };
  const Case cases[] = {
      {"\xC0\xAF", u"\uFFFD\uFFFD"},
      {"\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
      {"\xF0\x80\x80\xAF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"\xC1\xBF", u"\uFFFD\uFFFD"},
      {"\xE0\x9F\xBF", u"\uFFFD\uFFFD\uFFFD"},       // U+07FF in three bytes
      {"\xF0\x8F\xBF\xBF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // U+FFFF in four bytes
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},       // a surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
      {"\xF8\x88\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"\x7F", u"\u007F"},
      {"\xC2\x80", u"\u0080"},
      {"\xDF\xBF", u"\u07FF"},
      {"\xE0\xA0\x80", u"\u0800"},
      {"\xED\x9F\xBF", u"\uD7FF"},
      {"\xEE\x80\x80", u"\uE000"},
      {"\xEF\xBF\xBF", u"\uFFFF"},
      {"\xF0\x90\x80\x80", u"\U00010000"},
      {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
  };
  std::string list;
  for (const Case& c : cases) list += "'" + hex_of(c.bytes) + "',";
  const std::string python = run_python("for h in [" + list + "]: print(bytes.fromhex(h).decode('utf-8', "
                                        "'replace').encode('utf-16-le').hex())");
  size_t pos = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(hex_of(c.bytes));
    for (UINT cp : {CP_ACP, CP_UTF8}) EXPECT_EQ(to_wide(cp, std::string("<") + c.bytes + ">"), u"<" + c.wide + u">");
    // Well-formed ones, the shortest form at each length boundary, encode back.
    if (c.wide.find(u'\uFFFD') == std::u16string::npos) {
      EXPECT_EQ(hex_of(to_bytes(CP_UTF8, c.wide)), hex_of(c.bytes));
    }
    const size_t end = python.find('\n', pos);
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(from_le(from_hex(python.substr(pos, end - pos))), c.wide) << "Python reads it otherwise";
    pos = end + 1;
  }
}

TEST(CodePageTest, BadInputAndSmallBuffers) {
  EXPECT_EQ(IsValidCodePage(1252), TRUE);
  EXPECT_EQ(IsValidCodePage(54321), FALSE);
  char16_t w[8];
  char a[8];
  EXPECT_EQ(MultiByteToWideChar(54321, 0, "x", -1, w, 8), 0);
  EXPECT_EQ(WideCharToMultiByte(54321, 0, u"x", -1, a, 8, nullptr, nullptr), 0);
  // -1 counts and converts the NUL.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", -1, w, 8), 4);
  EXPECT_EQ(std::u16string(w), u"abc");
  // Too small: 0 and nothing written.
  w[0] = u'z';
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", -1, w, 3), 0);
  EXPECT_EQ(w[0], u'z');
  // Broken UTF-8 and a lone surrogate are replaced, not dropped.
  EXPECT_EQ(to_wide(CP_UTF8, "a\xC3(\xF0\x9F"), u"a\uFFFD(\uFFFD\uFFFD");
  EXPECT_EQ(to_bytes(CP_UTF8, std::u16string(1, char16_t(0xD800)) + u"b"), "\xEF\xBF\xBD" "b");
}

}  // namespace
}  // namespace platform
