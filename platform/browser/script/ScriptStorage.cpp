// localStorage and sessionStorage: texts by key for each origin, held in
// memory for as long as the process runs (nothing goes to disk), shared by
// the pages of an origin, each origin's at most kMaxStorageBytes.

#include <map>
#include <mutex>
#include <string>

#include "platform/browser/script/ScriptBindings.h"

namespace platform::browser {
namespace {

// Keys and values of one origin's area, counted as UTF-8 bytes.
constexpr size_t kMaxStorageBytes = size_t{5} << 20;

struct Area {
  std::map<std::string, std::string> items;
  size_t bytes = 0;
};

std::mutex storageMutex;
std::map<std::string, Area>& Areas() {
  static std::map<std::string, Area> areas;
  return areas;
}

}  // namespace

// storage(session, op, key, value): op 'get', 'set', 'remove', 'clear',
// 'key' (the key at index `key`) or 'length' on the page origin's local (or
// session) area.
duk_ret_t StorageFn(duk_context* ctx) {
  const std::string name = (duk_to_boolean(ctx, 0) ? "session " : "local ") + SiteOf(ctx).Origin();
  const std::string op = Arg(ctx, 1);
  std::lock_guard<std::mutex> lock(storageMutex);
  Area& area = Areas()[name];
  if (op == "length") {
    duk_push_number(ctx, static_cast<double>(area.items.size()));
    return 1;
  }
  if (op == "clear") {
    area = Area();
    return 0;
  }
  if (op == "key") {
    const double index = duk_to_number(ctx, 2);
    if (index >= 0 && index < static_cast<double>(area.items.size())) {
      auto it = area.items.begin();
      std::advance(it, static_cast<size_t>(index));
      PushString(ctx, it->first);
    } else {
      duk_push_null(ctx);
    }
    return 1;
  }
  const std::string key = Arg(ctx, 2);
  auto found = area.items.find(key);
  if (op == "get") {
    if (found == area.items.end()) {
      duk_push_null(ctx);
    } else {
      PushString(ctx, found->second);
    }
    return 1;
  }
  const size_t old = found == area.items.end() ? 0 : key.size() + found->second.size();
  if (op == "remove") {
    if (found != area.items.end()) area.items.erase(found);
    area.bytes -= old;
    return 0;
  }
  const std::string value = Arg(ctx, 3);
  if (area.bytes - old + key.size() + value.size() > kMaxStorageBytes) {
    duk_push_error_object(ctx, DUK_ERR_ERROR, "the storage of this origin is full");
    duk_push_string(ctx, "QuotaExceededError");
    duk_put_prop_string(ctx, -2, "name");
    return duk_throw(ctx);
  }
  area.items[key] = value;
  area.bytes = area.bytes - old + key.size() + value.size();
  return 0;
}

}  // namespace platform::browser
