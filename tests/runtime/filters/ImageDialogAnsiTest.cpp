// The image dialogs in a process that never turned the wide calls on: the
// system dialog runs through its 8-bit call, and the hook reads and sends
// 8-bit texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FilterTestSupport.h"
#include "platform/dialogs/Dialogs.h"

namespace {

using namespace filters_test;
using platform::FileDialogStep;

TEST(ImageDialogAnsiTest, HookWorksThroughTheEightBitDialog) {
  // korvex_ord_1055, which turns the wide calls on in ImageDialogTest, is left out here; r.wide is
  // expected false for that reason.
  korvex_ord_594();
  platform::ResetDialogs();
  {
    // The inner block destroys the manager, folder and host before korvex_ord_461 runs.
    KorvexHost host;
    FilterApi api{host};
    PluginFolder folder{{{"bmp.ift", "bmp"}, {"bmp8.ift", "bmp8"}, {"ppm.ift", "ppm"}}};
    Manager manager{api, folder.path()};
    // The accented letter is two bytes in UTF-8 but one char16_t, 0xE9, so the name shows whether
    // both exports convert paths correctly.
    const std::string picture = folder.File("caf\xC3\xA9.ppm");
    Shell("ppmmake red 320 200 > '" + picture + "'");
    WriteBytes(folder.File("notes.txt"), "not an image");

    // Both the wide and the 8-bit export reach the 8-bit system call.
    for (bool wide_export : {true, false}) {
      SCOPED_TRACE(wide_export ? "wide export" : "8-bit export");
      // Clears the previous pass's records, so the counts of one dialog and one message box hold
      // for each export.
      platform::ResetDialogs();
      // Select the picture, switch to type 3, press OK on a text file, which must be refused and
      // leave the dialog open, then OK on the picture, which ends it.
      platform::ScriptFileDialogSteps({{FileDialogStep::kSelect, picture},
                                       {FileDialogStep::kType, "", 3},
                                       {FileDialogStep::kOk, folder.File("notes.txt")},
                                       {FileDialogStep::kOk, picture}});
      uint32_t id = 0;
      int32_t result = 0;
      std::string chosen;
      if (wide_export) {
        char16_t file[260] = {};
        platform::OPENFILENAMEW record{};
        record.lpstrFile = file;
        record.nMaxFile = 260;
        result = korvex_ord_1023(&record, 1, manager.get(), &id, 1);
        // 0xE9 becomes 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9. Two bytes reach only up to 0x7FF,
        // enough for this name.
        for (const char16_t* c = file; *c; ++c) {
          // Back to UTF-8 for the comparison.
          if (*c < 0x80) chosen += char(*c);
          else chosen += {char(0xC0 | (*c >> 6)), char(0x80 | (*c & 0x3F))};
        }
      } else {
        char file[260] = {};
        platform::OPENFILENAMEA record{};
        record.lpstrFile = file;
        record.nMaxFile = 260;
        result = korvex_ord_148(&record, 1, manager.get(), &id, 1);
        chosen = file;
      }
      EXPECT_EQ(result, 1);
      EXPECT_EQ(id, kPpmId);
      EXPECT_EQ(chosen, picture);
      ASSERT_EQ(platform::FileDialogCalls().size(), 1u);
      const platform::FileDialogRecord& r = platform::FileDialogCalls()[0];
      EXPECT_FALSE(r.wide);
      ASSERT_EQ(r.steps.size(), 4u);
      EXPECT_EQ(r.steps[0].texts.at(100), "Portable Pixmap");
      EXPECT_EQ(r.steps[0].texts.at(101), "320");
      EXPECT_TRUE(r.steps[0].painted);
      const platform::RECT pane = r.steps[0].rects.at(104);
      // Pixels are stored row by row. The point 40, 30 is the middle of the 80 x 60 pane, inside
      // the red picture, which is scaled from 320 x 200 to 80 x 50.
      EXPECT_EQ(r.steps[0].pixels[size_t((pane.top + 30) * r.steps[0].width + pane.left + 40)],
                platform::RGB(255, 0, 0));
      // Types count from 1: the combined image entry, then ppm, then bmp, so type 3 sets "bmp".
      EXPECT_EQ(r.default_exts_set, std::vector<std::string>{"bmp"});
      EXPECT_TRUE(r.steps[2].refused);
      EXPECT_FALSE(r.steps[3].refused);
      // Only the refused OK on notes.txt brings up a message; the selection and the accepted OK
      // add none.
      ASSERT_EQ(platform::MessageBoxCalls().size(), 1u);
      EXPECT_EQ(platform::MessageBoxCalls()[0].text, "Unknown format");
    }
  }
  platform::ResetDialogs();
  korvex_ord_461();
}

}  // namespace
