// Inside the dialogs service: the hooked file dialog's run.
#pragma once

#include "platform/dialogs/Dialogs.h"

namespace platform::dialogs_internal {

// Runs the steps against the record's hook and template; fills the record's
// steps and set extensions. TRUE when an OK step was accepted (the file
// buffers are then written).
BOOL RunHookedDialog(OPENFILENAMEW* dialog, const std::vector<FileDialogStep>& steps, FileDialogRecord* record);
BOOL RunHookedDialog(OPENFILENAMEA* dialog, const std::vector<FileDialogStep>& steps, FileDialogRecord* record);

}  // namespace platform::dialogs_internal
