// The browser object's own answers to the host's entry points: process start
// and stop, and the life of an instance; the shared ones come from the
// extension interface library.

#include <new>

#include "halvane2/BrowserControl.h"
#include "halvane2/BrowserEmulation.h"
#include "halvane2/Downloads.h"
#include "halvane2/HalvaneRoutines.h"
#include "halvane2/HalvaneRunData.h"
#include "halvane2/VuvIWindow.h"
#include "interface/ExtensionExports.h"
#include "platform/com/Com.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/process/Process.h"

using namespace halvane2;

namespace {

constexpr int32_t kHalvaneInfoCode7 = 270;
constexpr uint32_t kHalvaneOptions = 0x81;
constexpr uint8_t kHalvaneWindowProcPriority = 100;
constexpr uint16_t kHalvaneEditDataSize = 28;
constexpr uint32_t kHalvaneIdentifier = 0x484C5632;
constexpr uint16_t kHalvaneVersion = 1;
constexpr DWORD kContainerStyle = 0x44000003;
constexpr char16_t kContainerClass[] = u"Plain_Window";

// The edit-time record: the object's size at offsets 20 and 22.
struct HalvaneEditData {
  EditDataHeader header;
  int16_t width;
  int16_t height;
  uint8_t unused[4];
};
// CreateRunObject casts the host's raw edit data to this struct, so the layout must not shift: 20
// bytes of header, two sizes of 2 bytes each and 4 unused bytes make 28.
static_assert(offsetof(HalvaneEditData, width) == 20);
static_assert(offsetof(HalvaneEditData, height) == 22);
static_assert(sizeof(HalvaneEditData) == kHalvaneEditDataSize);

// Process-wide start: 0 nothing, 1 and 2 OLE started, 3 also the container class.
int initializeState = 0;

// Adds nothing of its own; the instance's handling of these messages sits in HalvaneMessageHook,
// which CreateRunObject registers.
LRESULT ContainerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(window, message, wParam, lParam);
}

// Undoes what CreateRunObject made, whatever step it reached.
void ReleaseInstance(HalvaneRunData* data) {
  // Before the window goes: the threads post to it.
  CancelDownloads(data);
  // Each part is tested and then cleared, so this works after a creation that stopped halfway and
  // does nothing when repeated. CreateRunObject does not set the control or the download record
  // before its first failure exit, so both must already be null in the run data it receives.
  if (data->container) {
    DestroyWindow(static_cast<HWND>(data->container));
    data->container = nullptr;
  }
  if (data->control) {
    data->control->Destroy();
    delete data->control;
    data->control = nullptr;
  }
  // A non-null name buffer doubles as the mark that this instance wrote emulation values; the key
  // to delete is worked out again from the application path.
  if (data->nameBuffer) {
    DeleteEmulationValues(SplitAppPath(static_cast<const char16_t*>(data->header.runHeader->app->appPath)).extension);
    delete[] data->nameBuffer;
    data->nameBuffer = nullptr;
  }
}

}  // namespace

// Hands the host the three routine tables with their counts. The tables live in
// HalvaneRoutines.cpp, and a count must change together with its table.
ExtensionDescription DescribeExtension() {
  ExtensionDescription description{};
  description.infoCode7 = kHalvaneInfoCode7;
  description.infoCode8 = 1;  // UTF-16 texts
  RunObjectInfos& infos = description.runObjectInfos;
  infos.conditionRoutines = kConditionRoutines;
  infos.actionRoutines = kActionRoutines;
  infos.expressionRoutines = kExpressionRoutines;
  infos.conditionCount = kConditionCount;
  infos.actionCount = kActionCount;
  infos.expressionCount = kExpressionCount;
  infos.editDataSize = kHalvaneEditDataSize;
  infos.options = kHalvaneOptions;
  infos.windowProcPriority = kHalvaneWindowProcPriority;
  infos.preferences = 0;
  infos.identifier = kHalvaneIdentifier;
  infos.version = kHalvaneVersion;
  description.runDataSize = kHalvaneRunDataSize;
  return description;
}

