/*
 * Opens the library in the constructor and answers ordinal lookups from its exported table; every
 * address handed out points into the library, so use none after the destructor's dlclose.
 */
#include "KorvexHost.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>

KorvexHost::KorvexHost(const std::string& path) {
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    ADD_FAILURE() << "cannot load " << path << ": " << dlerror();
    return;
  }
  table_ = static_cast<const KorvexOrdinal*>(dlsym(handle_, "korvex_ordinals"));
  auto* count = static_cast<const uint32_t*>(dlsym(handle_, "korvex_ordinal_count"));
  if (!table_ || !count) {
    ADD_FAILURE() << "libkorvex.so exports no ordinal table";
    return;
  }
  count_ = *count;
}

KorvexHost::~KorvexHost() {
  if (handle_) dlclose(handle_);
}

void* KorvexHost::Ordinal(uint32_t ordinal) const {
  const KorvexOrdinal* end = table_ + count_;
  // Binary search needs ascending ordinals; a failed load leaves count_ 0, an empty range that
  // yields null.
  const KorvexOrdinal* it = std::lower_bound(
      table_, end, ordinal, [](const KorvexOrdinal& entry, uint32_t wanted) { return entry.ordinal < wanted; });
  return it != end && it->ordinal == ordinal ? it->address : nullptr;
}
