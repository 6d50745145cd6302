#include "platform/browser/script/Script.h"

#include <duktape.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <unordered_map>

#include "platform/browser/net/Fetch.h"
#include "platform/browser/script/ScriptBindings.h"
#include "platform/browser/Text.h"
#include "platform/browser/script/ScriptRequests.h"
#include "platform/clock/Clock.h"

namespace platform::browser {

// The host's time a top page's scripts took, its frames' with its own: their
// runs (load, events, timers, deliveries) have taken their share until
// `resume`, and their timers and deliveries wait until then.
struct HostShare {
  int runs = 0;        // outermost runs in progress over all the heaps that share it
  DWORD runStart = 0;  // when the first of them began
  DWORD resume = 0;
  bool wait = false;
};

// The user data of a page's script heap: the page's memory it counts
// against, and the time budget of the run in progress, on the platform clock
// (which tests may drive).
struct ScriptHeap {
  PageMemory* memory = nullptr;  // shared with the page's document
  size_t usedBytes = 0;          // the heap's own, at most kScriptHeapLimitBytes
  // Protected calls running: only inside one can a refusal be caught. The
  // engine's own calls outside them (setting the heap up, stashing nodes)
  // are counted past the page's cap instead: refused, they ended the host.
  int guarded = 0;
  DWORD start = 0;       // when the run began, less the time earlier runs of a shared budget took
  DWORD budget = 0;      // milliseconds
  int runs = 0;          // runs in progress; nested ones share the outermost's budget
  // Past the budget the run is told once, with an error it may catch, and
  // has budget / kBudgetGraceShare ms more from `warnedAt`; past that it is
  // spent, and stays so until the outermost run (or shared budget) has ended.
  bool warned = false;
  DWORD warnedAt = 0;
  bool spent = false;
  bool exhausted = false;  // with `spent`: the run ended because the heap was full
  uint32_t builtInChecks = 0;  // checks from built-ins in this run
  size_t work = 0;       // bytes allocated and built-ins' work since the clock was last read
  bool shared = false;   // runs share one budget (ScriptHost::OneBudget)
  DWORD used = 0;        // the time the shared budget's runs took so far
  // While set and sharing a budget itself, the heap's shared runs spend
  // this heap's budget instead (a frame's load within its page's).
  ScriptHeap* spendsOf = nullptr;
  int64_t clockReadNs = 0;  // real time (coarse, monotonic) of the last read of the clock
  // The account of its top page (a frame's scripts run with the page's).
  std::shared_ptr<HostShare> share = std::make_shared<HostShare>();
};

namespace {
// The heap whose run is in progress on this thread: built-ins ask about it.
thread_local ScriptHeap* runningHeap = nullptr;
// Built-ins ask often (every native call, every index walked), so the
// clock is read on every so many of their checks, or sooner once they have
// done this much work (bytes allocated, copied or converted, nodes walked):
// a loop of a few calls that each copy a large text must not wait for the
// thousandth call.
constexpr uint32_t kBuiltInChecksPerClockRead = 1024;
constexpr size_t kWorkPerClockRead = size_t{1} << 20;
// Some built-ins do much work between two checks with neither (a splice
// moving millions of elements): the clock is also read once this much real
// time passed since it was last read, which the coarse clock tells for a
// few nanoseconds a check.
constexpr int64_t kRealTimePerClockReadNs = 100000000;

int64_t CoarseNowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}
}  // namespace

// The engine asks every so many instructions and throws when told yes: once
// when the budget runs out, then, past the grace, until the run has unwound.
bool ScriptBudgetSpent(void* heapState) {
  auto& heap = *static_cast<ScriptHeap*>(heapState);
  heap.work = 0;
  heap.clockReadNs = CoarseNowNs();
  if (heap.spent) return true;
  const DWORD now = GetTickCount();
  if (!heap.warned) {
    if (now - heap.start < heap.budget) return false;
    heap.warned = true;
    heap.warnedAt = now;
    return true;
  }
  if (now - heap.warnedAt >= heap.budget / kBudgetGraceShare) heap.spent = true;
  return heap.spent;
}

bool ScriptBudgetSpentInBuiltIn() {
  ScriptHeap* heap = runningHeap;
  if (!heap || heap->runs == 0) return false;
  if (heap->spent) return true;
  if (++heap->builtInChecks % kBuiltInChecksPerClockRead != 0 && heap->work < kWorkPerClockRead &&
      CoarseNowNs() - heap->clockReadNs < kRealTimePerClockReadNs) {
    return false;
  }
  return ScriptBudgetSpent(heap);
}

namespace {
// Work a native function of ours did (characters copied, nodes walked), so
// that the budget's next check reads the clock once enough has been done.
void Charge(size_t units) {
  if (ScriptHeap* heap = runningHeap) heap->work += std::min(units, kWorkPerClockRead);
}
}  // namespace

namespace {

std::atomic<DWORD> budgetMs{static_cast<DWORD>(kDefaultScriptBudget.count())};

// One script run: the outermost starts the budget, or goes on with a shared one.
class BudgetScope {
 public:
  explicit BudgetScope(ScriptHeap& heap) : heap_(heap), outerHeap_(runningHeap) {
    runningHeap = &heap_;
    if (heap_.runs++ > 0) return;
    // A run that reaches into a page of the same account (a frame's into
    // its parent's) is counted once, as part of the outer one.
    if (heap_.share->runs++ == 0) heap_.share->runStart = GetTickCount();
    heap_.builtInChecks = 0;
    heap_.work = 0;
    heap_.budget = budgetMs.load();
    heap_.start = GetTickCount();
    heap_.clockReadNs = CoarseNowNs();
    if (heap_.shared) {
      heap_.start -= Spends().used;
      // A budget that others' runs spent (a frame's that its page's spent)
      // starts none.
      if (Spends().used >= heap_.budget) heap_.spent = true;
    } else {
      heap_.spent = heap_.exhausted = false;
    }
    heap_.warned = false;
  }
  ~BudgetScope() {
    if (--heap_.runs == 0) {
      const DWORD end = GetTickCount();
      if (heap_.shared) Spends().used = end - heap_.start;
      // A run of t ms holds the page's timers kTimersShareOfHost * t
      // longer, after those it already held them for; one that ran while
      // they were held (a click's handler) took that much of the wait too.
      HostShare& share = *heap_.share;
      if (const DWORD took = end - share.runStart; --share.runs == 0 && took > 0) {
        const DWORD owed = share.resume + took;
        const DWORD from = share.wait && static_cast<int32_t>(owed - end) > 0 ? owed : end;
        share.resume = from + kTimersShareOfHost * took;
        share.wait = true;
      }
    }
    runningHeap = outerHeap_;
  }
  BudgetScope(const BudgetScope&) = delete;
  BudgetScope& operator=(const BudgetScope&) = delete;

