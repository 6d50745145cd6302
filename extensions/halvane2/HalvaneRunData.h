#pragma once
// The browser object's run data: the host's header, the host word at 0xB0 and
// the instance's own fields from 0xB8.

#include <cstddef>
#include <cstdint>

#include "interface/ExtensionInterface.h"

namespace halvane2 {

class BrowserControl;

inline constexpr int32_t kHalvaneRunDataSize = 2328;
inline constexpr int32_t kBrowserControlId = 103;
inline constexpr uint32_t kBrowserStyle = 0x54300000;
inline constexpr int32_t kHostWordValue = 192;
inline constexpr size_t kUserAgentUnits = 1026;  // 1025 characters and the terminator
inline constexpr size_t kNameBufferUnits = 256;

struct HalvaneRunData {
  RunObjectHeader header;
  uint8_t host80[0xB0 - 0x80];
  int32_t hostWord;  // set to kHostWordValue once the instance is made
  uint8_t hostB4[0xB8 - 0xB4];
  int32_t browserWidth;   // the object's width plus a scroll bar
  int32_t browserHeight;  // the object's height plus a scroll bar
  WindowHandle container;  // "Plain_Window"
  int32_t controlId;
  int32_t errorValue;  // last grab or download start; GetErrorVal's value
  int32_t ready;       // 1 once CreateRunObject has made the instance
  uint32_t browserStyle;
  int32_t lastInteger;       // CallFunctionInt
  int32_t downloadProgress;  // 0..10000
  double lastFloat;          // CallFunctionFloat, WebProgress
  void* downloadThread;
  void* downloadRecord;
  char16_t userAgent[kUserAgentUnits];
  char16_t* nameBuffer;  // present while emulation values of the instance are written
  BrowserControl* control;
};
static_assert(offsetof(HalvaneRunData, hostWord) == 0xB0);
static_assert(offsetof(HalvaneRunData, browserWidth) == 0xB8);
static_assert(offsetof(HalvaneRunData, browserHeight) == 0xBC);
static_assert(offsetof(HalvaneRunData, container) == 0xC0);
static_assert(offsetof(HalvaneRunData, controlId) == 0xC8);
static_assert(offsetof(HalvaneRunData, errorValue) == 0xCC);
static_assert(offsetof(HalvaneRunData, ready) == 0xD0);
static_assert(offsetof(HalvaneRunData, browserStyle) == 0xD4);
static_assert(offsetof(HalvaneRunData, lastInteger) == 0xD8);
static_assert(offsetof(HalvaneRunData, downloadProgress) == 0xDC);
static_assert(offsetof(HalvaneRunData, lastFloat) == 0xE0);
static_assert(offsetof(HalvaneRunData, downloadThread) == 0xE8);
static_assert(offsetof(HalvaneRunData, downloadRecord) == 0xF0);
static_assert(offsetof(HalvaneRunData, userAgent) == 0xF8);
static_assert(offsetof(HalvaneRunData, nameBuffer) == 0x900);
static_assert(offsetof(HalvaneRunData, control) == 0x908);
static_assert(sizeof(HalvaneRunData) <= kHalvaneRunDataSize);

inline HalvaneRunData* HalvaneRun(RunObjectHeader* run) { return reinterpret_cast<HalvaneRunData*>(run); }

}  // namespace halvane2
