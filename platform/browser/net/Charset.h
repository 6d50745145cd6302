#pragma once
// Internal to the browser engine: the character encoding of a page's bytes,
// found as browsers find it, and decoding to UTF-8 through iconv.
//
// Encodings are named by their canonical names ("UTF-8", "windows-1252",
// "UTF-16LE"...); the empty name is no encoding.

#include <string>
#include <string_view>

namespace platform::browser {

// The encoding a label names ("latin1", " ISO-8859-1 ", "utf8"), empty for an
// unknown label. ISO-8859-1 and US-ASCII name windows-1252, as in browsers.
std::string EncodingOfLabel(std::string_view label);

// The charset parameter of a Content-Type header value, empty for none.
std::string CharsetOfContentType(std::string_view contentType);

// The encoding a <meta> element declares in the first 1024 bytes, empty for
// none. UTF-16 declared there means UTF-8 (the bytes read as ASCII), and
// x-user-defined means windows-1252.
std::string PrescanForEncoding(std::string_view bytes);

// The encoding a <meta> element the parser meets declares through its
// attributes (null: absent): its charset, else the charset in the content of
// an http-equiv Content-Type. Mapped as the prescan maps them; empty for none.
std::string EncodingOfMeta(const std::string* charset, const std::string* httpEquiv, const std::string* content);

// The encoding of a page: its byte order mark, else the transport's label
// (`transportLabel`, from a Content-Type header), else a <meta> declaration,
// else UTF-16 recognised by its zero bytes, else UTF-8. *tentative (when
// given) tells whether a <meta> the parser meets may still change it: it is
// false only for a byte order mark or the transport's label.
std::string SniffPageEncoding(std::string_view bytes, std::string_view transportLabel, bool* tentative = nullptr);

// The encoding of a script or other subresource: its byte order mark, else
// the transport's label, else the page's encoding.
std::string SniffResourceEncoding(std::string_view bytes, std::string_view transportLabel,
                                  const std::string& fallback);

// `bytes` decoded as `encoding` into UTF-8, without a byte order mark of that
// encoding. A byte sequence that does not decode becomes U+FFFD; UTF-8 is
// passed on as it is (the parser replaces what does not decode), and
// x-user-defined reads bytes 0x80-0xFF as U+F780-U+F7FF.
std::string DecodeText(std::string_view bytes, const std::string& encoding);

}  // namespace platform::browser
