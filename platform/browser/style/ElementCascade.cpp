#include "platform/browser/style/ElementCascade.h"

#include <type_traits>
#include <utility>

#include "platform/browser/document/Dom.h"

namespace platform::browser {

namespace {

// What the library holds for one parsed declaration block, roughly.
constexpr size_t kParsedBlockBytes = 512;

// The library's style holds nothing but its map of properties (beside a
// static table), gives no way to read them all, and copies the map where
// it would move it: the map is read and handed over as such.
static_assert(!std::is_polymorphic_v<litehtml::style>);
static_assert(sizeof(litehtml::style) == sizeof(litehtml::props_map));

void SwapDeclarations(litehtml::style& a, litehtml::style& b) {
  std::swap(*reinterpret_cast<litehtml::props_map*>(&a), *reinterpret_cast<litehtml::props_map*>(&b));
}

}  // namespace

bool CascadedImportant(const litehtml::style& style, const char* name) {
  const auto& props = *reinterpret_cast<const litehtml::props_map*>(&style);
  auto found = props.find(name);
  return found != props.end() && found->second.m_important;
}

void AppendDeclared(const litehtml::style& style, std::string& out) {
  for (const auto& [name, value] : *reinterpret_cast<const litehtml::props_map*>(&style)) {
    out += name;
    out += value.m_important ? '\1' : '\0';
    out += value.m_value;
    out += '\0';
  }
}

DeclarationCache::~DeclarationCache() { Clear(); }

const litehtml::style* DeclarationCache::Find(const std::string& text, const std::string& base) {
  if (text.find("var(") != std::string::npos) return nullptr;
  std::string key = std::to_string(text.size()) + ':' + text + base;
  if (auto found = parsed_.find(key); found != parsed_.end()) return &found->second;
  // Its key, and its values about as long again, in the map's node.
  const size_t bytes = key.size() * 2 + kParsedBlockBytes;
  if (memory_ && !memory_->TryTake(bytes)) return nullptr;
  bytes_ += bytes;
  litehtml::style& parsed = parsed_[std::move(key)];
  parsed.add(text.c_str(), base.c_str(), nullptr);
  return &parsed;
}

void DeclarationCache::Clear() {
  if (memory_) memory_->Give(bytes_);
  bytes_ = 0;
  parsed_.clear();
}

void ElementCascade::BeginAnew() {
  if (!taken_) return;
  declared_.clear();
  variables_.Clear();
  taken_ = false;
}

void ElementCascade::AddRule(const std::string& text, const std::string& base, DeclarationCache* cache,
                             const litehtml::element& element) {
  BeginAnew();
  // Combining the parsed declarations gives what parsing them onto the
  // cascade gives: the same values, and !important kept the same way.
  if (const litehtml::style* parsed = cache ? cache->Find(text, base) : nullptr) {
    declared_.combine(*parsed);
  } else {
    declared_.add(text.c_str(), base.c_str(), &element);
  }
  variables_.Add(text);
}

void ElementCascade::AddDeclared(const litehtml::style& declared) {
  BeginAnew();
  declared_.combine(declared);
}

void ElementCascade::AddHints(const std::string& text, const litehtml::element& element) {
  BeginAnew();
  declared_.add(text.c_str(), nullptr, &element);
}

std::shared_ptr<const VariableScope> ElementCascade::TakeComputed(
    litehtml::style& computed, const std::string& own, const std::shared_ptr<const VariableScope>& inherited,
    const litehtml::element& element) {
  BeginAnew();
  // The style attribute comes after the rules.
  if (!own.empty()) {
    declared_.add(own.c_str(), nullptr, &element);
    variables_.Add(own);
  }
  computed.clear();
  SwapDeclarations(computed, declared_);
  taken_ = true;
  return variables_.Resolve(computed, inherited);
}

void ElementCascade::Drop() {
  declared_.clear();
  variables_.Clear();
  taken_ = true;
}

}  // namespace platform::browser
