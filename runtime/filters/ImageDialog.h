// The open and save dialogs for image files: a filter list built from the
// loaded plug-ins, the library's child template (dialog resource 100) with
// the image's type, size and depth, and a preview pane.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dialogs/Dialogs.h"

class CImageFilterMgr;
class cSurfaceHandle;

namespace image_dialog {

// Dialog kinds.
inline constexpr int32_t kImages = 1;
inline constexpr int32_t kAnimations = 2;

// Handed to the hook as the dialog's custom data.
struct DialogContext {
  CImageFilterMgr* manager;
  cSurfaceHandle* preview;  // null until a readable file is selected
  int32_t kind;
  uint32_t filter_id;       // of the accepted file
  const char16_t* default_extensions;  // one per filter entry, NUL-separated
};

// The bytes of dialog resource 100.
std::u16string DialogTemplate();
// Registers dialog 100 and strings 100-105 under the library's module (once).
platform::HMODULE LibraryResources();

int32_t OpenImageDialogW(platform::OPENFILENAMEW* dialog, int32_t open, CImageFilterMgr* manager,
                         uint32_t* filter_id, int32_t kind);
int32_t OpenImageDialogA(platform::OPENFILENAMEA* dialog, int32_t open, CImageFilterMgr* manager,
                         uint32_t* filter_id, int32_t kind);
uintptr_t ImageDialogHook(platform::HWND dialog, uint32_t message, uintptr_t wParam, intptr_t lParam);

// The size an image of w x h takes in a pane of pw x ph, never enlarged.
void FitPreview(int32_t w, int32_t h, int32_t pw, int32_t ph, int32_t* out_w, int32_t* out_h);

}  // namespace image_dialog
