// Sanitising of stored names and extraction targets.

#include <gtest/gtest.h>

#include "archive/zipread/ZipNames.h"
#include "case_names.h"

namespace {

// PrintTo makes gtest show the stored name in its messages in place of the raw bytes of the
// struct.
struct NameCase {
  const char* name;
  const char* stored;
  const char* sanitised;
  friend void PrintTo(const NameCase& name, std::ostream* os) { *os << '"' << name.stored << '"'; }
};

// Traced for DriveAndBackslashUps: "C:" goes, the ".." at the top has nothing to remove, "x" and
// its ".." cancel out, and "y.txt" is left. Both separators are understood but kept as written.
// Just a part of exactly two dots moves up; "..." and "..c" are ordinary names.
constexpr NameCase kNameCases[] = {
    {"Plain", "plain/name.txt", "plain/name.txt"},
    {"DriveAndBackslashUps", "C:\\..\\x\\..\\y.txt", "y.txt"},
    {"Absolute", "/abs/name", "abs/name"},
    {"ServerShare", "\\\\server\\share\\f", "server\\share\\f"},
    {"LeadingUp", "../up.txt", "up.txt"},
    {"BackslashUps", "..\\..\\up.txt", "up.txt"},
    {"UpPastTheTop", "a/../../b", "b"},
    {"MixedSeparators", "a\\../b/..\\c", "c"},
    {"TwoDrives", "C:/D:x", "x"},
    {"DotDotAlone", "..", ""},
    {"DotDotAfterAName", "a/..", "a/"},
    {"BackToNothing", "a/b/../..", ""},
    {"ThreeDots", "...", "..."},
    {"DotsInsideNames", "a..b/..c", "a..b/..c"},
    {"Empty", "", ""},
};

class SanitizeZipNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(SanitizeZipNameTest, LeavesNoWayOutOfTheBase) { EXPECT_EQ(SanitizeZipName(GetParam().stored), GetParam().sanitised); }

// gtest needs the suffixes from CaseName() to be unique within the suite and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Names, SanitizeZipNameTest, ::testing::ValuesIn(kNameCases), CaseName());

}  // namespace
