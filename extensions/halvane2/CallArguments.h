#pragma once
// The argument text of a page-function call ("3, 2.5, 'x', 12/25/2020")
// turned into the dispatch arguments the page function receives.

#include <optional>
#include <string>
#include <vector>

#include "platform/com/Com.h"

namespace halvane2 {

using namespace platform;

// The OLE date (days since 30 December 1899) of a piece read as month/day/year,
// or else day/month/year; none when neither reading is a valid Gregorian date
// from 1582 on.
std::optional<DATE> ParseCallDate(const std::u16string& piece);
// An optional "-" (with something after it), digits, at most one "." that is
// not last.
bool IsCallNumber(const std::u16string& piece);

// Owns the argument variants of one call: count of commas + 1 of them, the
// first piece in the last variant (dispatch order), leftovers VT_EMPTY at the
// front; no variants for an empty text. Pieces are trimmed of spaces; empty
// pieces are skipped but every comma counts.
class CallArguments {
 public:
  explicit CallArguments(const std::u16string& text);
  ~CallArguments();
  CallArguments(const CallArguments&) = delete;
  CallArguments& operator=(const CallArguments&) = delete;

  DISPPARAMS* params() { return &params_; }
  const std::vector<VARIANT>& variants() const { return variants_; }

 private:
  std::vector<VARIANT> variants_;
  DISPPARAMS params_{};
};

}  // namespace halvane2
