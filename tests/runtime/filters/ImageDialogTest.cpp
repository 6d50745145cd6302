// The image open and save dialogs, driven by scripted user steps: the filter
// lists, the texts and preview a selection shows, refusals and the reported
// filter id.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FilterTestSupport.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/display/Display.h"
#include "platform/gdi_objects/GdiObjects.h"
#include "platform/gdi_objects/HalftonePalette.h"

namespace {

using namespace filters_test;
using platform::FileDialogStep;

class ImageDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    korvex_ord_594();
    korvex_ord_1055();  // wide calls
    platform::ResetDialogs();
  }
  void TearDown() override {
    platform::ResetDialogs();
    platform::ResetDisplay();
    korvex_ord_461();
  }

  // Runs a dialog with the given steps; the record the platform kept.
  platform::FileDialogRecord Run(bool open, int kind, std::vector<FileDialogStep> steps, uint32_t* id,
                                 int32_t* result = nullptr) {
    platform::ScriptFileDialogSteps(steps);
    platform::OPENFILENAMEW record{};
    record.lStructSize = sizeof record;
    record.lpstrFile = file_;
    record.nMaxFile = 260;
    const int32_t answer = korvex_ord_1023(&record, open, manager.get(), id, kind);
    if (result) *result = answer;
    EXPECT_EQ(record.lpstrFilter, nullptr);  // the caller's pointers come back
    const auto& calls = platform::FileDialogCalls();
    return calls.empty() ? platform::FileDialogRecord{} : calls.back();
  }

  KorvexHost host;
  FilterApi api{host};
  PluginFolder folder{{{"bmp.ift", "bmp"}, {"bmp8.ift", "bmp8"}, {"ppm.ift", "ppm"}}};
  Manager manager{api, folder.path()};
  char16_t file_[260] = {};
};

const std::vector<std::string> kPpm = {"Portable Pixmap files (*.ppm, *.pnm)", "*.ppm;*.pnm"};
const std::vector<std::string> kBmp = {"Windows Bitmap files (*.bmp, *.dib)", "*.bmp;*.dib"};

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST_F(ImageDialogTest, FilterListsByKind) {
  const std::vector<std::string> all = {"All files (*.*)", "*.*"};
  struct Case {
    bool open;
    int kind;
    std::vector<std::string> filters;
  };
  const Case cases[] = {
      {true, 1, Join({{"Image files", "*.ppm;*.pnm;*.bmp;*.dib;*.bmp;*.dib"}, kPpm, kBmp, kBmp, all})},
      {true, 2, Join({{"Animation files", "*.ppm;*.pnm"}, kPpm, all})},
      {true, 3, Join({{"Graphic files", "*.ppm;*.pnm;*.bmp;*.dib;*.bmp;*.dib"}, kPpm, kBmp, kBmp, all})},
      {false, 1, Join({kPpm, kBmp, kBmp})},
      {false, 2, kPpm},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.open ? "open " : "save ") << c.kind);
    uint32_t id = kBmpId;
    const platform::FileDialogRecord r = Run(c.open, c.kind, {}, &id);
    EXPECT_EQ(r.open, c.open);
    EXPECT_EQ(r.filters, c.filters);
    EXPECT_EQ(r.flags & 0xE0, platform::OFN_ENABLEHOOK | platform::OFN_ENABLETEMPLATEHANDLE);
    EXPECT_TRUE(r.flags & platform::OFN_ENABLESIZING);
    EXPECT_EQ(r.filter_index_given, c.kind == 2 ? 0u : 2u);
    if (!c.open) {
      EXPECT_EQ(r.default_ext, "ppm");
    }
    EXPECT_EQ(id, kBmpId);  // cancelled: unchanged
  }
}

// A selection fills the texts and the preview: 320 x 200 shown at 80 x 50,
// centred in the 80 x 60 pane, inside its border.
TEST_F(ImageDialogTest, SelectionShowsTextsAndPreview) {
  const std::string picture = folder.File("picture.ppm");
  Shell("ppmmake rgb:20/40/c0 320 200 > '" + picture + "'");
  WriteBytes(folder.File("notes.txt"), "not an image");
  uint32_t id = 0;
  const platform::FileDialogRecord r =
      Run(true, 3, {{FileDialogStep::kSelect, picture}, {FileDialogStep::kSelect, folder.File("notes.txt")}}, &id);
  ASSERT_EQ(r.steps.size(), 2u);

  const platform::DialogSnapshot& shown = r.steps[0];
  EXPECT_TRUE(shown.painted);
  EXPECT_EQ(shown.texts.at(100), "Portable Pixmap");
  EXPECT_EQ(shown.texts.at(101), "320");
  EXPECT_EQ(shown.texts.at(102), "200");
  EXPECT_EQ(shown.texts.at(103), "24");
  EXPECT_EQ(shown.texts.at(106), "1");
  EXPECT_TRUE(shown.visible.at(105));
  const platform::RECT pane = shown.rects.at(104);
  ASSERT_EQ(pane.right - pane.left, 80);
  ASSERT_EQ(pane.bottom - pane.top, 60);
  auto at = [&](const platform::DialogSnapshot& s, int x, int y) {
    return s.pixels[size_t((pane.top + y) * s.width + pane.left + x)];
  };
  const platform::COLORREF face = platform::GetSysColor(15), shadow = platform::GetSysColor(16),
                           light = platform::GetSysColor(20), image = platform::RGB(0x20, 0x40, 0xC0);
  EXPECT_EQ(at(shown, 40, 4), face);
  EXPECT_EQ(at(shown, 40, 5), image);
  EXPECT_EQ(at(shown, 40, 54), image);
  EXPECT_EQ(at(shown, 40, 55), face);
  EXPECT_EQ(at(shown, 40, 0), light);
  EXPECT_EQ(at(shown, 0, 30), light);
  EXPECT_EQ(at(shown, 40, 59), shadow);
  EXPECT_EQ(at(shown, 79, 30), shadow);

  const platform::DialogSnapshot& unknown = r.steps[1];
  EXPECT_EQ(unknown.texts.at(100), "Unknown format");
  EXPECT_EQ(unknown.texts.at(101), "");
  EXPECT_EQ(at(unknown, 0, 0), shadow);  // the sunken edge of an empty pane
  EXPECT_EQ(at(unknown, 40, 30), face);
}

