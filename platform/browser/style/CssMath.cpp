/*
 * Works out math expressions such as calc(100% - 20px) to a number of pixels. The parser first
 * reads the whole text into tokens, then descends through functions, sums, products and factors,
 * computing values on the way and building no tree. Each value carries whether it is a length or a
 * plain number, so mixing the two in a sum fails where it happens, and a failure passes straight
 * up to the caller. Testing whether a text is such an expression runs the same evaluation with a
 * default basis and drops the pixels.
 */
#include "platform/browser/style/CssMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/browser/Text.h"
#include "platform/browser/document/CssTokenizer.h"

namespace platform::browser {

namespace {

// A hostile sheet could nest parentheses without end.
constexpr int kMaxDepth = 32;

// A zero without a unit is still a plain number: calc(0 + 5px) fails in Sum.
struct Value {
  double amount = 0;
  bool length = false;  // a length in pixels; else a plain number
};

// ALGORITHM: recursive descent over the expression's tokens (white space
// and comments left out), as CSS's grammar gives it:
//   function := (calc | min | max | clamp) "(" sum ("," sum)* ")"
//   sum      := product (("+" | "-") product)*   (signs stand apart from numbers)
//   product  := factor (("*" | "/") factor)*
//   factor   := number | percentage | dimension | "(" sum ")" | function
class Parser {
 public:
  // Keeps a view of `text` and a reference to `basis`, so both must outlive the parser; the tokens
  // point into the text by offset.
  Parser(std::string_view text, const LengthBasis& basis) : text_(text), basis_(basis) {
    CssTokenizer tokens(text);
    for (CssToken token = tokens.Next(); token.kind != CssTokenKind::End; token = tokens.Next()) {
      if (token.kind != CssTokenKind::Whitespace && token.kind != CssTokenKind::Comment) tokens_.push_back(token);
    }
  }

  // One function and nothing after it: 10px alone fails for want of a function, calc(1px) 2px on
  // the token left over.
  bool Whole(Value* out) { return Function(out, 0) && at_ == tokens_.size(); }

 private:
  std::string_view text_;
  const LengthBasis& basis_;
  std::vector<CssToken> tokens_;
  size_t at_ = 0;

  const CssToken* Peek() const { return at_ < tokens_.size() ? &tokens_[at_] : nullptr; }
  bool Take(CssTokenKind kind) {
    if (!Peek() || Peek()->kind != kind) return false;
    ++at_;
    return true;
  }
  // The delimiter at the position when it is one of `delimiters`; 0 otherwise.
  char PeekDelim(const char* delimiters) const {
    const CssToken* token = Peek();
    if (!token || token->kind != CssTokenKind::Delim) return 0;
    const char c = text_[token->offset];
    return std::strchr(delimiters, c) ? c : 0;
  }

  // name( ... ) with its arguments; the name is calc, min, max or clamp.
  bool Function(Value* out, int depth) {
    const CssToken* token = Peek();
    if (!token || token->kind != CssTokenKind::Function || depth > kMaxDepth) return false;
    ++at_;
    if (CssTokenNamed(text_, *token, "calc")) return Sum(out, depth + 1) && Take(CssTokenKind::CloseParen);
    const bool min = CssTokenNamed(text_, *token, "min"), max = CssTokenNamed(text_, *token, "max");
    const bool clamp = CssTokenNamed(text_, *token, "clamp");
    if (!min && !max && !clamp) return false;
    Value args[3];
    size_t count = 0;
    Value next;
    do {
      // Lengths and numbers do not compare.
      if (!Sum(&next, depth + 1) || (count > 0 && next.length != args[0].length)) return false;
      // clamp keeps all three arguments; min and max keep the best so far in args[0]. For
      // max(10px, 30px), 30 < 10 is false and so is `min`: they agree, and 30 is taken. For
      // min(10px, 30px) they differ, and 10 stays.
      if (clamp) {
        if (count == 3) return false;
        args[count] = next;
      } else if (count == 0 || min == (next.amount < args[0].amount)) {
        args[0] = next;
      }
      ++count;
    } while (Take(CssTokenKind::Comma));
    if (!Take(CssTokenKind::CloseParen) || (clamp && count != 3)) return false;
    if (clamp) {
      // The lower bound is applied last and wins when the bounds cross: clamp(40px, 10px, 20px) is
      // max(40, min(10, 20)) = 40.
      args[0].amount = std::max(args[0].amount, std::min(args[1].amount, args[2].amount));
      args[0].length = args[1].length;
    }
    *out = args[0];
    return true;
  }

  // Adds from left to right, each product worked out first. With percentOf 300, calc(100% - 2 *
  // 10px) starts at 300, gets 2 * 10 = 20 as a length, and ends at 280.
  bool Sum(Value* out, int depth) {
    if (!Product(out, depth)) return false;
    for (char sign = PeekDelim("+-"); sign; sign = PeekDelim("+-")) {
      ++at_;
      Value right;
      if (!Product(&right, depth) || right.length != out->length) return false;
      out->amount += sign == '-' ? -right.amount : right.amount;
    }
    return true;
  }

  bool Product(Value* out, int depth) {
    if (!Factor(out, depth)) return false;
    for (char op = PeekDelim("*/"); op; op = PeekDelim("*/")) {
      ++at_;
      Value right;
      if (!Factor(&right, depth)) return false;
      if (op == '/') {
        // Only a plain number other than zero divides; a length so divided stays a length.
        if (right.length || right.amount == 0) return false;
        out->amount /= right.amount;
      } else {
        if (right.length && out->length) return false;
        out->amount *= right.amount;
        out->length = out->length || right.length;
      }
    }
    return true;
  }

  bool Factor(Value* out, int depth) {
    const CssToken* token = Peek();
    if (!token || depth > kMaxDepth) return false;
    if (token->kind == CssTokenKind::OpenParen) {
      ++at_;
      return Sum(out, depth + 1) && Take(CssTokenKind::CloseParen);
    }
    // A nested function costs two levels of depth, one here and one inside Function, where bare
    // parentheses cost one.
    if (token->kind == CssTokenKind::Function) return Function(out, depth + 1);
    if (token->kind != CssTokenKind::Number && token->kind != CssTokenKind::Percentage &&
        token->kind != CssTokenKind::Dimension) {
      return false;
    }
    ++at_;
    const double number = CssTokenNumber(text_, *token);
    if (!std::isfinite(number)) return false;
    out->length = token->kind != CssTokenKind::Number;
    if (!out->length) {
      out->amount = number;
      return true;
    }
    const std::string unit = token->kind == CssTokenKind::Percentage ? "%" : Lower(CssTokenValue(text_, *token));
    const double perUnit = PixelsPer(unit);
    // The sign alone tells an unknown unit, so the values of the basis, zeroWidth apart, must not
    // be negative.
    if (perUnit < 0) return false;
    out->amount = number * perUnit;
    // A finite number can still overflow once multiplied by its unit.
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
    // With zeroWidth below 0, ch falls through to half the font size: 8 px at 16.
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
  // An expression that gives a plain number, such as calc(2 * 3), is refused, and *pixels is left
  // untouched.
  if (!parser.Whole(&value) || !value.length) return false;
  *pixels = value.amount;
  return true;
}

// Percentages are worth 0 in the default basis. That causes no division by zero, as a divisor has
// to be a plain number.
bool IsMathLength(std::string_view text) {
  double pixels = 0;
  return EvaluateMathLength(text, LengthBasis{}, &pixels);
}

}  // namespace platform::browser
