#include "platform/browser/PageView.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_map>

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

void PageView::ChargeFor(const std::string& html) {
  GiveCharge();
  // The layout's copies of the page, and the markup kept to compare, count
  // against its cap with the rest.
  const size_t charge = Layout::BytesFor(html) + html.size();
  page_.dom().memory().Take(charge);
  layoutCharge_ = charge;
}

int32_t PageView::ViewWidth() const {
  if (!page_.parent()) return page_.engine_.clientWidth();
  page_.parent()->load_.PlaceNewFrames();
  return frameWidth_;
}

int32_t PageView::ViewHeight() const {
  if (!page_.parent()) return page_.engine_.viewHeight();
  page_.parent()->load_.PlaceNewFrames();
  return frameHeight_;
}

int32_t PageView::FramesetWidth() const {
  if (!page_.parent()) return page_.engine_.viewWidth();
  page_.parent()->load_.PlaceNewFrames();
  return frameWidth_;
}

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
        std::vector<WrittenElement> written;
        wasOrder_ = std::move(layoutOrder_);
        std::string html = Markup(true, &written);
        layout_.SetNodes(&layoutNodes_);
        if (html == layoutHtml_) {
          layoutStamp_ = markupStamp_;
          layoutUsage_ = markupUsage_;
          done = true;
        } else if (Update(html, written)) {
          ++layoutRestyles_;
          layoutBoxes_.clear();
          ChargeFor(html);
          layoutHtml_ = std::move(html);
          layoutWritten_ = std::move(written);
          layoutStamp_ = markupStamp_;
          layoutUsage_ = markupUsage_;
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
        ChargeFor(html);
        layout_.Build(html, &layoutNodes_, w, h, page_.dom().quirks(), page_.dom().limitedQuirks());
        ++layoutBuilds_;
        layoutHtml_ = std::move(html);
        layoutWritten_ = std::move(written);
        layoutStamp_ = markupStamp_;
        layoutUsage_ = markupUsage_;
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

// The element name of the start tag `tag`.
std::string_view TagName(std::string_view tag) { return tag.substr(1, tag.find_first_of(" >") - 1); }

// What differs between the attributes `was` and `now`: each name with its
// value now, none where it went.
std::vector<std::pair<std::string, std::optional<std::string>>> ChangedAttributes(
    const std::vector<std::pair<std::string, std::string>>& was,
    const std::vector<std::pair<std::string, std::string>>& now) {
  std::vector<std::pair<std::string, std::optional<std::string>>> changed;
  auto named = [](const std::vector<std::pair<std::string, std::string>>& list, const std::string& name) {
    return std::find_if(list.begin(), list.end(), [&name](const auto& a) { return a.first == name; });
  };
  for (const auto& attribute : now) {
    if (attribute.first == kLayoutNodeAttribute) continue;
    auto old = named(was, attribute.first);
    if (old == was.end() || old->second != attribute.second) changed.emplace_back(attribute.first, attribute.second);
  }
  for (const auto& attribute : was) {
    if (attribute.first == kLayoutNodeAttribute) continue;
    if (named(now, attribute.first) == now.end()) changed.emplace_back(attribute.first, std::nullopt);
  }
  return changed;
}

// The change of element `index` from start tag `was` to `now`; false
// where another element stands there (a node that took the number of one
// removed, at its address) or a tag reads otherwise.
bool ReadAttributeChange(long index, std::string_view was, std::string_view now, AttributeChange* change) {
  if (TagName(was) != TagName(now)) return false;
  std::vector<std::pair<std::string, std::string>> wasAttributes, nowAttributes;
  if (!ReadStartTag(was, &wasAttributes) || !ReadStartTag(now, &nowAttributes)) return false;
  *change = {index, ChangedAttributes(wasAttributes, nowAttributes)};
  return true;
}

}  // namespace

