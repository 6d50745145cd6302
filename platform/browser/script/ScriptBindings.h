#pragma once
// Internal to the page scripts: what the files that bind the Dom to duktape
// share. Every node the script sees is one object (kept in the global
// stash, so identity holds) that carries the node's address in a hidden
// property; elements take their accessors from one prototype, other nodes
// from another.

#include <duktape.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/browser/script/Script.h"

namespace platform::browser {

class ScriptRequests;

struct Context {
  ScriptHost* host;
  ScriptSite* site;
  Dom* dom;
  ScriptHeap* heap;
  // The parsing script's writes so far as one text, how many, and how many
  // nodes they made; whether an external script is among them (the scripts
  // after it wait for the parser), and whether inline ones ran as they were
  // written (see ScriptDom.cpp).
  std::string written = {};
  size_t writes = 0;
  size_t writtenNodes = 0;
  bool writtenExternal = false;
  bool ranWritten = false;
  size_t writeDepth = 0;  // written scripts running inside writes, at most kMaxWriteDepth
  // Script elements that ran as the parsing script or as they were written.
  std::unordered_set<const Node*> started = {};
  // Between document.open() and close() after the page's parse, what the
  // writes wrote: the document's new markup.
  bool opened = false;
  std::string openedWrites = {};
  size_t openedScripts = 0;
  unsigned namedVersion = ~0u;  // the Dom's version its named properties were made at  // the inline scripts written so far, which ran
  ScriptRequests* requests = nullptr;  // the host's
  double nextExport = 2;  // the id of the next object other pages' scripts reach (0, 1: window, document)
};

Context& ContextOf(duk_context* ctx);
ScriptSite& SiteOf(duk_context* ctx);
Dom& DomOf(duk_context* ctx);

// The node's object, or null for none.
void PushNode(duk_context* ctx, Node* node);
// The node of the object at `index`; null for anything else.
Node* NodeAt(duk_context* ctx, duk_idx_t index);
// The node `this` is; a TypeError for anything else.
Node* This(duk_context* ctx);
// An argument as text (at most `limit` bytes of it, cut at a character's
// start); undefined and null are empty.
std::string Arg(duk_context* ctx, duk_idx_t index, size_t limit = SIZE_MAX);
void PushString(duk_context* ctx, const std::string& s);
void PushElements(duk_context* ctx, const std::vector<Node*>& nodes);
void DefineAccessor(duk_context* ctx, duk_idx_t object, const char* name, duk_c_function getter,
                    duk_c_function setter);
void DefineMethod(duk_context* ctx, duk_idx_t object, const char* name, duk_c_function fn, duk_idx_t args);

// The message and line of the error on top of the stack (read protected).
ScriptError ErrorAt(duk_context* ctx);
// True once the run in progress has spent its budget (built-ins ask as they walk).
bool ScriptBudgetSpentInBuiltIn();
// Throws the budget's error once it is spent; `readClock` reads the clock
// first (after work whose time the engine cannot see, a dialog or a layout).
void CheckBudget(duk_context* ctx, bool readClock);

// The page's storage areas (ScriptStorage.cpp), a native of the DOM's.
duk_ret_t StorageFn(duk_context* ctx);

// Installs the DOM beyond the basic element accessors: node prototype,
// tree edits, queries, style, events, forms, tables, layout queries and
// timers. Runs once the element prototype and the globals are in place.
void InstallDom(duk_context* ctx);
// The file name the DOM's script side and the engine's other script-written
// built-ins are compiled under: their functions carry it.
inline constexpr char kDomPreludeFile[] = "dom";
// A built-in written as a script file holding one function: compiled once
// for the process (compiling is most of what a page costs before its own
// scripts) and loaded into each page's heap, on whose stack it is pushed.
struct CompiledOnce {
  std::mutex mutex;
  std::string bytes;
};
void PushCompiledOnce(duk_context* ctx, const char* source, CompiledOnce& compiled);
// Installs Map, Set and WeakMap. Runs before InstallDom.
void InstallCollections(duk_context* ctx);
// Brings the named properties of the document (its forms, images, embeds
// and objects by name) and of the window (elements by id, and those by
// name) in step with the document, when it changed since the last time.
void SyncNamedProperties(duk_context* ctx);
// Whether `root` (in the document or not) or a node below it is one of the
// document's named properties.
bool HoldsNamedInDocument(const Node* root);
// Brings them in step at once where what changed under `parent` held or
// holds one (`named`) and `parent` is in the document.
void SyncNamesUnder(duk_context* ctx, const Node* parent, bool named);
// Installs what reaches the page's frames and the pages it is a frame of
// (contentWindow, frames, parent, top, frameElement). Runs after InstallDom.
void InstallFrames(duk_context* ctx);
// The stash's object of that name (without a prototype), made on first use.
void PushStashObject(duk_context* ctx, const char* name);

}  // namespace platform::browser
