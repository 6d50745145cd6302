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
    std::vector<Node*> builtNodes;
    builtNodes.swap(layoutNodes_);
    layoutIndex_.clear();
    try {
      std::vector<std::pair<size_t, size_t>> tags;
      std::string html = LayoutMarkup(
          page_.dom().root(),
          [&](const Node* n) {
            layoutNodes_.push_back(const_cast<Node*>(n));
            return std::string(" ") + kLayoutNodeAttribute + "=\"" + std::to_string(layoutNodes_.size() - 1) + "\"";
          },
          &tags);
      layout_.SetNodes(&layoutNodes_);
      // Changes a script undid, or that left the markup as it was (a value
      // set again), and pictures that are only drawn arriving, lay out as
      // the last build did: its boxes stand, by the same indexes. Changed
      // styles of the same elements are worked out again in place.
      const bool rebuild = !layoutBuilt_ || layoutWidth_ != w || layoutHeight_ != h ||
                           (resourcesMoved && layout_.ResourcesChangedIt());
      if (!rebuild && html != layoutHtml_ && builtNodes == layoutNodes_ && Restyle(html, tags)) {
        ++layoutRestyles_;
        layoutBoxes_.clear();
        layoutHtml_ = std::move(html);
        layoutTags_ = std::move(tags);
      } else if (rebuild || html != layoutHtml_) {
        layoutBoxes_.clear();
        layoutHtml_.clear();
        layoutTags_.clear();
        layoutBuilt_ = false;
        GiveCharge();
        // The layout's copies of the page, and the markup kept to compare,
        // count against its cap with the rest.
        const size_t charge = Layout::BytesFor(html) + html.size();
        page_.dom().memory().Take(charge);
        layoutCharge_ = charge;
        layout_.Build(html, &layoutNodes_, w, h, page_.dom().quirks(), page_.dom().limitedQuirks());
        ++layoutBuilds_;
        layoutHtml_ = std::move(html);
        layoutTags_ = std::move(tags);
        layoutBuilt_ = true;
      }
    } catch (const std::bad_alloc&) {
      // Past the page's memory cap, or the system's: the page is shown empty.
      layoutNodes_.clear();
      layoutBoxes_.clear();
      layoutHtml_.clear();
      layoutTags_.clear();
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

bool PageView::Restyle(const std::string& html, const std::vector<std::pair<size_t, size_t>>& tags) {
  if (tags.size() != layoutTags_.size()) return false;
  std::vector<AttributeChange> changes;
  size_t was = 0, now = 0;
  for (size_t i = 0; i <= tags.size(); ++i) {
    // What stands between the start tags is as it was.
    const size_t wasEnd = i < tags.size() ? layoutTags_[i].first : layoutHtml_.size();
    const size_t nowEnd = i < tags.size() ? tags[i].first : html.size();
    if (std::string_view(html).substr(now, nowEnd - now) != std::string_view(layoutHtml_).substr(was, wasEnd - was)) {
      return false;
    }
    if (i == tags.size()) break;
    const std::string_view before = std::string_view(layoutHtml_).substr(wasEnd, layoutTags_[i].second - wasEnd);
    const std::string_view after = std::string_view(html).substr(nowEnd, tags[i].second - nowEnd);
    if (before != after) {
      std::vector<std::pair<std::string, std::string>> wasAttributes, nowAttributes;
      if (!ReadStartTag(before, &wasAttributes) || !ReadStartTag(after, &nowAttributes)) return false;
      changes.push_back({static_cast<long>(i), ChangedAttributes(wasAttributes, nowAttributes)});
    }
    was = layoutTags_[i].second;
    now = tags[i].second;
  }
  return !changes.empty() && layout_.Restyle(changes);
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
  if (layoutIndex_.empty()) {
    for (size_t i = 0; i < layoutNodes_.size(); ++i) layoutIndex_.emplace(layoutNodes_[i], static_cast<long>(i));
  }
  auto it = layoutIndex_.find(node);
  return it == layoutIndex_.end() ? -1 : it->second;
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
