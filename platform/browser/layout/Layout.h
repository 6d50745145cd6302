#pragma once
// Internal to the browser engine: the laid-out view of a page. liblitehtml
// lays out an HTML text (the page's serialisation) at the view's width,
// measuring text in the packaged DejaVu fonts (no font lookup); its painter
// draws it.

#include <charconv>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/browser/script/LaidOutBox.h"

struct _cairo;
namespace litehtml {
class element;
}

namespace platform::browser {

struct BoxPainter;
class LayoutContainer;
class LayoutResources;
struct Node;
class PageMemory;

// The attribute that names, on each element of the markup a layout is
// built from, the index of the node it was written from.
inline constexpr const char* kLayoutNodeAttribute = "data-engine-node";
// Appends that attribute with the value `index` to a start tag's text.
inline void AppendNodeIndex(std::string& out, long index) {
  char digits[24];
  const auto [end, error] = std::to_chars(digits, digits + sizeof digits, index);
  out += ' ';
  out += kLayoutNodeAttribute;
  out += "=\"";
  out.append(digits, end);
  out += '"';
}

// Attributes a script changed on the element of a layout whose index is
// `index`: each with its value now, none where it was removed.
struct AttributeChange {
  long index = -1;
  std::vector<std::pair<std::string, std::optional<std::string>>> attributes;
};

class Layout {
 public:
  // `painter` draws the boxes' parts; kept, not owned.
  explicit Layout(const BoxPainter& painter);
  ~Layout();
  Layout(const Layout&) = delete;
  Layout& operator=(const Layout&) = delete;

  // Where pictures and linked style sheets come from; null: none are shown.
  // Kept, not owned.
  void SetResources(LayoutResources* resources);
  // The page's memory account its parsed style sheets are charged to; null:
  // none. Kept, not owned; set before the first build.
  void SetMemory(PageMemory* memory);
  // Style sheet texts parsed so far: each text once, whatever the builds
  // and links.
  size_t SheetsParsed() const;
  // Style rules the last build tried on its elements, past those its rule
  // index and its elements' ancestors ruled out.
  size_t RulesTried() const;
  // Lines whose room beside floats a box of the last build looked up by
  // asking its parent or looking through the floats: none where the box
  // that holds the floats holds none, whatever the depth of the line's box,
  // nor for that box's own lines below them all.
  size_t LineLookups() const;
  // What a layout of `html` holds, roughly: its parse, its elements and
  // their words.
  static size_t BytesFor(const std::string& html);
  // Lays out `html` for a view of the size given, in quirks mode where its
  // doctype asked for it (limited quirks mode keeps old line heights only).
  // Its elements carry in kLayoutNodeAttribute their index in `nodes`, the
  // document's nodes their style rules are matched over; kept, not owned,
  // until SetNodes or the next build.
  void Build(const std::string& html, const std::vector<Node*>* nodes, int viewWidth, int viewHeight,
             bool quirks = false, bool limitedQuirks = false);
  // Lays out `html` alone: its rules are matched over a document parsed
  // from it.
  void Build(const std::string& html, int viewWidth, int viewHeight, bool quirks = false,
             bool limitedQuirks = false);
  // The nodes of the last build's elements, as the document holds them now
  // (written as the same markup); what was matched over those before is
  // forgotten, since they may have gone.
  void SetNodes(const std::vector<Node*>* nodes);
  // The last build's elements of index `from` stand for the nodes of index
  // `to` now, each pair (written as the same markup); false where one is
  // not there, or another stands for `to`.
  bool Retag(const std::vector<std::pair<long, long>>& retags);
  // Works the styles out again in place for `changes` (style, class and id
  // attributes of the last build's elements, which stand for the same
  // nodes), where that lays the page out as a build of its markup now
  // would; false where the page is to be built anew.
  bool Restyle(const std::vector<AttributeChange>& changes);
  // Lays out `content` (markup as the layout is given it) in place of what
  // the last build's element of index `index` held between its children
  // of index `after` and `before` (-1: from its first, to its last), as a
  // build of the page's markup now would; false where the page is to be
  // built anew.
  bool ReplaceContent(long index, long after, long before, const std::string& content);
  // Content past this many bytes is laid out by a build, within the
  // layout's budget.
  static constexpr size_t kMostReplacedBytes = size_t{64} << 10;
  bool built() const;
  // Whether a picture or style sheet the last build laid out by (a
  // picture's size or failure, a sheet's text) would now read otherwise:
  // only then does an arrival change what is laid out.
  bool ResourcesChangedIt() const;
  int ContentWidth() const;
  int ContentHeight() const;
  // Has its painter draw the page with its point (x, y) at the context's
  // origin: the view scrolled to (x, y), which fixed boxes follow.
  void Draw(_cairo* cr, int x, int y, int width, int height);
  // The value of the layout attribute `attribute` on the innermost element at
  // page point (x, y) or its nearest ancestor that has it, with the view
  // scrolled to (scrollX, scrollY), which fixed boxes follow; -1 for none.
  long ElementAt(int x, int y, int scrollX, int scrollY, const char* attribute) const;
  // The box of the element whose `attribute` is `index`.
  LaidOutBox Box(const char* attribute, long index) const;
  // The value of a style property of the element whose `attribute` is
  // `index`, as the layout resolved it; empty when it has none.
  std::string StyleOf(const char* attribute, long index, const std::string& property) const;

 private:
  // Lays the built document out, once per build.
  void Render() const;
  std::optional<double> UsedLength(const litehtml::element& el, const std::string& property,
                                   const std::string& value) const;
  // How a restyle in place went: done; to be done for the parent too,
  // whose styling reads what changed; or only by building the page anew.
  enum class Restyled { Done, Above, Anew };
  // Works the styles of `el` and its descendants out again. With
  // `replaceChildren`, that first replaces its children (false: it could
  // not); `childrenRestyled`: what it holds was styled anew already.
  Restyled RestyleBelow(litehtml::element& el, const std::function<bool()>& replaceChildren, bool childrenRestyled);
  // RestyleBelow for `el`, then for its ancestors as far as they ask;
  // false where the page is to be built anew.
  bool RestyleUp(litehtml::element* el, bool childrenRestyled);
  // Has `splice` put `count` new children in `el` from `from` and works
  // their styles out.
  Restyled StyleNewChildren(litehtml::element& el, size_t from, size_t count, const std::function<bool()>& splice);
  // Reads what the page's rules ask of changes (Restyle), once a build.
  void KnowRules();
  // The element whose `attribute` is `index`; null for none.
  litehtml::element* Tagged(const char* attribute, long index) const;

  std::unique_ptr<LayoutContainer> container_;
};

}  // namespace platform::browser