std::string PageView::Markup(bool keepIndexes, std::vector<WrittenElement>* written) {
  if (!keepIndexes) nodeIndexes_.clear();
  markupStamp_ = ChangeStamp();
  // Elements no change reached since the layout's markup are copied from
  // it, where every change since was stamped and that markup was whole.
  const bool reusing = keepIndexes && layoutBuilt_ && !layoutWritten_.empty() &&
                       page_.dom().unmarkedAt() <= layoutVersion_ && !layoutUsage_.cut && !layoutUsage_.rowsRead;
  std::vector<Node*> wasNodes = std::move(layoutNodes_);
  std::vector<size_t> wasEntry;
  if (reusing) {
    wasEntry.assign(wasNodes.size(), SIZE_MAX);
    for (size_t k = 0; k < wasOrder_.size(); ++k) wasEntry[static_cast<size_t>(wasOrder_[k])] = k;
  }
  // A run of edits numbers each new node past all before; past twice the
  // nodes written, the page is numbered anew.
  layoutNodes_.assign(reusing ? wasNodes.size() : 0, nullptr);
  layoutOrder_.clear();
  long next = static_cast<long>(nodeIndexes_.size());
  SerializeReuse reuse;
  reuse.was = layoutHtml_;
  reuse.wasWritten = &layoutWritten_;
  reuse.since = layoutStamp_;
  reuse.height = layoutUsage_.deepest;
  reuse.entryOf = [&](const Node* n) {
    auto it = nodeIndexes_.find(n);
    if (it == nodeIndexes_.end()) return SIZE_MAX;
    const size_t index = static_cast<size_t>(it->second);
    return index < wasEntry.size() && wasNodes[index] == n ? wasEntry[index] : SIZE_MAX;
  };
  reuse.copied = [&](size_t from, size_t to) {
    for (size_t k = from; k < to; ++k) {
      const size_t index = static_cast<size_t>(wasOrder_[k]);
      layoutNodes_[index] = wasNodes[index];
      layoutOrder_.push_back(wasOrder_[k]);
    }
  };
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
      written, reusing ? &reuse : nullptr, reusing ? layoutUsage_ : SerializeUsage{}, &markupUsage_);
  if (keepIndexes && (nodeIndexes_.size() > 2 * layoutOrder_.size() + 1024 || (reusing && markupUsage_.cut))) {
    // Nodes removed since hold their numbers: number the page anew. A
    // markup whose copies may read otherwise is written anew too.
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
    std::vector<std::pair<long, long>> retags;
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
        AttributeChange change;
        if (!ReadAttributeChange(layoutOrder_[i], before, after, &change)) return false;
        // Another node written where the last markup had one: the layout's
        // element stands for it now.
        if (wasOrder_[i] != layoutOrder_[i]) retags.emplace_back(wasOrder_[i], layoutOrder_[i]);
        if (!change.attributes.empty()) changes.push_back(std::move(change));
      }
      wasAt = layoutWritten_[i].contentStart;
      nowAt = written[i].contentStart;
    }
    if (attributesOnly) {
      return (!changes.empty() || !retags.empty()) && layout_.Retag(retags) &&
             (changes.empty() || layout_.Restyle(changes));
    }
  }
  return UpdateBetween(html, written, 0, html.size(), 0, was.size(), SIZE_MAX, SIZE_MAX, 0);
}

namespace {

// The element of `elements` whose start tag begins at `start`; its count for none.
size_t ElementAt(const std::vector<WrittenElement>& elements, size_t start) {
  auto it = std::lower_bound(elements.begin(), elements.end(), start,
                             [](const WrittenElement& e, size_t at) { return e.start < at; });
  return it != elements.end() && it->start == start ? static_cast<size_t>(it - elements.begin()) : elements.size();
}

// The elements right inside element `k` of `elements` (all for none), in
// `html`, whose tags lie within [from, to): not scripts, which the layout
// holds as text of its own.
std::vector<size_t> ChildrenWithin(const std::string& html, const std::vector<WrittenElement>& elements, size_t k,
                                   size_t from, size_t to) {
  std::vector<size_t> children;
  size_t childEnd = 0;
  for (size_t j = k == SIZE_MAX ? 0 : k + 1; j < elements.size() && elements[j].start < to; ++j) {
    if (elements[j].start < childEnd) continue;
    childEnd = elements[j].end;
    const bool script = html.compare(elements[j].start, 7, "<script") == 0 &&
                        (html[elements[j].start + 7] == ' ' || html[elements[j].start + 7] == '>');
    if (elements[j].start >= from && elements[j].end <= to && !script) children.push_back(j);
  }
  return children;
}

}  // namespace

