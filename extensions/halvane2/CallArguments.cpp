/*
 * Turns a comma-separated argument text into the VARIANT array that a COM call takes. Each piece
 * is trimmed, then tried as a date, then as a number, and is otherwise passed as a string. The
 * object owns the strings, and its DISPPARAMS points into its own array, so it must outlive the
 * call.
 */
#include "halvane2/CallArguments.h"

#include <cstdlib>

#include "platform/browser/Text.h"

namespace halvane2 {

namespace {

// Reads like "%d": spaces, a sign, digits (saturating far beyond any date).
bool ReadInt(const std::u16string& s, size_t* pos, int64_t* value) {
  size_t p = *pos;
  while (p < s.size() && (s[p] == u' ' || s[p] == u'\t' || s[p] == u'\n' || s[p] == u'\r' || s[p] == u'\v' ||
                          s[p] == u'\f')) {
    ++p;
  }
  bool negative = false;
  if (p < s.size() && (s[p] == u'-' || s[p] == u'+')) negative = s[p++] == u'-';
  size_t digits = 0;
  int64_t v = 0;
  for (; p < s.size() && s[p] >= u'0' && s[p] <= u'9'; ++p, ++digits) {
    // Stops growing once 100000000000 is reached, so a long run of digits can't overflow; the
    // remaining digits are still consumed.
    if (v < 100000000000LL) v = v * 10 + (s[p] - u'0');
  }
  // The position and value are written only on success, so a failed read leaves both as they were.
  if (digits == 0) return false;
  *value = negative ? -v : v;
  *pos = p;
  return true;
}

bool IsLeap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

bool ValidDate(int64_t month, int64_t day, int64_t year) {
  // 1582 is the year in which the Gregorian calendar began; earlier years are not taken as dates.
  if (year < 1582 || month < 1 || month > 12 || day < 1 || day > 31) return false;
  if (day == 31 && (month == 2 || month == 4 || month == 6 || month == 9 || month == 11)) return false;
  if (month == 2 && day == 30) return false;
  if (month == 2 && day == 29 && !IsLeap(year)) return false;
  return true;
}

// Days from 1 January 1970 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  // January and February count as months of the year before, which puts the leap day at the end of
  // the counted year. For 1 January 1970 this gives year 1969, era 4, day 306 of the year and a
  // final result of 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

constexpr int64_t kOleEpochFromUnix = 25569;  // days from 30 December 1899 to 1 January 1970

std::u16string Trim(const std::u16string& s) {
  size_t b = s.find_first_not_of(u' ');
  if (b == std::u16string::npos) return {};
  size_t e = s.find_last_not_of(u' ');
  return s.substr(b, e - b + 1);
}

}  // namespace

// Reads month/day/year first and swaps the first two only if that is no valid date: "3/4/2020" is
// 4 March, "25/12/2020" is 25 December. 1 January 1970 gives 25569. Text after the third number is
// not looked at.
std::optional<DATE> ParseCallDate(const std::u16string& piece) {
  int64_t n[3];
  size_t pos = 0;
  for (int i = 0; i < 3; ++i) {
    if (i > 0) {
      if (pos >= piece.size() || piece[pos] != u'/') return std::nullopt;
      ++pos;
    }
    if (!ReadInt(piece, &pos, &n[i])) return std::nullopt;
  }
  int64_t month = n[0], day = n[1], year = n[2];
  if (!ValidDate(month, day, year)) {
    std::swap(month, day);
    if (!ValidDate(month, day, year)) return std::nullopt;
  }
  return static_cast<DATE>(DaysFromCivil(year, month, day) + kOleEpochFromUnix);
}

// Accepts digits with an optional leading minus and one dot that isn't last: "-5" and ".5" pass,
// while "5.", "+5", "1e5" and a lone "-" do not.
bool IsCallNumber(const std::u16string& piece) {
  size_t p = 0;
  if (piece.size() > 1 && piece[0] == u'-') p = 1;
  if (p >= piece.size()) return false;
  bool dot = false;
  for (size_t i = p; i < piece.size(); ++i) {
    char16_t c = piece[i];
    if (c == u'.') {
      if (dot || i + 1 == piece.size()) return false;
      dot = true;
    } else if (c < u'0' || c > u'9') {
      return false;
    }
  }
  return true;
}

CallArguments::CallArguments(const std::u16string& text) {
  if (!text.empty()) {
    size_t commas = 0;
    for (char16_t c : text) commas += c == u',';
    variants_.resize(commas + 1);
    for (VARIANT& v : variants_) VariantInit(&v);
    // COM expects arguments in reverse, so the slots are filled from the back: "a,b" puts a in
    // slot 1 and b in slot 0.
    size_t slot = variants_.size();
    size_t start = 0;
    while (start <= text.size()) {
      size_t end = text.find(u',', start);
      if (end == std::u16string::npos) end = text.size();
      // An empty piece takes no slot. "1,,2" fills slots 2 and 1 and leaves slot 0 as VT_EMPTY, so
      // the gap moves to the last argument. A piece of spaces only is not skipped and becomes an
      // empty string.
      if (end > start) {
        std::u16string piece = Trim(text.substr(start, end - start));
        VARIANT& v = variants_[--slot];
        // Dates come first because the number test would refuse the slashes and make them strings.
        if (std::optional<DATE> date = ParseCallDate(piece)) {
          v.vt = VT_DATE;
          v.date = *date;
        } else if (!IsCallNumber(piece)) {
          v.vt = VT_BSTR;
          v.bstrVal = SysAllocStringLen(piece.data(), static_cast<UINT>(piece.size()));
        } else {
          std::string digits = platform::browser::Utf8(piece);
          double value = std::strtod(digits.c_str(), nullptr);
          bool fraction = digits.find('.') != std::string::npos;
          // Whole numbers beyond 32 bits go as doubles rather than wrapping.
          if (fraction || value < -2147483648.0 || value > 2147483647.0) {
            v.vt = VT_R8;
            v.dblVal = value;
          } else {
            v.vt = VT_I4;
            v.lVal = static_cast<int32_t>(std::strtol(digits.c_str(), nullptr, 10));
          }
        }
      }
      start = end + 1;
    }
  }
  // Taken after the array has its final size; resizing variants_ later would leave this pointer
  // dangling.
  params_.rgvarg = variants_.empty() ? nullptr : variants_.data();
  params_.cArgs = static_cast<UINT>(variants_.size());
}

CallArguments::~CallArguments() {
  // Frees the strings made in the constructor; for numbers, dates and unused slots there is
  // nothing to free.
  for (VARIANT& v : variants_) VariantClear(&v);
}

}  // namespace halvane2