 private:
  // The shared budget the run spends: its own, or the one it spends of.
  ScriptHeap& Spends() { return heap_.spendsOf && heap_.spendsOf->shared ? *heap_.spendsOf : heap_; }

  ScriptHeap& heap_;
  ScriptHeap* outerHeap_;  // another page's run that this one interrupts (from a dialog)
};

// The heap's allocator: each block carries its size in front, so that the
// heap knows what it holds and refuses what would pass the limit.
constexpr size_t kBlockHeader = alignof(std::max_align_t);
static_assert(kBlockHeader >= sizeof(size_t));

size_t BlockSize(const unsigned char* block) {
  size_t size;
  std::memcpy(&size, block, sizeof size);
  return size;
}

// A refused allocation: the engine collects garbage ten times over before
// it gives up, which over a full heap takes long, and a page that catches
// the failures would have that done for each. The run ends instead at its
// next check, as when its budget is spent.
std::nullptr_t Refused(ScriptHeap& heap) {
  heap.work = kWorkPerClockRead;
  if (heap.runs > 0) heap.spent = heap.exhausted = true;
  return nullptr;
}

// Takes `bytes` more for the heap, within its cap and the page's.
bool Take(ScriptHeap& heap, size_t bytes) {
  if (bytes > kScriptHeapLimitBytes - heap.usedBytes) return false;
  if (heap.guarded == 0) {
    heap.memory->TakeAnyway(bytes);
  } else if (!heap.memory->TryTake(bytes)) {
    return false;
  }
  heap.usedBytes += bytes;
  heap.work += bytes;
  return true;
}

void Give(ScriptHeap& heap, size_t bytes) {
  heap.usedBytes -= bytes;
  if (heap.memory) heap.memory->Give(bytes);  // none once its page is gone
}

void* HeapAlloc(void* state, duk_size_t size) {
  auto& heap = *static_cast<ScriptHeap*>(state);
  if (!Take(heap, size)) return Refused(heap);
  auto* block = static_cast<unsigned char*>(std::malloc(size + kBlockHeader));
  if (!block) {
    Give(heap, size);
    return Refused(heap);
  }
  std::memcpy(block, &size, sizeof size);
  return block + kBlockHeader;
}

void* HeapRealloc(void* state, void* pointer, duk_size_t size) {
  if (!pointer) return HeapAlloc(state, size);
  auto& heap = *static_cast<ScriptHeap*>(state);
  auto* block = static_cast<unsigned char*>(pointer) - kBlockHeader;
  const size_t old = BlockSize(block);
  if (size > old && !Take(heap, size - old)) return Refused(heap);
  auto* moved = static_cast<unsigned char*>(std::realloc(block, size + kBlockHeader));
  if (!moved) {
    if (size > old) Give(heap, size - old);
    return Refused(heap);
  }
  std::memcpy(moved, &size, sizeof size);
  if (size < old) Give(heap, old - size);
  return moved + kBlockHeader;
}

void HeapFree(void* state, void* pointer) {
  if (!pointer) return;
  auto* block = static_cast<unsigned char*>(pointer) - kBlockHeader;
  Give(*static_cast<ScriptHeap*>(state), BlockSize(block));
  std::free(block);
}

}  // namespace

// ALGORITHM: every element the script sees is one JavaScript object per node,
// kept in the global stash (so identity holds); it carries the node's address
// in a hidden property and takes its accessors from one shared prototype.

Context& ContextOf(duk_context* ctx) {
  duk_push_global_stash(ctx);
  duk_get_prop_string(ctx, -1, DUK_HIDDEN_SYMBOL("context"));
  auto* c = static_cast<Context*>(duk_get_pointer(ctx, -1));
  duk_pop_2(ctx);
  return *c;
}
ScriptSite& SiteOf(duk_context* ctx) { return *ContextOf(ctx).site; }
Dom& DomOf(duk_context* ctx) { return *ContextOf(ctx).dom; }

namespace {
// A form answers its controls by name, which no prototype can: its object
// is a proxy (with the handler the DOM's script part leaves in the stash)
// over the plain one, which stays in the node table under "t" + address.
// Stack: [stash nodes object] -> [stash nodes proxy].
void WrapForm(duk_context* ctx, char* key) {
  if (!duk_get_prop_string(ctx, -3, "formHandler")) {
    duk_pop(ctx);
    return;
  }
  key[0] = 't';
  duk_dup(ctx, -2);
  duk_put_prop_string(ctx, -4, key);
  key[0] = 'n';
  duk_push_proxy(ctx, 0);
}
}  // namespace

void PushNode(duk_context* ctx, Node* node) {
  if (!node) {
    duk_push_null(ctx);
    return;
  }
  char key[32];
  std::snprintf(key, sizeof key, "n%p", static_cast<void*>(node));
  duk_push_global_stash(ctx);
  duk_get_prop_string(ctx, -1, DUK_HIDDEN_SYMBOL("nodes"));
  if (duk_get_prop_string(ctx, -1, key)) {
    duk_replace(ctx, -3);
    duk_pop(ctx);
    return;
  }
  duk_pop(ctx);
  duk_push_object(ctx);
  duk_push_pointer(ctx, node);
  duk_put_prop_string(ctx, -2, DUK_HIDDEN_SYMBOL("node"));
  // Each kind of node takes its interface's prototype (the prelude's, once it ran).
  const char* proto = node->IsElement()                   ? DUK_HIDDEN_SYMBOL("elementProto")
                      : node->kind == Node::Kind::Text     ? "textProto"
                      : node->kind == Node::Kind::Comment  ? "commentProto"
                      : node->kind == Node::Kind::Fragment ? "fragmentProto"
                                                           : DUK_HIDDEN_SYMBOL("nodeProto");
  if (!duk_get_prop_string(ctx, -3, proto)) {
    duk_pop(ctx);
    duk_get_prop_string(ctx, -3, DUK_HIDDEN_SYMBOL("nodeProto"));
  }
  duk_set_prototype(ctx, -2);
  if (node->IsElement() && node->tag == "form") WrapForm(ctx, key);
  duk_dup(ctx, -1);
  duk_put_prop_string(ctx, -3, key);
  duk_replace(ctx, -3);
  duk_pop(ctx);
}

