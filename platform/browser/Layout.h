#pragma once
// Internal to the browser engine: the laid-out view of a page. liblitehtml
// lays out an HTML text (the page's serialisation) at the view's width; a
// container draws it with cairo and the packaged DejaVu fonts (no font lookup).

#include <memory>
#include <string>

struct _cairo;

namespace platform::browser {

class LayoutContainer;
class LayoutResources;

class Layout {
 public:
  Layout();
  ~Layout();
  Layout(const Layout&) = delete;
  Layout& operator=(const Layout&) = delete;

  // Where pictures and linked style sheets come from; null: none are shown.
  // Kept, not owned.
  void SetResources(LayoutResources* resources);
  // Lays out `html` for a view of the size given.
  void Build(const std::string& html, int viewWidth, int viewHeight);
  bool built() const;
  int ContentWidth() const;
  int ContentHeight() const;
  // Draws the page with its point (x, y) at the context's origin.
  void Draw(_cairo* cr, int x, int y, int width, int height);
  // The value of the layout attribute `attribute` on the innermost element at
  // page point (x, y) or its nearest ancestor that has it; -1 for none.
  long ElementAt(int x, int y, const char* attribute) const;

 private:
  std::unique_ptr<LayoutContainer> container_;
};

}  // namespace platform::browser
