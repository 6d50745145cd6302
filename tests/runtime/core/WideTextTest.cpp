/*
 * Checks text conversion between UTF-16 and byte code pages, and wrappers for system calls that
 * take UTF-16 text. Each wrapper either calls the wide function directly or converts its arguments
 * and results around the ANSI one, depending on what DetectWideApi last found. The detected path
 * and the conversion code page are global state, so the fixture resets both around each test. The
 * platform layer records font, library and dialog calls, which lets the tests see which path was
 * taken and what text arrived.
 */
#include "runtime/core/WideText.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/base/Heap.h"
#include "platform/modules/Modules.h"
#include "runtime/core/Memory.h"
#include "runtime/core/WideCalls.h"

namespace korvex {
namespace {

// Every test starts on the ANSI path with the system code page.
class WideTextTest : public ::testing::Test {
 protected:
  // Detection has to run while the version query fails, as that is what selects the ANSI path. The
  // failure is then switched off so that a test can move to the wide path by detecting again.
  void SetUp() override {
    platform::SetVersionQueryFailure(true);
    EXPECT_EQ(DetectWideApi(), 0);
    platform::SetVersionQueryFailure(false);
    SetConversionCodePage(0);
    platform::ResetDialogs();
    platform::ClearLoadLibraryLog();
    platform::ClearModuleStrings();
  }
  // Runs the same reset again, so a test that switched to the wide path or changed the code page
  // does not affect later ones.
  void TearDown() override { SetUp(); }
};

TEST_F(WideTextTest, ConversionsAndTheirCodePage) {
  EXPECT_EQ(GetConversionCodePage(), 0u);
  // The setter returns the previous code page, so the 0 here is the initial value and the next
  // call returns 65001.
  EXPECT_EQ(SetConversionCodePage(65001), 0u);
  EXPECT_EQ(SetConversionCodePage(1252), 65001u);
  const char16_t* text = u"caf\u00e9 \U0001F600";
  char* cp1252 = WideToAnsi(text, -1);  // the conversion code page
  ASSERT_NE(cp1252, nullptr);
  // The emoji has no place in code page 1252, and its surrogate pair becomes a single question
  // mark.
  EXPECT_STREQ(cp1252, "caf\xE9 ?");
  // The text has 7 UTF-16 units, so with the terminator 8 * 4 = 32 bytes are allocated. Code page
  // 0 below reserves three bytes a unit, 24 in all.
  EXPECT_EQ(MemSize(cp1252), (std::char_traits<char16_t>::length(text) + 1) * 4);
  char* utf8 = WideToAnsi(text, 0);
  EXPECT_STREQ(utf8, "caf\xC3\xA9 \xF0\x9F\x98\x80");
  EXPECT_EQ(MemSize(utf8), (std::char_traits<char16_t>::length(text) + 1) * 3);
  char16_t* back = AnsiToWide(utf8, 65001);
  EXPECT_EQ(std::u16string(back), text);
  // One UTF-16 unit is reserved for each byte: 10 bytes and the terminator give 22 bytes. UTF-8
  // never needs more units than it has bytes.
  EXPECT_EQ(MemSize(back), (strlen(utf8) + 1) * 2);
  char16_t* from_1252 = AnsiToWide("\x80\xE9", -1);
  EXPECT_EQ(std::u16string(from_1252), u"\u20ac\u00e9");
  for (void* s : {static_cast<void*>(cp1252), static_cast<void*>(utf8), static_cast<void*>(back),
                  static_cast<void*>(from_1252)})
    FreeConvertedString(s);
  FreeConvertedString(nullptr);

  EXPECT_EQ(WideToAnsi(nullptr, 0), nullptr);
  EXPECT_EQ(AnsiToWide(nullptr, 0), nullptr);
  EXPECT_EQ(WideToAnsi(u"x", 54321), nullptr);  // unknown code page
  EXPECT_EQ(AnsiToWide("x", 54321), nullptr);
  platform::SetHeapFailure(1, 2);
  EXPECT_EQ(WideToAnsi(u"x", 0), nullptr);
  platform::ResetHeapHooks();
}

TEST_F(WideTextTest, FixedSizeTextsEndInsideTheirSize) {
  char a[5];
  memset(a, 'z', sizeof a);
  // Each letter takes two bytes, so two letters and the terminator fill all 5. The result does not
  // count the terminator.
  EXPECT_EQ(WideToAnsiFixed(a, 5, u"\u00e9\u00e9\u00e9", -1, 0), 4);  // the third would not fit whole
  EXPECT_STREQ(a, "\xC3\xA9\xC3\xA9");
  char16_t w[3] = {u'z', u'z', u'z'};
  // The surrogate pair and the terminator use all three units, so the x is dropped.
  EXPECT_EQ(AnsiToWideFixed(w, 3, "\xF0\x9F\x98\x80x", -1, 0), 2);
  EXPECT_EQ(std::u16string(w), u"\U0001F600");
  // Only one unit is free beside the terminator, so the pair is left out and the text is empty.
  EXPECT_EQ(AnsiToWideFixed(w, 2, "\xF0\x9F\x98\x80x", -1, 0), 0);  // never half a pair
  EXPECT_EQ(w[0], 0);
  w[0] = u'z';
  // With a size of 0 there is no room even for a terminator, so nothing may be written.
  EXPECT_EQ(AnsiToWideFixed(w, 0, "abc", -1, 0), 0);
  EXPECT_EQ(w[0], u'z');
  const char unterminated[4] = {'a', 'b', 'c', 'd'};
  // The explicit length of 4 stops the read at the end of the array, which has no terminator.
  EXPECT_EQ(AnsiToWideFixed(w, 3, unterminated, 4, 0), 2);
  EXPECT_EQ(std::u16string(w), u"ab");
}

TEST_F(WideTextTest, FontRecordsBothWays) {
  platform::LOGFONTA a{};
  a.lfHeight = -12;
  a.lfWeight = 700;
  a.lfItalic = 1;
  a.lfPitchAndFamily = 0x22;
  memset(a.lfFaceName, 'F', sizeof a.lfFaceName);  // 32 bytes, no NUL
  platform::LOGFONTW w;
  // The filler would show up in any field that the conversion left unset.
  memset(&w, 0xCC, sizeof w);
  LogFontToWide(&w, &a);
  EXPECT_EQ(w.lfHeight, -12);
  EXPECT_EQ(w.lfWeight, 700);
  EXPECT_EQ(w.lfItalic, 1);
  EXPECT_EQ(w.lfPitchAndFamily, 0x22);
  // 31 letters and a terminator fill the 32 units, so the last source letter is cut.
  EXPECT_EQ(std::u16string(w.lfFaceName), std::u16string(31, u'F'));

  // 20 bytes are the 9 characters and their terminator; the old letters behind them must not reach
  // the converted name.
  memcpy(w.lfFaceName, u"Caf\u00e9 Sans", 20);
  platform::LOGFONTA back;
  LogFontToAnsi(&back, &w);
  EXPECT_STREQ(back.lfFaceName, "Caf\xC3\xA9 Sans");
  // The first 28 bytes are the numeric fields before the face name, which have the same layout in
  // both records.
  EXPECT_EQ(memcmp(&back, &w, 28), 0);
  EXPECT_EQ(back.lfFaceName[31], 0);

  platform::HFONT font = CreateFontIndirectU(&w);
  EXPECT_EQ(platform::LastFontCall(), 'A');
  platform::LOGFONTW made;
  ASSERT_EQ(platform::GetObjectW(font, sizeof made, &made), int(sizeof made));
  // The name came back whole although it passed through bytes on the ANSI path.
  EXPECT_EQ(std::u16string(made.lfFaceName), u"Caf\u00e9 Sans");
  platform::DeleteObject(font);
  ASSERT_EQ(DetectWideApi(), 1);
  font = CreateFontIndirectU(&w);
  EXPECT_EQ(platform::LastFontCall(), 'W');
  platform::DeleteObject(font);
}

TEST_F(WideTextTest, TheDetectedApiChoosesThePath) {
  SetConversionCodePage(65001);
  EXPECT_EQ(LoadLibraryU(u"/no/such/lib\u00e9.so"), nullptr);
  EXPECT_EQ(LoadLibraryU(nullptr), nullptr);
  platform::HWND dialog = reinterpret_cast<platform::HWND>(0x10);
  // On the ANSI path a null text is refused before the dialog is reached. The wide path below
  // passes null on, and the item text becomes empty.
  EXPECT_EQ(SetDlgItemTextU(dialog, 7, nullptr), 0);
  EXPECT_FALSE(platform::DialogItemText(dialog, 7, nullptr));
  EXPECT_EQ(SetDlgItemTextU(dialog, 7, u"\u00e9t\u00e9"), 1);
  ASSERT_EQ(DetectWideApi(), 1);
  EXPECT_EQ(GetWideApiAvailable(), 1);
  EXPECT_EQ(LoadLibraryU(u"/no/such/lib2.so"), nullptr);
  EXPECT_EQ(SetDlgItemTextU(dialog, 8, nullptr), 1);
  // The null name was passed on as well, so there are two ANSI entries and one wide one.
  ASSERT_EQ(platform::LoadLibraryLogSize(), 3);
  EXPECT_STREQ(platform::LoadLibraryLogEntry(0), "A:/no/such/lib\xC3\xA9.so");
  EXPECT_STREQ(platform::LoadLibraryLogEntry(1), "A:(null)");
  EXPECT_STREQ(platform::LoadLibraryLogEntry(2), "W:/no/such/lib2.so");
  std::string text;
  ASSERT_TRUE(platform::DialogItemText(dialog, 7, &text));
  EXPECT_EQ(text, "\xC3\xA9t\xC3\xA9");
  ASSERT_TRUE(platform::DialogItemText(dialog, 8, &text));
  EXPECT_EQ(text, "");
}

TEST_F(WideTextTest, LoadStringOnBothPaths) {
  platform::HMODULE module = reinterpret_cast<platform::HMODULE>(0x20);
  platform::SetModuleString(module, 100, u"Ouvrir \u00e9\U0001F600");
  // The ANSI pass comes first, because detection switches the path for the rest of the test.
  for (int wide = 0; wide < 2; ++wide) {
    SCOPED_TRACE(wide ? "wide" : "ansi");
    if (wide) {
      ASSERT_EQ(DetectWideApi(), 1);
    }
    char16_t buffer[16];
    // Filled with non-zero units, so a missing terminator would be noticed.
    memset(buffer, 0xFF, sizeof buffer);
    EXPECT_GT(LoadStringU(module, 100, buffer, 16), 0);
    EXPECT_EQ(std::u16string(buffer), u"Ouvrir \u00e9\U0001F600");
    EXPECT_GT(LoadStringU(module, 100, buffer, 4), 0);
    EXPECT_EQ(std::u16string(buffer), u"Ouv");
    // Nine units fit beside the terminator, but the ninth would be the first half of the emoji, so
    // the text stops after eight.
    EXPECT_GT(LoadStringU(module, 100, buffer, 10), 0);
    EXPECT_EQ(std::u16string(buffer), u"Ouvrir \u00e9");  // never half a pair
    buffer[0] = u'z';
    EXPECT_EQ(LoadStringU(module, 100, buffer, 0), 0);
    EXPECT_EQ(buffer[0], u'z');
    // An unknown identifier still leaves an empty string in the buffer, unlike a size of 0.
    EXPECT_EQ(LoadStringU(module, 101, buffer, 16), 0);
    EXPECT_EQ(buffer[0], 0);
  }
}

TEST_F(WideTextTest, FindOnTheAnsiPathConvertsNames) {
  char folder[] = "/tmp/wide_find_XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string dir = folder;
  // The name is written as UTF-8 bytes, and the two files differ in size so that each result can
  // be matched to its file.
  std::ofstream(dir + "/b\xC3\xA9.txt") << "12";
  std::ofstream(dir + "/a.txt") << "1";
  // Widening byte by byte works because the folder path is plain ASCII.
  const std::u16string pattern = std::u16string(dir.begin(), dir.end()) + u"/*.txt";
  platform::WIN32_FIND_DATAW data;
  memset(&data, 0xEE, sizeof data);
  platform::HANDLE search = FindFirstFileU(pattern.c_str(), &data);
  ASSERT_NE(search, platform::INVALID_HANDLE_VALUE);
  EXPECT_EQ(std::u16string(data.cFileName), u"a.txt");
  EXPECT_EQ(data.nFileSizeLow, 1u);
  EXPECT_EQ(data.cAlternateFileName[0], 0);
  EXPECT_EQ(FindNextFileU(search, &data), 1);
  EXPECT_EQ(std::u16string(data.cFileName), u"b\u00e9.txt");
  EXPECT_EQ(data.nFileSizeLow, 2u);
  // At the end of the search the record must keep the previous result, so a failed call may not
  // copy anything out.
  EXPECT_EQ(FindNextFileU(search, &data), 0);
  EXPECT_EQ(std::u16string(data.cFileName), u"b\u00e9.txt");  // untouched
  platform::FindClose(search);
  memset(&data, 0xEE, sizeof data);
  EXPECT_EQ(FindFirstFileU((std::u16string(dir.begin(), dir.end()) + u"/none").c_str(), &data),
            platform::INVALID_HANDLE_VALUE);
  EXPECT_EQ(data.nFileSizeLow, 0xEEEEEEEEu);
  std::system(("rm -rf " + dir).c_str());
}

TEST_F(WideTextTest, FileDialogWithThreeFilterPairsOnTheAnsiPath) {
  SetConversionCodePage(65001);
  platform::ScriptFileDialog({platform::TRUE, "/pics/\xC3\xA9t\xC3\xA9.png", "\xC3\xA9t\xC3\xA9.png", 3});
  // Names and patterns are separated by single NULs and the list ends with two; the literal's own
  // terminator supplies the second. A conversion that stopped at the first NUL would keep only
  // "Images".
  const char16_t filter[] = u"Images\0*.png;*.bmp\0Texte \u00e9\0*.txt\0All\0*.*\0";
  char16_t file[32] = u"start\u00e9";
  char16_t title[8] = u"";
  platform::OPENFILENAMEW d{};
  d.lStructSize = sizeof d;
  d.lpstrFilter = filter;
  d.nFilterIndex = 1;
  d.lpstrFile = file;
  d.nMaxFile = 32;
  d.lpstrFileTitle = title;
  d.nMaxFileTitle = 8;
  d.lpstrTitle = u"Ouvrir \u00e9";
  d.lpstrDefExt = u"png";
  d.lpfnHook = reinterpret_cast<void*>(0x1234);
  ASSERT_EQ(GetOpenFileNameU(&d), 1);
  // Held by reference, so the two later calls show up in it too.
  const auto& calls = platform::FileDialogCalls();
  ASSERT_EQ(calls.size(), 1u);
  const platform::FileDialogRecord& r = calls[0];
  EXPECT_TRUE(r.open);
  EXPECT_FALSE(r.wide);
  ASSERT_EQ(r.filters.size(), 6u);
  EXPECT_EQ(r.filters[2], "Texte \xC3\xA9");
  EXPECT_EQ(r.filters[5], "*.*");
  EXPECT_EQ(r.title, "Ouvrir \xC3\xA9");
  EXPECT_EQ(r.default_ext, "png");
  EXPECT_EQ(r.initial_dir, "");
  EXPECT_EQ(r.file_given, "start\xC3\xA9");
  // A UTF-16 unit needs at most three bytes in UTF-8, so 32 units call for at least 96 bytes.
  EXPECT_GE(r.max_file, 32u * 3);  // room for UTF-8
  EXPECT_EQ(r.hook, reinterpret_cast<void*>(0x1234));
  EXPECT_EQ(d.nFilterIndex, 3u);
  EXPECT_EQ(std::u16string(file), u"/pics/\u00e9t\u00e9.png");
  EXPECT_EQ(std::u16string(title), u"\u00e9t\u00e9.png");  // 7 characters fit in 8

  // Cancelled: nothing comes back. The wide path goes straight through.
  platform::ScriptFileDialog({platform::FALSE, "x", "x", 2});
  EXPECT_EQ(GetSaveFileNameU(&d), 0);
  // The scripted index 2 and name "x" are ignored, because the dialog was cancelled.
  EXPECT_EQ(d.nFilterIndex, 3u);
  EXPECT_EQ(std::u16string(file), u"/pics/\u00e9t\u00e9.png");
  ASSERT_EQ(DetectWideApi(), 1);
  EXPECT_EQ(GetSaveFileNameU(&d), 0);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_FALSE(calls[1].open);
  EXPECT_TRUE(calls[2].wide);
}

}  // namespace
}  // namespace korvex
