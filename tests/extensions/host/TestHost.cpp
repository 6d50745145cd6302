/*
 * Plays the application that loads an extension module, so that tests can create its objects and
 * call their conditions, actions and expressions. The constructor fills a RunHeader with service
 * functions, loads the module and asks it for its routine tables. When a routine calls a service,
 * the run data leads back through the header to the host and from there to the instance, which
 * holds the parameters, hooks and recorded events. Raised events are evaluated at once, while
 * pushed ones wait in a locked queue until DrainEvents. Instances must be gone before the module
 * is unloaded, which the destructor sees to.
 */
#include "TestHost.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <map>

#include "korvex/KorvexOrdinals.h"
#include "platform/modules/Modules.h"
#include "platform/modules/Resources.h"
#include "platform/windows/Window.h"
#include "runtime/filters/CFilterMgr.h"

// The host's application records; RunHeader first, so that a routine's
// run->runHeader leads back to the host.
struct TestHost::Application {
  RunHeader header;
  TestHost* host;
  RunApp app;
  RunFilterLinks filterLinks;
  // Raw, aligned storage for the filter manager, which exists only between LoadImageFilters and
  // FreeImageFilters. The pointer in filterLinks tells whether there is one.
  alignas(CImageFilterMgr) unsigned char imageFilterMgr[sizeof(CImageFilterMgr)];
  char hookPropertyName[16];
  char16_t wideHookPropertyName[16];
};

HostParam HostParam::Int(intptr_t value) {
  HostParam param;
  param.kind = Kind::Int;
  param.integer = value;
  return param;
}

namespace {

std::u16string Utf16Of(const std::string& utf8) {
  std::u16string out;
  for (size_t i = 0; i < utf8.size();) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    const int extra = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : byte >= 0xC0 ? 1 : 0;
    // The lead byte gives the number of further bytes and, masked, the top bits. For E2 82 AC,
    // extra is 2 and the mask 0x0F leaves 2; adding six bits from each further byte gives 0x82,
    // then 0x20AC. The loop below stops at the end of the text if a sequence is cut short.
    char32_t code = extra ? byte & (0x3F >> extra) : byte;
    for (int k = 1; k <= extra && i + k < utf8.size(); ++k) code = code << 6 | (utf8[i + k] & 0x3F);
    i += 1 + extra;
    if (code >= 0x10000) {
      // Codes beyond 16 bits become a surrogate pair. 0x1F600 less 0x10000 is 0xF600, whose upper
      // part 0x3D gives D83D and whose lower ten bits 0x200 give DE00.
      code -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (code >> 10));
      out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
    } else {
      out += static_cast<char16_t>(code);
    }
  }
  return out;
}

struct Route {
  platform::WNDPROC previous;
  TestHost* host;
  HostInstance* instance;
  platform::HWND frame;
};
// Routed windows, all on the test's thread.
std::map<platform::HWND, Route>& Routes() {
  static std::map<platform::HWND, Route> routes;
  return routes;
}

bool Under(platform::HWND window, platform::HWND frame) {
  // The search starts at the parent, so the frame doesn't count as under itself, and with a null
  // frame the answer is false.
  for (platform::HWND w = platform::GetParent(window); w; w = platform::GetParent(w)) {
    if (w == frame) return true;
  }
  return false;
}

platform::LRESULT RoutingProc(platform::HWND window, platform::UINT message, platform::WPARAM wParam,
                              platform::LPARAM lParam) {
  auto found = Routes().find(window);
  // The window keeps this procedure after its route is erased, by WM_DESTROY or with its instance,
  // and later messages then get the default handling.
  if (found == Routes().end()) return platform::DefWindowProcW(window, message, wParam, lParam);
  // A copy, because a hook or the erase below can remove the map entry while the previous
  // procedure is still needed.
  const Route route = found->second;
  if (Under(window, route.frame)) route.host->SendHookMessage(route.instance, window, message, wParam, lParam);
  if (message == platform::WM_DESTROY) Routes().erase(window);
  return platform::CallWindowProcW(route.previous, window, message, wParam, lParam);
}

}  // namespace

HostParam HostParam::Text(std::string value) {
  HostParam param;
  param.kind = Kind::Text;
  // The UTF-16 form must be made before the next line moves the value away. Both forms are kept,
  // since only the host knows which one its module reads.
  param.wide = Utf16Of(value);
  param.text = std::move(value);
  return param;
}

