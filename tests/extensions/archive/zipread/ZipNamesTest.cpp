// Sanitising of stored names and extraction targets.

#include <gtest/gtest.h>

#include "archive/zipread/ZipNames.h"

namespace {

struct NameCase {
  const char* stored;
  const char* sanitised;
  friend void PrintTo(const NameCase& name, std::ostream* os) { *os << '"' << name.stored << '"'; }
};

constexpr NameCase kNameCases[] = {
    {"plain/name.txt", "plain/name.txt"},
    {"C:\\..\\x\\..\\y.txt", "y.txt"},
    {"/abs/name", "abs/name"},
    {"\\\\server\\share\\f", "server\\share\\f"},
    {"../up.txt", "up.txt"},
    {"..\\..\\up.txt", "up.txt"},
    {"a/../../b", "b"},
    {"a\\../b/..\\c", "c"},
    {"C:/D:x", "x"},
    {"..", ""},
    {"a/..", "a/"},
    {"a/b/../..", ""},
    {"...", "..."},
    {"a..b/..c", "a..b/..c"},
    {"", ""},
};

class SanitizeZipNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(SanitizeZipNameTest, LeavesNoWayOutOfTheBase) { EXPECT_EQ(SanitizeZipName(GetParam().stored), GetParam().sanitised); }

INSTANTIATE_TEST_SUITE_P(Names, SanitizeZipNameTest, ::testing::ValuesIn(kNameCases));

}  // namespace
