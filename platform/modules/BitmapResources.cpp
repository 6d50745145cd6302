#include "platform/modules/BitmapResources.h"

#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace platform {

namespace {

struct Table {
  std::mutex lock;
  std::map<std::pair<HMODULE, uint16_t>, std::vector<uint8_t>> bitmaps;
};

Table& Bitmaps() {
  static Table table;
  return table;
}

}  // namespace

void SetModuleBitmap(HMODULE module, uint16_t id, const void* bytes, size_t size) {
  Table& t = Bitmaps();
  std::lock_guard<std::mutex> hold(t.lock);
  const auto* p = static_cast<const uint8_t*>(bytes);
  t.bitmaps[{module, id}] = std::vector<uint8_t>(p, p + (p ? size : 0));
}

void ClearModuleBitmaps() {
  Table& t = Bitmaps();
  std::lock_guard<std::mutex> hold(t.lock);
  t.bitmaps.clear();
}

const void* FindModuleBitmap(HMODULE module, uint16_t id, size_t* size) {
  Table& t = Bitmaps();
  std::lock_guard<std::mutex> hold(t.lock);
  auto found = t.bitmaps.find({module, id});
  if (found == t.bitmaps.end() || found->second.empty()) return nullptr;
  if (size) *size = found->second.size();
  return found->second.data();
}

}  // namespace platform