HostParam HostParam::Float(float value) {
  HostParam param;
  param.kind = Kind::Float;
  param.real = value;
  return param;
}

std::vector<HostEvent> HostInstance::Events() const {
  // The events are copied under the lock, so a caller can go through them while another thread
  // records more.
  std::lock_guard lock(eventsMutex_);
  return events_;
}

void HostInstance::ClearEvents() {
  std::lock_guard lock(eventsMutex_);
  events_.clear();
}

TestHost::TestHost(const std::string& modulePath, Texts texts)
    : wideTexts_(texts == Texts::Wide), application_(std::make_unique<Application>()) {
  Application& application = *application_;
  // Clears everything before the fields are set, so services the host doesn't offer stay null.
  // Moving this further down would wipe the pointers.
  std::memset(&application, 0, sizeof application);
  application.host = this;
  std::strcpy(application.hookPropertyName, "HostRunData");
  // Eleven letters and the terminating zero.
  std::copy_n(u"HostRunData", 12, application.wideHookPropertyName);
  RunHeader& header = application.header;
  header.app = &application.app;
  header.filterLinks = &application.filterLinks;
  header.hookPropertyName = application.hookPropertyName;
  header.RaiseEvent = RaiseEventService;
  header.PushEvent = PushEventService;
  header.AllocResultString = AllocResultStringService;
  header.GetFirstExpParam = GetFirstExpParamService;
  header.GetNextExpParam = GetNextExpParamService;
  header.GetNextActionParam = GetNextActionParamService;
  header.AddMessageHook = AddMessageHookService;

  // Extension modules export the same entry names, so RTLD_LOCAL keeps them out of the global
  // scope and Symbol looks them up through this module's handle.
  module_ = dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module_ == nullptr) {
    ADD_FAILURE() << "cannot load " << modulePath << ": " << dlerror();
    return;
  }
  auto getRunObjectInfos = reinterpret_cast<decltype(&::GetRunObjectInfos)>(Symbol("GetRunObjectInfos"));
  auto initialize = reinterpret_cast<decltype(&::Initialize)>(Symbol("Initialize"));
  if (getRunObjectInfos == nullptr || initialize == nullptr) {
    ADD_FAILURE() << modulePath << " lacks GetRunObjectInfos or Initialize";
    return;
  }
  // The name's encoding has to be settled before the module's first routine receives the
  // application.
  if (wideTexts_) header.hookPropertyName = application.wideHookPropertyName;
  getRunObjectInfos(&application, &infos_);
  initialize(&application, 0);
}

TestHost::~TestHost() {
  // The routines that destroy instances and free the application live in the module, so both steps
  // come before dlclose. Destroy removes its instance from the map, which is what ends the loop.
  if (module_ != nullptr) {
    while (!instances_.empty()) Destroy(instances_.begin()->second.get());
    if (auto free = reinterpret_cast<decltype(&::Free)>(Symbol("Free"))) free(application_.get());
    dlclose(module_);
  }
  // The filters go last, so the module's own cleanup still finds them through filterLinks.
  FreeImageFilters();
}

void TestHost::LoadImageFilters(const std::string& folder) {
  // The storage holds one manager, so an earlier one must be released before another takes its
  // place.
  FreeImageFilters();
  auto* manager = korvex_ord_243(reinterpret_cast<CImageFilterMgr*>(application_->imageFilterMgr));
  korvex_ord_591(manager, folder.c_str(), 0);
  application_->filterLinks.imageFilterMgr = manager;
}

void TestHost::FreeImageFilters() {
  if (CImageFilterMgr* manager = application_->filterLinks.imageFilterMgr) korvex_ord_273(manager);
  // Clearing the pointer makes a further call do nothing, as when the destructor runs after an
  // explicit release.
  application_->filterLinks.imageFilterMgr = nullptr;
}

void* TestHost::Symbol(const char* name) const { return module_ ? dlsym(module_, name) : nullptr; }

std::u16string TestHost::String(uint32_t id) const {
  // Room for 255 characters and the terminator; a longer string is cut, and a missing one gives an
  // empty result.
  char16_t text[256];
  return platform::LoadStringW(static_cast<platform::HMODULE>(module_), id, text, 256) > 0 ? text : u"";
}

std::vector<uint8_t> TestHost::RcData(uint16_t id) const {
  auto module = static_cast<platform::HMODULE>(module_);
  platform::HRSRC found = platform::FindResourceW(module, platform::MAKEINTRESOURCEW(id), platform::RT_RCDATA);
  if (!found) return {};
  const auto* bytes = static_cast<const uint8_t*>(platform::LockResource(platform::LoadResource(module, found)));
  return std::vector<uint8_t>(bytes, bytes + platform::SizeofResource(module, found));
}

