// Registers "VuvI_Class" with this module when the module is loaded and
// unregisters it when it is unloaded, so no window class outlives the code of
// its procedure. Only a module that links this library whole carries it.

#include "halvane2/VuvIWindow.h"
#include "platform/browser/BrowserInterfaces.h"

namespace halvane2 {

namespace {

struct ModuleRegistration {
  ModuleRegistration() {
    platform::RegisterBrowserControlClass();
    RegisterVuvIClass(HalvaneModule());
  }
  ~ModuleRegistration() { UnregisterVuvIClass(HalvaneModule()); }
};

const ModuleRegistration registration;

}  // namespace

}  // namespace halvane2
