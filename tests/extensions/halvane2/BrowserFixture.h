#pragma once
// Set-up shared by the browser tests: OLE, the browser control class and the
// "VuvI_Class" class registered, a parent window recording the WM_COMMAND
// notifications it receives, a temporary folder, and the completion mode.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "halvane2/BrowserControl.h"
#include "platform/browser/BrowserInterfaces.h"

class BrowserFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A BrowserControl in a 400 x 300 window under the parent.
  bool MakeControl(halvane2::BrowserControl& control);
  // Notification codes the parent has received (after pumping), then cleared.
  std::vector<int> TakeNotifications();
  // Writes a file in the temporary folder; answers its path.
  std::string WriteFile(const std::string& name, const std::string& bytes);
  std::u16string U16(const std::string& s);
  std::string U8(const char16_t* s);

  platform::HWND parent_ = nullptr;
  std::filesystem::path folder_;
};

// Runs a test body once per completion mode.
class BothModes : public BrowserFixture, public ::testing::WithParamInterface<platform::NavigationCompletion> {
 protected:
  void SetUp() override {
    BrowserFixture::SetUp();
    platform::SetNavigationCompletion(GetParam());
  }
  bool sync() const { return GetParam() == platform::NavigationCompletion::Synchronous; }
};

std::string ModeName(const ::testing::TestParamInfo<platform::NavigationCompletion>& info);
