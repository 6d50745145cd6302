#pragma once
// Internal to the browser engine: what a page shows, a part of Page. Its
// layout, kept while the page's markup, the view's size and the resources
// it was built with stay as they were; the scrolled viewport; painting the
// page and its frames' documents; and which element stands at a point.
//
// The layout is built from the document's serialisation, in which each
// element carries its index in layoutNodes_ (kNodeAttribute): that index
// ties a laid-out box back to its node.

#include <string>
#include <unordered_map>
#include <vector>

#include "platform/base/Types.h"
#include "platform/browser/document/Dom.h"
#include "platform/browser/layout/Layout.h"
#include "platform/browser/layout/LayoutResources.h"

struct _cairo;

namespace platform::browser {

class Page;

class PageView final : private LayoutResources {
 public:
  explicit PageView(Page& page);
  ~PageView();
  PageView(const PageView&) = delete;
  PageView& operator=(const PageView&) = delete;

  // The layout at the view's size, rebuilt when it changed.
  Layout& layout();
  size_t layoutBuilds() const { return layoutBuilds_; }
  // Layouts whose styles were worked out again in place, not built anew.
  size_t layoutRestyles() const { return layoutRestyles_; }
  // The element's laid-out box; not shown for one that was not laid out.
  LaidOutBox BoxOf(Node* node);
  std::string LaidOutStyle(Node* node, const std::string& property);

  // The view's size: the engine's (less its scroll bar), or a frame's box.
  int32_t ViewWidth() const;
  int32_t ViewHeight() const;
  // The width a frameset divides: the view's whole width.
  int32_t FramesetWidth() const;
  void SetFrameSize(int32_t width, int32_t height);
  int ScrollWidth();
  int ScrollHeight();
  void ScrollTo(int32_t x, int32_t y);
  int32_t scrollX() const { return scrollX_; }
  int32_t scrollY() const { return scrollY_; }

  // Draws the view (the scrolled viewport) scaled into `bounds` of `dc`.
  bool Draw(HDC dc, const RECT& bounds);
  // The element at a view point, null for none; in a frame's box, the
  // element of its document there, with *page set to the page it is of.
  Node* ElementAtView(int32_t x, int32_t y, Page** page);

 private:
  // The index of a laid-out node in layoutNodes_; -1 for none.
  long LayoutIndex(Node* node);
  // Draws the page with its point (x, y) at the context's origin, then its
  // frames' documents clipped to their boxes.
  void Paint(_cairo* cr, int32_t x, int32_t y, int32_t width, int32_t height);
  // LayoutResources: the page's resources, for its layout.
  _cairo_surface* Image(const std::string& src, const std::string& base) override;
  bool ImageBroken(const std::string& src, const std::string& base) override;
  bool StyleSheet(const std::string& href, const std::string& base, SheetText* sheet) override;
  const std::string* Font(const std::string& src, const std::string& base) override;
  // The page's markup as its layout is given it, into layoutNodes_ and
  // `written`. With `keepIndexes`, nodes written before keep their indexes
  // and new ones take the next, so that what did not change reads as
  // before, and elements no change reached are copied from the layout's
  // markup; else all are numbered anew in the document's order.
  std::string Markup(bool keepIndexes, std::vector<WrittenElement>* written);
  // Has the layout take the markup `html`, whose elements stand at
  // `written`, in place: where it differs from the last only in the
  // attributes of elements, or only inside one element; false where it is
  // to be built anew.
  bool Update(const std::string& html, const std::vector<WrittenElement>& written);
  // Update's part for what changed between [from, to) of the new markup and
  // [wasFrom, wasTo) of the last, the content of the element `within` of
  // `written` and `wasWithin` of the last's (SIZE_MAX: the whole page);
  // `depth` such windows around it.
  bool UpdateBetween(const std::string& html, const std::vector<WrittenElement>& written, size_t from, size_t to,
                     size_t wasFrom, size_t wasTo, size_t within, size_t wasWithin, int depth);
  // Drops the layout's charge to the page's memory.
  void GiveCharge();
  // Charges the layout of `html` to the page's memory, in place of the last.
  void ChargeFor(const std::string& html);

  Page& page_;
  Layout layout_;
  std::vector<Node*> layoutNodes_;
  size_t layoutCharge_ = 0;  // what the layout holds, charged to the page's memory
  // Read from the layout on demand, emptied when it is rebuilt.
  std::unordered_map<long, LaidOutBox> layoutBoxes_;  // by layout index
  unsigned layoutVersion_ = ~0u;
  unsigned resourcesVersion_ = ~0u;
  std::string layoutHtml_;    // the markup the layout was built from
  std::vector<WrittenElement> layoutWritten_;  // where its elements stand in it
  std::vector<long> layoutOrder_;               // their indexes, in that order
  std::vector<long> wasOrder_;                  // the last markup's, while the layout takes another
  std::unordered_map<const Node*, long> nodeIndexes_;  // every node's given since the last build
  // When the last markup and the layout's were written (ChangeStamp), and
  // bounds of what they hold.
  uint64_t markupStamp_ = 0, layoutStamp_ = 0;
  SerializeUsage markupUsage_, layoutUsage_;
  bool layoutBuilt_ = false;  // from layoutHtml_ (not the blank page)
  size_t layoutBuilds_ = 0;
  size_t layoutRestyles_ = 0;
  int layoutWidth_ = -1;
  int layoutHeight_ = -1;
  int32_t scrollX_ = 0;
  int32_t scrollY_ = 0;
  int32_t frameWidth_ = 0;  // a frame's view
  int32_t frameHeight_ = 0;
};

}  // namespace platform::browser
