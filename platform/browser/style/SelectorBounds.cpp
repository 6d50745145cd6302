/*
 * Narrows a style sheet to the rules worth trying on one element. The first request for a sheet
 * builds an index that files each rule under one key of its rightmost compound; later requests
 * gather the lists for the element's tag, id and classes, put them back in sheet order and drop
 * rules whose ancestor keys the element's ancestors lack. The index only proposes: keys are folded
 * and hashed, so a candidate may still fail to match. A running count of tried rules ends the work
 * once the budget is spent, until Reset.
 */
#include "platform/browser/style/SelectorBounds.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace platform::browser {

namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  if (std::none_of(out.begin(), out.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) return out;
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

// A sheet's rules by what their rightmost compound requires: an id, a
// class, a tag or none of them. Positions rise in each list.
struct StyleMatching::Index {
  std::unordered_map<std::string, std::vector<uint32_t>> byId, byClass, byTag;
  std::vector<uint32_t> anyElement;
  std::vector<AncestorFilter> ancestorsNeeded;  // by position
  std::vector<uint32_t> picked;
  uint64_t serial;  // of the sheet it was made for

  // Files each rule in exactly one list, the id first, then the class, then the tag: `p.note#top`
  // stands under the id "top" alone. An element must meet the whole compound, so finding the rule
  // by one of its keys is enough.
  explicit Index(const RuleSheet& sheet) : serial(sheet.serial()) {
    const std::vector<StyleRule>& rules = sheet.rules();
    ancestorsNeeded.resize(rules.size());
    byClass.reserve(rules.size() / 2);
    std::string id, cls, tag;
    for (uint32_t i = 0; i < rules.size(); ++i) {
      const Selector& selector = *rules[i].selector;
      selector.AncestorKeys([&](std::string_view key) { ancestorsNeeded[i].AddKey(key); });
      selector.SubjectKeys(&id, &cls, &tag);
      std::vector<uint32_t>& list = !id.empty()    ? byId[Lower(id)]
                                    : !cls.empty() ? byClass[Lower(cls)]
                                    : !tag.empty() ? byTag[tag]
                                                   : anyElement;
      list.push_back(i);
    }
  }

  std::vector<const std::vector<uint32_t>*> lists;  // of the element asking

  void Add(const std::unordered_map<std::string, std::vector<uint32_t>>& byKey, const std::string& key) {
    auto found = byKey.find(key);
    if (found != byKey.end()) lists.push_back(&found->second);
  }
};

StyleMatching::StyleMatching() = default;
StyleMatching::~StyleMatching() = default;

void StyleMatching::ForgetRules() { indexes_.clear(); }

void StyleMatching::Reset() {
  trials_ = 0;
  handedOn_ = 0;
  steps_ = 0;
}

const std::vector<RuleCandidate>& StyleMatching::Candidates(const RuleSheet& sheet, const char* tag,
                                                            const char* id, const char* classes,
                                                            const AncestorFilter& ancestors) {
  std::unique_ptr<Index>& index = indexes_[&sheet];
  // The map is keyed by the sheet's address, so only the serial tells that the rules there have
  // changed since the index was made. Positions from a stale index would point at the wrong rules.
  if (!index || index->serial != sheet.serial()) index = std::make_unique<Index>(sheet);
  Index& x = *index;
  picked_.clear();
  if (trials_ >= kMaxRuleTrials) return picked_;  // spent: the rest of the page keeps the styles it has
  x.lists.clear();
  if (!x.anyElement.empty()) x.lists.push_back(&x.anyElement);
  if (tag) x.Add(x.byTag, Lower(tag));
  if (id && *id) x.Add(x.byId, Lower(id));
  if (classes) {
    std::string all = Lower(classes);
    for (size_t at = 0; at < all.size();) {
      size_t end = all.find_first_of(" \t\n\f\r", at);
      if (end == std::string::npos) end = all.size();
      // Runs of whitespace give empty pieces, which are no class.
      if (end > at) x.Add(x.byClass, all.substr(at, end - at));
      at = end + 1;
    }
  }
  x.picked.clear();
  for (const std::vector<uint32_t>* list : x.lists) x.picked.insert(x.picked.end(), list->begin(), list->end());
  // Each list already rises, so one alone needs no sorting. Joined lists do, to get back to the
  // sheet's order, and a class named twice in the attribute brings its list in twice.
  if (x.lists.size() > 1) {
    std::sort(x.picked.begin(), x.picked.end());
    x.picked.erase(std::unique(x.picked.begin(), x.picked.end()), x.picked.end());
  }
  trials_ += x.picked.size();
  // The overrun stays in the count: at 1,999,990 trials, 20 more make 2,000,010, this element gets
  // no rules, and neither does any later one until Reset.
  if (trials_ > kMaxRuleTrials) return picked_;
  const std::vector<StyleRule>& all = sheet.rules();
  for (uint32_t i : x.picked) {
    if (ancestors.Covers(x.ancestorsNeeded[i])) picked_.push_back({&all[i]});
  }
  handedOn_ += picked_.size();
  return picked_;
}

void AncestorFilter::AddKey(std::string_view key) {
  // Two bits a key, from halves of one hash of its lower case.
  uint64_t hash = 14695981039346656037ull;
  // Case is folded as in Lower, so that a rule's key and an element's key set the same bits. Tags,
  // ids and classes share the bits with no mark of their kind, which can only let more rules
  // through.
  for (char c : key) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  }
  for (uint64_t bit : {hash & 255, (hash >> 32) & 255}) bits_[bit / 64] |= uint64_t{1} << (bit % 64);
}

void AncestorFilter::Add(const char* tag, const char* id, const char* classes) {
  if (tag && *tag) AddKey(tag);
  if (id && *id) AddKey(id);
  if (!classes) return;
  const std::string_view all = classes;
  for (size_t at = 0; at < all.size();) {
    size_t end = all.find_first_of(" \t\n\f\r", at);
    if (end == std::string_view::npos) end = all.size();
    if (end > at) AddKey(all.substr(at, end - at));
    at = end + 1;
  }
}

void AncestorFilter::Merge(const AncestorFilter& other) {
  for (int i = 0; i < 4; ++i) bits_[i] |= other.bits_[i];
}

// Tests that the required bits are a subset of these. A rule that needs no ancestor has no bits
// and passes; a clash of hashes may let a rule through, but never holds back one whose keys were
// all added.
bool AncestorFilter::Covers(const AncestorFilter& required) const {
  for (int i = 0; i < 4; ++i) {
    if ((required.bits_[i] & ~bits_[i]) != 0) return false;
  }
  return true;
}

}  // namespace platform::browser
