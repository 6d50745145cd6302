// The window class lives exactly as long as the module that carries it.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include "halvane2/VuvIWindow.h"
#include "platform/windows/Window.h"

using namespace platform;

TEST(ModuleRegistration, TheClassComesAndGoesWithTheModule) {
  void* module = dlopen(REGISTRATION_PROBE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  auto instance = reinterpret_cast<void* (*)()>(dlsym(module, "ProbeModuleInstance"));
  ASSERT_NE(instance, nullptr);
  auto hinstance = static_cast<HINSTANCE>(instance());
  WNDCLASSW wc{};
  EXPECT_TRUE(GetClassInfoW(hinstance, halvane2::kVuvIClassName, &wc));
  EXPECT_NE(hinstance, halvane2::HalvaneModule());
  // Not registered for other modules.
  EXPECT_FALSE(GetClassInfoW(halvane2::HalvaneModule(), halvane2::kVuvIClassName, &wc));
  dlclose(module);
  EXPECT_FALSE(GetClassInfoW(hinstance, halvane2::kVuvIClassName, &wc));
}