int32_t TestHost::GetInfos(int32_t code) const {
  return reinterpret_cast<decltype(&::GetInfos)>(Symbol("GetInfos"))(code);
}

RunHeader& TestHost::runHeader() { return application_->header; }

const void* TestHost::hookPropertyName() const { return application_->header.hookPropertyName; }

HostInstance* TestHost::Create(std::vector<uint8_t> editData, int32_t x, int32_t y) {
  auto dataSize = reinterpret_cast<decltype(&::GetRunObjectDataSize)>(Symbol("GetRunObjectDataSize"));
  auto create = reinterpret_cast<decltype(&::CreateRunObject)>(Symbol("CreateRunObject"));
  // Short edit data is padded with zeros to the size the module states, and longer data is kept
  // whole. An empty vector with a stated size of 40 becomes 40 zero bytes. The block lives only
  // until Create returns.
  editData.resize(std::max<size_t>(editData.size(), infos_.editDataSize));
  auto* edit = reinterpret_cast<EditDataHeader*>(editData.data());

  auto instance = std::make_unique<HostInstance>();
  instance->runDataSize_ = static_cast<size_t>(dataSize(application_.get(), edit));
  instance->runData_.reset(new uint8_t[instance->runDataSize_]());
  // Services find the host through this pointer, so it must be set before the module's create
  // routine runs.
  instance->run()->runHeader = &application_->header;
  CreateObjectInfo info{};
  info.x = x;
  info.y = y;
  RunObjectHeader* run = instance->run();
  // The instance is registered before the create call, because that routine may already call
  // services, such as adding a message hook, and InstanceOf aborts on run data it doesn't know.
  instances_[run] = std::move(instance);
  // With -1 the module refuses the object. The run data is dropped without a call to
  // DestroyRunObject, and the caller gets null.
  if (create(run, edit, &info) == -1) {
    instances_.erase(run);
    return nullptr;
  }
  return instances_[run].get();
}

void TestHost::Destroy(HostInstance* instance) {
  auto destroy = reinterpret_cast<decltype(&::DestroyRunObject)>(Symbol("DestroyRunObject"));
  // The module's routine runs while the instance is still registered, so it can use the services.
  // The instance itself is erased last, since the steps between compare against it; the caller's
  // pointer is invalid afterwards.
  destroy(instance->run(), 0);
  // Queued events of the instance die with it.
  {
    std::lock_guard lock(queueMutex_);
    std::erase_if(queue_, [&](const QueuedEvent& event) { return event.run == instance->run(); });
  }
  std::erase_if(Routes(), [&](const auto& route) { return route.second.instance == instance; });
  instances_.erase(instance->run());
}

int32_t TestHost::CallCondition(HostInstance* instance, int code, intptr_t param1, intptr_t param2) {
  EXPECT_TRUE(code >= 0 && code < infos_.conditionCount) << "condition " << code;
  return infos_.conditionRoutines[code](instance->run(), param1, param2);
}

int32_t TestHost::CallAction(HostInstance* instance, int code, std::vector<HostParam> params, bool expectFetched) {
  EXPECT_TRUE(code >= 0 && code < infos_.actionCount) << "action " << code;
  // The parameters are stored in the instance because text arguments point into them and must stay
  // valid throughout the call.
  instance->params_ = std::move(params);
  instance->nextParam_ = 0;
  // The first two parameters also go in directly, and missing ones are 0. With 10, 20 and 30 the
  // routine receives 10 and 20, and gets 30 only by fetching, which starts again at the first. A
  // routine that reads just its arguments needs expectFetched false.
  const intptr_t arg1 = instance->params_.size() > 0 ? ParamValue(instance->params_[0]) : 0;
  const intptr_t arg2 = instance->params_.size() > 1 ? ParamValue(instance->params_[1]) : 0;
  const int32_t result = infos_.actionRoutines[code](instance->run(), arg1, arg2);
  if (expectFetched) ExpectAllFetched(*instance, "action", code);
  return result;
}

