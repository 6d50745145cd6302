#pragma once
// Internal to the browser engine: what a page's layout asks of the pictures
// and style sheets its page fetches. Nothing here waits for the network: a
// resource not yet arrived is answered as absent, and its arrival makes the
// page lay itself out again.

#include <string>

struct _cairo_surface;

namespace platform::browser {

class LayoutResources {
 public:
  // The picture `src` names, read against `base` (empty: the page's base);
  // null while it loads, and when it is refused or broken. Asking for one
  // not asked for before starts its fetch.
  virtual _cairo_surface* Image(const std::string& src, const std::string& base) = 0;
  // Whether that picture failed for good (missing, refused, not a picture).
  virtual bool ImageBroken(const std::string& src, const std::string& base) = 0;
  // The text of the style sheet `href` names, read against `base`, and the
  // URL its own references are read against; false while it loads or when
  // it failed.
  virtual bool StyleSheet(const std::string& href, const std::string& base, std::string* text, std::string* url) = 0;

 protected:
  ~LayoutResources() = default;
};

}  // namespace platform::browser
