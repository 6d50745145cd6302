#include "platform/browser/style/CssMath.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

namespace platform::browser {

namespace {

// A hostile sheet could nest parentheses without end.
constexpr int kMaxDepth = 32;

struct Value {
  double amount = 0;
  bool length = false;  // a length in pixels; else a plain number
};

class Parser {
 public:
  Parser(std::string_view text, const LengthBasis& basis) : text_(text), basis_(basis) {}

  bool Whole(Value* out) {
    if (!Function(out, 0)) return false;
    Skip();
    return at_ == text_.size();
  }

 private:
  std::string_view text_;
  const LengthBasis& basis_;
  size_t at_ = 0;

  void Skip() {
    while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
  }
  bool IsBlankAt(size_t at) const {
    return at < text_.size() && std::isspace(static_cast<unsigned char>(text_[at]));
  }
  bool Take(char c) {
    Skip();
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }

  // name( ... ) with its arguments; the name is calc, min, max or clamp.
  bool Function(Value* out, int depth) {
    Skip();
    size_t end = at_;
    while (end < text_.size() && (std::isalpha(static_cast<unsigned char>(text_[end])) || text_[end] == '-')) ++end;
    std::string name(text_.substr(at_, end - at_));
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    if (end >= text_.size() || text_[end] != '(' || depth > kMaxDepth) return false;
    at_ = end + 1;
    if (name == "calc") return Sum(out, depth + 1) && Take(')');
    if (name != "min" && name != "max" && name != "clamp") return false;
    Value args[3];
    size_t count = 0;
    Value next;
    do {
      // Lengths and numbers do not compare.
      if (!Sum(&next, depth + 1) || (count > 0 && next.length != args[0].length)) return false;
      if (name == "clamp") {
        if (count == 3) return false;
        args[count] = next;
      } else if (count == 0 || (name == "min") == (next.amount < args[0].amount)) {
        args[0] = next;
      }
      ++count;
    } while (Take(','));
    if (!Take(')') || (name == "clamp" && count != 3)) return false;
    if (name == "clamp") {
      args[0].amount = std::max(args[0].amount, std::min(args[1].amount, args[2].amount));
      args[0].length = args[1].length;
    }
    *out = args[0];
    return true;
  }

  bool Sum(Value* out, int depth) {
    if (!Product(out, depth)) return false;
    for (;;) {
      Skip();
      if (at_ >= text_.size() || (text_[at_] != '+' && text_[at_] != '-')) return true;
      // A sign between blanks: "10px+5px" is no sum, "10px -5px" two lengths.
      if (!IsBlankAt(at_ - 1) || !IsBlankAt(at_ + 1)) return false;
      const bool minus = text_[at_++] == '-';
      Value right;
      if (!Product(&right, depth) || right.length != out->length) return false;
      out->amount += minus ? -right.amount : right.amount;
    }
  }

  bool Product(Value* out, int depth) {
    if (!Factor(out, depth)) return false;
    for (;;) {
      Skip();
      if (at_ >= text_.size() || (text_[at_] != '*' && text_[at_] != '/')) return true;
      const bool divide = text_[at_++] == '/';
      Value right;
      if (!Factor(&right, depth)) return false;
      if (divide) {
        if (right.length || right.amount == 0) return false;
        out->amount /= right.amount;
      } else {
        if (right.length && out->length) return false;
        out->amount *= right.amount;
        out->length = out->length || right.length;
      }
    }
  }

  bool Factor(Value* out, int depth) {
    Skip();
    if (at_ >= text_.size() || depth > kMaxDepth) return false;
    if (text_[at_] == '(') {
      ++at_;
      return Sum(out, depth + 1) && Take(')');
    }
    if (std::isalpha(static_cast<unsigned char>(text_[at_]))) return Function(out, depth + 1);
    const std::string rest(text_.substr(at_, std::min<size_t>(text_.size() - at_, 64)));
    char* end = nullptr;
    const double number = std::strtod(rest.c_str(), &end);
    if (end == rest.c_str() || !std::isfinite(number)) return false;
    at_ += static_cast<size_t>(end - rest.c_str());
    size_t unitEnd = at_;
    while (unitEnd < text_.size() && (std::isalpha(static_cast<unsigned char>(text_[unitEnd])) || text_[unitEnd] == '%')) {
      ++unitEnd;
    }
    std::string unit(text_.substr(at_, unitEnd - at_));
    std::transform(unit.begin(), unit.end(), unit.begin(), [](unsigned char c) { return std::tolower(c); });
    at_ = unitEnd;
    out->length = !unit.empty();
    if (unit.empty()) {
      out->amount = number;
      return true;
    }
    const double perUnit = PixelsPer(unit);
    if (perUnit < 0) return false;
    out->amount = number * perUnit;
    return std::isfinite(out->amount);
  }

  // Pixels per `unit`; -1 for a unit that is no length.
  double PixelsPer(const std::string& unit) const {
    const struct {
      const char* name;
      double pixels;
    } kAbsolute[] = {{"px", 1}, {"pt", 96.0 / 72}, {"pc", 16}, {"in", 96}, {"cm", 96 / 2.54}, {"mm", 96 / 25.4},
                     {"q", 96 / 101.6}};
    for (const auto& u : kAbsolute) {
      if (unit == u.name) return u.pixels;
    }
    if (unit == "%") return basis_.percentOf / 100;
    if (unit == "em") return basis_.fontSize;
    if (unit == "ch" && basis_.zeroWidth >= 0) return basis_.zeroWidth;
    if (unit == "ex" || unit == "ch") return basis_.fontSize / 2;
    if (unit == "rem") return basis_.rootFontSize;
    if (unit == "vw") return basis_.viewWidth / 100;
    if (unit == "vh") return basis_.viewHeight / 100;
    if (unit == "vmin") return std::min(basis_.viewWidth, basis_.viewHeight) / 100;
    if (unit == "vmax") return std::max(basis_.viewWidth, basis_.viewHeight) / 100;
    return -1;
  }
};

}  // namespace

bool EvaluateMathLength(std::string_view text, const LengthBasis& basis, double* pixels) {
  Value value;
  Parser parser(text, basis);
  if (!parser.Whole(&value) || !value.length) return false;
  *pixels = value.amount;
  return true;
}

bool IsMathLength(std::string_view text) {
  double pixels = 0;
  return EvaluateMathLength(text, LengthBasis{}, &pixels);
}

}  // namespace platform::browser