ExpressionResult TestHost::CallExpression(HostInstance* instance, int code, std::vector<HostParam> params) {
  EXPECT_TRUE(code >= 0 && code < infos_.expressionCount) << "expression " << code;
  instance->params_ = std::move(params);
  instance->nextParam_ = 0;
  // A value that differs per code, such as 0x5EED0003 for code 3, lets the fetch services check
  // that the routine hands back its own parameter.
  instance->expressionParam_ = 0x5EED0000 + code;
  // Cleared so that the flags in the result come from this call alone.
  instance->run()->resultFlags = 0;
  const intptr_t value = infos_.expressionRoutines[code](instance->run(), instance->expressionParam_);
  ExpectAllFetched(*instance, "expression", code);
  return {value, instance->run()->resultFlags};
}

int32_t TestHost::Handle(HostInstance* instance) {
  return reinterpret_cast<decltype(&::HandleRunObject)>(Symbol("HandleRunObject"))(instance->run());
}

int32_t TestHost::Display(HostInstance* instance) {
  return reinterpret_cast<decltype(&::DisplayRunObject)>(Symbol("DisplayRunObject"))(instance->run());
}

size_t TestHost::DrainEvents() {
  size_t drained = 0;
  for (;;) {
    QueuedEvent event;
    {
      // The lock covers only taking the event out. Record runs the condition without it, so the
      // condition can push further events; those are drained and counted by this same call.
      std::lock_guard lock(queueMutex_);
      if (queue_.empty()) return drained;
      event = queue_.front();
      queue_.pop_front();
    }
    Record(event.run, event.condition, event.parameter, true);
    ++drained;
  }
}

void TestHost::RouteWindow(HostInstance* instance, WindowHandle window) {
  ASSERT_TRUE(wideTexts_) << "the window manager names properties in UTF-16";
  auto hwnd = static_cast<platform::HWND>(window);
  platform::SetPropW(hwnd, application_->wideHookPropertyName, instance->run());
  // Routing a window twice would store RoutingProc as its own previous procedure and make it call
  // itself without end. The property is updated, but the route keeps its first instance.
  if (Routes().contains(hwnd)) return;
  auto previous = reinterpret_cast<platform::WNDPROC>(platform::GetWindowLongPtrW(hwnd, platform::GWLP_WNDPROC));
  // The route is in place before the procedure changes, so the first message to arrive finds it.
  // The frame is read now; a later change in the header doesn't reach this route.
  Routes()[hwnd] = Route{previous, this, instance, static_cast<platform::HWND>(application_->header.frameWindow)};
  platform::SetWindowLongPtrW(hwnd, platform::GWLP_WNDPROC, reinterpret_cast<platform::LONG_PTR>(RoutingProc));
}

void TestHost::SendHookMessage(HostInstance* instance, WindowHandle window, uint32_t message, uintptr_t wParam,
                               intptr_t lParam) {
  for (MessageHook hook : instance->hooks_) hook(&application_->header, window, message, wParam, lParam);
}

TestHost& TestHost::Of(RunObjectHeader* run) { return *reinterpret_cast<Application*>(run->runHeader)->host; }

HostInstance& TestHost::InstanceOf(RunObjectHeader* run) {
  auto found = instances_.find(run);
  if (found == instances_.end()) {
    ADD_FAILURE() << "a service was called with run data the host did not make";
    // The function returns a reference and has no way to say that nothing was found, so the run
    // can't go on.
    std::abort();
  }
  return *found->second;
}

// Evaluates the condition now, on the calling thread, and records its answer.
void TestHost::Record(RunObjectHeader* run, int32_t condition, intptr_t parameter, bool queued) {
  HostInstance& instance = InstanceOf(run);
  int32_t result = 0;
  if (condition >= 0 && condition < infos_.conditionCount)
    result = infos_.conditionRoutines[condition](run, 0, 0);
  else
    ADD_FAILURE() << "event for condition " << condition << " of " << infos_.conditionCount;
  // Locked only after the condition has run, so the condition may itself raise events; those are
  // recorded ahead of this one. A code out of range is recorded with result 0 besides the failure.
  std::lock_guard lock(instance.eventsMutex_);
  instance.events_.push_back({condition, parameter, queued, result});
}

intptr_t TestHost::ParamValue(const HostParam& param) const {
  switch (param.kind) {
    case HostParam::Kind::Int: return param.integer;
    case HostParam::Kind::Text:
      return wideTexts_ ? reinterpret_cast<intptr_t>(param.wide.c_str()) : reinterpret_cast<intptr_t>(param.text.c_str());
    // The float travels as its bit pattern, not as a rounded number: 1.0 is passed as 0x3F800000.
    case HostParam::Kind::Float: return static_cast<intptr_t>(std::bit_cast<uint32_t>(param.real));
  }
  return 0;
}