Node* NodeAt(duk_context* ctx, duk_idx_t index) {
  if (!duk_is_object(ctx, index)) return nullptr;
  duk_get_prop_string(ctx, index, DUK_HIDDEN_SYMBOL("node"));
  auto* node = static_cast<Node*>(duk_get_pointer(ctx, -1));
  duk_pop(ctx);
  return node;
}

Node* This(duk_context* ctx) {
  duk_push_this(ctx);
  Node* node = NodeAt(ctx, -1);
  duk_pop(ctx);
  if (!node) (void)duk_type_error(ctx, "not an element");
  return node;
}

// At most `limit` bytes of the argument's text, cut at a character's start.
std::string Arg(duk_context* ctx, duk_idx_t index, size_t limit) {
  if (duk_is_undefined(ctx, index) || duk_is_null(ctx, index)) return {};
  duk_size_t length;
  duk_safe_to_string(ctx, index);
  const char* text = duk_get_lstring(ctx, index, &length);
  if (length > limit) {
    length = limit;
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
  }
  Charge(length);
  return std::string(text, length);
}

void PushString(duk_context* ctx, const std::string& s) {
  Charge(s.size());
  duk_push_lstring(ctx, s.data(), s.size());
}

// The page's nodes, as the work of a call that may walk them all: a node
// visited costs about as much as some tens of bytes copied.
void ChargeNodes(duk_context* ctx) { Charge(DomOf(ctx).NodeCount() * 64); }

void CheckBudget(duk_context* ctx, bool readClock) {
  ScriptHeap& heap = *ContextOf(ctx).heap;
  if (heap.runs > 0 && (readClock ? ScriptBudgetSpent(&heap) : heap.spent)) {
    (void)duk_range_error(ctx, "execution timeout");
  }
}

// Our native functions are called through one guard: an allocation that
// fails in them (the page's memory cap refusing a change to its document,
// or the system) is the script's allocation failure, as in the engine's own.
constexpr size_t kMaxNatives = 512;
std::array<std::atomic<duk_c_function>, kMaxNatives> natives{};
std::atomic<size_t> nativeCount{0};
std::mutex nativesLock;

// The function's place in the table; -1 when it is full.
duk_int_t NativeIndex(duk_c_function fn) {
  std::lock_guard<std::mutex> lock(nativesLock);
  size_t count = nativeCount.load();
  for (size_t i = 0; i < count; ++i) {
    if (natives[i].load() == fn) return static_cast<duk_int_t>(i);
  }
  if (count == kMaxNatives) return -1;
  natives[count].store(fn);
  nativeCount.store(count + 1);
  return static_cast<duk_int_t>(count);
}

duk_ret_t Guarded(duk_context* ctx) {
  duk_c_function fn = natives[static_cast<size_t>(duk_get_current_magic(ctx))].load();
  try {
    return fn(ctx);
  } catch (const std::bad_alloc&) {
  }
  return duk_error(ctx, DUK_ERR_ERROR, "alloc failed");
}

void PushNative(duk_context* ctx, duk_c_function fn, duk_idx_t args) {
  duk_int_t index = NativeIndex(fn);
  // Past the table the engine's own guard makes the failure a type error.
  duk_push_c_function(ctx, index < 0 ? fn : Guarded, args);
  if (index >= 0) duk_set_magic(ctx, -1, index);
}

void PushElements(duk_context* ctx, const std::vector<Node*>& nodes) {
  duk_idx_t array = duk_push_array(ctx);
  for (size_t i = 0; i < nodes.size(); ++i) {
    PushNode(ctx, nodes[i]);
    duk_put_prop_index(ctx, array, static_cast<duk_uarridx_t>(i));
  }
}

void DefineAccessor(duk_context* ctx, duk_idx_t object, const char* name, duk_c_function getter,
                    duk_c_function setter) {
  object = duk_normalize_index(ctx, object);
  duk_push_string(ctx, name);
  duk_uint_t flags = DUK_DEFPROP_HAVE_GETTER | DUK_DEFPROP_SET_CONFIGURABLE;
  PushNative(ctx, getter, 0);
  if (setter) {
    PushNative(ctx, setter, 1);
    flags |= DUK_DEFPROP_HAVE_SETTER;
  }
  duk_def_prop(ctx, object, flags);
}

void PushCompiledOnce(duk_context* ctx, const char* source, CompiledOnce& compiled) {
  std::lock_guard<std::mutex> lock(compiled.mutex);
  if (compiled.bytes.empty()) {
    duk_push_string(ctx, source);
    duk_push_string(ctx, kDomPreludeFile);
    duk_compile(ctx, DUK_COMPILE_FUNCTION);
    duk_dump_function(ctx);
    duk_size_t size = 0;
    const void* bytes = duk_get_buffer(ctx, -1, &size);
    compiled.bytes.assign(static_cast<const char*>(bytes), size);
  } else {
    void* buffer = duk_push_fixed_buffer(ctx, compiled.bytes.size());
    std::memcpy(buffer, compiled.bytes.data(), compiled.bytes.size());
  }
  duk_load_function(ctx);
}

void DefineMethod(duk_context* ctx, duk_idx_t object, const char* name, duk_c_function fn, duk_idx_t args) {
  object = duk_normalize_index(ctx, object);
  PushNative(ctx, fn, args);
  duk_put_prop_string(ctx, object, name);
}

