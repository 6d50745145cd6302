#include "file/number_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

// Tokens as the number reader hands them over: the quick conversions must
// give the C library's values bit for bit, including where they fall back.
const char* const kTokens[] = {
    "0", "-0", "1", "+1", "-1", ".5", "5.", ".", "-", "+", "", "0.1", "-0.30000000000000004",
    "1e5", "1E-5", "1.5e+3", "1.5e", "1.5e+", "e5", "0x10", "0X1f", "0x", "1x", "12abc",
    "1.7976931348623157e308", "1e309", "-1e400", "4.9e-324", "2e-330", "2.2250738585072011e-308",
    "0.99999999999999999999999", "123456789012345678901234567890", "9223372036854775807",
    "9223372036854775808", "-9223372036854775809", "00012", "1.0000000596046448",
    "3.4028235677973366e38", "1.401298464324817e-45", "--1", "1-2", "1..2", "dead", "beef"};

TEST(NumberTextTest, QuickConversionsMatchTheCLibrary)
{
    for (const char* token : kTokens) {
        SCOPED_TRACE(token);
        double expected = std::atof(token);
        double value = atof_value(token);
        EXPECT_EQ(0, std::memcmp(&expected, &value, sizeof value)) << value << " vs " << expected;
        EXPECT_EQ(static_cast<float>(expected), static_cast<float>(value));
        EXPECT_EQ(std::strtoll(token, nullptr, 10), strtoll_value(token));
    }
}

}  // namespace
