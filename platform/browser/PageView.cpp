#include "platform/browser/PageView.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "platform/browser/BrowserEngine.h"
#include "platform/browser/PageDocument.h"
#include "platform/browser/layout/Framesets.h"
#include "platform/browser/layout/LayoutMarkup.h"
#include "platform/browser/paint/BoxPainting.h"
#include "platform/browser/paint/ViewPainting.h"

namespace platform::browser {

PageView::PageView(Page& page) : page_(page), layout_(kBoxPainting) {
  layout_.SetResources(this);
  layout_.SetMemory(&page.dom().memory());
}

PageView::~PageView() { GiveCharge(); }

_cairo_surface* PageView::Image(const std::string& src, const std::string& base) {
  return page_.resources().Image(src, base);
}

bool PageView::ImageBroken(const std::string& src, const std::string& base) {
  return page_.resources().ImageBroken(src, base);
}

bool PageView::StyleSheet(const std::string& href, const std::string& base, SheetText* sheet) {
  PageResources::SheetText kept;
  if (!page_.resources().StyleSheet(href, base, &kept)) return false;
  *sheet = {kept.text, kept.hash, std::move(kept.url)};
  return true;
}

const std::string* PageView::Font(const std::string& src, const std::string& base) {
  return page_.resources().Font(src, base);
}

void PageView::GiveCharge() {
  page_.dom().memory().Give(layoutCharge_);
  layoutCharge_ = 0;
}

int32_t PageView::ViewWidth() const { return page_.parent() ? frameWidth_ : page_.engine_.clientWidth(); }

int32_t PageView::ViewHeight() const { return page_.parent() ? frameHeight_ : page_.engine_.viewHeight(); }

int32_t PageView::FramesetWidth() const { return page_.parent() ? frameWidth_ : page_.engine_.viewWidth(); }

void PageView::SetFrameSize(int32_t width, int32_t height) {
  frameWidth_ = width;
  frameHeight_ = height;
}

Layout& PageView::layout() {
  int w = ViewWidth();
  int h = ViewHeight();
  page_.resources().Poll();
  if (layoutVersion_ != page_.dom().version() || layoutWidth_ != w || layoutHeight_ != h ||
      resourcesVersion_ != page_.resources().version()) {
    // What arrives while this layout is built makes the next one.
    const bool resourcesMoved = resourcesVersion_ != page_.resources().version();
    resourcesVersion_ = page_.resources().version();
    try {
      // Changes a script undid, or that left the markup as it was (a value
      // set again), and pictures that are only drawn arriving, lay out as
      // the last build did: its boxes stand, by the same indexes. Changed
      // attributes, and what changed inside one element, are taken in place.
      const bool rebuild = !layoutBuilt_ || layoutWidth_ != w || layoutHeight_ != h ||
                           (resourcesMoved && layout_.ResourcesChangedIt());
      bool done = false;
      if (!rebuild) {
        std::vector<Node*> built;
        built.swap(layoutNodes_);
        std::vector<WrittenElement> written;
        std::string html = Markup(true, &written);
        layout_.SetNodes(&layoutNodes_);
        if (html == layoutHtml_) {
          done = true;
        } else if (Update(html, written)) {
          ++layoutRestyles_;
          layoutBoxes_.clear();
          GiveCharge();
          const size_t charge = Layout::BytesFor(html) + html.size();
          page_.dom().memory().Take(charge);
          layoutCharge_ = charge;
          layoutHtml_ = std::move(html);
          layoutWritten_ = std::move(written);
          done = true;
        }
      }
      if (!done) {
        layoutBoxes_.clear();
        layoutHtml_.clear();
        layoutWritten_.clear();
        layoutBuilt_ = false;
        GiveCharge();
        std::vector<WrittenElement> written;
        std::string html = Markup(false, &written);
        layout_.SetNodes(&layoutNodes_);
        // The layout's copies of the page, and the markup kept to compare,
        // count against its cap with the rest.
        const size_t charge = Layout::BytesFor(html) + html.size();
        page_.dom().memory().Take(charge);
        layoutCharge_ = charge;
        layout_.Build(html, &layoutNodes_, w, h, page_.dom().quirks(), page_.dom().limitedQuirks());
        ++layoutBuilds_;
        layoutHtml_ = std::move(html);
        layoutWritten_ = std::move(written);
        layoutBuilt_ = true;
      }
    } catch (const std::bad_alloc&) {
      // Past the page's memory cap, or the system's: the page is shown empty.
      layoutNodes_.clear();
      layoutBoxes_.clear();
      layoutHtml_.clear();
      layoutWritten_.clear();
      layoutOrder_.clear();
      nodeIndexes_.clear();
      layoutBuilt_ = false;
      GiveCharge();
      layout_.Build(kBlankPage, w, h);
      ++layoutBuilds_;
    }
    layoutVersion_ = page_.dom().version();
    layoutWidth_ = w;
    layoutHeight_ = h;
  }
  return layout_;
}

namespace {

// The attributes of the start tag `tag` as the document's serialisation
// writes them (name="value", value escaped); false where it reads
// otherwise.
bool ReadStartTag(std::string_view tag, std::vector<std::pair<std::string, std::string>>* attributes) {
  size_t at = tag.find_first_of(" >");
  if (at == std::string_view::npos) return false;
  std::string written(tag.substr(0, at));
  while (at < tag.size() && tag[at] == ' ') {
    const size_t equals = tag.find("=\"", at + 1);
    const size_t end = equals == std::string_view::npos ? equals : tag.find('"', equals + 2);
    if (end == std::string_view::npos) return false;
    std::string name(tag.substr(at + 1, equals - at - 1)), value;
    written += " " + name + "=\"";
    for (size_t i = equals + 2; i < end; ++i) {
      if (tag.compare(i, 5, "&amp;") == 0) {
        value += '&';
        i += 4;
      } else if (tag.compare(i, 6, "&quot;") == 0) {
        value += '"';
        i += 5;
      } else {
        value += tag[i];
      }
    }
    written.append(tag.substr(equals + 2, end - equals - 2));
    written += '"';
    attributes->emplace_back(std::move(name), std::move(value));
    at = end + 1;
  }
  written += '>';
  return written == tag;
}

// The start tag of `element` in `html`, without the line end after a pre's.
std::string_view StartTag(const std::string& html, const WrittenElement& element) {
  std::string_view tag = std::string_view(html).substr(element.start, element.contentStart - element.start);
  if (!tag.empty() && tag.back() == '\n') tag.remove_suffix(1);
  return tag;
}

// What differs between the attributes `was` and `now`: each name with its
// value now, none where it went.
std::vector<std::pair<std::string, std::optional<std::string>>> ChangedAttributes(
    const std::vector<std::pair<std::string, std::string>>& was,
    const std::vector<std::pair<std::string, std::string>>& now) {
  std::vector<std::pair<std::string, std::optional<std::string>>> changed;
  for (const auto& [name, value] : now) {
    auto old = std::find_if(was.begin(), was.end(), [&](const auto& a) { return a.first == name; });
    if (old == was.end() || old->second != value) changed.emplace_back(name, value);
  }
  for (const auto& [name, value] : was) {
    if (std::none_of(now.begin(), now.end(), [&](const auto& a) { return a.first == name; })) {
      changed.emplace_back(name, std::nullopt);
    }
  }
  return changed;
}

}  // namespace

std::string PageView::Markup(bool keepIndexes, std::vector<WrittenElement>* written) {
  if (!keepIndexes) nodeIndexes_.clear();
  // A run of edits numbers each new node past all before; past twice the
  // nodes written, the page is numbered anew.
  layoutNodes_.clear();
  layoutOrder_.clear();
  long next = static_cast<long>(nodeIndexes_.size());
  std::string html = LayoutMarkup(
      page_.dom().root(),
      [&](const Node* n, std::string& out) {
        auto [at, added] = nodeIndexes_.emplace(n, next);
        if (added) ++next;
        const long index = at->second;
        if (layoutNodes_.size() <= static_cast<size_t>(index)) layoutNodes_.resize(static_cast<size_t>(index) + 1);
        layoutNodes_[static_cast<size_t>(index)] = const_cast<Node*>(n);
        layoutOrder_.push_back(index);
        AppendNodeIndex(out, index);
      },
      written);
  if (keepIndexes && nodeIndexes_.size() > 2 * layoutOrder_.size() + 1024) {
    // Nodes removed since hold their numbers: number the page anew.
    written->clear();
    return Markup(false, written);
  }
  return html;
}

bool PageView::Update(const std::string& html, const std::vector<WrittenElement>& written) {
  const std::string& was = layoutHtml_;
  if (written.size() == layoutWritten_.size()) {
    // The same elements: what differs is only in their start tags, or elsewhere.
    std::vector<AttributeChange> changes;
    bool attributesOnly = true;
    size_t wasAt = 0, nowAt = 0;
    for (size_t i = 0; i <= written.size() && attributesOnly; ++i) {
      const size_t wasEnd = i < written.size() ? layoutWritten_[i].start : was.size();
      const size_t nowEnd = i < written.size() ? written[i].start : html.size();
      if (std::string_view(html).substr(nowAt, nowEnd - nowAt) != std::string_view(was).substr(wasAt, wasEnd - wasAt)) {
        attributesOnly = false;
        break;
      }
      if (i == written.size()) break;
      const std::string_view before = StartTag(was, layoutWritten_[i]), after = StartTag(html, written[i]);
      if (before != after) {
        std::vector<std::pair<std::string, std::string>> wasAttributes, nowAttributes;
        if (!ReadStartTag(before, &wasAttributes) || !ReadStartTag(after, &nowAttributes)) return false;
        changes.push_back({layoutOrder_[i], ChangedAttributes(wasAttributes, nowAttributes)});
      }
      wasAt = layoutWritten_[i].contentStart;
      nowAt = written[i].contentStart;
    }
    if (attributesOnly) return !changes.empty() && layout_.Restyle(changes);
  }
  // What changed lies inside one element of both markups: its content is
  // laid out anew.
  const size_t shorter = std::min(was.size(), html.size());
  size_t same = 0;
  while (same < shorter && was[same] == html[same]) ++same;
  // A tag the change begins or ends in is part of it.
  const std::vector<WrittenElement>* const both[] = {&written, &layoutWritten_};
  for (const std::vector<WrittenElement>* elements : both) {
    for (const WrittenElement& e : *elements) {
      if (e.start < same && same < e.contentStart) same = e.start;
      if (e.contentEnd < same && same < e.end) same = e.contentEnd;
    }
  }
  size_t sameEnd = 0;
  while (sameEnd < shorter - same && was[was.size() - 1 - sameEnd] == html[html.size() - 1 - sameEnd]) ++sameEnd;
  // Twice: where one markup's tag moves the end, the other's may hold it.
  for (const std::vector<WrittenElement>* elements : {both[0], both[1], both[0], both[1]}) {
    const size_t size = elements == &written ? html.size() : was.size();
    size_t end = size - sameEnd;
    for (const WrittenElement& e : *elements) {
      if (e.start < end && end < e.contentStart) end = e.contentStart;
      if (e.contentEnd < end && end < e.end) end = e.end;
    }
    sameEnd = std::min(sameEnd, size - end);
  }
  for (size_t k = written.size(); k-- > 0;) {
    const WrittenElement& now = written[k];
    if (now.start >= same || now.contentStart > same || now.contentEnd < html.size() - sameEnd) continue;
    // Elements that begin before the change are those of the last markup.
    if (k >= layoutWritten_.size()) return false;
    if (layoutWritten_[k].contentEnd < was.size() - sameEnd) continue;
    // Only its children from the one before the change to the one after.
    long after = -1, before = -1;
    size_t from = now.contentStart, to = now.contentEnd, childEnd = 0;
    const size_t changeEnd = html.size() - sameEnd;
    for (size_t j = k + 1; j < written.size() && written[j].start < now.contentEnd; ++j) {
      if (written[j].start < childEnd) continue;
      childEnd = written[j].end;
      if (written[j].end <= same) {
        after = layoutOrder_[j];
        from = written[j].end;
      } else if (written[j].start >= changeEnd) {
        before = layoutOrder_[j];
        to = written[j].start;
        break;
      }
    }
    return layout_.ReplaceContent(layoutOrder_[k], after, before, html.substr(from, to - from));
  }
  return false;
}

int PageView::ScrollWidth() { return std::max(layout().ContentWidth(), ViewWidth()); }

int PageView::ScrollHeight() { return std::max(layout().ContentHeight(), ViewHeight()); }

void PageView::ScrollTo(int32_t x, int32_t y) {
  scrollX_ = std::clamp<int32_t>(x, 0, std::max(0, ScrollWidth() - ViewWidth()));
  scrollY_ = std::clamp<int32_t>(y, 0, std::max(0, ScrollHeight() - ViewHeight()));
}

void PageView::Paint(_cairo* cr, int32_t x, int32_t y, int32_t width, int32_t height) {
  layout().Draw(cr, x, y, width, height);
  page_.load_.PlaceFrames();
  if (Node* frameset = RootFrameset(page_.dom())) {
    std::vector<FrameGap> gaps;
    FramesetCells(*frameset, 0, 0, FramesetWidth(), ViewHeight(), kMaxPageFrames, &gaps);
    PaintFrameGaps(cr, gaps, x, y);
  }
  for (PageLoad::Frame& frame : page_.load_.frames()) {
    if (!frame.page || frame.width <= 0 || frame.height <= 0) continue;
    PaintFrame(cr, frame.x - x, frame.y - y, frame.width, frame.height, [&](_cairo* inside) {
      PageView& view = frame.page->view_;
      view.Paint(inside, view.scrollX_, view.scrollY_, frame.width, frame.height);
    });
  }
}

bool PageView::Draw(HDC dc, const RECT& bounds) {
  const int32_t viewW = page_.engine_.viewWidth(), viewH = page_.engine_.viewHeight();
  return PaintView(dc, bounds, viewW, viewH, [&](_cairo* cr) { Paint(cr, scrollX_, scrollY_, viewW, viewH); });
}

Node* PageView::ElementAtView(int32_t x, int32_t y, Page** page) {
  Layout& l = layout();
  *page = &page_;
  page_.load_.PlaceFrames();
  for (PageLoad::Frame& frame : page_.load_.frames()) {
    const int32_t fx = x + scrollX_ - frame.x, fy = y + scrollY_ - frame.y;
    if (frame.page && fx >= 0 && fy >= 0 && fx < frame.width && fy < frame.height) {
      return frame.page->view_.ElementAtView(fx, fy, page);
    }
  }
  long index = l.ElementAt(x + scrollX_, y + scrollY_, scrollX_, scrollY_, kLayoutNodeAttribute);
  if (index < 0 || static_cast<size_t>(index) >= layoutNodes_.size()) return nullptr;
  return layoutNodes_[static_cast<size_t>(index)];
}

long PageView::LayoutIndex(Node* node) {
  layout();
  // A node gone from the page may keep its number a while.
  auto it = nodeIndexes_.find(node);
  if (it == nodeIndexes_.end() || static_cast<size_t>(it->second) >= layoutNodes_.size() ||
      layoutNodes_[static_cast<size_t>(it->second)] != node) {
    return -1;
  }
  return it->second;
}

LaidOutBox PageView::BoxOf(Node* node) {
  long index = LayoutIndex(node);
  if (index < 0) return {};
  auto kept = layoutBoxes_.find(index);
  if (kept == layoutBoxes_.end()) kept = layoutBoxes_.emplace(index, layout_.Box(kLayoutNodeAttribute, index)).first;
  LaidOutBox box = kept->second;
  if (box.fixed) {
    box.x += scrollX_;
    box.y += scrollY_;
  }
  return box;
}

std::string PageView::LaidOutStyle(Node* node, const std::string& property) {
  long index = LayoutIndex(node);
  return index < 0 ? std::string() : layout_.StyleOf(kLayoutNodeAttribute, index, property);
}

}  // namespace platform::browser