namespace {

// Attribute-backed text properties.
template <const char* kName>
duk_ret_t GetAttr(duk_context* ctx) {
  const std::string* v = This(ctx)->Attribute(kName);
  PushString(ctx, v ? *v : std::string());
  return 1;
}
template <const char* kName>
duk_ret_t SetAttr(duk_context* ctx) {
  This(ctx)->SetAttribute(kName, Arg(ctx, 0));
  DomOf(ctx).TouchMarked();
  return 0;
}
constexpr char kId[] = "id";
constexpr char kClass[] = "class";
constexpr char kValue[] = "value";
constexpr char kNameAttr[] = "name";
constexpr char kType[] = "type";

duk_ret_t GetTagName(duk_context* ctx) {
  Node* n = This(ctx);
  PushString(ctx, n->xml ? n->tag : Upper(n->tag));
  return 1;
}
duk_ret_t GetInnerHtml(duk_context* ctx) {
  ChargeNodes(ctx);
  PushString(ctx, Serialize(This(ctx), false));
  return 1;
}
duk_ret_t SetInnerHtmlFn(duk_context* ctx) {
  ChargeNodes(ctx);
  Node* el = This(ctx);
  const bool named = HoldsNamedInDocument(el);
  SetInnerHtml(DomOf(ctx), el, Arg(ctx, 0));
  SyncNamesUnder(ctx, el, named || HoldsNamedInDocument(el));
  return 0;
}
duk_ret_t GetOuterHtml(duk_context* ctx) {
  ChargeNodes(ctx);
  PushString(ctx, Serialize(This(ctx), true));
  return 1;
}
duk_ret_t GetInnerText(duk_context* ctx) {
  ChargeNodes(ctx);
  PushString(ctx, InnerText(This(ctx)));
  return 1;
}
duk_ret_t GetTextContent(duk_context* ctx) {
  ChargeNodes(ctx);
  PushString(ctx, TextContent(This(ctx)));
  return 1;
}
duk_ret_t SetTextFn(duk_context* ctx) {
  ChargeNodes(ctx);
  SetText(DomOf(ctx), This(ctx), Arg(ctx, 0));
  return 0;
}
duk_ret_t GetParent(duk_context* ctx) {
  Node* parent = This(ctx)->parent;
  PushNode(ctx, parent && parent->IsElement() ? parent : nullptr);
  return 1;
}
duk_ret_t GetChildren(duk_context* ctx) {
  std::vector<Node*> children;
  for (Node* c : This(ctx)->children) {
    if (c->IsElement()) children.push_back(c);
  }
  PushElements(ctx, children);
  return 1;
}
// A link's target as an absolute URL, read against the page's.
duk_ret_t GetHref(duk_context* ctx) {
  const std::string* v = This(ctx)->Attribute("href");
  PushString(ctx, v ? ResolveUrl(SiteOf(ctx).CurrentUrl(), *v) : std::string());
  return 1;
}
// HTML's attribute names are read in lower case, an XML document's as written.
std::string AttributeName(duk_context* ctx, Node* n) { return n->xml ? Arg(ctx, 0) : Lower(Arg(ctx, 0)); }
duk_ret_t GetAttributeFn(duk_context* ctx) {
  Node* n = This(ctx);
  const std::string* v = n->Attribute(AttributeName(ctx, n));
  if (v) {
    PushString(ctx, *v);
  } else {
    duk_push_null(ctx);
  }
  return 1;
}
// An input of a kind that keeps a value of its own (text and the like);
// the other kinds read their value attribute.
bool KeepsOwnValue(const Node* input) {
  const std::string* type = input->Attribute("type");
  if (!type) return true;
  const std::string kind = Lower(*type);
  for (const char* reads : {"checkbox", "radio", "file", "image", "submit", "reset", "button", "hidden"}) {
    if (kind == reads) return false;
  }
  return true;
}
// Sets (or, for null, removes) an attribute. An input's type leaving the
// kinds that keep a value of their own writes its value into the
// attribute; one coming to them drops the value it kept, so that the
// attribute reads, as browsers change types.
void ChangeAttribute(duk_context* ctx, Node* n, const std::string& name, const std::string* value) {
  const bool retyped = !n->xml && n->tag == "input" && name == "type";
  const bool kept = retyped && KeepsOwnValue(n);
  if (value) {
    n->SetAttribute(name, *value);
  } else {
    n->RemoveAttribute(name);
  }
  if (retyped && kept != KeepsOwnValue(n)) {
    if (!kept) {
      n->ClearValue();
    } else if (n->value) {
      n->SetAttribute("value", *n->value);
    }
  }
  DomOf(ctx).TouchMarked();
}
duk_ret_t SetAttributeFn(duk_context* ctx) {
  Node* n = This(ctx);
  const std::string value = Arg(ctx, 1);
  ChangeAttribute(ctx, n, AttributeName(ctx, n), &value);
  return 0;
}
duk_ret_t RemoveAttributeFn(duk_context* ctx) {
  Node* n = This(ctx);
  ChangeAttribute(ctx, n, AttributeName(ctx, n), nullptr);
  return 0;
}
duk_ret_t ClickFn(duk_context* ctx) {
  SiteOf(ctx).ClickElement(This(ctx));
  CheckBudget(ctx, true);
  return 0;
}
duk_ret_t SubmitFn(duk_context* ctx) {
  SiteOf(ctx).SubmitForm(This(ctx));
  return 0;
}
duk_ret_t InsertAdjacentFn(duk_context* ctx) {
  ChargeNodes(ctx);
  Node* el = This(ctx);
  const std::string html = Arg(ctx, 1);
  if (!InsertAdjacentHtml(DomOf(ctx), el, Arg(ctx, 0), html)) {
    return duk_error(ctx, DUK_ERR_ERROR, "invalid position");
  }
  // Only markup that names something can add a name.
  SyncNamesUnder(ctx, el, Lower(html).find("name") != std::string::npos);
  return 0;
}
duk_ret_t GetElementsByTagNameFn(duk_context* ctx) {
  Node* from = nullptr;
  duk_push_this(ctx);
  from = NodeAt(ctx, -1);
  duk_pop(ctx);
  const std::string name = Arg(ctx, 0);
  const std::string tag = Lower(name);
  ChargeNodes(ctx);
  std::vector<Node*> found;
  for (Node* n : DomOf(ctx).Elements(from)) {
    // An XML document's names are matched as written.
    if (tag == "*" || n->tag == (n->xml ? name : tag)) found.push_back(n);
  }
  PushElements(ctx, found);
  return 1;
}

duk_ret_t GetElementByIdFn(duk_context* ctx) {
  ChargeNodes(ctx);
  PushNode(ctx, DomOf(ctx).ElementById(Arg(ctx, 0)));
  return 1;
}
duk_ret_t DocBody(duk_context* ctx) {
  PushNode(ctx, DomOf(ctx).Body());
  return 1;
}
duk_ret_t DocElement(duk_context* ctx) {
  PushNode(ctx, DomOf(ctx).DocumentElement());
  return 1;
}
duk_ret_t DocTitle(duk_context* ctx) {
  ChargeNodes(ctx);
  PushString(ctx, DomOf(ctx).Title());
  return 1;
}

// A dialog shows at most this much of its text: more would not fit on a
// screen, and the host would convert all of it for every dialog.
constexpr size_t kMaxDialogText = size_t{64} << 10;

// The text of a page dialog; its time counts against the budget, as the
// script's own does.
std::string DialogText(duk_context* ctx) {
  CheckBudget(ctx, false);
  return Arg(ctx, 0, kMaxDialogText);
}

duk_ret_t AlertFn(duk_context* ctx) {
  std::string text = DialogText(ctx);
  SiteOf(ctx).Alert(text);
  CheckBudget(ctx, true);
  return 0;
}
duk_ret_t ConfirmFn(duk_context* ctx) {
  std::string text = DialogText(ctx);
  bool answer = SiteOf(ctx).Confirm(text);
  CheckBudget(ctx, true);
  duk_push_boolean(ctx, answer);
  return 1;
}
duk_ret_t PromptFn(duk_context* ctx) {
  duk_push_null(ctx);
  return 1;
}
duk_ret_t ScrollToFn(duk_context* ctx) {
  SiteOf(ctx).ScrollTo(duk_to_int32(ctx, 0), duk_to_int32(ctx, 1));
  // It may have laid out the page again.
  CheckBudget(ctx, true);
  return 0;
}

duk_ret_t LocationHref(duk_context* ctx) {
  PushString(ctx, SiteOf(ctx).CurrentUrl());
  return 1;
}
duk_ret_t LocationAssign(duk_context* ctx) {
  // A URL past the length a page may navigate to is not copied to be dropped.
  std::string url = Arg(ctx, 0, kMaxPageUrlLength + 1);
  if (url.size() <= kMaxPageUrlLength) SiteOf(ctx).ScriptNavigate(url);
  // A move within the page scrolls it, which may lay it out.
  CheckBudget(ctx, true);
  return 0;
}
duk_ret_t LocationObject(duk_context* ctx) {
  duk_push_global_stash(ctx);
  duk_get_prop_string(ctx, -1, DUK_HIDDEN_SYMBOL("location"));
  return 1;
}

void InstallElementProto(duk_context* ctx) {
  duk_push_global_stash(ctx);
  duk_idx_t proto = duk_push_object(ctx);
  DefineAccessor(ctx, proto, "id", GetAttr<kId>, SetAttr<kId>);
  DefineAccessor(ctx, proto, "className", GetAttr<kClass>, SetAttr<kClass>);
  DefineAccessor(ctx, proto, "value", GetAttr<kValue>, SetAttr<kValue>);
  DefineAccessor(ctx, proto, "name", GetAttr<kNameAttr>, SetAttr<kNameAttr>);
  DefineAccessor(ctx, proto, "type", GetAttr<kType>, SetAttr<kType>);
  DefineAccessor(ctx, proto, "tagName", GetTagName, nullptr);
  DefineAccessor(ctx, proto, "innerHTML", GetInnerHtml, SetInnerHtmlFn);
  DefineAccessor(ctx, proto, "outerHTML", GetOuterHtml, nullptr);
  DefineAccessor(ctx, proto, "innerText", GetInnerText, SetTextFn);
  DefineAccessor(ctx, proto, "textContent", GetTextContent, SetTextFn);
  DefineAccessor(ctx, proto, "parentNode", GetParent, nullptr);
  DefineAccessor(ctx, proto, "parentElement", GetParent, nullptr);
  DefineAccessor(ctx, proto, "children", GetChildren, nullptr);
  DefineAccessor(ctx, proto, "href", GetHref, nullptr);
  DefineMethod(ctx, proto, "getAttribute", GetAttributeFn, 1);
  DefineMethod(ctx, proto, "setAttribute", SetAttributeFn, 2);
  DefineMethod(ctx, proto, "removeAttribute", RemoveAttributeFn, 1);
  DefineMethod(ctx, proto, "click", ClickFn, 0);
  DefineMethod(ctx, proto, "submit", SubmitFn, 0);
  DefineMethod(ctx, proto, "insertAdjacentHTML", InsertAdjacentFn, 2);
  DefineMethod(ctx, proto, "getElementsByTagName", GetElementsByTagNameFn, 1);
  duk_put_prop_string(ctx, -2, DUK_HIDDEN_SYMBOL("elementProto"));
  duk_push_object(ctx);
  duk_put_prop_string(ctx, -2, DUK_HIDDEN_SYMBOL("nodes"));
  duk_pop(ctx);
}

// Function.prototype.toString: a function's source text as the page wrote
// it (kept by the compiler); the native form for the DOM's functions, which
// libraries test for to trust them (querySelectorAll, matches); the
// engine's own form for the rest (built-ins, bound functions, those made
// by the Function constructor).
duk_ret_t FunctionSource(duk_context* ctx) {
  duk_push_this(ctx);
  if (duk_is_function(ctx, -1) && duk_get_prop_string(ctx, -1, "\x82" "Source") && duk_is_string(ctx, -1)) return 1;
  duk_set_top(ctx, 1);
  if (duk_is_function(ctx, -1) && duk_get_prop_string(ctx, -1, "fileName") && duk_is_string(ctx, -1) &&
      std::strcmp(duk_get_string(ctx, -1), kDomPreludeFile) == 0) {
    duk_push_string(ctx, "function () { [native code] }");
    return 1;
  }
  duk_push_global_stash(ctx);
  duk_get_prop_string(ctx, -1, DUK_HIDDEN_SYMBOL("functionToString"));
  duk_push_this(ctx);
  duk_call_method(ctx, 0);
  return 1;
}

void InstallGlobals(duk_context* ctx) {
  // location: href, assign, replace; assigning location itself navigates too.
  duk_push_global_stash(ctx);
  duk_idx_t location = duk_push_object(ctx);
  DefineAccessor(ctx, location, "href", LocationHref, LocationAssign);
  DefineMethod(ctx, location, "assign", LocationAssign, 1);
  DefineMethod(ctx, location, "replace", LocationAssign, 1);
  DefineMethod(ctx, location, "toString", LocationHref, 0);
  duk_put_prop_string(ctx, -2, DUK_HIDDEN_SYMBOL("location"));
  duk_pop(ctx);

  duk_push_global_object(ctx);
  duk_idx_t global = duk_get_top_index(ctx);
  // The engine's own object (finalizers, error hooks, heap controls) is no
  // business of a page's: a finalizer would run while the page is torn down.
  duk_del_prop_string(ctx, global, "Duktape");
  duk_get_prop_string(ctx, global, "Function");
  duk_get_prop_string(ctx, -1, "prototype");
  duk_push_global_stash(ctx);
  duk_get_prop_string(ctx, -2, "toString");
  duk_put_prop_string(ctx, -2, DUK_HIDDEN_SYMBOL("functionToString"));
  duk_pop(ctx);
  DefineMethod(ctx, -1, "toString", FunctionSource, 0);
  duk_pop_2(ctx);
  duk_dup(ctx, global);
  duk_put_prop_string(ctx, global, "window");
  DefineMethod(ctx, global, "alert", AlertFn, 1);
  DefineMethod(ctx, global, "confirm", ConfirmFn, 1);
  DefineMethod(ctx, global, "prompt", PromptFn, 2);
  DefineMethod(ctx, global, "scrollTo", ScrollToFn, 2);
  DefineAccessor(ctx, global, "location", LocationObject, LocationAssign);

  duk_idx_t document = duk_push_object(ctx);
  DefineMethod(ctx, document, "getElementById", GetElementByIdFn, 1);
  DefineMethod(ctx, document, "getElementsByTagName", GetElementsByTagNameFn, 1);
  DefineAccessor(ctx, document, "body", DocBody, nullptr);
  DefineAccessor(ctx, document, "documentElement", DocElement, nullptr);
  DefineAccessor(ctx, document, "title", DocTitle, nullptr);
  DefineAccessor(ctx, document, "location", LocationObject, LocationAssign);
  duk_put_prop_string(ctx, global, "document");
  duk_pop(ctx);
}

ScriptValue ValueAt(duk_context* ctx, duk_idx_t index) {
  ScriptValue v;
  switch (duk_get_type(ctx, index)) {
    case DUK_TYPE_NULL: v.kind = ScriptValue::Kind::Null; break;
    case DUK_TYPE_BOOLEAN:
      v.kind = ScriptValue::Kind::Bool;
      v.boolean = duk_get_boolean(ctx, index);
      break;
    case DUK_TYPE_NUMBER:
      v.kind = ScriptValue::Kind::Number;
      v.number = duk_get_number(ctx, index);
      break;
    case DUK_TYPE_STRING:
      v.kind = ScriptValue::Kind::String;
      v.text = duk_get_string(ctx, index);
      break;
    case DUK_TYPE_OBJECT: {
      duk_get_global_string(ctx, "Date");
      bool isDate = duk_instanceof(ctx, index, -1);
      duk_pop(ctx);
      if (isDate) {
        v.kind = ScriptValue::Kind::Date;
        duk_get_prop_string(ctx, index, "getTime");
        duk_dup(ctx, index);
        duk_call_method(ctx, 0);
        v.number = duk_get_number(ctx, -1);
        duk_pop(ctx);
      } else {
        v.kind = ScriptValue::Kind::Object;
      }
      break;
    }
    default: break;
  }
  return v;
}

void PushValue(duk_context* ctx, const ScriptValue& v) {
  switch (v.kind) {
    case ScriptValue::Kind::Undefined: duk_push_undefined(ctx); break;
    case ScriptValue::Kind::Null:
    case ScriptValue::Kind::Object: duk_push_null(ctx); break;
    case ScriptValue::Kind::Bool: duk_push_boolean(ctx, v.boolean); break;
    case ScriptValue::Kind::Number: duk_push_number(ctx, v.number); break;
    case ScriptValue::Kind::String: PushString(ctx, v.text); break;
    case ScriptValue::Kind::Date:
      duk_get_global_string(ctx, "Date");
      duk_push_number(ctx, v.number);
      duk_new(ctx, 1);
      break;
  }
}

// Keeps the site's script depth for the length of a call.
struct ScriptScope {
  explicit ScriptScope(ScriptSite& s) : site(s) { site.EnterScript(); }
  ~ScriptScope() { site.LeaveScript(); }
  ScriptSite& site;
};

// Calls `work(ctx)` as a protected call taking `arguments` values from the
// stack; it leaves its value (or the error) on top.
template <class Work>
int SafeCall(duk_context* ctx, Work& work, duk_idx_t arguments) {
  return duk_safe_call(
      ctx,
      [](duk_context* c, void* w) -> duk_ret_t {
        (*static_cast<Work*>(w))(c);
        return 1;
      },
      &work, arguments, 1);
}

}  // namespace

