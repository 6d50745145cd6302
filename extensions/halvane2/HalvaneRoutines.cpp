/*
 * Connects the host's numbered actions, conditions and expressions to one browser control per
 * instance. The host calls through the three tables; a routine fetches its parameters, checks them
 * and passes the work to the control, the download code or the container window. Traffic the other
 * way goes through HalvaneMessageHook, which turns window messages into raised conditions and
 * stores download progress for the expressions to read. Routines that need the control test it for
 * null first, and bad parameters are mostly dropped without an error.
 */
#include "halvane2/HalvaneRoutines.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

#include "halvane2/BrowserControl.h"
#include "halvane2/Downloads.h"
#include "halvane2/ImageGrab.h"
#include "halvane2/VuvIWindow.h"
#include "platform/gdi/GdiShapes.h"
#include "platform/gdi_objects/GdiObjects.h"

namespace halvane2 {

namespace {

// Must stay equal to the constant of the same name in Downloads.cpp, which posts this message.
constexpr UINT kMsgDownloadProgress = WM_USER + 19;
constexpr UINT kMsgLoadComplete = WM_USER + 39;
constexpr char16_t kEmptyText[] = u"";

// The host passes texts as pointers held in integers, so a parameter may also be null; hence the
// test in Empty.
const char16_t* AsText(intptr_t value) { return reinterpret_cast<const char16_t*>(value); }
bool Empty(const char16_t* text) { return text == nullptr || *text == u'\0'; }

HalvaneRunData* Data(RunObjectHeader* run) { return HalvaneRun(run); }
BrowserControl* Control(RunObjectHeader* run) { return HalvaneRun(run)->control; }

// Each call moves on to the action's next parameter, so callers read them in their declared order,
// one statement each: the evaluation order of function arguments is unspecified.
intptr_t NextActionParam(RunObjectHeader* run, intptr_t type = kActionParamAny) {
  return run->runHeader->GetNextActionParam(run, type, 0);
}

// --- actions ---

int32_t LoadUrl(RunObjectHeader* run, intptr_t url, intptr_t) {
  if (BrowserControl* control = Control(run); control && !Empty(AsText(url))) control->LoadURL(AsText(url));
  return 0;
}

int32_t LoadHtml(RunObjectHeader* run, intptr_t html, intptr_t mode) {
  BrowserControl* control = Control(run);
  // The unsigned cast tests both ends at once: -1 becomes 4294967295 and is refused. Modes 0 and 1
  // are treated alike.
  if (control && !Empty(AsText(html)) && static_cast<uint32_t>(mode) <= 1) control->LoadHTML(AsText(html));
  return 0;
}

// Makes one routine with the host's signature for each control operation without parameters, so
// that the action table can hold plain function pointers.
template <void (BrowserControl::*operation)()>
int32_t Call(RunObjectHeader* run, intptr_t, intptr_t) {
  if (BrowserControl* control = Control(run)) (control->*operation)();
  return 0;
}

int32_t ExecuteSnippet(RunObjectHeader* run, intptr_t, intptr_t) {
  // Parameters are fetched before the control is tested, so they are consumed even when nothing
  // can run.
  const char16_t* name = AsText(NextActionParam(run));
  const char16_t* arguments = AsText(NextActionParam(run));
  if (BrowserControl* control = Control(run)) control->RunScript(name, arguments, 0);
  return 0;
}

// Parameters read for the host's sake; the action has no effect.
int32_t ReadThreeParams(RunObjectHeader* run, intptr_t, intptr_t) {
  for (int i = 0; i < 3; ++i) NextActionParam(run);
  return 0;
}

int32_t DownloadFile(RunObjectHeader* run, intptr_t, intptr_t) {
  const char16_t* url = AsText(NextActionParam(run));
  const char16_t* directory = AsText(NextActionParam(run));
  const char16_t* name = AsText(NextActionParam(run));
  // Does not need the control: the download uses only the run data, and its progress goes to the
  // container window.
  StartDownload(Data(run), url, directory, name);
  return 0;
}

int32_t GrabImageAction(RunObjectHeader* run, intptr_t fileName, intptr_t) {
  BrowserControl* control = Control(run);
  if (!control || Empty(AsText(fileName))) return 0;
  IWebBrowser2* browser = control->browser();
  if (browser) browser->put_Silent(VARIANT_TRUE);
  // The overflow setting is changed only for the grab, so no return may be added between here and
  // RestoreOverflow.
  control->SetOverflow(1);
  const RunFilterLinks* links = run->runHeader->filterLinks;
  // An empty result leaves the stored error value as it was.
  if (auto result = GrabImage(*control, links ? links->imageFilterMgr : nullptr, AsText(fileName))) {
    Data(run)->errorValue = *result;
  }
  control->RestoreOverflow();
  if (browser) browser->put_Silent(VARIANT_FALSE);
  return 0;
}

int32_t ExecuteFunction(RunObjectHeader* run, intptr_t name, intptr_t) {
  if (BrowserControl* control = Control(run); control && !Empty(AsText(name))) {
    control->CallFunction(AsText(name), nullptr, kCallNone);
  }
  return 0;
}

// Works on the container rather than the browser window, which is shown and hidden along with its
// parent.
template <INT command>
int32_t ShowWeb(RunObjectHeader* run, intptr_t, intptr_t) {
  if (Control(run) && Data(run)->container) ShowWindow(static_cast<HWND>(Data(run)->container), command);
  return 0;
}

// The template argument selects which of x, y, width and height is written. Negative values are
// refused for all four, and without a window the field is not stored either.
template <int32_t RunObjectHeader::*field>
int32_t SetPlacement(RunObjectHeader* run, intptr_t value, intptr_t) {
  HalvaneRunData* data = Data(run);
  if (!data->control || !data->container || value < 0) return 0;
  run->*field = static_cast<int32_t>(value);
  // The field must be stored first, because the new placement is read back from the object header.
  PlaceInstanceWindow(data);
  UpdateWindow(static_cast<HWND>(data->container));
  return 0;
}

// Fills table slots whose action does nothing, so that the later actions keep their numbers.
int32_t NoEffect(RunObjectHeader*, intptr_t, intptr_t) { return 0; }

int32_t ScrollTo(RunObjectHeader* run, intptr_t x, intptr_t y) {
  // Both coordinates must be above zero; a 0 in either one drops the whole request.
  if (BrowserControl* control = Control(run); control && x > 0 && y > 0) {
    control->ScrollTo(static_cast<int32_t>(x), static_cast<int32_t>(y));
  }
  return 0;
}

int32_t SetZoom(RunObjectHeader* run, intptr_t, intptr_t) {
  // The host delivers a float as its bit pattern in an integer, so the low 32 bits are
  // reinterpreted, not converted. A factor of 1.5 arrives as 0x3FC00000 and gives 150 percent.
  const auto bits = static_cast<uint32_t>(NextActionParam(run, kActionParamFloat));
  const double percent = static_cast<double>(std::bit_cast<float>(bits)) * 100.0;
  BrowserControl* control = Control(run);
  // NaN and out-of-range values fail the test before the conversion.
  if (!control || !(percent >= 1.0 && percent < 801.0)) return 0;
  // Fractions are cut off: 8.005 gives about 800.5 and sets 800, the highest zoom accepted, while
  // 0.005 gives 0.5 and was refused above.
  control->SetZoom(static_cast<int32_t>(percent));
  return 0;
}

int32_t InsertHtml(RunObjectHeader* run, intptr_t, intptr_t) {
  const intptr_t element = NextActionParam(run);
  const intptr_t position = NextActionParam(run);
  const char16_t* html = AsText(NextActionParam(run));
  BrowserControl* control = Control(run);
  // The position must be 0 to 3, with negatives caught by the unsigned cast; the HTML text is
  // passed on unchecked, even when null.
  if (control && element >= 0 && static_cast<uint32_t>(position) <= 3) {
    control->InsertHTML(static_cast<int32_t>(element), static_cast<int32_t>(position), html);
  }
  return 0;
}

int32_t NavigationMode(RunObjectHeader* run, intptr_t, intptr_t) {
  const intptr_t mode = NextActionParam(run);
  if (BrowserControl* control = Control(run); control && static_cast<uint32_t>(mode) <= 1) {
    control->SetNavigationMode(static_cast<int32_t>(mode));
  }
  return 0;
}

int32_t SetUserAgentAction(RunObjectHeader* run, intptr_t, intptr_t) {
  const char16_t* text = AsText(NextActionParam(run));
  if (Empty(text)) return 0;
  HalvaneRunData* data = Data(run);
  const size_t length = std::char_traits<char16_t>::length(text);
  // One unit is kept for the terminator. Only the stored copy is cut; SetUserAgent receives the
  // whole text.
  const size_t copied = std::min(length, kUserAgentUnits - 1);
  std::copy_n(text, copied, data->userAgent);
  data->userAgent[copied] = u'\0';
  if (data->control) SetUserAgent(text);
  return 0;
}

// --- conditions ---

int32_t RaisedCondition(RunObjectHeader*, intptr_t, intptr_t) { return 1; }

// --- expressions ---

intptr_t FirstParam(RunObjectHeader* run, intptr_t type, intptr_t param) {
  // Fetches an expression's first parameter; the others follow through NextParam, in order. The
  // expressions read them all before testing any, so that an early return leaves none unread.
  return run->runHeader->GetFirstExpParam(run, type, param);
}
intptr_t NextParam(RunObjectHeader* run, intptr_t type, intptr_t param) {
  return run->runHeader->GetNextExpParam(run, type, param);
}

// A copy of `text` in a host buffer; the constant empty text for none.
intptr_t TextResult(RunObjectHeader* run, const char16_t* text) {
  if (Empty(text)) return reinterpret_cast<intptr_t>(kEmptyText);
  // Counts the terminator too: "abc" takes 4 units, or 8 bytes. Copying also frees the caller from
  // keeping its text alive after the return.
  const size_t units = std::char_traits<char16_t>::length(text) + 1;
  auto* buffer = reinterpret_cast<char16_t*>(
      run->runHeader->AllocResultString(run, 0, static_cast<intptr_t>(units * sizeof(char16_t))));
  if (!buffer) return reinterpret_cast<intptr_t>(kEmptyText);
  std::memcpy(buffer, text, units * sizeof(char16_t));
  return reinterpret_cast<intptr_t>(buffer);
}

// Returns the bits of the float, which the host reads as such only if the caller has set
// kResultFloat. Going through uint32_t keeps the upper half zero on 64-bit: -1.0 gives 0xBF800000
// without sign extension.
intptr_t FloatResult(double value) {
  return static_cast<intptr_t>(std::bit_cast<uint32_t>(static_cast<float>(value)));
}

intptr_t GetErrorVal(RunObjectHeader* run, intptr_t) {
  BrowserControl* control = Control(run);
  if (!control) return 0;
  Data(run)->errorValue = control->NavigationError();
  return Data(run)->errorValue;
}

// Makes one text expression for each control query. The text flag is set before anything else, so
// that the empty text returned without a control is still read as text.
template <const char16_t* (BrowserControl::*query)()>
intptr_t TextQuery(RunObjectHeader* run, intptr_t) {
  run->resultFlags |= kResultText;
  BrowserControl* control = Control(run);
  return TextResult(run, control ? (control->*query)() : nullptr);
}

intptr_t CurrentUrl(RunObjectHeader* run, intptr_t) {
  run->resultFlags |= kResultText;
  BrowserControl* control = Control(run);
  return TextResult(run, control ? control->CurrentURL() : nullptr);
}

intptr_t EmptyText(RunObjectHeader* run, intptr_t) {
  run->resultFlags |= kResultText;
  return reinterpret_cast<intptr_t>(kEmptyText);
}

intptr_t CallFunctionInt(RunObjectHeader* run, intptr_t param) {
  const char16_t* name = AsText(FirstParam(run, kExpParamText, param));
  const char16_t* arguments = AsText(NextParam(run, kExpParamText, param));
  HalvaneRunData* data = Data(run);
  // Without a control or a name, the previous result is repeated and the page is not called.
  if (!data->control || Empty(name)) return data->lastInteger;
  // The call reports which kind of result it got; anything but an integer stores and returns -1,
  // which a page function returning -1 also produces.
  data->lastInteger =
      data->control->CallFunction(name, arguments, kCallInt) == kCallInt ? data->control->lastInteger() : -1;
  return data->lastInteger;
}

intptr_t CallFunctionFloat(RunObjectHeader* run, intptr_t param) {
  run->resultFlags |= kResultFloat;
  const char16_t* name = AsText(FirstParam(run, kExpParamText, param));
  const char16_t* arguments = AsText(NextParam(run, kExpParamText, param));
  HalvaneRunData* data = Data(run);
  if (data->control && !Empty(name)) {
    // Same rule as for integers: a result of another kind becomes -1.0, and a call that cannot be
    // made repeats the last value.
    data->lastFloat =
        data->control->CallFunction(name, arguments, kCallFloat) == kCallFloat ? data->control->lastFloat() : -1.0;
  }
  return FloatResult(data->lastFloat);
}

intptr_t CallFunctionStr(RunObjectHeader* run, intptr_t param) {
  run->resultFlags |= kResultText;
  const char16_t* name = AsText(FirstParam(run, kExpParamText, param));
  const char16_t* arguments = AsText(NextParam(run, kExpParamText, param));
  BrowserControl* control = Control(run);
  // Unlike the numeric versions, no earlier result is repeated; every failure gives the empty
  // text.
  if (!control || Empty(name) || control->CallFunction(name, arguments, kCallText) != kCallText) {
    return reinterpret_cast<intptr_t>(kEmptyText);
  }
  return TextResult(run, control->lastText());
}

template <int32_t (BrowserControl::*query)()>
intptr_t IntQuery(RunObjectHeader* run, intptr_t) {
  BrowserControl* control = Control(run);
  return control ? (control->*query)() : 0;
}

intptr_t GetFormItem(RunObjectHeader* run, intptr_t param) {
  run->resultFlags |= kResultText;
  const char16_t* name = AsText(FirstParam(run, kExpParamText, param));
  BrowserControl* control = Control(run);
  return TextResult(run, control ? control->QueryValue(name) : nullptr);
}

intptr_t GetTagId(RunObjectHeader* run, intptr_t param) {
  const char16_t* name = AsText(FirstParam(run, kExpParamText, param));
  BrowserControl* control = Control(run);
  if (!control || Empty(name)) return 0;
  return control->TagIndex(name);
}

// Both lookups share the order of parameters, which are value, tag and index; the template flag
// only decides whether the value is matched as a class or as an id.
template <bool byClass>
intptr_t InnerText(RunObjectHeader* run, intptr_t param) {
  run->resultFlags |= kResultText;
  const char16_t* value = AsText(FirstParam(run, kExpParamText, param));
  const char16_t* tag = AsText(NextParam(run, kExpParamText, param));
  const auto index = static_cast<int32_t>(NextParam(run, kExpParamInt, param));
  BrowserControl* control = Control(run);
  if (!control || Empty(value) || Empty(tag)) return reinterpret_cast<intptr_t>(kEmptyText);
  return TextResult(run, byClass ? control->InnerTextByClass(value, tag, index)
                                 : control->InnerTextById(value, tag, index));
}

intptr_t WebProgress(RunObjectHeader* run, intptr_t) {
  run->resultFlags |= kResultFloat;
  HalvaneRunData* data = Data(run);
  // Three sources in order of precedence: -1.0 without a control, then the download figure, then
  // the page's own progress. The newest record stays linked after its download ends, so the
  // download figure is used until CancelDownloads clears it.
  if (!data->control) {
    data->lastFloat = -1.0;
  } else if (data->downloadRecord) {
    // The hook stores hundredths of a percent, so 2500 reads as 25.0.
    data->lastFloat = data->downloadProgress / 100.0;
  } else {
    data->lastFloat = data->control->Progress();
  }
  return FloatResult(data->lastFloat);
}

intptr_t GetUserAgent(RunObjectHeader* run, intptr_t) {
  run->resultFlags |= kResultText;
  if (!Control(run)) return reinterpret_cast<intptr_t>(kEmptyText);
  // Held in a local so that the text outlives the copy made by TextResult.
  const std::u16string agent = UserAgent();
  return TextResult(run, agent.c_str());
}

// The condition raised for each notification code of the browser window; -1 none.
constexpr int32_t kConditionOfNotification[] = {-1, -1, 4, 0, 5, 1, 2, 3, 6};

}  // namespace

// These conditions are triggered by RaiseEvent in the hook, so being asked at all means the event
// happened and the answer is always 1. The numbers 0 to 6 are those the hook raises.
const ConditionRoutine kConditionRoutines[kConditionCount + 1] = {
    RaisedCondition, RaisedCondition, RaisedCondition, RaisedCondition,
    RaisedCondition, RaisedCondition, RaisedCondition, nullptr,
};

// The position in the table is the action's number, so entries must not be moved or removed; an
// unwanted one becomes NoEffect. The null after action 26 closes the table.
const ActionRoutine kActionRoutines[kActionCount + 1] = {
    LoadUrl,                                              // 0
    LoadHtml,                                             // 1
    Call<&BrowserControl::Forward>,                       // 2
    Call<&BrowserControl::Back>,                          // 3
    Call<&BrowserControl::Stop>,                          // 4
    Call<&BrowserControl::Refresh>,                       // 5
    ExecuteSnippet,                                       // 6
    ReadThreeParams,                                      // 7
    ExecuteFunction,                                      // 8
    ShowWeb<SW_HIDE>,                                     // 9
    ShowWeb<SW_SHOWNORMAL>,                               // 10
    SetPlacement<&RunObjectHeader::x>,                    // 11
    SetPlacement<&RunObjectHeader::y>,                    // 12
    SetPlacement<&RunObjectHeader::width>,                // 13
    SetPlacement<&RunObjectHeader::height>,               // 14
    NoEffect,                                             // 15
    NoEffect,                                             // 16
    ReadThreeParams,                                      // 17
    Call<&BrowserControl::ScrollToTop>,                   // 18
    Call<&BrowserControl::ScrollToEnd>,                   // 19
    ScrollTo,                                             // 20
    SetZoom,                                              // 21
    GrabImageAction,                                      // 22
    InsertHtml,                                           // 23
    NavigationMode,                                       // 24
    SetUserAgentAction,                                   // 25
    DownloadFile,                                         // 26
    nullptr,
};

// Numbered by position like the actions. An entry that returns text or a float has to set the
// matching result flag itself, since the table carries no types.
const ExpressionRoutine kExpressionRoutines[kExpressionCount + 1] = {
    GetErrorVal,                                 // 0
    TextQuery<&BrowserControl::Status>,          // 1
    CurrentUrl,                                  // 2
    TextQuery<&BrowserControl::Location>,        // 3
    TextQuery<&BrowserControl::LastTarget>,      // 4
    TextQuery<&BrowserControl::Source>,          // 5
    EmptyText,                                   // 6
    CallFunctionInt,                             // 7
    CallFunctionFloat,                           // 8
    CallFunctionStr,                             // 9
    IntQuery<&BrowserControl::PageWidth>,        // 10
    IntQuery<&BrowserControl::PageHeight>,       // 11
    IntQuery<&BrowserControl::Zoom>,             // 12
    GetFormItem,                                 // 13
    GetTagId,                                    // 14
    InnerText<false>,                            // 15
    InnerText<true>,                             // 16
    WebProgress,                                 // 17
    GetUserAgent,                                // 18
    nullptr,
};

// Converts the object's position to one inside the frame window by subtracting the display origin:
// x 700 with displayX 500 lands at 200. The container must exist, which callers check. A change of
// size sends WM_SIZE, and the hook then resizes the browser.
void PlaceInstanceWindow(HalvaneRunData* data) {
  const RunHeader* header = data->header.runHeader;
  SetWindowPos(static_cast<HWND>(data->container), nullptr, data->header.x - header->displayX,
               data->header.y - header->displayY, data->header.width, data->header.height, SWP_NOZORDER);
}

intptr_t HalvaneMessageHook(RunHeader* runHeader, WindowHandle window, uint32_t message, uintptr_t wParam,
                            intptr_t lParam) {
  // The instance is found through a property on the window; a window without it is not ours and is
  // left alone.
  auto* run = static_cast<RunObjectHeader*>(
      GetPropW(static_cast<HWND>(window), static_cast<const char16_t*>(runHeader->hookPropertyName)));
  if (!run) return 0;
  HalvaneRunData* data = HalvaneRun(run);
  switch (message) {
    case WM_SIZE:
      // Before the instance is ready the control may not have its window yet.
      if (data->ready && data->control) {
        MoveWindow(data->control->window(), 0, 0, LOWORD(static_cast<uintptr_t>(lParam)),
                   HIWORD(static_cast<uintptr_t>(lParam)), TRUE);
      }
      break;
    case WM_PAINT: {
      // The browser window covers the container: validate, draw nothing.
      PAINTSTRUCT paint{};
      const HWND hwnd = static_cast<HWND>(window);
      if (HDC dc = BeginPaint(hwnd, &paint)) {
        FillRect(dc, &paint.rcPaint, static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)));
        EndPaint(hwnd, &paint);
      }
      break;
    }
    case WM_COMMAND: {
      // The low word of wParam names the control that sent the notification and the high word
      // carries its code; other controls are ignored.
      if (!data->ready || LOWORD(wParam) != data->controlId) break;
      const WORD code = HIWORD(wParam);
      // The range is tested before the table is read. Code 2 raises condition 4 and code 3 raises
      // condition 0, while codes 0 and 1 map to -1 and raise nothing.
      if (code < std::size(kConditionOfNotification) && kConditionOfNotification[code] >= 0) {
        runHeader->RaiseEvent(run, kConditionOfNotification[code], 0);
      }
      break;
    }
    case kMsgDownloadProgress:
      // Stored before the event is raised, so that a progress expression evaluated in response
      // sees the new figure. The message was posted by the download thread but is handled on the
      // window's thread, so the field needs no lock.
      data->downloadProgress = static_cast<int32_t>(lParam);
      runHeader->RaiseEvent(run, 6, 0);
      break;
    case kMsgLoadComplete:
      // Raises the same condition as notification code 3, but without waiting for the ready flag.
      runHeader->RaiseEvent(run, 0, 0);
      break;
    default:
      break;
  }
  return 0;
}

}  // namespace halvane2
