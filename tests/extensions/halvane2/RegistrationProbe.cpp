// A module linking the browser object's library whole, as Halvane2.kvx will:
// it tells its own base, the instance its window class is registered with.

#include "halvane2/VuvIWindow.h"

extern "C" __attribute__((visibility("default"))) void* ProbeModuleInstance() { return halvane2::HalvaneModule(); }
