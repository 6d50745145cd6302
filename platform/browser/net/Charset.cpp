/*
 * Finds which character encoding a page's bytes are in and turns them into UTF-8. The sniffing
 * functions try their sources in order of authority and settle on a canonical name; labels from
 * headers and markup go through one table, which also says which iconv converter decodes each
 * encoding. Decoding is a separate step that takes such a canonical name, looks for the byte order
 * mark again to drop it, and then uses a hand-written decoder or iconv. Apart from that constant
 * table no state is kept between calls; a prescan has its own cursor, which its methods advance in
 * turn.
 */
#include "platform/browser/net/Charset.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/browser/Text.h"

namespace platform::browser {

namespace {

// One row of the table: labels lead to `name` in EncodingOfLabel, and `name` leads back to the row
// in FindEncoding when text is decoded.
struct Encoding {
  const char* name;   // canonical
  // Null for x-user-defined as well. Convert hands this to iconv_open and strncmp, so DecodeText
  // has to turn null rows away before calling it.
  const char* iconv;  // glibc's name; null for UTF-8 (passed on as it is)
  // Written in lower case, because EncodingOfLabel lowers its input and then compares exactly; a
  // label with a capital here would match nothing.
  std::vector<const char*> labels;
};

// The encodings browsers know, with every label that names each, and the
// glibc converter that decodes it.
const std::vector<Encoding>& Encodings() {
  // Built on the first call and constant from then on, so pointers to its rows stay good and
  // threads can share it. A name and its converter may differ: GBK is decoded by the wider
  // GB18030, and EUC-KR by CP949. Two names may also share a converter, as ISO-8859-8 and
  // ISO-8859-8-I do.
  static const std::vector<Encoding> kEncodings = {
      {"UTF-8", nullptr, {"unicode-1-1-utf-8", "unicode11utf8", "unicode20utf8", "utf-8", "utf8", "x-unicode20utf8"}},
      {"IBM866", "IBM866", {"866", "cp866", "csibm866", "ibm866"}},
      {"ISO-8859-2", "ISO-8859-2",
       {"csisolatin2", "iso-8859-2", "iso-ir-101", "iso8859-2", "iso88592", "iso_8859-2", "iso_8859-2:1987", "l2",
        "latin2"}},
      {"ISO-8859-3", "ISO-8859-3",
       {"csisolatin3", "iso-8859-3", "iso-ir-109", "iso8859-3", "iso88593", "iso_8859-3", "iso_8859-3:1988", "l3",
        "latin3"}},
      {"ISO-8859-4", "ISO-8859-4",
       {"csisolatin4", "iso-8859-4", "iso-ir-110", "iso8859-4", "iso88594", "iso_8859-4", "iso_8859-4:1988", "l4",
        "latin4"}},
      {"ISO-8859-5", "ISO-8859-5",
       {"csisolatincyrillic", "cyrillic", "iso-8859-5", "iso-ir-144", "iso8859-5", "iso88595", "iso_8859-5",
        "iso_8859-5:1988"}},
      {"ISO-8859-6", "ISO-8859-6",
       {"arabic", "asmo-708", "csiso88596e", "csiso88596i", "csisolatinarabic", "ecma-114", "iso-8859-6",
        "iso-8859-6-e", "iso-8859-6-i", "iso-ir-127", "iso8859-6", "iso88596", "iso_8859-6", "iso_8859-6:1987"}},
      {"ISO-8859-7", "ISO-8859-7",
       {"csisolatingreek", "ecma-118", "elot_928", "greek", "greek8", "iso-8859-7", "iso-ir-126", "iso8859-7",
        "iso88597", "iso_8859-7", "iso_8859-7:1987", "sun_eu_greek"}},
      {"ISO-8859-8", "ISO-8859-8",
       {"csiso88598e", "csisolatinhebrew", "hebrew", "iso-8859-8", "iso-8859-8-e", "iso-ir-138", "iso8859-8",
        "iso88598", "iso_8859-8", "iso_8859-8:1988", "visual"}},
      {"ISO-8859-8-I", "ISO-8859-8", {"csiso88598i", "iso-8859-8-i", "logical"}},
      {"ISO-8859-10", "ISO-8859-10",
       {"csisolatin6", "iso-8859-10", "iso-ir-157", "iso8859-10", "iso885910", "l6", "latin6"}},
      {"ISO-8859-13", "ISO-8859-13", {"iso-8859-13", "iso8859-13", "iso885913"}},
      {"ISO-8859-14", "ISO-8859-14", {"iso-8859-14", "iso8859-14", "iso885914"}},
      {"ISO-8859-15", "ISO-8859-15", {"csisolatin9", "iso-8859-15", "iso8859-15", "iso885915", "iso_8859-15", "l9"}},
      {"ISO-8859-16", "ISO-8859-16", {"iso-8859-16"}},
      {"KOI8-R", "KOI8-R", {"cskoi8r", "koi", "koi8", "koi8-r", "koi8_r"}},
      {"KOI8-U", "KOI8-U", {"koi8-ru", "koi8-u"}},
      {"macintosh", "MACINTOSH", {"csmacintosh", "mac", "macintosh", "x-mac-roman"}},
      {"windows-874", "WINDOWS-874", {"dos-874", "iso-8859-11", "iso8859-11", "iso885911", "tis-620", "windows-874"}},
      {"windows-1250", "CP1250", {"cp1250", "windows-1250", "x-cp1250"}},
      {"windows-1251", "CP1251", {"cp1251", "windows-1251", "x-cp1251"}},
      {"windows-1252", "CP1252",
       {"ansi_x3.4-1968", "ascii", "cp1252", "cp819", "csisolatin1", "ibm819", "iso-8859-1", "iso-ir-100",
        "iso8859-1", "iso88591", "iso_8859-1", "iso_8859-1:1987", "l1", "latin1", "us-ascii", "windows-1252",
        "x-cp1252"}},
      {"windows-1253", "CP1253", {"cp1253", "windows-1253", "x-cp1253"}},
      {"windows-1254", "CP1254",
       {"cp1254", "csisolatin5", "iso-8859-9", "iso-ir-148", "iso8859-9", "iso88599", "iso_8859-9",
        "iso_8859-9:1989", "l5", "latin5", "windows-1254", "x-cp1254"}},
      {"windows-1255", "CP1255", {"cp1255", "windows-1255", "x-cp1255"}},
      {"windows-1256", "CP1256", {"cp1256", "windows-1256", "x-cp1256"}},
      {"windows-1257", "CP1257", {"cp1257", "windows-1257", "x-cp1257"}},
      {"windows-1258", "CP1258", {"cp1258", "windows-1258", "x-cp1258"}},
      {"x-mac-cyrillic", "MAC-CYRILLIC", {"x-mac-cyrillic", "x-mac-ukrainian"}},
      {"GBK", "GB18030",
       {"chinese", "csgb2312", "csiso58gb231280", "gb2312", "gb_2312", "gb_2312-80", "gbk", "iso-ir-58", "x-gbk"}},
      {"gb18030", "GB18030", {"gb18030"}},
      {"Big5", "BIG5-HKSCS", {"big5", "big5-hkscs", "cn-big5", "csbig5", "x-x-big5"}},
      {"EUC-JP", "EUC-JP", {"cseucpkdfmtjapanese", "euc-jp", "x-euc-jp"}},
      {"ISO-2022-JP", "ISO-2022-JP", {"csiso2022jp", "iso-2022-jp"}},
      {"Shift_JIS", "WINDOWS-31J",
       {"csshiftjis", "ms932", "ms_kanji", "shift-jis", "shift_jis", "sjis", "windows-31j", "x-sjis"}},
      {"EUC-KR", "CP949",
       {"cseuckr", "csksc56011987", "euc-kr", "iso-ir-149", "korean", "ks_c_5601-1987", "ks_c_5601-1989", "ksc5601",
        "ksc_5601", "windows-949"}},
      {"UTF-16BE", "UTF-16BE", {"unicodefffe", "utf-16be"}},
      {"UTF-16LE", "UTF-16LE",
       {"csunicode", "iso-10646-ucs-2", "ucs-2", "unicode", "unicodefeff", "utf-16", "utf-16le"}},
      {"x-user-defined", nullptr, {"x-user-defined"}},  // decoded by DecodeUserDefined
  };
  return kEncodings;
}

// Takes canonical names exactly as the table spells them: "windows-1252" is found, "latin1" or
// "WINDOWS-1252" is not. Labels have to pass through EncodingOfLabel first.
const Encoding* FindEncoding(const std::string& name) {
  for (const Encoding& e : Encodings()) {
    if (name == e.name) return &e;
  }
  // Also the outcome for the empty name, since no row has one.
  return nullptr;
}

// The whitespace of HTML: tab, line feed, form feed, carriage return and space. Vertical tab
// (0x0B) is not among them, unlike with isspace, and the locale plays no part.
bool IsSpace(unsigned char c) { return c == 0x09 || c == 0x0A || c == 0x0C || c == 0x0D || c == 0x20; }
// Bytes outside A-Z, those of multibyte characters included, pass unchanged whatever the locale.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Only `text` is lowered, so `prefix` has to be given in lower case.
bool StartsWithNoCase(std::string_view text, size_t at, std::string_view prefix) {
  // `at` is compared first because the subtraction is unsigned: past the end it would wrap to a
  // huge length and let the loop read out of bounds.
  if (at > text.size() || text.size() - at < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (LowerAscii(text[at + i]) != prefix[i]) return false;
  }
  return true;
}

// The result is a view into the caller's characters and lives no longer than they do.
std::string_view TrimSpace(std::string_view s) {
  while (!s.empty() && IsSpace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && IsSpace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// The encoding a byte order mark names, and the mark's length.
std::string EncodingOfMark(std::string_view bytes, size_t* length) {
  // Read as unsigned because a plain char may be negative and would then never equal 0xEF or 0xFF.
  // The size tests below come before each use, as this does no bounds check of its own.
  auto b = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  if (bytes.size() >= 3 && b(0) == 0xEF && b(1) == 0xBB && b(2) == 0xBF) {
    *length = 3;
    return "UTF-8";
  }
  *length = 2;
  if (bytes.size() >= 2 && b(0) == 0xFE && b(1) == 0xFF) return "UTF-16BE";
  if (bytes.size() >= 2 && b(0) == 0xFF && b(1) == 0xFE) return "UTF-16LE";
  *length = 0;
  // The length is 0 here, so DecodeText can remove the mark without asking whether there was one.
  return {};
}

// Markup is mostly below U+0100, so UTF-16 without a mark shows zero bytes
// on one side of its units; UTF-8 text has none.
std::string GuessUtf16(std::string_view bytes) {
  // UTF-16 comes in units of two bytes, so an odd length rules it out.
  if (bytes.size() < 2 || bytes.size() % 2 != 0) return {};
  // A sample of at most 1024 bytes is enough to tell.
  size_t pairs = std::min<size_t>(bytes.size() / 2, 512);
  size_t evenZeros = 0, oddZeros = 0;
  for (size_t i = 0; i < pairs; ++i) {
    evenZeros += bytes[2 * i] == 0;
    oddZeros += bytes[2 * i + 1] == 0;
  }
  // The side with more zeros wins if at least a quarter of the units have one there. The bytes 3C
  // 00 70 00 3E 00 make 3 pairs with 3 odd zeros and no even ones; 3 * 4 >= 3, so they are
  // UTF-16LE, the high byte coming second. Equal counts, as in a run of zeros, decide nothing.
  if (oddZeros > evenZeros && oddZeros * 4 >= pairs) return "UTF-16LE";
  if (evenZeros > oddZeros && evenZeros * 4 >= pairs) return "UTF-16BE";
  return {};
}

// What a <meta> declaring `encoding` means: UTF-16 there can only be a
// mislabel of bytes that read as ASCII, and x-user-defined reads as windows-1252.
std::string DeclaredInMeta(const std::string& encoding) {
  if (encoding == "UTF-16LE" || encoding == "UTF-16BE") return "UTF-8";
  if (encoding == "x-user-defined") return "windows-1252";
  return encoding;
}

// ALGORITHM: the prescan of the HTML standard. It walks the first 1024
// bytes as markup: comments and other tags are skipped, and each <meta>'s
// attributes are read; the first meta with a charset attribute, or with
// http-equiv="content-type" and a content naming a charset, decides.
class Prescan {
 public:
  // A view of the caller's bytes, which must outlive the object. Shorter input is taken whole.
  explicit Prescan(std::string_view bytes) : s_(bytes.substr(0, 1024)) {}

  std::string Run() {
    // Each branch leaves pos_ on the last byte it used up, usually a '>', and the loop's increment
    // steps past it. The order of the branches matters: "<!--" also begins with "<!", which would
    // end a comment at its first '>', and "<meta" would pass as any other tag.
    for (; pos_ < s_.size(); ++pos_) {
      if (StartsWithNoCase(s_, pos_, "<!--")) {
        // To the end of a "-->" whose dashes may be the opening ones.
        size_t end = s_.find("-->", pos_ + 2);
        // A comment still open at the end of the prefix hides whatever follows, so nothing can be
        // declared.
        if (end == std::string_view::npos) return {};
        pos_ = end + 2;
      } else if (StartsWithNoCase(s_, pos_, "<meta") && pos_ + 5 < s_.size() &&
                 (IsSpace(Byte(pos_ + 5)) || s_[pos_ + 5] == '/')) {
        // Past "<meta" and the space or slash after it, to where the attributes start. That sixth
        // byte keeps "<metadata" out, which is then skipped as another tag.
        pos_ += 6;
        std::string found = Meta();
        if (!found.empty()) return found;
        if (pos_ >= s_.size()) return {};
      } else if (s_[pos_] == '<' && pos_ + 1 < s_.size() &&
                 (IsLetter(s_[pos_ + 1]) || (s_[pos_ + 1] == '/' && pos_ + 2 < s_.size() && IsLetter(s_[pos_ + 2])))) {
        // Another tag: its name, then its attributes, read and dropped.
        while (pos_ < s_.size() && !IsSpace(Byte(pos_)) && s_[pos_] != '>') ++pos_;
        std::string name, value;
        // The attributes are parsed rather than searched for '>', because a quoted value may
        // contain one: in <a title="<meta charset=x>"> the inner text must not count as a meta
        // element.
        while (Attribute(&name, &value)) {
        }
        if (pos_ >= s_.size()) return {};
      } else if (StartsWithNoCase(s_, pos_, "<!") || StartsWithNoCase(s_, pos_, "</") ||
                 StartsWithNoCase(s_, pos_, "<?")) {
        // Doctypes, processing instructions and stray end tags have no attributes to respect here,
        // so the next '>' ends them.
        size_t end = s_.find('>', pos_ + 2);
        if (end == std::string_view::npos) return {};
        pos_ = end;
      }
    }
    return {};
  }

 private:
  static bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
  unsigned char Byte(size_t i) const { return static_cast<unsigned char>(s_[i]); }

  // The attributes of one meta element; the encoding it declares, if any.
  // Leaves pos_ on its '>' (or past the end).
  std::string Meta() {
    std::vector<std::string> seen;
    bool gotPragma = false;
    // Tells where the charset came from: a charset attribute stands alone (0), while one found in
    // content counts only together with http-equiv="content-type" (1). The attributes may come in
    // either order, so this is judged after the loop.
    int needPragma = -1;  // -1 unknown, 0 no, 1 yes
    std::string charset;
    std::string name, value;
    while (Attribute(&name, &value)) {
      // The first of repeated attributes wins, as in the parser; later ones are dropped even if
      // the first had an unusable value.
      if (std::find(seen.begin(), seen.end(), name) != seen.end()) continue;
      seen.push_back(name);
      if (name == "http-equiv") {
        gotPragma = gotPragma || value == "content-type";
      } else if (name == "content" && charset.empty()) {
        charset = EncodingOfLabel(CharsetOfMetaContent(value));
        if (!charset.empty()) needPragma = 1;
      } else if (name == "charset") {
        charset = EncodingOfLabel(value);
        needPragma = 0;
      }
    }
    // The charset is empty here also when its label was unknown; Run then goes on to the next
    // meta.
    if (needPragma == -1 || (needPragma == 1 && !gotPragma) || charset.empty()) return {};
    return DeclaredInMeta(charset);
  }

 public:
  // "charset=..." in a content attribute's value (already lower case).
  static std::string CharsetOfMetaContent(const std::string& content) {
    size_t at = 0;
    for (;;) {
      // A "charset" without '=' after it is passed over and the search resumes behind it. In
      // "charset; charset=utf-8" the first is followed by ';', so the second one decides.
      at = content.find("charset", at);
      if (at == std::string::npos) return {};
      at += 7;
      while (at < content.size() && IsSpace(static_cast<unsigned char>(content[at]))) ++at;
      if (at < content.size() && content[at] == '=') break;
    }
    ++at;
    while (at < content.size() && IsSpace(static_cast<unsigned char>(content[at]))) ++at;
    if (at >= content.size()) return {};
    char quote = content[at];
    if (quote == '"' || quote == '\'') {
      size_t end = content.find(quote, at + 1);
      // A quote that is never closed gives no charset rather than the rest of the text.
      return end == std::string::npos ? std::string() : content.substr(at + 1, end - at - 1);
    }
    // Without quotes the value ends at a space or ';', so "text/html; charset=utf-8; x" gives
    // "utf-8".
    size_t end = at;
    while (end < content.size() && !IsSpace(static_cast<unsigned char>(content[end])) && content[end] != ';') ++end;
    return content.substr(at, end - at);
  }

 private:
  // One attribute (name and value in lower case); false at the tag's end.
  bool Attribute(std::string* name, std::string* value) {
    // Cleared on entry, since callers reuse the same two strings for each attribute.
    name->clear();
    value->clear();
    while (pos_ < s_.size() && (IsSpace(Byte(pos_)) || s_[pos_] == '/')) ++pos_;
    // The '>' is left unread for Run to step over. Running out of bytes also returns false, so
    // callers check pos_ to tell the two apart.
    if (pos_ >= s_.size() || s_[pos_] == '>') return false;
    // The name, up to '=', a space, '/' or '>' ('=' can start a name).
    for (;; ++pos_) {
      // An attribute cut off by the end of the prefix is not reported, as its name or value may be
      // incomplete.
      if (pos_ >= s_.size()) return false;
      char c = s_[pos_];
      // With an empty name the '=' falls through and joins the name: "=a=b" reads as name "=a",
      // value "b".
      if (c == '=' && !name->empty()) break;
      if (IsSpace(static_cast<unsigned char>(c))) {
        while (pos_ < s_.size() && IsSpace(Byte(pos_))) ++pos_;
        if (pos_ >= s_.size()) return false;
        // No '=' after the spaces: the attribute has no value, and pos_ already stands on the next
        // one or on the tag's end.
        if (s_[pos_] != '=') return true;
        break;
      }
      if (c == '/' || c == '>') return true;
      *name += LowerAscii(c);
    }
    ++pos_;  // the '='
    while (pos_ < s_.size() && IsSpace(Byte(pos_))) ++pos_;
    if (pos_ >= s_.size()) return false;
    char quote = s_[pos_];
    if (quote == '"' || quote == '\'') {
      for (++pos_; pos_ < s_.size(); ++pos_) {
        if (s_[pos_] == quote) {
          // Past the closing quote, so that the next call doesn't take it for the start of a name.
          ++pos_;
          return true;
        }
        *value += LowerAscii(s_[pos_]);
      }
      return false;
    }
    // As in "charset=>": an empty value, with the '>' left to end the tag on the next call.
    if (quote == '>') return true;
    for (; pos_ < s_.size(); ++pos_) {
      if (IsSpace(Byte(pos_)) || s_[pos_] == '>') return true;
      *value += LowerAscii(s_[pos_]);
    }
    return false;
  }

  std::string_view s_;
  size_t pos_ = 0;
};

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

// One iconv pass into UTF-8; what does not decode becomes U+FFFD, and the
// converter goes on `unit` bytes later.
// UTF-8 read as a browser reads it: valid sequences as they are, each
// maximal part of an invalid one as U+FFFD. Text that is not valid must not
// reach the script engine, which takes some such bytes for its own symbols.
std::string DecodeUtf8(std::string_view bytes) {
  const auto ascii = [](char c) { return static_cast<unsigned char>(c) < 0x80; };
  // Pure ASCII is already valid UTF-8 and is copied in one go, without the state machine below.
  if (std::all_of(bytes.begin(), bytes.end(), ascii)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size());
  size_t start = 0;      // the sequence being read
  // `needed` is 0 between sequences; otherwise it is how many continuation bytes the lead byte
  // calls for, and `seen` how many of them have come.
  int needed = 0, seen = 0;  // its continuation bytes
  // Narrower than 0x80-0xBF only for the byte right after some lead bytes, which is how overlong
  // forms, surrogates and values past the last code point are kept out. It has to be reset after
  // that byte and after an error.
  unsigned char lower = 0x80, upper = 0xBF;  // the next continuation byte's range
  for (size_t i = 0; i < bytes.size();) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (needed == 0) {
      start = i++;
      if (b < 0x80) {
        out += static_cast<char>(b);
      } else if (b >= 0xC2 && b <= 0xDF) {
        needed = 1;
      } else if (b >= 0xE0 && b <= 0xEF) {
        needed = 2;
        if (b == 0xE0) lower = 0xA0;
        if (b == 0xED) upper = 0x9F;  // no surrogates
      } else if (b >= 0xF0 && b <= 0xF4) {
        needed = 3;
        if (b == 0xF0) lower = 0x90;
        if (b == 0xF4) upper = 0x8F;  // nothing past U+10FFFF
      } else {
        out += kReplacement;
      }
      continue;
    }
    if (b < lower || b > upper) {
      // What was read is one error; this byte starts afresh.
      out += kReplacement;
      needed = seen = 0;
      lower = 0x80, upper = 0xBF;
      // Without advancing i, so the byte is read again as a lead. E2 82 41 gives one U+FFFD for E2
      // 82 and then "A"; ED A0 80 gives three, as A0 and 80 cannot begin a sequence either.
      continue;
    }
    lower = 0x80, upper = 0xBF;
    ++i;
    if (++seen == needed) {
      // Nothing is written until the sequence is complete, so an invalid one leaves no partial
      // bytes in the output.
      out.append(bytes.substr(start, i - start));
      needed = seen = 0;
    }
  }
  // The text ended inside a sequence, which counts as one error however many of its bytes were
  // there.
  if (needed > 0) out += kReplacement;
  return out;
}

// Needs an encoding with a converter name. iconv moves `in` and `left` past what it has converted,
// so each round of the loop picks up where the last one stopped, be it for a full buffer or a bad
// byte.
std::string Convert(std::string_view bytes, const Encoding& encoding) {
  iconv_t cd = iconv_open("UTF-8", encoding.iconv);
  // Without a converter on this system the bytes are returned undecoded.
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(bytes);
  // Skipping one byte of a bad UTF-16 unit would put all later units out of step, so two are
  // skipped there.
  const size_t unit = std::strncmp(encoding.iconv, "UTF-16", 6) == 0 ? 2 : 1;
  const bool windows1252 = std::strcmp(encoding.name, "windows-1252") == 0;
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  char buffer[4096];
  // iconv's interface asks for a non-const pointer but doesn't write to the input.
  char* in = const_cast<char*>(bytes.data());
  size_t left = bytes.size();
  while (left > 0) {
    char* dst = buffer;
    size_t room = sizeof buffer;
    size_t r = iconv(cd, &in, &left, &dst, &room);
    // Saved at once, before the append below can change errno.
    const int error = errno;
    out.append(buffer, static_cast<size_t>(dst - buffer));
    // A full buffer (E2BIG) is no error in the text: its content has just been appended, and the
    // next round starts with an empty one.
    if (r != static_cast<size_t>(-1) || error == E2BIG) continue;
    unsigned char b = static_cast<unsigned char>(*in);
    if (windows1252 && (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D)) {
      // The five bytes the code page leaves open are the C1 controls.
      out += static_cast<char>(0xC2);
      out += static_cast<char>(b);
    } else {
      out += kReplacement;
    }
    if (error != EILSEQ) break;  // a truncated sequence at the end
    size_t skip = std::min(left, unit);
    in += skip;
    left -= skip;
  }
  // A stateful encoding (ISO-2022-JP) may still hold output.
  char* dst = buffer;
  size_t room = sizeof buffer;
  // A null input asks iconv to write what it still holds back and return to its initial state.
  // This has to come after the last input and before the close.
  iconv(cd, nullptr, nullptr, &dst, &room);
  out.append(buffer, static_cast<size_t>(dst - buffer));
  iconv_close(cd);
  return out;
}

// ASCII as it is, the other bytes into a private-use block.
std::string DecodeUserDefined(std::string_view bytes) {
  std::u16string text;
  text.reserve(bytes.size());
  // The loop variable is unsigned so that 0x80 and above are added as 128 to 255: 0x80 becomes
  // U+F780 and 0xFF U+F7FF.
  for (unsigned char b : bytes) text += static_cast<char16_t>(b < 0x80 ? b : 0xF700 + b);
  return Utf8(text);
}

}  // namespace

// Lowers and trims the label, then searches every row. An empty label matches none and gives the
// empty name.
std::string EncodingOfLabel(std::string_view label) {
  std::string key(TrimSpace(label));
  std::transform(key.begin(), key.end(), key.begin(), LowerAscii);
  for (const Encoding& e : Encodings()) {
    for (const char* l : e.labels) {
      if (key == l) return e.name;
    }
  }
  return {};
}

// Returns the label as written, not a canonical name; it still has to go through EncodingOfLabel.
// The first charset parameter decides, even with an empty value.
std::string CharsetOfContentType(std::string_view contentType) {
  // "type/subtype; name=value; ..."
  for (size_t at = contentType.find(';'); at != std::string_view::npos;) {
    std::string_view rest = contentType.substr(at + 1);
    size_t next = rest.find(';');
    std::string_view parameter = rest.substr(0, next);
    size_t equals = parameter.find('=');
    if (equals != std::string_view::npos) {
      std::string_view name = TrimSpace(parameter.substr(0, equals));
      // The length is tested too, because a prefix match alone would also accept a longer name
      // such as "charsets".
      if (name.size() == 7 && StartsWithNoCase(name, 0, "charset")) {
        std::string_view value = TrimSpace(parameter.substr(equals + 1));
        // A lone quote is both first and last character; the size test keeps it from making the
        // length below wrap.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        return std::string(value);
      }
    }
    // `next` counts from the byte after `at`, hence the 1. In "text/html; a=b; charset=x" `at` is
    // 9 and `next` 4, so the next round starts at the semicolon at 14.
    at = next == std::string_view::npos ? next : at + 1 + next;
  }
  return {};
}

std::string PrescanForEncoding(std::string_view bytes) { return Prescan(bytes).Run(); }

std::string EncodingOfMeta(const std::string* charset, const std::string* httpEquiv, const std::string* content) {
  std::string encoding = charset ? EncodingOfLabel(*charset) : std::string();
  // Reached also when the charset attribute has an unknown label, so the content can still supply
  // one. Content is lowered first because CharsetOfMetaContent looks for "charset" in lower case
  // only.
  if (encoding.empty() && httpEquiv && content && Lower(*httpEquiv) == "content-type") {
    encoding = EncodingOfLabel(Prescan::CharsetOfMetaContent(Lower(*content)));
  }
  return encoding.empty() ? encoding : DeclaredInMeta(encoding);
}

std::string SniffPageEncoding(std::string_view bytes, std::string_view transportLabel, bool* tentative) {
  size_t mark;
  std::string encoding = EncodingOfMark(bytes, &mark);
  if (encoding.empty()) encoding = EncodingOfLabel(transportLabel);
  // Has to stand before the prescan: once that has filled in `encoding`, its guess could no longer
  // be told from a mark or a header's label.
  if (tentative) *tentative = encoding.empty();
  if (encoding.empty()) encoding = PrescanForEncoding(bytes);
  // Comes after the prescan, which reads single bytes and finds no tags in UTF-16 text, where zero
  // bytes separate the letters.
  if (encoding.empty()) encoding = GuessUtf16(bytes);
  return encoding.empty() ? "UTF-8" : encoding;
}

// Unlike for a page, the content is not searched for declarations or zero bytes. The fallback is
// returned as given, without a look in the table.
std::string SniffResourceEncoding(std::string_view bytes, std::string_view transportLabel,
                                  const std::string& fallback) {
  size_t mark;
  std::string encoding = EncodingOfMark(bytes, &mark);
  if (encoding.empty()) encoding = EncodingOfLabel(transportLabel);
  return encoding.empty() ? fallback : encoding;
}

std::string DecodeText(std::string_view bytes, const std::string& encoding) {
  size_t mark;
  // Only a mark of the encoding in use is dropped; it would otherwise come out as U+FEFF at the
  // start of the text. Bytes FF FE decoded as windows-1252 are kept as two characters.
  if (EncodingOfMark(bytes, &mark) == encoding) bytes.remove_prefix(mark);
  if (encoding == "x-user-defined") return DecodeUserDefined(bytes);
  if (encoding == "UTF-8") return DecodeUtf8(bytes);
  const Encoding* e = FindEncoding(encoding);
  // A name that isn't in the table, the empty one included, leaves the bytes as they are. The null
  // test also protects Convert, which needs a converter's name.
  if (!e || !e->iconv) return std::string(bytes);
  return Convert(bytes, *e);
}

}  // namespace platform::browser
