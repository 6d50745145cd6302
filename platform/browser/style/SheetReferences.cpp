/*
 * Finds the references in a style sheet's text by walking its tokens, without building rules. Both
 * functions first ask for a cheap check of the text and return an empty list when the words they
 * need cannot be there. One gives back import URLs as decoded values, the other the places of
 * picture references in the original text, so its offsets hold only for that same text.
 */
#include "platform/browser/style/SheetReferences.h"

#include "platform/browser/document/CssSyntax.h"

namespace platform::browser {

std::vector<std::string> StyleSheetImports(std::string_view css) {
  std::vector<std::string> urls;
  if (!CssMayHold(css, "@import")) return urls;
  CssTokenizer tokens(css);
  int32_t depth = 0;
  for (CssToken token = tokens.Next(); token.kind != CssTokenKind::End; token = tokens.Next()) {
    if (token.kind == CssTokenKind::OpenCurly) ++depth;
    // A stray closing brace at the top level leaves the depth at zero, so imports after it are
    // still found.
    if (token.kind == CssTokenKind::CloseCurly && depth > 0) --depth;
    if (depth > 0 || token.kind != CssTokenKind::AtKeyword || !CssTokenNamed(css, token, "import")) continue;
    const CssToken after = tokens.NextSignificant();
    // This token is already taken from the tokenizer, so the loop will not see it. Left uncounted,
    // an opening brace here would make the block's inside look like the top level.
    if (after.kind == CssTokenKind::OpenCurly) ++depth;
    const CssToken reference = CssReference(tokens, after);
    if (reference.kind != CssTokenKind::End) urls.push_back(CssTokenValue(css, reference));
  }
  return urls;
}

std::vector<std::pair<size_t, size_t>> ContentPictureSpans(std::string_view css) {
  std::vector<std::pair<size_t, size_t>> spans;
  if (!CssMayHold(css, "url(") || !CssMayHold(css, "content")) return spans;
  CssTokenizer tokens(css);
  // A declaration's name stands first in its block or after a ";".
  bool first = true;
  for (CssToken token = tokens.Next(); token.kind != CssTokenKind::End; token = tokens.Next()) {
    if (token.kind == CssTokenKind::Whitespace || token.kind == CssTokenKind::Comment) continue;
    const bool name = first && token.kind == CssTokenKind::Ident && CssTokenNamed(css, token, "content");
    first = token.kind == CssTokenKind::OpenCurly || token.kind == CssTokenKind::Semicolon ||
            token.kind == CssTokenKind::CloseCurly;
    if (!name) continue;
    token = tokens.NextSignificant();
    if (token.kind != CssTokenKind::Colon) {
      // The token that was not a colon is used up too, so whether a name may follow it has to be
      // settled here, as in `content {`.
      first = token.kind == CssTokenKind::OpenCurly || token.kind == CssTokenKind::Semicolon ||
              token.kind == CssTokenKind::CloseCurly;
      continue;
    }
    // The value, up to its declaration's end.
    int32_t depth = 0;
    for (token = tokens.Next(); token.kind != CssTokenKind::End; token = tokens.Next()) {
      // Only outside parentheses and square brackets do these tokens end the value.
      if (depth == 0 && (token.kind == CssTokenKind::Semicolon || token.kind == CssTokenKind::CloseCurly ||
                         token.kind == CssTokenKind::OpenCurly)) {
        break;
      }
      if (token.kind == CssTokenKind::OpenParen || token.kind == CssTokenKind::OpenSquare ||
          token.kind == CssTokenKind::Function) {
        ++depth;
      }
      if ((token.kind == CssTokenKind::CloseParen || token.kind == CssTokenKind::CloseSquare) && depth > 0) --depth;
      // A bare string in a content value is text to show, not a picture, so it must not reach
      // CssReference.
      if (token.kind == CssTokenKind::String) continue;
      const CssToken reference = CssReference(tokens, token);
      if (reference.kind != CssTokenKind::End) spans.emplace_back(reference.valueOffset, reference.valueLength);
    }
    // The value ended at a semicolon or a brace, which this loop used up, so the next token may be
    // a name again.
    first = true;
  }
  return spans;
}

}  // namespace platform::browser
