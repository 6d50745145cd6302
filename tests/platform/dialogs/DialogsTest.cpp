/*
 * Scripts the answers of the file dialogs, then checks what reaches the caller's structure and
 * what the call log keeps, along with the texts set on dialog items.
 */
#include "platform/dialogs/Dialogs.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(DialogsTest, ScriptedPicksAreCutToTheBuffers) {
  ResetDialogs();
  ScriptFileDialog({TRUE, "/a/\xC3\xA9t\xC3\xA9.txt", "x", 2});
  char file[8] = "old";
  OPENFILENAMEA d{};
  d.lpstrFilter = "Text\0*.txt\0\0";
  d.lpstrFile = file;
  d.nMaxFile = 8;  // "/a/\xC3\xA9t" is 6 bytes; the next character does not fit whole
  ASSERT_TRUE(GetOpenFileNameA(&d));
  // The second accented letter would fill bytes 7 and 8 and leave no room for the terminator.
  EXPECT_STREQ(file, "/a/\xC3\xA9t");
  EXPECT_EQ(d.nFilterIndex, 2u);
  ASSERT_EQ(FileDialogCalls().size(), 1u);
  EXPECT_EQ(FileDialogCalls()[0].filters, (std::vector<std::string>{"Text", "*.txt"}));
  EXPECT_EQ(FileDialogCalls()[0].file_given, "old");

  ScriptFileDialog({FALSE, "never", "", 5});
  EXPECT_FALSE(GetSaveFileNameA(&d));
  // A cancelled dialog leaves the earlier index 2, not the scripted 5.
  EXPECT_EQ(d.nFilterIndex, 2u);

  HWND dialog = reinterpret_cast<HWND>(0x99);
  EXPECT_TRUE(SetDlgItemTextW(dialog, 3, u"\u00e9"));
  std::string text;
  ASSERT_TRUE(DialogItemText(dialog, 3, &text));
  EXPECT_EQ(text, "\xC3\xA9");
  EXPECT_FALSE(DialogItemText(dialog, 4, &text));
  ResetDialogs();
  EXPECT_TRUE(FileDialogCalls().empty());
}

}  // namespace
}  // namespace platform