// On a screen of 8 bits or less the pane shows through the preview's own
// palette, or through a halftone one for an image without palette.
TEST_F(ImageDialogTest, PaletteScreensRealiseThePreviewsPalette) {
  platform::SetScreenFormat(1024, 768, 8);
  const std::string indexed = folder.File("indexed.bmp"), true_colour = folder.File("true.ppm");
  Shell("ppmmake rgb:30/90/50 16 8 | ppmtobmp -bpp 8 > '" + indexed + "' 2>/dev/null");
  Shell("ppmmake rgb:20/40/c0 16 8 > '" + true_colour + "'");
  const int objects = platform::GdiObjectCount();
  uint32_t id = 0;
  const platform::FileDialogRecord r =
      Run(true, 1, {{FileDialogStep::kSelect, indexed}, {FileDialogStep::kSelect, true_colour}}, &id);
  ASSERT_EQ(r.steps.size(), 2u);
  EXPECT_EQ(r.steps[0].texts.at(103), "8");
  auto centre = [](const platform::DialogSnapshot& s) {
    const platform::RECT pane = s.rects.at(104);
    return s.pixels[size_t((pane.top + 30) * s.width + pane.left + 40)];
  };
  EXPECT_EQ(centre(r.steps[0]), platform::RGB(0x30, 0x90, 0x50));

  platform::HPALETTE halftone = platform::CreateHalftonePalette(nullptr);
  platform::PALETTEENTRY expected[256], system[256];
  ASSERT_EQ(platform::GetPaletteEntries(halftone, 0, 256, expected), 256u);
  platform::DeleteObject(halftone);
  platform::HDC screen = platform::GetScreenDC();
  ASSERT_EQ(platform::GetSystemPaletteEntries(screen, 0, 256, system), 256u);
  platform::ReleaseScreenDC(screen);
  for (int i = 0; i < 256; ++i) {
    ASSERT_EQ(platform::RGB(system[i].peRed, system[i].peGreen, system[i].peBlue),
              platform::RGB(expected[i].peRed, expected[i].peGreen, expected[i].peBlue))
        << i;
  }
  EXPECT_EQ(centre(r.steps[1]), platform::RGB(0x33, 0x33, 0xCC));  // the nearest halftone colour
  EXPECT_EQ(platform::GdiObjectCount(), objects);
}

// OK on an unreadable file is refused with "Unknown format"; a type change
// sets that entry's default extension; OK on an image reports its filter.
TEST_F(ImageDialogTest, OkTypeChangeAndReportedId) {
  const std::string picture = folder.File("picture.ppm");
  Shell("ppmmake red 4 4 > '" + picture + "'");
  WriteBytes(folder.File("notes.txt"), "not an image");
  uint32_t id = 0;
  int32_t result = 0;
  const platform::FileDialogRecord r = Run(true, 1,
                                           {{FileDialogStep::kType, "", 3},
                                            {FileDialogStep::kOk, folder.File("notes.txt")},
                                            {FileDialogStep::kOk, picture}},
                                           &id, &result);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(id, kPpmId);
  EXPECT_EQ(r.default_exts_set, std::vector<std::string>{"bmp"});
  ASSERT_EQ(r.steps.size(), 3u);
  EXPECT_FALSE(r.steps[0].painted);  // only a selection invalidates the pane
  EXPECT_TRUE(r.steps[1].refused);
  EXPECT_FALSE(r.steps[2].refused);
  ASSERT_EQ(platform::MessageBoxCalls().size(), 1u);
  EXPECT_EQ(platform::MessageBoxCalls()[0].text, "Unknown format");
  EXPECT_EQ(std::u16string(file_), U16(picture));

  // A save dialog reports the filter at the chosen position.
  id = 0;
  Run(false, 1, {{FileDialogStep::kType, "", 2}, {FileDialogStep::kOk, folder.File("new.bmp")}}, &id, &result);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(id, kBmpId);
}

// The 8-bit form converts both ways and never writes past the caller's
// buffers: a name that does not fit fails the call.
TEST_F(ImageDialogTest, EightBitForm) {
  const std::string picture = folder.File("picture.ppm");
  Shell("ppmmake red 4 4 > '" + picture + "'");
  for (uint32_t size : {uint32_t(picture.size() + 1), uint32_t(picture.size())}) {
    platform::ScriptFileDialogSteps({{FileDialogStep::kOk, picture}});
    std::vector<char> buffer(size + 8, '#');
    buffer[0] = 0;
    platform::OPENFILENAMEA record{};
    record.lpstrFile = buffer.data();
    record.nMaxFile = size;
    uint32_t id = 0;
    const int32_t result = korvex_ord_148(&record, 1, manager.get(), &id, 1);
    const bool fits = size > picture.size();
    EXPECT_EQ(result, fits ? 1 : 0) << size;
    if (fits) {
      EXPECT_EQ(std::string(buffer.data()), picture);
    }
    EXPECT_EQ(std::string(buffer.data() + size, 8), "########");
  }
}

}  // namespace