bool PageView::UpdateBetween(const std::string& html, const std::vector<WrittenElement>& written, size_t from,
                             size_t to, size_t wasFrom, size_t wasTo, size_t within, size_t wasWithin,
                             int depth) {
  const std::string& was = layoutHtml_;
  // The change, past what both windows begin and end with alike.
  const size_t shorter = std::min(to - from, wasTo - wasFrom);
  size_t same = 0;
  while (same < shorter && was[wasFrom + same] == html[from + same]) ++same;
  // A tag the change begins or ends in is part of it.
  for (const WrittenElement& e : written) {
    if (e.start < from + same && from + same < e.contentStart) same = e.start - from;
    if (e.contentEnd < from + same && from + same < e.end) same = e.contentEnd - from;
  }
  for (const WrittenElement& e : layoutWritten_) {
    if (e.start < wasFrom + same && wasFrom + same < e.contentStart) same = e.start - wasFrom;
    if (e.contentEnd < wasFrom + same && wasFrom + same < e.end) same = e.contentEnd - wasFrom;
  }
  size_t sameEnd = 0;
  while (sameEnd < shorter - same && was[wasTo - 1 - sameEnd] == html[to - 1 - sameEnd]) ++sameEnd;
  // Twice: where one markup's tag moves the end, the other's may hold it.
  for (int round = 0; round < 2; ++round) {
    for (const auto* elements : {&written, static_cast<const std::vector<WrittenElement>*>(&layoutWritten_)}) {
      const size_t end = elements == &written ? to : wasTo;
      size_t at = end - sameEnd;
      for (const WrittenElement& e : *elements) {
        if (e.start < at && at < e.contentStart) at = e.contentStart;
        if (e.contentEnd < at && at < e.end) at = e.end;
      }
      sameEnd = std::min(sameEnd, end - at);
    }
  }
  const size_t changeFrom = from + same, changeTo = to - sameEnd;
  const size_t wasChangeTo = wasTo - sameEnd;
  // The innermost element that holds the change in both markups.
  size_t k = within, wasK = wasWithin;
  for (size_t j = written.size(); j-- > 0;) {
    const WrittenElement& now = written[j];
    if (now.start < from || now.end > to || now.contentStart > changeFrom || now.contentEnd < changeTo) continue;
    // Elements that begin before the change are those of the last markup.
    const size_t old = ElementAt(layoutWritten_, wasFrom + (now.start - from));
    if (old == layoutWritten_.size() || layoutWritten_[old].contentEnd < wasChangeTo) continue;
    k = j;
    wasK = old;
    break;
  }
  if (k == SIZE_MAX || wasK >= layoutWritten_.size()) return false;
  // Only its children from the one before the change to the one after.
  long after = -1, before = -1;
  size_t sliceFrom = written[k].contentStart, sliceTo = written[k].contentEnd;
  for (size_t j : ChildrenWithin(html, written, k, written[k].contentStart, written[k].contentEnd)) {
    if (written[j].end <= changeFrom) {
      after = layoutOrder_[j];
      sliceFrom = written[j].end;
    } else if (written[j].start >= changeTo) {
      before = layoutOrder_[j];
      sliceTo = written[j].start;
      break;
    }
  }
  // Little to read again: it is read whole. Else the children that a
  // change did not reach keep their boxes and styles.
  constexpr size_t kReadWholeBytes = 1024;
  if (sliceTo - sliceFrom <= kReadWholeBytes || depth >= 4) {
    return layout_.ReplaceContent(layoutOrder_[k], after, before, html.substr(sliceFrom, sliceTo - sliceFrom));
  }
  // The children between that are the same nodes are taken one by one,
  // those that changed inside each in place, and what stands between them
  // anew.
  const size_t wasSliceFrom = layoutWritten_[wasK].contentStart + (sliceFrom - written[k].contentStart);
  const size_t wasSliceTo = layoutWritten_[wasK].contentEnd - (written[k].contentEnd - sliceTo);
  const std::vector<size_t> now = ChildrenWithin(html, written, k, sliceFrom, sliceTo);
  const std::vector<size_t> then = ChildrenWithin(was, layoutWritten_, wasK, wasSliceFrom, wasSliceTo);
  std::unordered_map<long, size_t> thenAt;  // by node index
  for (size_t i = 0; i < then.size(); ++i) thenAt.emplace(wasOrder_[then[i]], i);
  long kept = after;  // the last child kept
  size_t nowAt = sliceFrom, wasAt = wasSliceFrom;
  size_t t = 0;
  for (size_t i = 0; i <= now.size();) {
    // The next child of both, in order, from child i on.
    size_t j = i, u = then.size();
    for (; j < now.size(); ++j) {
      auto found = thenAt.find(layoutOrder_[now[j]]);
      // A node of another name in its place (its number was freed and
      // given again) is new content.
      if (found != thenAt.end() && found->second >= t &&
          TagName(StartTag(html, written[now[j]])) == TagName(StartTag(was, layoutWritten_[then[found->second]]))) {
        u = found->second;
        break;
      }
    }
    const size_t nowEnd = j < now.size() ? written[now[j]].start : sliceTo;
    const size_t wasEnd = j < now.size() ? layoutWritten_[then[u]].start : wasSliceTo;
    if (std::string_view(html).substr(nowAt, nowEnd - nowAt) != std::string_view(was).substr(wasAt, wasEnd - wasAt) &&
        !layout_.ReplaceContent(layoutOrder_[k], kept, j < now.size() ? layoutOrder_[now[j]] : before,
                                html.substr(nowAt, nowEnd - nowAt))) {
      return false;
    }
    if (j == now.size()) break;
    const WrittenElement& n = written[now[j]];
    const WrittenElement& w = layoutWritten_[then[u]];
    const std::string_view nowTag = StartTag(html, n), wasTag = StartTag(was, w);
    AttributeChange change;
    if (nowTag != wasTag &&
        (!ReadAttributeChange(layoutOrder_[now[j]], wasTag, nowTag, &change) || !layout_.Restyle({change}))) {
      return false;
    }
    if (std::string_view(html).substr(n.contentStart, n.end - n.contentStart) !=
            std::string_view(was).substr(w.contentStart, w.end - w.contentStart) &&
        !UpdateBetween(html, written, n.contentStart, n.contentEnd, w.contentStart, w.contentEnd, now[j], then[u],
                       depth + 1)) {
      return false;
    }
    kept = layoutOrder_[now[j]];
    nowAt = n.end;
    wasAt = w.end;
    i = j + 1;
    t = u + 1;
  }
  return true;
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
