/*
 * Carries declarations that use var() through the cascade and works them out once the element's
 * custom properties are known. Until then each var name is replaced by a mark, and the declaration
 * is kept as a pending entry. The cascade gathers custom names and pending entries block by block;
 * resolving then computes the custom properties into a scope chained to the parent's, and writes
 * the substituted pending declarations into the computed style. Scopes chained to one root share a
 * budget that bounds how much text resolving may produce.
 */
#include "platform/browser/style/CustomProperties.h"

#include <litehtml/litehtml.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>

#include "platform/browser/document/CssSyntax.h"
#include "platform/browser/style/Declarations.h"

namespace platform::browser {

namespace {

// The longhands a pending declaration may set, with the value each takes
// when its own is invalid; null for an inherited one, which takes the parent's.
struct Longhand {
  std::string_view name;
  const char* initial;
};

// A longhand without a row here gets nothing from LonghandsOf, and Resolve treats it as an
// inherited one when its value is invalid. A new property that does not inherit therefore needs
// its row with an initial value.
const Longhand kLonghands[] = {
    {"color", nullptr},
    {"background-color", "transparent"},
    {"background-image", "none"},
    {"background-image-baseurl", ""},
    {"background-repeat", "repeat"},
    {"background-position", "0% 0%"},
    {"background-attachment", "scroll"},
    {"background-origin", "padding-box"},
    {"background-clip", "border-box"},
    {"width", "auto"},
    {"height", "auto"},
    {"min-width", "0"},
    {"min-height", "0"},
    {"max-width", "none"},
    {"max-height", "none"},
    {"margin-top", "0"},
    {"margin-right", "0"},
    {"margin-bottom", "0"},
    {"margin-left", "0"},
    {"padding-top", "0"},
    {"padding-right", "0"},
    {"padding-bottom", "0"},
    {"padding-left", "0"},
    {"top", "auto"},
    {"right", "auto"},
    {"bottom", "auto"},
    {"left", "auto"},
    {"border-top-width", "medium"},
    {"border-right-width", "medium"},
    {"border-bottom-width", "medium"},
    {"border-left-width", "medium"},
    {"border-top-style", "none"},
    {"border-right-style", "none"},
    {"border-bottom-style", "none"},
    {"border-left-style", "none"},
    {"border-top-color", "currentcolor"},
    {"border-right-color", "currentcolor"},
    {"border-bottom-color", "currentcolor"},
    {"border-left-color", "currentcolor"},
    {"display", "inline"},
    {"position", "static"},
    {"float", "none"},
    {"clear", "none"},
    {"overflow", "visible"},
    {"box-sizing", "content-box"},
    {"z-index", "auto"},
    {"vertical-align", "baseline"},
    {"text-decoration", "none"},
    {"flex-grow", "0"},
    {"flex-shrink", "1"},
    {"flex-basis", "auto"},
    {"flex-direction", "row"},
    {"flex-wrap", "nowrap"},
    {"justify-content", "flex-start"},
    {"align-items", "stretch"},
    {"align-self", "auto"},
    {"align-content", "stretch"},
    {"order", "0"},
    {"font-family", nullptr},
    {"font-size", nullptr},
    {"font-weight", nullptr},
    {"font-style", nullptr},
    {"font-variant", nullptr},
    {"line-height", nullptr},
    {"text-align", nullptr},
    {"text-indent", nullptr},
    {"text-transform", nullptr},
    {"letter-spacing", nullptr},
    {"word-spacing", nullptr},
    {"white-space", nullptr},
    {"visibility", nullptr},
    {"list-style-type", nullptr},
    {"list-style-position", nullptr},
    {"list-style-image", nullptr},
    {"list-style-image-baseurl", nullptr},
    {"cursor", nullptr},
    {"border-collapse", nullptr},
};

struct Shorthand {
  std::string_view name;
  std::vector<std::string_view> longhands;
};

// Built once, on the first call. The names are views of literals or of the static border names
// below, so callers may keep them for as long as the program runs.
const std::vector<Shorthand>& Shorthands() {
  static const std::vector<Shorthand> kShorthands = [] {
    std::vector<Shorthand> list = {
        {"margin", {"margin-top", "margin-right", "margin-bottom", "margin-left"}},
        {"padding", {"padding-top", "padding-right", "padding-bottom", "padding-left"}},
        {"background",
         {"background-color", "background-image", "background-image-baseurl", "background-repeat",
          "background-position", "background-attachment", "background-origin", "background-clip"}},
        {"font", {"font-style", "font-variant", "font-weight", "font-size", "line-height", "font-family"}},
        {"list-style", {"list-style-type", "list-style-position", "list-style-image", "list-style-image-baseurl"}},
        {"flex", {"flex-grow", "flex-shrink", "flex-basis"}},
        {"flex-flow", {"flex-direction", "flex-wrap"}},
        {"border", {}},
        {"border-width", {}},
        {"border-style", {}},
        {"border-color", {}},
    };
    // The border's: each side's width, style and colour.
    static const char* const kSides[] = {"top", "right", "bottom", "left"};
    // The order must match the rows border-width, border-style and border-color above, which are
    // reached as list[8 + p].
    static const char* const kParts[] = {"width", "style", "color"};
    // Static because the table keeps views of these strings. The views are taken only after the
    // last name is added, as growth of the vector would move the strings.
    static std::vector<std::string> names;
    names.reserve(12);
    for (const char* side : kSides) {
      for (const char* part : kParts) names.push_back(std::string("border-") + side + "-" + part);
    }
    for (size_t s = 0; s < 4; ++s) {
      // Cuts the six characters of "-width": border-top-width leaves border-top.
      Shorthand side{std::string_view(names[s * 3]).substr(0, names[s * 3].size() - 6), {}};
      for (size_t p = 0; p < 3; ++p) {
        // For the right side's colour (s = 1, p = 2), names[5] is border-right-color; it goes to
        // border-right, to border at list[7] and to border-color at list[10]. A row put in before
        // these would shift the indexes; the sides are appended after them.
        side.longhands.push_back(names[s * 3 + p]);
        list[7].longhands.push_back(names[s * 3 + p]);
        list[8 + p].longhands.push_back(names[s * 3 + p]);
      }
      list.push_back(std::move(side));
    }
    return list;
  }();
  return kShorthands;
}

// Null for shorthands and unknown names; otherwise points into the static table.
const Longhand* FindLonghand(std::string_view name) {
  for (const Longhand& longhand : kLonghands) {
    if (longhand.name == name) return &longhand;
  }
  return nullptr;
}

// Whether the token opens a var() function.
bool IsVar(std::string_view text, const CssToken& token) {
  return token.kind == CssTokenKind::Function && CssTokenNamed(text, token, "var");
}

// The result views the same characters as `text` and lives no longer than they do.
std::string_view TrimView(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

using Lookup = std::function<std::optional<std::string_view>(std::string_view)>;

// Fallbacks nested deeper than this are invalid: a page's bound on the stack.
constexpr int kMaxFallbackDepth = 32;

// Appends `text` substituted to `out`; false when invalid.
bool Substitute(std::string_view text, const Lookup& lookup, std::string& out, size_t limit, int depth) {
  // Counts nested fallbacks only; chains from one custom property to another are bounded in
  // Resolve.
  if (depth > kMaxFallbackDepth) return false;
  // How far `text` has been passed on to `out`. For "0 var(--gap, 4px)" without a --gap, "0 " is
  // appended first, then the fallback " 4px" with its space, and `copied` ends behind the closing
  // bracket.
  size_t copied = 0;
  CssTokenizer tokens(text);
  for (CssToken var = tokens.Next(); var.kind != CssTokenKind::End; var = tokens.Next()) {
    if (!IsVar(text, var)) continue;
    out.append(text.substr(copied, var.offset - copied));
    // var( name [, fallback] ), up to the bracket that closes it (the
    // text's end when none does).
    size_t comma = std::string_view::npos;
    // Brackets opened inside this var(). Only the first comma outside them splits name from
    // fallback, so var(--a, b, c) has the fallback " b, c". A closing bracket met at 0 ends the
    // var().
    int32_t open = 0;
    CssToken close = tokens.Next();
    for (; close.kind != CssTokenKind::End; close = tokens.Next()) {
      const CssTokenKind k = close.kind;
      if (k == CssTokenKind::OpenParen || k == CssTokenKind::OpenSquare || k == CssTokenKind::OpenCurly ||
          k == CssTokenKind::Function) {
        ++open;
      } else if (k == CssTokenKind::CloseParen || k == CssTokenKind::CloseSquare || k == CssTokenKind::CloseCurly) {
        if (open-- == 0) break;
      } else if (k == CssTokenKind::Comma && open == 0 && comma == std::string_view::npos) {
        comma = close.offset;
      }
    }
    const size_t end = close.kind == CssTokenKind::End ? text.size() : close.offset;
    copied = close.kind == CssTokenKind::End ? text.size() : close.end();
    const size_t nameEnd = comma == std::string_view::npos ? end : comma;
    const std::string_view name = TrimView(text.substr(var.end(), nameEnd - var.end()));
    // A name needs at least one character after the dashes. Without it the whole text is invalid,
    // even when a fallback is given.
    if (name.size() < 3 || name.compare(0, 2, "--") != 0) return false;
    // The library keeps names in lower case.
    std::string key(name);
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
    // The value is appended as it stands, since scopes hold text already substituted, and the
    // fallback is then not read. No value means either undefined or invalid; both turn to the
    // fallback.
    if (std::optional<std::string_view> value = lookup(key)) {
      out.append(*value);
    } else if (comma == std::string_view::npos ||
               !Substitute(text.substr(comma + 1, end - comma - 1), lookup, out, limit, depth + 1)) {
      return false;
    }
    // Checked after each var(), so that a text repeating a long value stops early. Nested calls
    // append to the same `out`, which makes the limit one on the total.
    if (out.size() > limit) return false;
  }
  out.append(text.substr(copied));
  return out.size() <= limit;
}

// Charges `length` to the page's budget; false when it is spent.
bool Charge(const std::shared_ptr<size_t>& budget, size_t length) {
  // A shortfall drops what is left to 0, so every later charge of one character or more fails too,
  // instead of shorter ones still getting through. A null budget counts as spent.
  if (!budget || *budget < length) {
    if (budget) *budget = 0;
    return false;
  }
  *budget -= length;
  return true;
}

std::optional<std::string> SubstituteCharged(std::string_view text, const Lookup& lookup,
                                             const std::shared_ptr<size_t>& budget) {
  // Text without var() is not charged.
  if (!HoldsVariables(text)) return std::string(TrimView(text));
  std::string out;
  // Capping the output at what is left of the budget ends the work before it builds text that
  // Charge would refuse.
  const size_t limit = budget ? std::min(kMaxSubstitutedLength, *budget) : kMaxSubstitutedLength;
  if (!Substitute(text, lookup, out, limit, 0) || !Charge(budget, out.size())) return std::nullopt;
  return std::string(TrimView(out));
}

// Chains of custom properties that reach deeper than this are invalid.
constexpr size_t kMaxReferenceDepth = 100;

}  // namespace

// A shorthand gives its longhands, a longhand itself, and an unknown property nothing.
std::vector<std::string_view> LonghandsOf(std::string_view property) {
  for (const Shorthand& shorthand : Shorthands()) {
    if (shorthand.name == property) return shorthand.longhands;
  }
  if (const Longhand* longhand = FindLonghand(property)) return {longhand->name};
  return {};
}

// The search for "var(" only spares tokenizing. The tokens decide, as the same letters inside a
// string open no function.
bool HoldsVariables(std::string_view value) {
  if (!CssMayHold(value, "var(")) return false;
  CssTokenizer tokens(value);
  for (CssToken token = tokens.Next(); token.kind != CssTokenKind::End; token = tokens.Next()) {
    if (IsVar(value, token)) return true;
  }
  return false;
}

// Swaps only the function's name, keeping its bracket and arguments: "1px var(--a)" becomes "1px
// ", the mark, then "(--a)". The loop sees every token, so a var() inside a fallback is masked as
// well.
std::string MaskVariables(std::string_view value) {
  std::string masked;
  masked.reserve(value.size());
  size_t copied = 0;
  CssTokenizer tokens(value);
  for (CssToken token = tokens.Next(); token.kind != CssTokenKind::End; token = tokens.Next()) {
    if (!IsVar(value, token)) continue;
    masked.append(value.substr(copied, token.offset - copied));
    masked += kPendingMark;  // for the name, as written
    copied = token.valueOffset + token.valueLength;
  }
  masked.append(value.substr(copied));
  return masked;
}

// Undoes MaskVariables, except that the name comes back in lower case however it was written.
std::string UnmaskVariables(std::string_view value) {
  std::string text;
  text.reserve(value.size() + 16);
  for (char c : value) {
    if (c == kPendingMark) {
      text += "var";
    } else {
      text += c;
    }
  }
  return text;
}

// A flag character, then property:value. An important margin of var(--a) becomes "imargin:"
// followed by the masked value. Add reads the flag; Resolve skips it and splits at the first
// colon, so the value may hold colons of its own.
std::string PendingEntry(std::string_view property, std::string_view value, bool important) {
  std::string entry(1, important ? 'i' : 'n');
  entry.append(property);
  entry += ':';
  entry += MaskVariables(value);
  return entry;
}

// The root of a scope chain. Resolve passes its budget pointer on to the scopes below, so they all
// draw on one allowance.
std::shared_ptr<const VariableScope> VariableScope::ForPage() {
  auto scope = std::make_shared<VariableScope>();
  scope->budget_ = std::make_shared<size_t>(kPageSubstitutionBudget);
  return scope;
}

// The nearest scope that holds the name decides. A name held without a value is invalid there and
// ends the walk, so an ancestor's value does not show through. The view points into that scope's
// map and is good only while the scope lives.
std::optional<std::string_view> VariableScope::Find(std::string_view name) const {
  for (const VariableScope* scope = this; scope; scope = scope->parent_.get()) {
    auto found = scope->own_.find(name);
    if (found == scope->own_.end()) continue;
    if (!found->second) return std::nullopt;
    return std::string_view(*found->second);
  }
  return std::nullopt;
}

// Unlike SubstituteCharged, takes nothing from the budget and leaves white space at the ends; only
// the length cap applies. An empty string is a valid result, no value an invalid one.
std::optional<std::string> SubstituteVariables(std::string_view text, const VariableScope& scope) {
  std::string out;
  if (!Substitute(text, [&](std::string_view name) { return scope.Find(name); }, out, kMaxSubstitutedLength, 0)) {
    return std::nullopt;
  }
  return out;
}

// Blocks must come in cascade order, as each call lets its declarations replace what earlier ones
// left pending. With nothing pending and no mark in the text there is nothing to replace or to
// add.
void VariableCascade::Add(std::string_view text) {
  if (pending_.empty() && text.find(kPendingMark) == std::string_view::npos) return;
  litehtml::style block;
  block.add(std::string(text).c_str(), nullptr, nullptr);
  // A later declaration of a longhand wins over a pending one, unless that
  // is important; a block's pending entries come after its others.
  for (auto it = pending_.begin(); it != pending_.end();) {
    it = !it->second.important && block.get_property(it->first.c_str()) ? pending_.erase(it) : std::next(it);
  }
  // A list parted by spaces: names starting with -- are custom properties, the others longhands
  // with a pending entry.
  const char* names = block.get_property(kVariablesMark);
  if (!names) return;
  std::string key(1, kPendingMark);
  for (const char* name = names; *name;) {
    const char* end = name;
    while (*end && *end != ' ') ++end;
    const std::string_view word(name, end - name);
    name = *end ? end + 1 : end;
    if (word.empty()) continue;
    if (word.compare(0, 2, "--") == 0) {
      // Only the name is kept, once; Resolve reads the winning value from the computed style.
      if (std::find(customs_.begin(), customs_.end(), word) == customs_.end()) customs_.emplace_back(word);
      continue;
    }
    // Keeps the leading mark and drops the name of the round before: an entry is stored under the
    // mark followed by its longhand.
    key.resize(1);
    key.append(word);
    const char* entry = block.get_property(key.c_str());
    if (!entry || !*entry) continue;
    const bool important = entry[0] == 'i';
    auto& pending = pending_[std::string(word)];
    // The later entry wins, except that an important one yields only to another important one.
    if (pending.entry.empty() || !pending.important || important) pending = {entry, important};
  }
}

void VariableCascade::Clear() {
  pending_.clear();
  customs_.clear();
}

// Expects `computed` to hold the cascaded declarations already, since the custom properties'
// values are read from it, and every block to have gone through Add.
std::shared_ptr<const VariableScope> VariableCascade::Resolve(
    litehtml::style& computed, const std::shared_ptr<const VariableScope>& inherited) const {
  // An element that adds nothing shares its parent's scope, so a chain grows only where custom
  // properties are declared.
  if (customs_.empty() && pending_.empty()) return inherited;
  std::shared_ptr<const VariableScope> scope = inherited;
  if (!customs_.empty()) {
    auto own = std::make_shared<VariableScope>();
    own->parent_ = inherited;
    // The parent's own budget, not a copy: a fresh one for each element would leave the page
    // without a bound.
    own->budget_ = inherited ? inherited->budget_ : VariableScope::ForPage()->budget_;
    // Each custom property worked out once, those it names first; a name
    // met again on the way is a cycle, which makes all of it invalid.
    enum class State { Waiting, Working, Done };
    // The keys here, like the views in `stack` and `cyclic`, point into the strings of customs_,
    // which do not change during this call.
    std::map<std::string_view, State> states;
    for (const std::string& name : customs_) states[name] = State::Waiting;
    std::vector<std::string_view> stack;
    std::map<std::string_view, bool> cyclic;
    // Declared ahead of `work` because the two call each other; both capture by reference.
    std::function<std::optional<std::string_view>(std::string_view)> lookup;
    std::function<void(std::string_view)> work = [&](std::string_view name) {
      states[name] = State::Working;
      stack.push_back(name);
      std::optional<std::string> value;
      const char* declared = computed.get_property(std::string(name).c_str());
      const std::string text = declared ? UnmaskVariables(declared) : std::string();
      const std::string_view trimmed = TrimView(text);
      // Both take the parent's finished value. A declaration that is empty, missing or "initial"
      // leaves `value` unset.
      if (trimmed == "inherit" || trimmed == "unset") {
        if (inherited) {
          if (auto parent = inherited->Find(name)) value = std::string(*parent);
        }
      } else if (!trimmed.empty() && trimmed != "initial" && stack.size() <= kMaxReferenceDepth) {
        // At most 100 names are on the stack here, this one included. In a longer chain the 101st
        // gets no value, and the property that names it has to use its fallback.
        value = SubstituteCharged(trimmed, lookup, own->budget_);
      }
      stack.pop_back();
      // A cycle spoils the name even when a fallback gave it text, as with --a: var(--b, red) and
      // --b: var(--a, blue).
      if (cyclic[name]) value.reset();
      // Stored even without a value: that entry is what hides the parent's value of the same name
      // in Find.
      own->own_[std::string(name)] = std::move(value);
      states[name] = State::Done;
    };
    lookup = [&](std::string_view name) -> std::optional<std::string_view> {
      auto state = states.find(name);
      if (state == states.end()) return inherited ? inherited->Find(name) : std::nullopt;
      if (state->second == State::Working) {
        // Marks the stack from the name met again to its top. If --c names --a, --a names --b and
        // --b names --a, the stack is c, a, b: a and b are marked, while c only points at the
        // cycle and may still use its fallback.
        for (auto at = std::find(stack.begin(), stack.end(), name); at != stack.end(); ++at) cyclic[*at] = true;
        return std::nullopt;
      }
      // Passes the key held in `states`, not `name`: that may view a string local to Substitute,
      // and `cyclic` keeps the view after that string is gone.
      if (state->second == State::Waiting) work(state->first);
      const auto& value = own->own_.find(name)->second;
      if (!value) return std::nullopt;
      return std::string_view(*value);
    };
    for (const std::string& name : customs_) {
      if (states[name] == State::Waiting) work(name);
    }
    // `own` is null after the move, so `work` and `lookup`, which use it, must not be called from
    // here on; `find` takes over.
    scope = std::move(own);
  }
  const std::shared_ptr<size_t> budget = scope ? scope->budget_ : VariableScope::ForPage()->budget_;
  const Lookup find = [&](std::string_view name) { return scope ? scope->Find(name) : std::nullopt; };
  // One declaration's longhands as the library reads them, worked out once.
  std::map<std::string_view, std::unique_ptr<litehtml::style>> parsed;
  for (const auto& [longhand, pending] : pending_) {
    const std::string_view entry = std::string_view(pending.entry).substr(1);
    const size_t colon = entry.find(':');
    if (colon == std::string_view::npos) continue;
    // Longhands whose entries have the same text share one parse, and so are substituted and
    // charged once.
    auto& style = parsed[pending.entry];
    if (!style) {
      style = std::make_unique<litehtml::style>();
      const std::string property(entry.substr(0, colon));
      // When the substitution fails, `style` stays empty, and each longhand of the entry counts as
      // invalid below.
      if (auto value = SubstituteCharged(UnmaskVariables(entry.substr(colon + 1)), find, budget)) {
        const std::string usable = UsableDeclarations(property + ":" + *value);
        // Substituted text that still names var() would loop: it is invalid.
        if (usable.find(kPendingMark) == std::string::npos) style->add(usable.c_str(), nullptr, nullptr);
      }
    }
    const char* value = style->get_property(longhand.c_str());
    if (!value) {
      // Invalid where it stands: the initial value, or the parent's for an
      // inherited property (nothing to write unless an earlier value stands).
      const Longhand* known = FindLonghand(longhand);
      // For a width of var(--x) without a --x, "auto" is written. For such a color the table holds
      // null, so "inherit" replaces an earlier value, which would otherwise stand although this
      // declaration won over it.
      if (known && known->initial) {
        value = known->initial;
      } else if (computed.get_property(longhand.c_str())) {
        value = "inherit";
      } else {
        continue;
      }
    }
    // The declared importance goes along, so that the library can weigh it against an important
    // value already in `computed`.
    computed.add_property(longhand.c_str(), value, nullptr, pending.important, nullptr);
  }
  return scope;
}

}  // namespace platform::browser
