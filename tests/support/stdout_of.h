#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

// Runs f and returns what it printed on standard output.
inline std::string stdout_of(const std::function<void()>& f)
{
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}