// The message and line of the error on top; reading them may run the
// page's code (a toString of its own), so that is protected too.
ScriptError ErrorAt(duk_context* ctx) {
  ScriptError error;
  auto read = [&](duk_context* c) {
    if (duk_is_error(c, -1)) {
      duk_get_prop_string(c, -1, "lineNumber");
      error.line = duk_to_int32(c, -1);
      duk_pop(c);
    }
    // Not the safe conversion: where it fails it answers "Error", and the
    // kind of the error below is the better answer.
    error.message = duk_to_string(c, -1);
  };
  duk_dup_top(ctx);
  bool read_ok = SafeCall(ctx, read, 1) == DUK_EXEC_SUCCESS;
  duk_pop(ctx);
  if (!read_ok || error.message.empty()) {
    // Too deep in nested calls to read it: the kind of error, found without running code.
    switch (duk_get_error_code(ctx, -1)) {
      case DUK_ERR_EVAL_ERROR: error.message = "EvalError"; break;
      case DUK_ERR_RANGE_ERROR: error.message = "RangeError"; break;
      case DUK_ERR_REFERENCE_ERROR: error.message = "ReferenceError"; break;
      case DUK_ERR_SYNTAX_ERROR: error.message = "SyntaxError"; break;
      case DUK_ERR_TYPE_ERROR: error.message = "TypeError"; break;
      case DUK_ERR_URI_ERROR: error.message = "URIError"; break;
      default: error.message = "Error"; break;
    }
  }
  return error;
}

