#include "platform/modules/Resources.h"

#include <dlfcn.h>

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
  Dl_info info{};
  if (!dladdr(address, &info) || !info.dli_fname) return nullptr;
  void* handle = dlopen(info.dli_fname, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  if (handle) dlclose(handle);  // the object stays loaded: it holds `address`
  return reinterpret_cast<HMODULE>(handle);
}

}  // namespace platform
