// Pages from outside, as the engine takes them in: the bytes decoded in the
// encoding they declare (again when a late <meta> declares another), parsed,
// their first inline scripts run (with the load event and two pumps of timers, on a
// short budget), laid out at a fixed view size with the depth the layout
// gets, and painted once into a memory surface. Whatever the bytes, nothing
// crashes, leaks or hangs. Scripts fetch nothing and navigate nowhere.
//
// Bytes after the first two NULs are what every picture and style sheet the
// page names turns out to hold: decoded as a picture (within a page's
// bounds), read as a sheet, its imports included, and as a font file.
#include <cairo.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/browser/BrowserEngine.h"
#include "platform/browser/net/Charset.h"
#include "platform/browser/document/Dom.h"
#include "platform/browser/paint/BoxPainting.h"
#include "platform/browser/paint/ImageDecoder.h"
#include "platform/browser/layout/Layout.h"
#include "platform/browser/layout/LayoutResources.h"
#include "platform/browser/layout/LayoutMarkup.h"

using namespace platform::browser;

// fontconfig leaves a few blocks unreachable while it reads the system's
// configuration, once per process, at the first font looked up. cairo's
// observer surfaces, through which SVG pictures are drawn so that they stop
// with their page, keep their callbacks' records (five of 32 bytes a
// picture) when they are destroyed.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:cairo_surface_observer_add_\n";
}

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

class Resources final : public LayoutResources {
 public:
  explicit Resources(std::string_view bytes) : bytes_(bytes) {}
  ~Resources() {
    if (picture_) cairo_surface_destroy(picture_);
  }
  _cairo_surface* Image(const std::string& src, const std::string&) override {
    if (src.empty() || bytes_.empty()) return nullptr;
    if (!decoded_) {
      decoded_ = true;
      PixelBudget budget(kMaxPagePixelBytes);
      picture_ = DecodeImage(bytes_, budget);
    }
    return picture_;
  }
  bool ImageBroken(const std::string& src, const std::string& base) override { return !Image(src, base); }
  bool StyleSheet(const std::string& href, const std::string&, SheetText* sheet) override {
    if (href.empty() || bytes_.empty()) return false;
    text_ = std::string(bytes_);
    sheet->text = &text_;
    sheet->hash = std::hash<std::string>()(text_);
    sheet->url = "file:///fuzz/" + href;
    return true;
  }
  const std::string* Font(const std::string& src, const std::string&) override {
    if (src.empty() || bytes_.empty()) return nullptr;
    font_ = std::string(bytes_);
    return &font_;
  }

 private:
  std::string_view bytes_;
  std::string text_;
  std::string font_;
  bool decoded_ = false;
  _cairo_surface* picture_ = nullptr;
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
  static Layout layout(kBoxPainting);  // its master style sheet is read once
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find(std::string_view("\0\0", 2));
  std::string_view bytes = input.substr(0, split);
  Resources resources(split == std::string_view::npos ? std::string_view() : input.substr(split + 2));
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
  // What the scripts requested (refused here: the page is about:blank).
  page->script().PollRequests();
  page->script().RunTimers();
  page->script().RunTimers();
  // Laid out as the page's own layout is, with the pictures and sheets above.
  layout.SetResources(&resources);
  layout.Build(LayoutMarkup(page->dom().root()), kWidth, kHeight, page->dom().quirks());
  cairo_t* cr = cairo_create(surface);
  layout.Draw(cr, 0, 0, kWidth, kHeight);
  cairo_destroy(cr);
  // The next input's build must not reach this one's resources.
  layout.SetResources(nullptr);
  return 0;
}