extern "C" {

// Climbs the steps of initializeState and skips those already done, so repeated calls are
// harmless. A failed class registration leaves the state at 2 and still returns 0; the next call
// tries again, and until then creating a container window fails.
int32_t Initialize(void* host, int32_t quiet) {
  HCURSOR previous = nullptr;
  if (quiet == 0) {
    previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    if (previous) SetCapture(static_cast<HWND>(static_cast<InitializeHost*>(host)->window));
  }
  if (initializeState == 0) {
    // Only negative results are failures; S_FALSE, meaning OLE was already started on this thread,
    // passes and still needs its matching OleUninitialize.
    if (OleInitialize(nullptr) < 0) {
      MessageBoxW(nullptr, u"OleInitialize Failed!\r\n", u"Halvane Error", MB_OK);
      platform::ExitProcess(1);
    }
    initializeState = 1;
  }
  if (initializeState == 1) initializeState = 2;
  if (initializeState == 2) {
    WNDCLASSW wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = ContainerProc;
    wc.hInstance = HalvaneModule();
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kContainerClass;
    if (RegisterClassW(&wc)) initializeState = 3;
  }
  if (previous) {
    SetCursor(previous);
    ReleaseCapture();
  }
  return 0;
}

// Walks the same steps backwards: state 3 drops the class and falls to 2, then 2 or 1 closes OLE
// and returns to 0. Instances must be gone by then, since Windows refuses to unregister a class
// that still has windows.
int32_t Free(void*) {
  if (initializeState == 3) {
    UnregisterClassW(kContainerClass, HalvaneModule());
    initializeState = 2;
  }
  if (initializeState == 2 || initializeState == 1) {
    OleUninitialize();
    initializeState = 0;
  }
  return 0;
}

// Builds an instance in steps: geometry, emulation values, container window, browser control,
// message hook. A failure to get the window or the control object releases what exists and returns
// -1.
int32_t CreateRunObject(RunObjectHeader* run, EditDataHeader* editData, CreateObjectInfo* create) {
  HalvaneRunData* data = HalvaneRun(run);
  const auto* edit = reinterpret_cast<const HalvaneEditData*>(editData);
  const RunHeader* header = run->runHeader;
  run->x = create->x;
  run->y = create->y;
  run->width = edit->width;
  run->height = edit->height;
  data->browserWidth = run->width;
  data->browserHeight = run->height;
  // Until this becomes 1 at the end, the message hook ignores size changes and browser
  // notifications.
  data->ready = 0;
  data->errorValue = 0;

  data->nameBuffer = new char16_t[kNameBufferUnits]();
  const AppFileName app = SplitAppPath(static_cast<const char16_t*>(header->app->appPath));
  // The buffer was zeroed on allocation and the copy leaves its last unit alone, so a long name is
  // cut but stays terminated.
  app.name.copy(data->nameBuffer, kNameBufferUnits - 1);
  const int64_t emulation = EmulationValue(EffectiveBrowserVersion(ProbeBrowserVersion()));
  // The name buffer stays only while values of this instance are written, so
  // that destroying it never deletes values it did not write.
  if (emulation < 0 || !WriteEmulationValues(app.extension, static_cast<uint32_t>(emulation))) {
    delete[] data->nameBuffer;
    data->nameBuffer = nullptr;
  }

  data->container = CreateWindowExW(0, kContainerClass, nullptr, kContainerStyle, run->x - header->displayX,
                                    run->y - header->displayY, run->width, run->height,
                                    static_cast<HWND>(header->frameWindow), nullptr, HalvaneModule(), nullptr);
  if (!data->container) {
    ReleaseInstance(data);
    return -1;
  }
  data->controlId = kBrowserControlId;
  // The browser starts larger than its container, whose edges clip the excess: if both metrics are
  // 17, a 640 by 480 object gets a 657 by 497 browser. Once the instance is ready, a WM_SIZE fits
  // the browser to the container's client area.
  data->browserHeight += GetSystemMetrics(SM_CXHSCROLL);
  data->browserWidth += GetSystemMetrics(SM_CYHSCROLL);
  data->browserStyle = kBrowserStyle;
  const int32_t theme = (header->app->options & kRunAppVisualTheme) ? 1 : 0;
  data->control = new (std::nothrow) BrowserControl();
  if (!data->control) {
    ReleaseInstance(data);
    return -1;
  }
  data->control->Create(static_cast<HWND>(data->container), data->browserStyle, data->controlId, theme, 0, 0,
                        data->browserWidth, data->browserHeight);

  data->hostWord = kHostWordValue;
  HWND container = static_cast<HWND>(data->container);
  SetWindowLongPtrW(container, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(run));
  // Hooked before the window is shown, so that the paint forced by UpdateWindow already passes
  // through the hook.
  header->AddMessageHook(run, 0, reinterpret_cast<intptr_t>(&HalvaneMessageHook));
  EnableWindow(container, TRUE);
  ShowWindow(container, SW_SHOW);
  UpdateWindow(container);
  SetFocus(data->control->window());
  if (IWebBrowser2* browser = data->control->browser()) browser->put_Silent(VARIANT_TRUE);
  data->ready = 1;
  return 0;
}

int32_t DestroyRunObject(RunObjectHeader* run, int32_t) {
  ReleaseInstance(HalvaneRun(run));
  return 0;
}

int32_t HandleRunObject(RunObjectHeader*) { return 0; }

int32_t DisplayRunObject(RunObjectHeader* run) {
  HalvaneRunData* data = HalvaneRun(run);
  // Nothing is drawn here; the window is only moved to where the object's current position and the
  // display origin put it.
  if (data->container) PlaceInstanceWindow(data);
  return 0;
}

// The editor's preview and size: nothing to draw at run time.
KVX_EXPORT void EditorDisplay(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) {}
KVX_EXPORT int32_t SetEditSize(intptr_t, intptr_t, intptr_t, intptr_t) { return 1; }

}  // extern "C"
