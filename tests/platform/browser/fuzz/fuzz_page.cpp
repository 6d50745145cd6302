// Pages from outside, as the engine takes them in: the bytes decoded in the
// encoding they declare (again when a late <meta> declares another), parsed,
// their first inline scripts run (with the load event and two pumps of timers, on a
// short budget), laid out at a fixed view size with the depth the layout
// gets, and painted once into a memory surface. Whatever the bytes, nothing
// crashes, leaks or hangs. Scripts fetch nothing and navigate nowhere.
#include <cairo.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/browser/BrowserEngine.h"
#include "platform/browser/Charset.h"
#include "platform/browser/Dom.h"
#include "platform/browser/Layout.h"

using namespace platform::browser;

// fontconfig leaves a few blocks unreachable while it reads the system's
// configuration, once per process, at the first font looked up.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

// Refuses every navigation; dialogs answer OK.
class Refusing final : public EngineListener {
 public:
  void BeforeNavigate(const std::string&, bool* cancel) override { *cancel = true; }
  void DownloadBegin() override {}
  void ProgressChange(int32_t, int32_t) override {}
  void StatusTextChange(const std::string&) override {}
  void TitleChange(const std::string&) override {}
  void NavigateError(const std::string&, int32_t) override {}
  void DocumentComplete(const std::string&) override {}
  int ShowMessage(const std::string&, uint32_t) override { return 1; }
  void ScriptError(const platform::browser::ScriptError&) override {}
  bool ScheduleCompletion() override { return false; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr int kWidth = 320, kHeight = 240;
  static Refusing listener;
  static BrowserEngine* engine = [] {
    SetScriptBudget(std::chrono::milliseconds(100));
    auto* e = new BrowserEngine(&listener);
    e->SetViewSize(kWidth, kHeight);
    return e;
  }();
  static cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  bool tentative = false;
  std::string encoding = SniffPageEncoding(bytes, "", &tentative);
  std::unique_ptr<Dom> dom = ParsePage(DecodeText(bytes, encoding), bytes, &encoding, tentative);
  auto page = std::make_shared<Page>(*engine, "about:blank", std::move(dom), encoding);
  // Each script has a budget of its own: a few keep an input within the time-out.
  constexpr int kMaxScripts = 8;
  int scripts = 0;
  for (Node* n : page->dom().Elements()) {
    if (n->tag != "script" || n->Attribute("src") || ++scripts > kMaxScripts) continue;
    page->script().SetParsingScript(n);
    page->script().Run(TextContent(n), nullptr);
    page->script().SetParsingScript(nullptr);
  }
  page->script().DispatchEvent(nullptr, "load", false, nullptr);
  page->script().RunTimers();
  page->script().RunTimers();
  cairo_t* cr = cairo_create(surface);
  page->layout().Draw(cr, 0, 0, kWidth, kHeight);
  cairo_destroy(cr);
  return 0;
}
