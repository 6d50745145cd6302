/*
 * Forks a child for each status, leaves text in its C and C++ output buffers and lets exit_program
 * end it; the parent then checks the wait status and the two files the child wrote.
 */
#include "process/exit_program.h"

#include "InTempDir.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

namespace {

class ExitProgramTest : public InTempDir {};

// Output still held in the C and C++ stream buffers reaches the file before
// the process ends, with the status given.
TEST_F(ExitProgramTest, ExitsWithGivenStatusAfterFlushing)
{
    for (int status : {0, 1, 255}) {
        SCOPED_TRACE(status);
        // The child gets a copy of the stdio buffers, so text still pending here could be written
        // twice.
        std::fflush(nullptr);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            if (!std::freopen("out.txt", "w", stdout) || !std::freopen("err.txt", "w", stderr))
                _exit(126);
            // With 64 KiB of full buffering the short C output below stays in memory, even on
            // stderr, until exit_program has it written.
            std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
            std::setvbuf(stderr, nullptr, _IOFBF, 1 << 16);
            std::cout << "c++ out, ";
            std::printf("c out");
            std::cerr << "c++ err, ";
            std::fprintf(stderr, "c err");
            exit_program(status);
        }
        int wstatus = 0;
        ASSERT_EQ(waitpid(pid, &wstatus, 0), pid);
        ASSERT_TRUE(WIFEXITED(wstatus));
        EXPECT_EQ(WEXITSTATUS(wstatus), status);
        EXPECT_EQ(read_file("out.txt"), "c++ out, c out");
        EXPECT_EQ(read_file("err.txt"), "c++ err, c err");
    }
}

}  // namespace
