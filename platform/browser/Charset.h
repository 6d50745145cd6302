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
// none. UTF-16 declared there means UTF-8 (the bytes read as ASCII).
std::string PrescanForEncoding(std::string_view bytes);

// The encoding of a page: its byte order mark, else the transport's label
// (`transportLabel`, from a Content-Type header), else a <meta> declaration,
// else UTF-16 recognised by its zero bytes, else UTF-8.
std::string SniffPageEncoding(std::string_view bytes, std::string_view transportLabel);

// The encoding of a script or other subresource: its byte order mark, else
// the transport's label, else the page's encoding.
std::string SniffResourceEncoding(std::string_view bytes, std::string_view transportLabel,
                                  const std::string& fallback);

// `bytes` decoded as `encoding` into UTF-8, without a byte order mark of that
// encoding. A byte sequence that does not decode becomes U+FFFD; UTF-8 is
// passed on as it is (the parser replaces what does not decode).
std::string DecodeText(std::string_view bytes, const std::string& encoding);

}  // namespace platform::browser