namespace {

// Runs `work` protected and within the heap's time budget; false, with
// *error (when given) filled, after an uncaught error. A run inside a spent
// budget (a load's script after the one that spent it) does not start: false
// with no error.
template <class Work>
bool Protected(duk_context* ctx, ScriptHeap& heap, Work&& work, ScriptError* error) {
  BudgetScope budget(heap);
  if (heap.spent) return false;
  ++heap.guarded;
  bool ok = SafeCall(ctx, work, 0) == DUK_EXEC_SUCCESS;
  --heap.guarded;
  // Past the budget nothing of the page's runs any more, not even to read
  // the error, and the error is the budget's, wherever it was thrown.
  if (!ok && error) {
    *error = heap.exhausted ? ScriptError{"Error: alloc failed"}
             : heap.spent   ? ScriptError{"RangeError: execution timeout"}
                            : ErrorAt(ctx);
  }
  duk_pop(ctx);
  return ok;
}

}  // namespace

void SetScriptBudget(std::chrono::milliseconds budget) {
  budgetMs = static_cast<DWORD>(std::min<std::chrono::milliseconds::rep>(budget.count(), UINT32_MAX));
}

std::chrono::milliseconds ScriptBudget() { return std::chrono::milliseconds(budgetMs.load()); }

namespace {
thread_local std::unordered_map<uint64_t, ScriptHost*> liveHosts;
thread_local std::unordered_map<uint64_t, ScriptHost*> windowHosts;
std::atomic<uint64_t> nextSerial{1};
}  // namespace

