// Map, Set and WeakMap (ScriptCollections.js) and the two natives they are
// built on.

#include <atomic>
#include <cstdio>
#include <string>

#include "platform/browser/script/ScriptBindings.h"

namespace platform::browser {

extern const char kCollections[];

namespace {

// An object's (or symbol's) heap address: a map holds its keys, so no
// other value takes the address while the key is in it.
duk_ret_t IdentityFn(duk_context* ctx) {
  char text[2 * sizeof(void*) + 1];
  std::snprintf(text, sizeof text, "%zx", reinterpret_cast<size_t>(duk_get_heapptr(ctx, 0)));
  duk_push_string(ctx, text);
  return 1;
}

// Hidden symbols are skipped by enumeration, by proxies' traps and by
// getOwnPropertySymbols.
duk_ret_t HiddenKeyFn(duk_context* ctx) {
  static std::atomic<unsigned long long> serial{0};
  const std::string key = std::string(DUK_HIDDEN_SYMBOL("collection")) + std::to_string(++serial);
  duk_push_lstring(ctx, key.data(), key.size());
  return 1;
}

}  // namespace

void InstallCollections(duk_context* ctx) {
  static CompiledOnce compiled;
  PushCompiledOnce(ctx, kCollections, compiled);
  duk_idx_t natives = duk_push_object(ctx);
  DefineMethod(ctx, natives, "identity", IdentityFn, 1);
  DefineMethod(ctx, natives, "hiddenKey", HiddenKeyFn, 0);
  duk_call(ctx, 1);
  duk_pop(ctx);
}

}  // namespace platform::browser
