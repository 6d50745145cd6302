#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

// Names for the rows of parameterised tests. CTest lists a row by its name
// alone, so every instantiation names its rows:
//   INSTANTIATE_TEST_SUITE_P(Cases, FooTest, testing::ValuesIn(kCases), CaseName());

// A text as a test name: each character GoogleTest refuses in names becomes '_'.
inline std::string test_name_of(std::string text)
{
    for (char& ch : text)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return text.empty() ? "empty" : text;
}

// Names a row after its `name` member, or a row that is a text after the text.
struct CaseName {
    template <typename Case>
    std::string operator()(const testing::TestParamInfo<Case>& info) const
    {
        if constexpr (requires { info.param.name; })
            return test_name_of(info.param.name);
        else
            return test_name_of(info.param);
    }
};