ScriptHost* ScriptHost::Live(uint64_t serial) {
  auto found = liveHosts.find(serial);
  return found == liveHosts.end() ? nullptr : found->second;
}

ScriptHost* ScriptHost::ForWindow(uint64_t window) {
  auto found = windowHosts.find(window);
  return found == windowHosts.end() ? nullptr : found->second;
}

void ScriptHost::SetWindow(uint64_t window) {
  if (ForWindow(window_) == this) windowHosts.erase(window_);
  window_ = window;
  windowHosts[window_] = this;
}

ScriptHost::ScriptHost(Dom& dom, ScriptSite& site)
    : dom_(dom), site_(site), heap_(std::make_unique<ScriptHeap>()), requests_(std::make_unique<ScriptRequests>()),
      serial_(nextSerial++), window_(serial_) {
  heap_->memory = &dom_.memory();
  dom_.SetWorkCheck([](size_t work) {
    Charge(work);
    return ScriptBudgetSpentInBuiltIn();
  });
  ctx_ = duk_create_heap(HeapAlloc, HeapRealloc, HeapFree, heap_.get(), nullptr);
  auto* context = new Context{this, &site_, &dom_, heap_.get()};
  context->requests = requests_.get();
  duk_push_global_stash(ctx_);
  duk_push_pointer(ctx_, context);
  duk_put_prop_string(ctx_, -2, DUK_HIDDEN_SYMBOL("context"));
  duk_pop(ctx_);
  InstallElementProto(ctx_);
  InstallGlobals(ctx_);
  // Its script-side part runs as a script does, within a budget, but one no
  // shorter than the default: a page's budget is for the page's own work.
  auto install = [this](duk_context* ctx) {
    heap_->budget = std::max(heap_->budget, static_cast<DWORD>(kDefaultScriptBudget.count()));
    InstallCollections(ctx);
    InstallDom(ctx);
    InstallFrames(ctx);
    duk_push_undefined(ctx);
  };
  Protected(ctx_, *heap_, install, nullptr);
  heap_->share->wait = false;  // the engine's own work, not the page's
  liveHosts[serial_] = this;
  windowHosts[window_] = this;
}

namespace {
// Heaps holding more than this are freed on a thread of their own: freeing
// a full one (millions of objects) takes about a second, longer than a
// host may wait for a view to close.
constexpr size_t kFreeAsideBytes = size_t{32} << 20;

// Heaps being freed on their threads; the process waits for them at its end.
struct FreedAside {
  std::mutex mutex;
  std::condition_variable done;
  size_t count = 0;
  ~FreedAside() {
    std::unique_lock lock(mutex);
    done.wait(lock, [this] { return count == 0; });
  }
};
FreedAside& freedAside() {
  static FreedAside heaps;
  return heaps;
}
}  // namespace

ScriptHost::~ScriptHost() {
  liveHosts.erase(serial_);
  if (ForWindow(window_) == this) windowHosts.erase(window_);
  delete &ContextOf(ctx_);
  if (heap_->usedBytes < kFreeAsideBytes) {
    duk_destroy_heap(ctx_);
    return;
  }
  // The page's account has its memory back at once; no script of it runs
  // again, and nothing but the heap's own allocator touches it.
  heap_->memory->Give(heap_->usedBytes);
  heap_->memory = nullptr;
  FreedAside& aside = freedAside();
  {
    std::lock_guard lock(aside.mutex);
    ++aside.count;
  }
  std::thread([ctx = ctx_, heap = std::move(heap_), &aside]() mutable {
    duk_destroy_heap(ctx);
    heap.reset();
    std::lock_guard lock(aside.mutex);
    --aside.count;
    aside.done.notify_all();
  }).detach();
}

