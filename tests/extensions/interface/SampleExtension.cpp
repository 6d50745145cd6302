// A minimal extension object for testing the shared exports and the test
// host: one latched condition and routines that use every host service.

#include <bit>
#include <cstring>
#include <string>
#include <thread>

#include "interface/ExtensionExports.h"
#include "interface/ObjectResources.h"

namespace {

// This is the text that ExtensionExportsTest reads back as string 2 of the module.
const ObjectResources resources(u"Sample Object");

// Set to 1 by the actions and taken by CndLatch. It belongs to the module, not to an instance, so
// all instances share it.
int32_t latch = 0;
uint32_t lastMessage = 0;

// Reading clears the latch, so one raise answers 1 once and the next evaluation answers 0.
int32_t CndLatch(RunObjectHeader*, intptr_t, intptr_t) {
  const int32_t was = latch;
  latch = 0;
  return was;
}

// (number): raises condition 0 at once.
int32_t ActRaise(RunObjectHeader* run, intptr_t, intptr_t) {
  // The value is dropped; the fetch is there because the host reports a parameter left unfetched.
  run->runHeader->GetNextActionParam(run, kActionParamAny, 0);
  // Must come before RaiseEvent, which evaluates the condition inside the call; set later, the
  // recorded answer would be 0.
  latch = 1;
  run->runHeader->RaiseEvent(run, 0, 0);
  return 0;
}

// (number n): queues condition 0 from another thread with parameter n.
int32_t ActPushFromThread(RunObjectHeader* run, intptr_t, intptr_t) {
  // Fetched on the host's thread while the call is in progress; the new thread only gets the
  // copied number.
  const intptr_t n = run->runHeader->GetNextActionParam(run, kActionParamInt, 0);
  std::thread([run, n] {
    // The join makes this write visible to the host's thread and ensures the event is queued by
    // the time the action returns.
    latch = 1;
    run->runHeader->PushEvent(run, 0, n);
  }).join();
  return 0;
}

// (text, float): fetches only the first, which the host must report.
int32_t ActFetchOne(RunObjectHeader* run, intptr_t, intptr_t) {
  run->runHeader->GetNextActionParam(run, kActionParamAny, 0);
  return 0;
}

int32_t ActAddHook(RunObjectHeader* run, intptr_t, intptr_t) {
  // The unary plus turns the captureless lambda into a plain function pointer, which can then be
  // cast to an integer.
  run->runHeader->AddMessageHook(run, 0,
                                 reinterpret_cast<intptr_t>(+[](RunHeader*, WindowHandle, uint32_t message,
                                                                uintptr_t, intptr_t) -> intptr_t {
                                   lastMessage = message;
                                   return 0;
                                 }));
  return 0;
}

// (text, number) -> "text:number" in a host buffer.
intptr_t ExpJoin(RunObjectHeader* run, intptr_t param) {
  const auto* text = reinterpret_cast<const char*>(run->runHeader->GetFirstExpParam(run, kExpParamText, param));
  const intptr_t number = run->runHeader->GetNextExpParam(run, kExpParamInt, param);
  const std::string joined = std::string(text) + ":" + std::to_string(number);
  // The extra byte holds the terminating null: "abc:5" has five characters and takes six bytes.
  auto* buffer = reinterpret_cast<char*>(run->runHeader->AllocResultString(run, 0, joined.size() + 1));
  std::memcpy(buffer, joined.c_str(), joined.size() + 1);
  // Without this flag the caller would not know that the returned number is a pointer to text.
  run->resultFlags |= kResultText;
  return reinterpret_cast<intptr_t>(buffer);
}

// () -> the last hooked message as a float.
intptr_t ExpLastMessage(RunObjectHeader* run, intptr_t) {
  run->resultFlags |= kResultFloat;
  // The float's bits are returned, not its value: message 0x0200 is 512, which travels as
  // 0x44000000.
  return std::bit_cast<uint32_t>(static_cast<float>(lastMessage));
}

const ConditionRoutine kConditions[] = {CndLatch, nullptr};
// A routine's position is its code, so the order must match SampleAction in TestHostTest.cpp. The
// closing null is not included in actionCount.
const ActionRoutine kActions[] = {ActRaise, ActPushFromThread, ActFetchOne, ActAddHook, nullptr};
const ExpressionRoutine kExpressions[] = {ExpJoin, ExpLastMessage, nullptr};

}  // namespace

ExtensionDescription DescribeExtension() {
  ExtensionDescription description{};
  description.infoCode7 = 270;
  description.infoCode8 = 1;
  RunObjectInfos& infos = description.runObjectInfos;
  infos.conditionRoutines = kConditions;
  infos.actionRoutines = kActions;
  infos.expressionRoutines = kExpressions;
  infos.conditionCount = 1;
  infos.actionCount = 4;
  infos.expressionCount = 2;
  infos.editDataSize = 28;
  infos.options = 0x81;
  infos.windowProcPriority = 100;
  infos.preferences = 0;
  infos.identifier = 0x484C5632;
  infos.version = 1;
  description.runDataSize = 0xB8;
  return description;
}

extern "C" {
int32_t Initialize(void*, int32_t) { return 0; }
int32_t Free(void*) { return 0; }
// Answering 0 means the object was accepted: the fixture in TestHostTest.cpp relies on Create
// returning an instance.
int32_t CreateRunObject(RunObjectHeader*, EditDataHeader*, CreateObjectInfo*) { return 0; }
int32_t DestroyRunObject(RunObjectHeader*, int32_t) { return 0; }
int32_t HandleRunObject(RunObjectHeader*) { return 0; }
int32_t DisplayRunObject(RunObjectHeader*) { return 0; }
}
