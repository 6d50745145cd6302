#pragma once
// Internal to the browser engine: what a page's layout asks of the pictures,
// style sheets and fonts its page fetches. Declared here, where it is asked; the
// page answers it from what net/ fetched (PageResources). Nothing here waits
// for the network: a resource not yet arrived is answered as absent, and its
// arrival makes the page lay itself out again.

#include <cstddef>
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
  // A style sheet's text as the page keeps it. `text` stays valid until
  // the page's resources change; its hash is worked out once, so that a
  // sheet linked many times costs no copy and no reading after the first.
  struct SheetText {
    const std::string* text = nullptr;
    size_t hash = 0;
    std::string url;  // its own references are read against it
  };
  // The style sheet `href` names, read against `base`; false while it loads
  // or when it failed.
  virtual bool StyleSheet(const std::string& href, const std::string& base, SheetText* sheet) = 0;
  // The bytes of the font file `src` names, read against `base`; null
  // while it loads or when it failed. Valid until the page's resources change.
  virtual const std::string* Font(const std::string& src, const std::string& base) = 0;

 protected:
  ~LayoutResources() = default;
};

}  // namespace platform::browser