intptr_t TestHost::NextParam(RunObjectHeader* run, intptr_t type, bool expression) {
  HostInstance& instance = InstanceOf(run);
  // Fetching past the end fails the test and gives 0, so the routine can still finish.
  if (instance.nextParam_ >= instance.params_.size()) {
    ADD_FAILURE() << "parameter " << instance.nextParam_ + 1 << " fetched, " << instance.params_.size()
                  << " given";
    return 0;
  }
  const HostParam& param = instance.params_[instance.nextParam_++];
  // Expressions can fetch text or integers. Actions can fetch integers, floats, or the any type,
  // which takes integers and text but no floats. Other type codes don't match, though the value is
  // still returned after the failure.
  bool typeMatches;
  if (expression)
    typeMatches = type == kExpParamText ? param.kind == HostParam::Kind::Text
                                        : type == kExpParamInt && param.kind == HostParam::Kind::Int;
  else
    typeMatches = type == kActionParamAny     ? param.kind != HostParam::Kind::Float
                  : type == kActionParamInt   ? param.kind == HostParam::Kind::Int
                  : type == kActionParamFloat ? param.kind == HostParam::Kind::Float
                                              : false;
  EXPECT_TRUE(typeMatches) << "parameter " << instance.nextParam_ << " fetched as type " << type;
  return ParamValue(param);
}

void TestHost::ExpectAllFetched(HostInstance& instance, const char* what, int code) {
  EXPECT_EQ(instance.nextParam_, instance.params_.size()) << what << " " << code << " left parameters unfetched";
}

intptr_t TestHost::RaiseEventService(RunObjectHeader* run, intptr_t condition, intptr_t) {
  // Raising evaluates the condition before the service returns, on the caller's thread, and
  // records it as not queued.
  Of(run).Record(run, static_cast<int32_t>(condition), 0, false);
  return 0;
}

intptr_t TestHost::PushEventService(RunObjectHeader* run, intptr_t condition, intptr_t parameter) {
  TestHost& host = Of(run);
  // Only the queue is touched here, under its lock, so the condition runs later on the thread that
  // drains.
  std::lock_guard lock(host.queueMutex_);
  host.queue_.push_back({run, static_cast<int32_t>(condition), parameter});
  return 0;
}

intptr_t TestHost::AllocResultStringService(RunObjectHeader* run, intptr_t, intptr_t size) {
  HostInstance& instance = Of(run).InstanceOf(run);
  // The buffer belongs to the instance and not to the call, so a test can read a returned string
  // after the expression has ended.
  instance.resultStrings_.emplace_back(static_cast<size_t>(size));
  return reinterpret_cast<intptr_t>(instance.resultStrings_.back().data());
}

intptr_t TestHost::GetFirstExpParamService(RunObjectHeader* run, intptr_t type, intptr_t expressionParam) {
  HostInstance& instance = Of(run).InstanceOf(run);
  EXPECT_EQ(expressionParam, instance.expressionParam_) << "the expression's own parameter was not passed back";
  // Fetching the first parameter always goes back to the start, so a routine may read its
  // parameters again.
  instance.nextParam_ = 0;
  return Of(run).NextParam(run, type, true);
}

intptr_t TestHost::GetNextExpParamService(RunObjectHeader* run, intptr_t type, intptr_t expressionParam) {
  HostInstance& instance = Of(run).InstanceOf(run);
  EXPECT_EQ(expressionParam, instance.expressionParam_) << "the expression's own parameter was not passed back";
  // An index of 0 means that nothing has been fetched since the call began.
  EXPECT_GT(instance.nextParam_, 0u) << "GetNextExpParam before GetFirstExpParam";
  return Of(run).NextParam(run, type, true);
}

intptr_t TestHost::GetNextActionParamService(RunObjectHeader* run, intptr_t type, intptr_t) {
  // Actions have no separate first fetch: CallAction has set the index to 0, and each call here
  // moves it on by one.
  return Of(run).NextParam(run, type, false);
}

intptr_t TestHost::AddMessageHookService(RunObjectHeader* run, intptr_t, intptr_t hook) {
  // Hooks are kept per instance, and SendHookMessage calls them in the order they were added.
  Of(run).InstanceOf(run).hooks_.push_back(reinterpret_cast<MessageHook>(hook));
  return 0;
}
