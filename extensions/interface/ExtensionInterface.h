#pragma once
// The interface between the host application and an extension object (a .kvx
// module): the records both sides exchange, the routine conventions and the
// host services the routines call.
//
// The host owns the layout of its records. Field order and widths are the
// interface; pointers, handles and routines have their natural width, and every
// record is pinned below by static_asserts. The run-data header fields that the
// objects read keep their offsets (0x08, 0x4C, 0x54, 0x60, 0x64, 0x7C). Bytes the
// objects never touch are kept as opaque host areas of their size.

#include <cstddef>
#include <cstdint>

struct RunHeader;
struct RunObjectHeader;
class CImageFilterMgr;

using WindowHandle = void*;

// Routine conventions. Every argument or result that can carry an address is
// pointer-sized: integers travel as their value, texts as the address of their
// first character, floats as the IEEE single bit pattern in the low 32 bits.

// Condition: nonzero when true. The two parameters are the condition's own.
using ConditionRoutine = int32_t (*)(RunObjectHeader* run, intptr_t param1, intptr_t param2);
// Action: returns 0. param1/param2 are the values of the first two parameters;
// all parameters are also delivered in order through GetNextActionParam.
using ActionRoutine = int32_t (*)(RunObjectHeader* run, intptr_t param1, intptr_t param2);
// Expression: returns the value; `param` is passed back to the parameter services.
using ExpressionRoutine = intptr_t (*)(RunObjectHeader* run, intptr_t param);

// Host services, reached through RunHeader. All take (run, a, b).
using HostService = intptr_t (*)(RunObjectHeader* run, intptr_t arg1, intptr_t arg2);
// Message hook registered with AddMessageHook; returns 0.
using MessageHook = intptr_t (*)(RunHeader* runHeader, WindowHandle window, uint32_t message,
                                 uintptr_t wParam, intptr_t lParam);

// Parameter types for GetFirstExpParam / GetNextExpParam.
inline constexpr intptr_t kExpParamInt = 0;
inline constexpr intptr_t kExpParamText = 1;
// Parameter types for GetNextActionParam.
inline constexpr intptr_t kActionParamAny = -1;  // integer, or text as its address
inline constexpr intptr_t kActionParamInt = 0;
inline constexpr intptr_t kActionParamFloat = 2;  // IEEE single bit pattern

// Bits an expression ORs into RunObjectHeader::resultFlags before returning.
inline constexpr uint16_t kResultText = 0x8000;
inline constexpr uint16_t kResultFloat = 0x4000;

// Filled by GetRunObjectInfos. The object writes every field except hostByte.
struct RunObjectInfos {
  const ConditionRoutine* conditionRoutines;    // table of conditionCount routines, then null
  const ActionRoutine* actionRoutines;          // table of actionCount routines, then null
  const ExpressionRoutine* expressionRoutines;  // table of expressionCount routines, then null
  uint16_t conditionCount;
  uint16_t actionCount;
  uint16_t expressionCount;
  uint16_t editDataSize;  // bytes of the object's EditData
  uint32_t options;
  uint8_t windowProcPriority;
  uint8_t hostByte;  // the host's; left alone
  uint16_t preferences;
  uint32_t identifier;  // four characters as a multi-character constant
  uint16_t version;
};
static_assert(offsetof(RunObjectInfos, conditionRoutines) == 0x00);
static_assert(offsetof(RunObjectInfos, actionRoutines) == 0x08);
static_assert(offsetof(RunObjectInfos, expressionRoutines) == 0x10);
static_assert(offsetof(RunObjectInfos, conditionCount) == 0x18);
static_assert(offsetof(RunObjectInfos, actionCount) == 0x1A);
static_assert(offsetof(RunObjectInfos, expressionCount) == 0x1C);
static_assert(offsetof(RunObjectInfos, editDataSize) == 0x1E);
static_assert(offsetof(RunObjectInfos, options) == 0x20);
static_assert(offsetof(RunObjectInfos, windowProcPriority) == 0x24);
static_assert(offsetof(RunObjectInfos, hostByte) == 0x25);
static_assert(offsetof(RunObjectInfos, preferences) == 0x26);
static_assert(offsetof(RunObjectInfos, identifier) == 0x28);
static_assert(offsetof(RunObjectInfos, version) == 0x2C);
static_assert(sizeof(RunObjectInfos) == 0x30);

