#pragma once
// A host for driving extension objects in tests: loads a .kvx module, reads its
// information, makes instances with their run data, and calls the routines of
// its tables the way the host application does. It provides the run-header
// services: RaiseEvent (evaluates the condition at once), PushEvent (a
// thread-safe queue that DrainEvents evaluates on the host's thread),
// AllocResultString, the parameter services (fed from each call's list; a
// fetch of the wrong type, one too many, or a parameter left unfetched is a
// test failure), AddMessageHook and the routing of an instance's windows to
// its hooks.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "interface/ExtensionExports.h"
#include "interface/ExtensionInterface.h"

// A parameter value handed to a routine.
struct HostParam {
  enum class Kind { Int, Text, Float };
  static HostParam Int(intptr_t value);
  static HostParam Text(std::string value);
  static HostParam Float(float value);

  Kind kind = Kind::Int;
  intptr_t integer = 0;
  std::string text;       // UTF-8
  std::u16string wide;    // the same text for an object whose texts are UTF-16
  float real = 0;
};

// A condition the object raised or queued, with what evaluating it answered.
struct HostEvent {
  int32_t condition;
  intptr_t parameter;  // PushEvent's third argument; 0 for RaiseEvent
  bool queued;         // through PushEvent
  int32_t result;      // the condition routine's answer when the host evaluated it
  bool operator==(const HostEvent&) const = default;
};

struct ExpressionResult {
  intptr_t value;
  uint16_t flags;  // the run data's result flags after the call
  bool IsText() const { return (flags & kResultText) != 0; }
  std::string Text() const { return reinterpret_cast<const char*>(value); }
  std::u16string WideText() const { return reinterpret_cast<const char16_t*>(value); }
};

class HostInstance {
 public:
  RunObjectHeader* run() { return reinterpret_cast<RunObjectHeader*>(runData_.get()); }
  uint8_t* runData() { return runData_.get(); }
  size_t runDataSize() const { return runDataSize_; }
  // Events recorded so far (raised at once, and queued ones already drained).
  std::vector<HostEvent> Events() const;
  void ClearEvents();
  const std::vector<MessageHook>& hooks() const { return hooks_; }

 private:
  friend class TestHost;

  std::unique_ptr<uint8_t[]> runData_;
  size_t runDataSize_ = 0;
  std::vector<HostParam> params_;  // parameters of the call in progress
  size_t nextParam_ = 0;
  intptr_t expressionParam_ = 0;   // what the expression must pass back
  std::deque<std::vector<char>> resultStrings_;
  std::vector<MessageHook> hooks_;
  mutable std::mutex eventsMutex_;
  std::vector<HostEvent> events_;
};

class TestHost {
 public:
  // How texts cross the interface: 8-bit, or UTF-16 for an object built so.
  enum class Texts { Narrow, Wide };
  // Loads the module, reads its information and calls Initialize. A module
  // that cannot be loaded is a test failure; loaded() then answers false.
  explicit TestHost(const std::string& modulePath, Texts texts = Texts::Narrow);
  // Destroys the remaining instances, calls Free and unloads the module.
  ~TestHost();
  TestHost(const TestHost&) = delete;
  TestHost& operator=(const TestHost&) = delete;

  bool loaded() const { return module_ != nullptr; }
  // The module's handle, as the host loaded it: what its resources are read by.
  void* module() const { return module_; }
  // The module's string-table entry `id` ("" when none) and the bytes of its
  // RCDATA resource `id` (empty when none).
  std::u16string String(uint32_t id) const;
  std::vector<uint8_t> RcData(uint16_t id) const;
  // An export of the module by name, null when absent.
  void* Symbol(const char* name) const;
  int32_t GetInfos(int32_t code) const;
  const RunObjectInfos& infos() const { return infos_; }
  RunHeader& runHeader();
  // The name of the window property under which the host keeps an
  // instance's run data, in the object's character width.
  const void* hookPropertyName() const;

  // Makes an instance: run data of the announced size, its header pointing at
  // this host's RunHeader, CreateRunObject with `editData` (padded with zeros
  // to the announced size). Null when CreateRunObject refused.
  HostInstance* Create(std::vector<uint8_t> editData = {}, int32_t x = 0, int32_t y = 0);
  // DestroyRunObject, then frees the run data.
  void Destroy(HostInstance* instance);

  int32_t CallCondition(HostInstance* instance, int code, intptr_t param1 = 0, intptr_t param2 = 0);
  // The action receives the first two values as arguments and all of them
  // through GetNextActionParam. With `expectFetched` false the action may
  // leave its parameters unfetched (an action that refuses to run).
  int32_t CallAction(HostInstance* instance, int code, std::vector<HostParam> params = {},
                     bool expectFetched = true);
  ExpressionResult CallExpression(HostInstance* instance, int code, std::vector<HostParam> params = {});
  int32_t Handle(HostInstance* instance);
  int32_t Display(HostInstance* instance);

  // Evaluates the queued events in order, on the calling thread; returns how many.
  size_t DrainEvents();
  // From now on every message of `window`, sent or dispatched, goes to the
  // instance's hooks before the window's own procedure while the window lies
  // under the frame window, as the host application routes the windows of an
  // object; sets the hook property on it. For an object with UTF-16 texts.
  void RouteWindow(HostInstance* instance, WindowHandle window);
  // Gives the application an image filter manager holding the "*.ift"
  // plug-ins of `folder`; the host frees it after unloading the module.
  void LoadImageFilters(const std::string& folder);
  // Passes a window message to every hook the instance registered.
  void SendHookMessage(HostInstance* instance, WindowHandle window, uint32_t message, uintptr_t wParam,
                       intptr_t lParam);

 private:
  struct Application;
  struct QueuedEvent {
    RunObjectHeader* run;
    int32_t condition;
    intptr_t parameter;
  };

  static TestHost& Of(RunObjectHeader* run);
  HostInstance& InstanceOf(RunObjectHeader* run);
  void Record(RunObjectHeader* run, int32_t condition, intptr_t parameter, bool queued);
  intptr_t NextParam(RunObjectHeader* run, intptr_t type, bool expression);
  intptr_t ParamValue(const HostParam& param) const;
  void ExpectAllFetched(HostInstance& instance, const char* what, int code);

  static intptr_t RaiseEventService(RunObjectHeader* run, intptr_t condition, intptr_t);
  static intptr_t PushEventService(RunObjectHeader* run, intptr_t condition, intptr_t parameter);
  static intptr_t AllocResultStringService(RunObjectHeader* run, intptr_t, intptr_t size);
  static intptr_t GetFirstExpParamService(RunObjectHeader* run, intptr_t type, intptr_t expressionParam);
  static intptr_t GetNextExpParamService(RunObjectHeader* run, intptr_t type, intptr_t expressionParam);
  static intptr_t GetNextActionParamService(RunObjectHeader* run, intptr_t type, intptr_t);
  static intptr_t AddMessageHookService(RunObjectHeader* run, intptr_t, intptr_t hook);

  void FreeImageFilters();

  void* module_ = nullptr;
  bool wideTexts_ = false;  // texts cross as UTF-16
  std::unique_ptr<Application> application_;
  RunObjectInfos infos_{};
  std::map<RunObjectHeader*, std::unique_ptr<HostInstance>> instances_;
  std::mutex queueMutex_;
  std::deque<QueuedEvent> queue_;
};
