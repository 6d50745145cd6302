#pragma once
// Internal to the browser engine: custom properties ("--name: value") and
// var() in any property, worked out per element once its parent's are known.
//
// The library reads neither, so the declarations reach it in a form it
// keeps as it is: a custom property under its own name, with its var()s
// masked; a declaration holding var() as one pending entry per longhand it
// sets (kPendingMark + longhand), and each block lists what it holds of
// both under the name kVariablesMark. The element notes its matched blocks
// in cascade order, then substitutes the winners into its computed style.

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace litehtml {
class style;
}

namespace platform::browser {

inline constexpr char kPendingMark = '\x04';
inline constexpr const char* kVariablesMark = "\x04";

// Substituted text longer than this is invalid, as browsers bound it: each
// var() may copy a value that itself holds many.
inline constexpr size_t kMaxSubstitutedLength = 1 << 16;
// All the substituted text of one page, beyond which var() is invalid.
inline constexpr size_t kPageSubstitutionBudget = 1 << 24;

// The longhands `property` (lower case) sets, as the library names them;
// empty for a property a pending declaration cannot stand for.
std::vector<std::string_view> LonghandsOf(std::string_view property);

// Whether `value` holds var() (any case).
bool HoldsVariables(std::string_view value);

// `value` with its var()s masked from the library, and back.
std::string MaskVariables(std::string_view value);
std::string UnmaskVariables(std::string_view value);

// A pending entry's value: `property` (lower case) set to `value`.
std::string PendingEntry(std::string_view property, std::string_view value, bool important);

// The computed custom properties of an element and its ancestors.
class VariableScope {
 public:
  // The scope of a page's root: none defined, and the page's budget.
  static std::shared_ptr<const VariableScope> ForPage();

  // The value of `name`; none when undefined or invalid.
  std::optional<std::string_view> Find(std::string_view name) const;

 private:
  friend class VariableCascade;
  std::shared_ptr<const VariableScope> parent_;
  std::map<std::string, std::optional<std::string>, std::less<>> own_;
  std::shared_ptr<size_t> budget_;  // substituted text the page may still make
};

// `text` with each var() replaced from `scope` (or its fallback); none when
// a var() has neither, or the text would grow past kMaxSubstitutedLength.
std::optional<std::string> SubstituteVariables(std::string_view text, const VariableScope& scope);

// The var() declarations and custom properties of one element's cascade.
class VariableCascade {
 public:
  // Notes one matched declaration block (as Declarations.h writes it),
  // after those noted before it.
  void Add(std::string_view block);
  // Forgets what was noted: the element is styled anew.
  void Clear();
  // Whether nothing was noted that Resolve would work out.
  bool Empty() const { return pending_.empty() && customs_.empty(); }
  // The element's custom properties, and its pending declarations that won
  // written into `computed` with their var()s substituted; one invalid
  // where it stands takes its initial value (or the parent's, inherited).
  std::shared_ptr<const VariableScope> Resolve(litehtml::style& computed,
                                               const std::shared_ptr<const VariableScope>& inherited) const;

 private:
  struct Pending {
    std::string entry;  // importance, property and masked value, as written
    bool important = false;
  };
  std::map<std::string, Pending, std::less<>> pending_;  // by longhand
  std::vector<std::string> customs_;
};

}  // namespace platform::browser