// The start of every instance's run data. The host allocates the block with the
// size GetRunObjectDataSize returns, fills this header and frees the block after
// DestroyRunObject. What follows the header up to the object's own fields is the
// host's too; each object states where its own fields begin.
struct RunObjectHeader {
  uint8_t host00[0x08];
  RunHeader* runHeader;  // the running application; read before any host service call
  uint8_t host10[0x4C - 0x10];
  int32_t x;  // frame coordinates of the object
  uint8_t host50[0x54 - 0x50];
  int32_t y;
  uint8_t host58[0x60 - 0x58];
  int32_t width;
  int32_t height;
  uint8_t host68[0x7C - 0x68];
  uint16_t resultFlags;  // kResultText / kResultFloat, set by expressions
  uint8_t host7E[0x80 - 0x7E];
};
static_assert(offsetof(RunObjectHeader, runHeader) == 0x08);
static_assert(offsetof(RunObjectHeader, x) == 0x4C);
static_assert(offsetof(RunObjectHeader, y) == 0x54);
static_assert(offsetof(RunObjectHeader, width) == 0x60);
static_assert(offsetof(RunObjectHeader, height) == 0x64);
static_assert(offsetof(RunObjectHeader, resultFlags) == 0x7C);
static_assert(sizeof(RunObjectHeader) == 0x80);

// The application record: option flags and the application file's full path.
struct RunApp {
  uint8_t host00[0x16];
  uint16_t options;  // kRunAppVisualTheme asks for the system's visual theme
  uint8_t host18[0x84 - 0x18];
  const void* appPath;  // full path, in the object's character width
};
inline constexpr uint16_t kRunAppVisualTheme = 0x800;
static_assert(offsetof(RunApp, options) == 0x16);
static_assert(offsetof(RunApp, appPath) == 0x88);
static_assert(sizeof(RunApp) == 0x90);

struct RunFilterLinks {
  uint8_t host00[0x28];
  CImageFilterMgr* imageFilterMgr;  // the application's image filter manager
};
static_assert(offsetof(RunFilterLinks, imageFilterMgr) == 0x28);
static_assert(sizeof(RunFilterLinks) == 0x30);

// The host's record of the running application, with the services.
struct RunHeader {
  uint8_t host00[0x0C];
  WindowHandle frameWindow;  // parent of every window an object creates
  uint8_t host10[0x18 - 0x10];
  RunApp* app;
  uint8_t host1C[0xB0 - 0x1C];
  int32_t displayX;  // display origin: window position = frame position - origin
  int32_t displayY;
  uint8_t hostB8[0x360 - 0xB8];
  HostService RaiseEvent;         // (run, condition, 0): raise at once, window thread only
  HostService PushEvent;          // (run, condition, parameter): queue; any thread
  HostService AllocResultString;  // (run, 0, size in bytes incl. terminator) -> buffer
  HostService GetFirstExpParam;   // (run, type, expression parameter) -> value
  HostService GetNextExpParam;    // (run, type, expression parameter) -> value
  HostService hostServices374[5];
  HostService AddMessageHook;  // (run, 0, MessageHook)
  HostService hostServices38C[5];
  HostService GetNextActionParam;  // (run, type, 0) -> value
  uint8_t host3A4[0x4F4 - 0x3A4];
  RunFilterLinks* filterLinks;
  uint8_t host4F8[0x520 - 0x4F8];
  const void* hookPropertyName;  // window property holding the run data address, object's character width
};
static_assert(offsetof(RunHeader, frameWindow) == 0x10);
static_assert(offsetof(RunHeader, app) == 0x20);
static_assert(offsetof(RunHeader, displayX) == 0xBC);
static_assert(offsetof(RunHeader, displayY) == 0xC0);
static_assert(offsetof(RunHeader, RaiseEvent) == 0x370);
static_assert(offsetof(RunHeader, PushEvent) == 0x378);
static_assert(offsetof(RunHeader, AllocResultString) == 0x380);
static_assert(offsetof(RunHeader, GetFirstExpParam) == 0x388);
static_assert(offsetof(RunHeader, GetNextExpParam) == 0x390);
static_assert(offsetof(RunHeader, AddMessageHook) == 0x3C0);
static_assert(offsetof(RunHeader, GetNextActionParam) == 0x3F0);
static_assert(offsetof(RunHeader, filterLinks) == 0x548);
static_assert(offsetof(RunHeader, hookPropertyName) == 0x578);
static_assert(sizeof(RunHeader) == 0x580);

// The start of every object's edit-time record; the object's own bytes follow.
struct EditDataHeader {
  uint8_t host00[20];
};
static_assert(sizeof(EditDataHeader) == 20);

// The host's creation record handed to CreateRunObject.
struct CreateObjectInfo {
  uint8_t host00[0x08];
  int32_t x;
  int32_t y;
};
static_assert(offsetof(CreateObjectInfo, x) == 0x08);
static_assert(offsetof(CreateObjectInfo, y) == 0x0C);

// The host's record handed to Initialize and Free: its window, which a busy
// object may give the mouse capture while it starts.
struct InitializeHost {
  uint8_t host00[0x14];
  WindowHandle window;
};
static_assert(offsetof(InitializeHost, window) == 0x18);
static_assert(sizeof(InitializeHost) == 0x20);
