// A context on the calling thread, a window class whose procedure records
// what it sees and hands everything to the library's procedure, and helpers
// to make windows from a few parameters.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/windows/Window.h"
#include "runtime/services/AppContexts.h"
#include "runtime/services/AppWindow.h"

class ServicesTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Kind 1 unless told; a title and the test class; client size from the
  // negative width and height.
  AppWindowParams Params(int32_t width, int32_t height, int32_t kind = 1, uint32_t kind_flags = 0) const;
  AppWindow* Make(const AppWindowParams& params);
  AppWindow* MakeClient(int32_t width, int32_t height, int32_t max_width, int32_t max_height);

  AppContext* context_ = nullptr;
  static constexpr platform::DWORD kStyle = platform::WS_OVERLAPPEDWINDOW;
};

// What the test class's procedure saw, as "message window-id text".
extern std::vector<std::string> g_seen;
// WM_CREATE answers this (-1 fails creation).
extern platform::LRESULT g_create_answer;
// Called at WM_DESTROY of a window, before the library's procedure.
extern void (*g_on_destroy)(platform::HWND window);

inline constexpr const char16_t* kTestClass = u"KorvexServicesTest";
bool IsRecord(const AppWindow* window);
