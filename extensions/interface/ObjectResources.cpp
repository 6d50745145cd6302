#include "interface/ObjectResources.h"

#include "platform/modules/Modules.h"
#include "platform/modules/Resources.h"

namespace {

// An object of internal linkage: its address always lies in the module this
// library is linked into, never in another module's copy.
const char kAnchor = 0;

const platform::WCHAR* HostDataName() { return platform::MAKEINTRESOURCEW(kHostDataResource); }

}  // namespace

ObjectResources::ObjectResources(const char16_t* display_name)
    : module_(platform::ModuleOfAddress(&kAnchor)) {
  platform::SetModuleString(module_, kFamilyMarkerString, kFamilyMarker);
  platform::SetModuleString(module_, kDisplayNameString, display_name);
  const uint8_t value[4] = {uint8_t(kHostDataValue), uint8_t(kHostDataValue >> 8), uint8_t(kHostDataValue >> 16),
                            uint8_t(kHostDataValue >> 24)};
  platform::SetModuleResource(module_, platform::RT_RCDATA, HostDataName(), value, sizeof value);
}

ObjectResources::~ObjectResources() {
  platform::SetModuleString(module_, kFamilyMarkerString, nullptr);
  platform::SetModuleString(module_, kDisplayNameString, nullptr);
  platform::SetModuleResource(module_, platform::RT_RCDATA, HostDataName(), nullptr, 0);
}
