#pragma once
// The browser object's routine tables and its message hook.

#include <cstdint>

#include "halvane2/HalvaneRunData.h"
#include "interface/ExtensionInterface.h"

namespace halvane2 {

inline constexpr uint16_t kConditionCount = 7;
inline constexpr uint16_t kActionCount = 27;
inline constexpr uint16_t kExpressionCount = 19;

// Each table ends with a null entry after its routines.
extern const ConditionRoutine kConditionRoutines[kConditionCount + 1];
extern const ActionRoutine kActionRoutines[kActionCount + 1];
extern const ExpressionRoutine kExpressionRoutines[kExpressionCount + 1];

// Turns the browser window's notifications, sizes and download progress into
// conditions; the run data is the window's property named by the host.
intptr_t HalvaneMessageHook(RunHeader* runHeader, WindowHandle window, uint32_t message, uintptr_t wParam,
                            intptr_t lParam);

// Places the container window where the run data's header says.
void PlaceInstanceWindow(HalvaneRunData* data);

}  // namespace halvane2
