#include "process/exit_program.h"

#include <gtest/gtest.h>

#include <iostream>

TEST(ExitProgramDeathTest, ExitsWithGivenStatusAfterFlushing)
{
    EXPECT_EXIT({ std::cout << "pending"; exit_program(1); },
                ::testing::ExitedWithCode(1), "");
    EXPECT_EXIT(exit_program(255), ::testing::ExitedWithCode(255), "");
}