template <class Work>
bool ScriptHost::Execute(Work&& work, ScriptValue* result) {
  ScriptScope scope(site_);
  ScriptError error;
  auto run = [&](duk_context* ctx) {
    // A run sees the named properties of the document as it is when it starts.
    SyncNamedProperties(ctx);
    work(ctx);
    if (result) *result = ValueAt(ctx, -1);
  };
  if (Protected(ctx_, *heap_, run, &error)) return true;
  if (!error.message.empty()) ReportUncaught(error);
  return false;
}

bool ScriptHost::TimersWait() const {
  const HostShare& share = *heap_->share;
  return share.wait && static_cast<int32_t>(GetTickCount() - share.resume) < 0;
}

void ScriptHost::ShareTimeWith(ScriptHost& top) { heap_->share = top.heap_->share; }

bool ScriptHost::RunWithinBudget(const std::function<void(duk_hthread*)>& work, ScriptValue* result) {
  return Execute(work, result);
}

bool ScriptHost::Reach(const std::function<void(duk_hthread*)>& work, ScriptError* error) {
  ScriptScope scope(site_);
  // A run that does not start (its budget spent) has no error of its own.
  *error = ScriptError{"RangeError: execution timeout"};
  auto run = [&](duk_context* ctx) {
    SyncNamedProperties(ctx);
    work(ctx);
  };
  return Protected(ctx_, *heap_, run, error);
}

ScriptHost::OneBudget::OneBudget(ScriptHost& host, ScriptHost* spends)
    : heap_(*host.heap_), active_(!heap_.shared && heap_.runs == 0) {
  if (!active_) return;
  heap_.shared = true;
  heap_.used = 0;
  heap_.spent = heap_.exhausted = heap_.warned = false;
  heap_.spendsOf = spends && spends != &host ? spends->heap_.get() : nullptr;
}

ScriptHost::OneBudget::~OneBudget() {
  if (!active_) return;
  heap_.shared = false;
  heap_.spendsOf = nullptr;
  heap_.spent = heap_.exhausted = heap_.warned = false;
}

bool ScriptHost::Run(const std::string& code, ScriptValue* result) {
  return Execute(
      [&](duk_context* ctx) {
        duk_push_lstring(ctx, code.data(), code.size());
        duk_push_string(ctx, "page");
        duk_compile(ctx, DUK_COMPILE_EVAL);
        duk_call(ctx, 0);
      },
      result);
}

bool ScriptHost::HasFunction(const std::string& name) {
  // A getter of the page's may run here.
  ScriptScope scope(site_);
  bool found = false;
  Protected(
      ctx_, *heap_,
      [&](duk_context* ctx) {
        duk_push_global_object(ctx);
        found = duk_get_prop_lstring(ctx, -1, name.data(), name.size()) && duk_is_function(ctx, -1);
      },
      nullptr);
  return found;
}

bool ScriptHost::Call(const std::string& name, const std::vector<ScriptValue>& arguments, ScriptValue* result) {
  return Execute(
      [&](duk_context* ctx) {
        duk_push_global_object(ctx);
        duk_get_prop_lstring(ctx, -1, name.data(), name.size());
        duk_remove(ctx, -2);
        for (const ScriptValue& a : arguments) PushValue(ctx, a);
        duk_call(ctx, static_cast<duk_idx_t>(arguments.size()));
      },
      result);
}

bool ScriptHost::RunHandler(Node* node, const std::string& code, bool* cancel) {
  std::string wrapped = "(function(event){" + code + "\n})";
  ScriptValue value;
  bool ok = Execute(
      [&](duk_context* ctx) {
        duk_push_lstring(ctx, wrapped.data(), wrapped.size());
        duk_push_string(ctx, "handler");
        duk_compile(ctx, DUK_COMPILE_EVAL);
        duk_call(ctx, 0);
        PushNode(ctx, node);
        duk_call_method(ctx, 0);
      },
      &value);
  if (cancel) *cancel = ok && value.kind == ScriptValue::Kind::Bool && !value.boolean;
  return ok;
}

void ScriptHost::PollRequests() { requests_->Poll(*this); }

bool ScriptHost::ScriptsPending() const { return requests_->ScriptsPending(); }

bool ScriptHost::AwaitRequests(std::chrono::steady_clock::time_point until) { return requests_->Wait(until); }

void ScriptHost::ReportUncaught(const ScriptError& error) {
  // Not past the budget (nothing of the page's runs then), and not for an
  // error of the page's handler itself.
  if (heap_->spent || reportingToPage_) {
    site_.ReportError(error);
    return;
  }
  reportingToPage_ = true;
  bool handled = false;
  ScriptError own;
  auto call = [&](duk_context* ctx) {
    duk_push_global_object(ctx);
    duk_get_prop_string(ctx, -1, "onerror");
    if (!duk_is_function(ctx, -1)) return;
    duk_dup(ctx, -2);
    PushString(ctx, error.message);
    PushString(ctx, site_.CurrentUrl());
    duk_push_int(ctx, error.line);
    duk_call_method(ctx, 3);
    handled = duk_is_boolean(ctx, -1) && duk_get_boolean(ctx, -1);
  };
  // A run its budget cut (its error is the budget's) leaves the handler
  // what is left of its grace: the handler runs as a part of it, not with a
  // budget of its own, which one shared with the run's would not give.
  const bool inGrace = heap_->warned && heap_->runs == 0;
  if (inGrace) ++heap_->runs;
  const bool ok = Protected(ctx_, *heap_, call, &own);
  if (inGrace) --heap_->runs;
  reportingToPage_ = false;
  // Cut by the end of the grace, the handler has no error of its own to tell.
  if (!ok && !own.message.empty() && !(inGrace && heap_->spent)) site_.ReportError(own);
  if (!handled) site_.ReportError(error);
}

}  // namespace platform::browser
