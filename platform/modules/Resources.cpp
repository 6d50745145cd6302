#include "platform/modules/Resources.h"

#include <dlfcn.h>
#include <link.h>

#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <vector>

namespace platform {
namespace {

struct Resource {
  std::vector<uint8_t> bytes;
};

std::mutex g_mutex;
// Entries are never moved or freed before ClearModuleResources, so handles
// (the entry's address) stay valid.
std::map<std::tuple<HMODULE, uintptr_t, uintptr_t>, std::unique_ptr<Resource>> g_resources;

bool integer(const WCHAR* name) { return reinterpret_cast<uintptr_t>(name) <= 0xFFFF; }

}  // namespace

void SetModuleResource(HMODULE module, const WCHAR* type, const WCHAR* name, const void* bytes, size_t size) {
  if (!integer(type) || !integer(name)) return;
  if (!bytes) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_resources.erase({module, reinterpret_cast<uintptr_t>(type), reinterpret_cast<uintptr_t>(name)});
    return;
  }
  auto resource = std::make_unique<Resource>();
  const auto* begin = static_cast<const uint8_t*>(bytes);
  resource->bytes.assign(begin, begin + size);
  std::lock_guard<std::mutex> lock(g_mutex);
  auto& slot = g_resources[{module, reinterpret_cast<uintptr_t>(type), reinterpret_cast<uintptr_t>(name)}];
  if (slot) slot->bytes = std::move(resource->bytes);
  else slot = std::move(resource);
}

void ClearModuleResources() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_resources.clear();
}

void ClearModuleResources(const WCHAR* type) {
  std::lock_guard<std::mutex> lock(g_mutex);
  std::erase_if(g_resources, [type](const auto& entry) {
    return std::get<1>(entry.first) == reinterpret_cast<uintptr_t>(type);
  });
}

HRSRC FindResourceW(HMODULE module, const WCHAR* name, const WCHAR* type) {
  if (!integer(type) || !integer(name)) return nullptr;
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = g_resources.find({module, reinterpret_cast<uintptr_t>(type), reinterpret_cast<uintptr_t>(name)});
  return it == g_resources.end() ? nullptr : reinterpret_cast<HRSRC>(it->second.get());
}

HGLOBAL LoadResource(HMODULE, HRSRC resource) { return reinterpret_cast<HGLOBAL>(resource); }

void* LockResource(HGLOBAL loaded) {
  return loaded ? reinterpret_cast<Resource*>(loaded)->bytes.data() : nullptr;
}

DWORD SizeofResource(HMODULE, HRSRC resource) {
  return resource ? DWORD(reinterpret_cast<Resource*>(resource)->bytes.size()) : 0;
}

HMODULE ModuleOfAddress(const void* address) {
  // The loader's handle of an object is its link map (dlopen answers the same
  // pointer, for the program too); reading it loads nothing, so it also works
  // while the object is being loaded or unloaded.
  Dl_info info{};
  link_map* map = nullptr;
  if (!address || !dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP)) return nullptr;
  return reinterpret_cast<HMODULE>(map);
}

}  // namespace platform
