#include "platform/browser/style/SheetReferences.h"

#include "platform/browser/document/CssTokenizer.h"

namespace platform::browser {

namespace {

// The next token that is neither white space nor a comment.
CssToken NextSignificant(CssTokenizer& tokens) {
  CssToken token = tokens.Next();
  while (token.kind == CssTokenKind::Whitespace || token.kind == CssTokenKind::Comment) token = tokens.Next();
  return token;
}

// The reference of a url() or string at `token` (a url( function's string
// after it): the token whose value it is; End for none.
CssToken Reference(CssTokenizer& tokens, const CssToken& token) {
  if (token.kind == CssTokenKind::Url || token.kind == CssTokenKind::String) return token;
  if (token.kind == CssTokenKind::Function && CssTokenNamed(tokens.text(), token, "url")) {
    const CssToken inside = NextSignificant(tokens);
    if (inside.kind == CssTokenKind::String) return inside;
  }
  return {};
}

}  // namespace

std::vector<std::string> StyleSheetImports(std::string_view css) {
  std::vector<std::string> urls;
  CssTokenizer tokens(css);
  int32_t depth = 0;
  for (CssToken token = tokens.Next(); token.kind != CssTokenKind::End; token = tokens.Next()) {
    if (token.kind == CssTokenKind::OpenCurly) ++depth;
    if (token.kind == CssTokenKind::CloseCurly && depth > 0) --depth;
    if (depth > 0 || token.kind != CssTokenKind::AtKeyword || !CssTokenNamed(css, token, "import")) continue;
    const CssToken reference = Reference(tokens, NextSignificant(tokens));
    if (reference.kind != CssTokenKind::End) urls.push_back(CssTokenValue(css, reference));
  }
  return urls;
}

std::vector<std::pair<size_t, size_t>> ContentPictureSpans(std::string_view css) {
  std::vector<std::pair<size_t, size_t>> spans;
  CssTokenizer tokens(css);
  // A declaration's name stands first in its block or after a ";".
  bool first = true;
  for (CssToken token = tokens.Next(); token.kind != CssTokenKind::End; token = tokens.Next()) {
    if (token.kind == CssTokenKind::Whitespace || token.kind == CssTokenKind::Comment) continue;
    const bool name = first && token.kind == CssTokenKind::Ident && CssTokenNamed(css, token, "content");
    first = token.kind == CssTokenKind::OpenCurly || token.kind == CssTokenKind::Semicolon ||
            token.kind == CssTokenKind::CloseCurly;
    if (!name) continue;
    token = NextSignificant(tokens);
    if (token.kind != CssTokenKind::Colon) {
      first = token.kind == CssTokenKind::OpenCurly || token.kind == CssTokenKind::Semicolon ||
              token.kind == CssTokenKind::CloseCurly;
      continue;
    }
    // The value, up to its declaration's end.
    int32_t depth = 0;
    for (token = tokens.Next(); token.kind != CssTokenKind::End; token = tokens.Next()) {
      if (depth == 0 && (token.kind == CssTokenKind::Semicolon || token.kind == CssTokenKind::CloseCurly ||
                         token.kind == CssTokenKind::OpenCurly)) {
        break;
      }
      if (token.kind == CssTokenKind::OpenParen || token.kind == CssTokenKind::OpenSquare ||
          token.kind == CssTokenKind::Function) {
        ++depth;
      }
      if ((token.kind == CssTokenKind::CloseParen || token.kind == CssTokenKind::CloseSquare) && depth > 0) --depth;
      if (token.kind == CssTokenKind::String) continue;
      const CssToken reference = Reference(tokens, token);
      if (reference.kind != CssTokenKind::End) spans.emplace_back(reference.valueOffset, reference.valueLength);
    }
    first = true;
  }
  return spans;
}

}  // namespace platform::browser
