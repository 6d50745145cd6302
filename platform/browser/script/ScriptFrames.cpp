// A page's scripts and its frames' reach each other. Each page keeps its own
// script heap, so an object of another page's is a proxy here that does each
// get, set and call in that page's heap, as a run of that page's (its
// budget, its errors thrown back here). Values cross as copies; objects as
// ids the other heap keeps. A proxy finds its page by serial number, so
// once the page is destroyed (its frame navigated, or removed and pumped)
// it reaches nothing; but a window's proxy stands for the frame's window,
// whatever document it shows. Across origins only a window crosses, and of
// it only what finds other windows.

#include <duktape.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/browser/script/Script.h"
#include "platform/browser/script/ScriptBindings.h"

namespace platform::browser {
namespace {

constexpr double kWindowId = 0;
constexpr double kDocumentId = 1;
// Calls that go back and forth between pages nest a C++ call per crossing.
constexpr int kMaxCrossings = 32;
thread_local int crossings = 0;

// A value on its way from one heap to another.
struct Carried {
  enum class Kind { Undefined, Null, Bool, Number, String, Ref };
  Kind kind = Kind::Undefined;
  double number = 0;     // Bool, Number; Ref: the object's id in its heap
  std::string text;      // String
  uint64_t serial = 0;   // Ref: the host whose object it is
  uint64_t window = 0;   // Ref to a window: the window it stands for
  bool callable = false;
  bool array = false;
  std::string tag;       // Ref: a built-in kind checks of the kind ask for ("Date"), or empty
};

ScriptHost& HostOf(duk_context* ctx) { return *ContextOf(ctx).host; }

void ExportKey(char (&key)[40], double id) { std::snprintf(key, sizeof key, "%.0f", id); }

void PushExport(duk_context* ctx, double id) {
  char key[40];
  ExportKey(key, id);
  PushStashObject(ctx, DUK_HIDDEN_SYMBOL("exports"));
  duk_get_prop_string(ctx, -1, key);
  duk_remove(ctx, -2);
}

// The id other heaps know the object at `index` by; it stays reachable
// for as long as its page lives.
double Export(duk_context* ctx, duk_idx_t index, double id = -1) {
  index = duk_normalize_index(ctx, index);
  if (id < 0) {
    // The id may be inherited: an object made from an exported prototype.
    if (duk_get_prop_string(ctx, index, DUK_HIDDEN_SYMBOL("exportId"))) {
      id = duk_get_number(ctx, -1);
      PushExport(ctx, id);
      const bool own = duk_strict_equals(ctx, -1, index);
      duk_pop_2(ctx);
      if (own) return id;
    } else {
      duk_pop(ctx);
    }
    id = ContextOf(ctx).nextExport++;
  }
  duk_push_number(ctx, id);
  duk_put_prop_string(ctx, index, DUK_HIDDEN_SYMBOL("exportId"));
  char key[40];
  ExportKey(key, id);
  PushStashObject(ctx, DUK_HIDDEN_SYMBOL("exports"));
  duk_dup(ctx, index);
  duk_put_prop_string(ctx, -2, key);
  duk_pop(ctx);
  return id;
}

// The kind Object.prototype.toString tells of the object at `index`, when it
// is one whose kind libraries test that way (a plain object's is not kept).
std::string KindOf(duk_context* ctx, duk_idx_t index) {
  static constexpr const char* kKept[] = {"Arguments", "Boolean", "Date", "Error", "Number", "RegExp", "String"};
  duk_push_global_stash(ctx);
  duk_get_prop_string(ctx, -1, DUK_HIDDEN_SYMBOL("kindOf"));
  duk_dup(ctx, index);
  duk_pcall_method(ctx, 0);
  const std::string text = duk_safe_to_string(ctx, -1);
  duk_pop_2(ctx);
  for (const char* kept : kKept) {
    if (text == std::string("[object ") + kept + "]") return kept;
  }
  return {};
}

Carried Carry(duk_context* ctx, duk_idx_t index) {
  index = duk_normalize_index(ctx, index);
  Carried c;
  switch (duk_get_type(ctx, index)) {
    case DUK_TYPE_NULL: c.kind = Carried::Kind::Null; break;
    case DUK_TYPE_BOOLEAN:
      c.kind = Carried::Kind::Bool;
      c.number = duk_get_boolean(ctx, index);
      break;
    case DUK_TYPE_NUMBER:
      c.kind = Carried::Kind::Number;
      c.number = duk_get_number(ctx, index);
      break;
    case DUK_TYPE_STRING: {
      // Symbols stay behind.
      if (duk_is_symbol(ctx, index)) break;
      duk_size_t length;
      const char* text = duk_get_lstring(ctx, index, &length);
      c.kind = Carried::Kind::String;
      c.text.assign(text, length);
      break;
    }
    case DUK_TYPE_OBJECT:
      c.kind = Carried::Kind::Ref;
      c.callable = duk_is_callable(ctx, index);
      c.array = duk_is_array(ctx, index);
      // Another page's object goes on as that page's.
      if (duk_get_prop_string(ctx, index, DUK_HIDDEN_SYMBOL("remoteHost"))) {
        c.serial = static_cast<uint64_t>(duk_get_number(ctx, -1));
        duk_get_prop_string(ctx, index, DUK_HIDDEN_SYMBOL("remoteId"));
        c.number = duk_get_number(ctx, -1);
        duk_get_prop_string(ctx, index, DUK_HIDDEN_SYMBOL("remoteWindow"));
        c.window = static_cast<uint64_t>(duk_get_number_default(ctx, -1, 0));
        duk_pop_3(ctx);
        break;
      }
      duk_pop(ctx);
      if (!c.callable && !c.array) c.tag = KindOf(ctx, index);
      c.serial = HostOf(ctx).serial();
      c.number = Export(ctx, index);
      if (c.number == kWindowId) c.window = HostOf(ctx).window();
      break;
    default: break;
  }
  return c;
}

void Bring(duk_context* ctx, const Carried& c) {
  switch (c.kind) {
    case Carried::Kind::Undefined: duk_push_undefined(ctx); return;
    case Carried::Kind::Null: duk_push_null(ctx); return;
    case Carried::Kind::Bool: duk_push_boolean(ctx, c.number != 0); return;
    case Carried::Kind::Number: duk_push_number(ctx, c.number); return;
    case Carried::Kind::String: PushString(ctx, c.text); return;
    case Carried::Kind::Ref: break;
  }
  if (c.serial == HostOf(ctx).serial()) {
    PushExport(ctx, c.number);
    return;
  }
  if (c.window && ScriptHost::ForWindow(c.window) == &HostOf(ctx)) {
    duk_push_global_object(ctx);
    return;
  }
  // One proxy per object of another page's, so that identity holds; one
  // per window, whatever its frame shows.
  char key[80];
  if (c.window) {
    std::snprintf(key, sizeof key, "w%llu", static_cast<unsigned long long>(c.window));
  } else {
    std::snprintf(key, sizeof key, "%llu:%.0f", static_cast<unsigned long long>(c.serial), c.number);
  }
  PushStashObject(ctx, DUK_HIDDEN_SYMBOL("imports"));
  if (duk_get_prop_string(ctx, -1, key)) {
    duk_remove(ctx, -2);
    return;
  }
  duk_pop(ctx);
  // Its target has the other's kind where checks of the kind look at it.
  if (c.callable) {
    duk_push_c_function(ctx, [](duk_context*) -> duk_ret_t { return 0; }, 0);
  } else if (c.array) {
    duk_push_array(ctx);
  } else {
    duk_push_object(ctx);
  }
  if (!c.tag.empty()) {
    // Object.prototype.toString asks a proxy's get for Symbol.toStringTag.
    duk_push_global_stash(ctx);
    duk_get_prop_string(ctx, -1, DUK_HIDDEN_SYMBOL("toStringTag"));
    duk_remove(ctx, -2);
    PushString(ctx, c.tag);
    duk_put_prop(ctx, -3);
  }
  if (c.window) {
    duk_push_number(ctx, static_cast<double>(c.window));
    duk_put_prop_string(ctx, -2, DUK_HIDDEN_SYMBOL("remoteWindow"));
  }
  duk_push_number(ctx, static_cast<double>(c.serial));
  duk_put_prop_string(ctx, -2, DUK_HIDDEN_SYMBOL("remoteHost"));
  duk_push_number(ctx, c.number);
  duk_put_prop_string(ctx, -2, DUK_HIDDEN_SYMBOL("remoteId"));
  duk_push_global_stash(ctx);
  duk_get_prop_string(ctx, -1, DUK_HIDDEN_SYMBOL("remoteHandler"));
  duk_remove(ctx, -2);
  // The proxy's prototype is Function.prototype or the target's, not none:
  // libraries take an object without one for a stand-in (an <object>'s empty
  // document). A native function's own is not callable.
  if (c.callable) {
    duk_push_global_stash(ctx);
    duk_get_prop_string(ctx, -1, DUK_HIDDEN_SYMBOL("functionProto"));
    duk_remove(ctx, -2);
  } else {
    duk_get_prototype(ctx, -2);
  }
  duk_insert(ctx, -3);
  duk_push_proxy(ctx, 0);
  duk_swap_top(ctx, -2);
  duk_set_prototype(ctx, -2);
  duk_dup_top(ctx);
  duk_put_prop_string(ctx, -3, key);
  duk_remove(ctx, -2);
}

Carried WindowOf(ScriptHost& host) {
  Carried c;
  c.kind = Carried::Kind::Ref;
  c.serial = host.serial();
  c.number = kWindowId;
  c.window = host.window();
  return c;
}

bool SameOrigin(duk_context* ctx, ScriptHost& other) {
  return HostOf(ctx).site().Origin() == other.site().Origin();
}

// Runs `work` in `host`'s heap with the object of `id` on its stack (none
// for a negative id); *result is the value it leaves. False with *error.
bool Cross(ScriptHost& host, double id, const std::function<void(duk_context*)>& work, Carried* result,
           std::string* error) {
  if (crossings >= kMaxCrossings) {
    *error = "RangeError: too much recursion";
    return false;
  }
  ++crossings;
  ScriptError failure;
  const bool ok = host.Reach(
      [&](duk_context* remote) {
        if (id >= 0) PushExport(remote, id);
        work(remote);
        *result = Carry(remote, -1);
      },
      &failure);
  --crossings;
  if (!ok) *error = failure.message.empty() ? "Error" : failure.message;
  return ok;
}

// Cross with the object and then the key `name` on the other heap's stack.
bool CrossWithKey(ScriptHost& host, double id, const std::string& name,
                  const std::function<void(duk_context*)>& work, Carried* result, std::string* error) {
  return Cross(
      host, id,
      [&](duk_context* remote) {
        PushString(remote, name);
        work(remote);
      },
      result, error);
}

// The other page's object the proxy target at `index` stands for: its host
// and *id; null once its page is destroyed. A page whose frame was removed
// is reached until then, as its scripts may still run (its unload).
ScriptHost* RemoteOf(duk_context* ctx, duk_idx_t index, double* id) {
  duk_get_prop_string(ctx, index, DUK_HIDDEN_SYMBOL("remoteHost"));
  ScriptHost* host = ScriptHost::Live(static_cast<uint64_t>(duk_get_number(ctx, -1)));
  duk_get_prop_string(ctx, index, DUK_HIDDEN_SYMBOL("remoteId"));
  *id = duk_get_number(ctx, -1);
  duk_get_prop_string(ctx, index, DUK_HIDDEN_SYMBOL("remoteWindow"));
  if (duk_is_number(ctx, -1)) host = ScriptHost::ForWindow(static_cast<uint64_t>(duk_get_number(ctx, -1)));
  duk_pop_3(ctx);
  return host;
}

// The other page's error again here, of its kind, so that its message
// stays the same however many pages it passes.
duk_ret_t Throw(duk_context* ctx, const std::string& message) {
  static constexpr struct {
    const char* prefix;
    duk_errcode_t code;
  } kinds[] = {{"RangeError: ", DUK_ERR_RANGE_ERROR}, {"TypeError: ", DUK_ERR_TYPE_ERROR},
               {"ReferenceError: ", DUK_ERR_REFERENCE_ERROR}, {"SyntaxError: ", DUK_ERR_SYNTAX_ERROR},
               {"Error: ", DUK_ERR_ERROR}};
  for (const auto& kind : kinds) {
    const size_t length = std::strlen(kind.prefix);
    if (message.compare(0, length, kind.prefix) == 0) {
      return duk_error(ctx, kind.code, "%s", message.c_str() + length);
    }
  }
  return duk_error(ctx, DUK_ERR_ERROR, "%s", message.c_str());
}

// Brings `value` here, or throws the other page's error.
duk_ret_t Answer(duk_context* ctx, bool ok, const Carried& value, const std::string& error) {
  if (!ok) return Throw(ctx, error);
  Bring(ctx, value);
  return 1;
}

// get(target, key, receiver)
duk_ret_t RemoteGet(duk_context* ctx) {
  // defineProperty reaches no trap: what a script here defined on the proxy
  // is the proxy's own, and stays here (libraries keep their data so).
  duk_dup(ctx, 1);
  duk_get_prop_desc(ctx, 2, 0);
  if (duk_is_object(ctx, -1)) {
    duk_get_prop_string(ctx, -1, "value");
    if (!duk_is_undefined(ctx, -1)) return 1;
  }
  duk_set_top(ctx, 3);
  // Symbols stay behind: the target's own (its kind's tag) answer here;
  // but `instanceof` of the other's function is answered by its page.
  if (duk_is_symbol(ctx, 1)) {
    if (duk_is_callable(ctx, 0)) {
      duk_push_global_stash(ctx);
      duk_get_prop_string(ctx, -1, DUK_HIDDEN_SYMBOL("hasInstance"));
      if (duk_strict_equals(ctx, 1, -1)) {
        duk_get_prop_string(ctx, -2, DUK_HIDDEN_SYMBOL("remoteHasInstance"));
        return 1;
      }
      duk_pop_2(ctx);
    }
    duk_dup(ctx, 1);
    duk_get_prop_desc(ctx, 0, 0);
    if (!duk_is_object(ctx, -1)) return 0;
    duk_get_prop_string(ctx, -1, "value");
    return 1;
  }
  double id;
  ScriptHost* host = RemoteOf(ctx, 0, &id);
  if (!host) return 0;
  const std::string name = Arg(ctx, 1);
  if (!SameOrigin(ctx, *host)) {
    if (id != kWindowId) return 0;
    if (name == "frames" || name == "self" || name == "window") {
      duk_dup(ctx, 2);
      return 1;
    }
    if (name == "frameElement") {
      duk_push_null(ctx);
      return 1;
    }
    if (name == "length") {
      duk_push_number(ctx, static_cast<double>(host->site().FrameElements().size()));
      return 1;
    }
    if (name != "parent" && name != "top") return 0;
  }
  Carried value;
  std::string error;
  const bool ok =
      CrossWithKey(*host, id, name, [](duk_context* remote) { duk_get_prop(remote, -2); }, &value, &error);
  return Answer(ctx, ok, value, error);
}

// set(target, key, value, receiver)
duk_ret_t RemoteSet(duk_context* ctx) {
  double id;
  ScriptHost* host = RemoteOf(ctx, 0, &id);
  if (host && !SameOrigin(ctx, *host)) return duk_type_error(ctx, "Permission denied");
  duk_push_true(ctx);
  if (!host || duk_is_symbol(ctx, 1)) return 1;
  const std::string name = Arg(ctx, 1);
  const Carried value = Carry(ctx, 2);
  Carried ignored;
  std::string error;
  const bool ok = CrossWithKey(
      *host, id, name,
      [&](duk_context* remote) {
        Bring(remote, value);
        duk_put_prop(remote, -3);
        duk_push_undefined(remote);
      },
      &ignored, &error);
  if (!ok) return Throw(ctx, error);
  return 1;
}

// has(target, key)
duk_ret_t RemoteHas(duk_context* ctx) {
  double id;
  ScriptHost* host = RemoteOf(ctx, 0, &id);
  if (!host || duk_is_symbol(ctx, 1) || !SameOrigin(ctx, *host)) {
    duk_push_false(ctx);
    return 1;
  }
  const std::string name = Arg(ctx, 1);
  Carried value;
  std::string error;
  const bool ok = CrossWithKey(
      *host, id, name, [](duk_context* remote) { duk_push_boolean(remote, duk_has_prop(remote, -2)); }, &value,
      &error);
  return Answer(ctx, ok, value, error);
}

// getOwnPropertyDescriptor(target, key), which the engine asks from
// hasOwnProperty and propertyIsEnumerable only: a descriptor of the other's
// own property, its enumerable as there, or undefined.
duk_ret_t RemoteOwnProperty(duk_context* ctx) {
  double id;
  ScriptHost* host = RemoteOf(ctx, 0, &id);
  if (!host || duk_is_symbol(ctx, 1) || !SameOrigin(ctx, *host)) return 0;
  const std::string name = Arg(ctx, 1);
  Carried value;
  std::string error;
  // 0: none, 1: own, 2: own and enumerable.
  const bool ok = CrossWithKey(
      *host, id, name,
      [](duk_context* remote) {
        duk_get_prop_desc(remote, -2, 0);
        int own = 0;
        if (duk_is_object(remote, -1)) {
          duk_get_prop_string(remote, -1, "enumerable");
          own = duk_to_boolean(remote, -1) ? 2 : 1;
          duk_pop(remote);
        }
        duk_pop(remote);
        duk_push_int(remote, own);
      },
      &value, &error);
  if (!ok) return Throw(ctx, error);
  if (value.kind != Carried::Kind::Number || value.number == 0) return 0;
  duk_push_object(ctx);
  duk_push_boolean(ctx, value.number == 2);
  duk_put_prop_string(ctx, -2, "enumerable");
  duk_push_true(ctx);
  duk_put_prop_string(ctx, -2, "configurable");
  return 1;
}

// A call's arguments at `index` (an array), carried to the other page.
std::vector<Carried> CarryArguments(duk_context* ctx, duk_idx_t index) {
  std::vector<Carried> arguments;
  const duk_size_t count = duk_is_object(ctx, index) ? duk_get_length(ctx, index) : 0;
  for (duk_size_t i = 0; i < count; ++i) {
    duk_get_prop_index(ctx, index, static_cast<duk_uarridx_t>(i));
    arguments.push_back(Carry(ctx, -1));
    duk_pop(ctx);
  }
  return arguments;
}

// A call of the other page's function: apply(target, this, arguments), or
// with `construct` construct(target, arguments, newTarget).
duk_ret_t RemoteCall(duk_context* ctx, bool construct) {
  double id;
  ScriptHost* host = RemoteOf(ctx, 0, &id);
  if (!host) return duk_type_error(ctx, "the object's page is gone");
  if (!SameOrigin(ctx, *host)) return duk_type_error(ctx, "Permission denied");
  const Carried self = construct ? Carried() : Carry(ctx, 1);
  const std::vector<Carried> arguments = CarryArguments(ctx, construct ? 1 : 2);
  Carried value;
  std::string error;
  const bool ok = Cross(
      *host, id,
      [&](duk_context* remote) {
        if (!construct) Bring(remote, self);
        for (const Carried& a : arguments) Bring(remote, a);
        const auto count = static_cast<duk_idx_t>(arguments.size());
        if (construct) {
          duk_new(remote, count);
        } else {
          duk_call_method(remote, count);
        }
      },
      &value, &error);
  return Answer(ctx, ok, value, error);
}

// this[Symbol.hasInstance](value) of a proxy of the other page's function:
// its objects are tested there, along their own prototypes; ours here,
// along ours, against the proxy of the function's prototype.
duk_ret_t RemoteHasInstance(duk_context* ctx) {
  duk_push_this(ctx);
  double id;
  ScriptHost* host = RemoteOf(ctx, 1, &id);
  if (!duk_is_object(ctx, 0) || !host || !SameOrigin(ctx, *host)) {
    duk_push_false(ctx);
    return 1;
  }
  double valueId;
  if (duk_has_prop_string(ctx, 0, DUK_HIDDEN_SYMBOL("remoteHost")) && RemoteOf(ctx, 0, &valueId) == host) {
    const Carried value = Carry(ctx, 0);
    Carried answer;
    std::string error;
    const bool ok = Cross(
        *host, id,
        [&](duk_context* remote) {
          Bring(remote, value);
          duk_push_boolean(remote, duk_instanceof(remote, -1, -2));
        },
        &answer, &error);
    return Answer(ctx, ok, answer, error);
  }
  duk_get_prop_string(ctx, 1, "prototype");
  duk_dup(ctx, 0);
  for (int depth = 0; depth < 1000; ++depth) {
    duk_get_prototype(ctx, -1);
    duk_remove(ctx, -2);
    if (duk_is_undefined(ctx, -1)) break;
    if (duk_strict_equals(ctx, -1, 2)) {
      duk_push_true(ctx);
      return 1;
    }
  }
  duk_push_false(ctx);
  return 1;
}

duk_ret_t RemoteApply(duk_context* ctx) { return RemoteCall(ctx, false); }
duk_ret_t RemoteConstruct(duk_context* ctx) { return RemoteCall(ctx, true); }

// ownKeys(target): the other's own enumerable keys. Enumerations here list
// only keys the target has as enumerable, so the target takes them on.
duk_ret_t RemoteOwnKeys(duk_context* ctx) {
  double id;
  ScriptHost* host = RemoteOf(ctx, 0, &id);
  if (!host || !SameOrigin(ctx, *host)) {
    duk_push_array(ctx);
    return 1;
  }
  Carried value;
  std::string error;
  const bool ok = Cross(
      *host, id,
      [&](duk_context* remote) {
        duk_push_array(remote);
        duk_enum(remote, -2, DUK_ENUM_OWN_PROPERTIES_ONLY);
        for (duk_uarridx_t i = 0; duk_next(remote, -1, 0); ++i) duk_put_prop_index(remote, -3, i);
        duk_pop(remote);
        duk_json_encode(remote, -1);
      },
      &value, &error);
  if (!ok) return Throw(ctx, error);
  PushString(ctx, value.kind == Carried::Kind::String ? value.text : "[]");
  duk_json_decode(ctx, -1);
  const duk_size_t count = duk_get_length(ctx, -1);
  for (duk_size_t i = 0; i < count; ++i) {
    duk_get_prop_index(ctx, -1, static_cast<duk_uarridx_t>(i));
    duk_push_undefined(ctx);
    duk_def_prop(ctx, 0, DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_SET_WRITABLE | DUK_DEFPROP_SET_ENUMERABLE |
                             DUK_DEFPROP_SET_CONFIGURABLE | DUK_DEFPROP_FORCE);
  }
  return 1;
}

// A window of another page's here; the global itself for this page's own.
void PushWindow(duk_context* ctx, ScriptHost* host) {
  if (!host || host == &HostOf(ctx)) {
    duk_push_global_object(ctx);
    return;
  }
  Bring(ctx, WindowOf(*host));
}

duk_ret_t ParentWindow(duk_context* ctx) {
  PushWindow(ctx, SiteOf(ctx).ParentScript());
  return 1;
}

duk_ret_t TopWindow(duk_context* ctx) {
  PushWindow(ctx, SiteOf(ctx).TopScript());
  return 1;
}

// The page's frames' windows by index and by their elements' names.
duk_ret_t FramesObject(duk_context* ctx) {
  ScriptSite& site = SiteOf(ctx);
  const std::vector<Node*> elements = site.FrameElements();
  duk_idx_t frames = duk_push_object(ctx);
  for (size_t i = 0; i < elements.size(); ++i) {
    ScriptHost* host = site.FrameScript(elements[i]);
    if (host) {
      Bring(ctx, WindowOf(*host));
    } else {
      duk_push_null(ctx);
    }
    const std::string* name = elements[i]->Attribute("name");
    if (name && !name->empty()) {
      duk_dup_top(ctx);
      duk_put_prop_lstring(ctx, frames, name->data(), name->size());
    }
    duk_put_prop_index(ctx, frames, static_cast<duk_uarridx_t>(i));
  }
  duk_push_number(ctx, static_cast<double>(elements.size()));
  duk_put_prop_string(ctx, frames, "length");
  return 1;
}

duk_ret_t FrameElementOf(duk_context* ctx) {
  ScriptSite& site = SiteOf(ctx);
  Node* element = site.OwnerElement();
  ScriptHost* parent = site.ParentScript();
  if (!element || !parent || site.Detached() || !SameOrigin(ctx, *parent)) {
    duk_push_null(ctx);
    return 1;
  }
  Carried value;
  std::string error;
  const bool ok = Cross(*parent, -1, [&](duk_context* remote) { PushNode(remote, element); }, &value, &error);
  return Answer(ctx, ok, value, error);
}

// The frame element's document's scripts; null for other elements. An
// object is one where it shows a document.
ScriptHost* FrameHostOf(duk_context* ctx, bool* frame) {
  Node* node = This(ctx);
  *frame = node->tag == "iframe" || node->tag == "frame" || node->tag == "object";
  return *frame ? SiteOf(ctx).FrameScript(node) : nullptr;
}

duk_ret_t ContentWindow(duk_context* ctx) {
  bool frame;
  ScriptHost* host = FrameHostOf(ctx, &frame);
  if (!frame) return 0;
  if (!host) {
    duk_push_null(ctx);
    return 1;
  }
  Bring(ctx, WindowOf(*host));
  return 1;
}

duk_ret_t ContentDocument(duk_context* ctx) {
  bool frame;
  ScriptHost* host = FrameHostOf(ctx, &frame);
  if (!frame) return 0;
  if (!host || !SameOrigin(ctx, *host)) {
    duk_push_null(ctx);
    return 1;
  }
  Carried document = WindowOf(*host);
  document.number = kDocumentId;
  document.window = 0;
  Bring(ctx, document);
  return 1;
}

}  // namespace

void PushStashObject(duk_context* ctx, const char* name) {
  duk_push_global_stash(ctx);
  if (!duk_get_prop_string(ctx, -1, name)) {
    duk_pop(ctx);
    duk_push_bare_object(ctx);
    duk_dup_top(ctx);
    duk_put_prop_string(ctx, -3, name);
  }
  duk_remove(ctx, -2);
}

void InstallFrames(duk_context* ctx) {
  duk_push_global_stash(ctx);
  duk_idx_t handler = duk_push_object(ctx);
  DefineMethod(ctx, handler, "get", RemoteGet, 3);
  DefineMethod(ctx, handler, "set", RemoteSet, 4);
  DefineMethod(ctx, handler, "has", RemoteHas, 2);
  DefineMethod(ctx, handler, "apply", RemoteApply, 3);
  DefineMethod(ctx, handler, "construct", RemoteConstruct, 3);
  DefineMethod(ctx, handler, "ownKeys", RemoteOwnKeys, 1);
  DefineMethod(ctx, handler, "getOwnPropertyDescriptor", RemoteOwnProperty, 2);
  duk_put_prop_string(ctx, -2, DUK_HIDDEN_SYMBOL("remoteHandler"));
  // Kept from before the page's scripts run, which may replace them.
  duk_eval_string(ctx, "Object.prototype.toString");
  duk_put_prop_string(ctx, -2, DUK_HIDDEN_SYMBOL("kindOf"));
  duk_eval_string(ctx, "Symbol.toStringTag");
  duk_put_prop_string(ctx, -2, DUK_HIDDEN_SYMBOL("toStringTag"));
  duk_eval_string(ctx, "Function.prototype");
  duk_put_prop_string(ctx, -2, DUK_HIDDEN_SYMBOL("functionProto"));
  duk_eval_string(ctx, "Symbol.hasInstance");
  duk_put_prop_string(ctx, -2, DUK_HIDDEN_SYMBOL("hasInstance"));
  duk_push_c_function(ctx, RemoteHasInstance, 1);
  duk_put_prop_string(ctx, -2, DUK_HIDDEN_SYMBOL("remoteHasInstance"));
  duk_get_prop_string(ctx, -1, DUK_HIDDEN_SYMBOL("elementProto"));
  DefineAccessor(ctx, -1, "contentWindow", ContentWindow, nullptr);
  DefineAccessor(ctx, -1, "contentDocument", ContentDocument, nullptr);
  duk_pop_2(ctx);

  duk_push_global_object(ctx);
  Export(ctx, -1, kWindowId);
  DefineAccessor(ctx, -1, "parent", ParentWindow, nullptr);
  DefineAccessor(ctx, -1, "top", TopWindow, nullptr);
  DefineAccessor(ctx, -1, "frames", FramesObject, nullptr);
  DefineAccessor(ctx, -1, "frameElement", FrameElementOf, nullptr);
  duk_get_prop_string(ctx, -1, "document");
  if (duk_is_object(ctx, -1)) Export(ctx, -1, kDocumentId);
  duk_pop_2(ctx);
}

}  // namespace platform::browser
