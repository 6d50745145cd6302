#include "process/out_of_memory.h"

#include "process/standard_output.h"

#include "InTempDir.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <iostream>
#include <new>
#include <stdexcept>
#include <vector>

namespace {

class OutOfMemoryTest : public InTempDir {};

// Nothing catches what leaves here: not even the test framework around it.
void run_uncaught(const std::function<void()>& thrower) noexcept
{
    thrower();
}

struct UncaughtCase {
    const char* name;
    const char* progress;  // printed before, as a progress line is
    std::function<void()> thrower;
    const char* printed;
};

// An exception nothing catches ends the program with status 1 and a line of
// its own on standard output, where it would abort it.
TEST_F(OutOfMemoryTest, UncaughtExceptionsEndWithStatusOne)
{
    const UncaughtCase kCases[] = {
        {"failed allocation", "", [] { throw std::bad_alloc(); }, "Error: out of memory\n"},
        {"container past its largest size", "done\n",
         [] { std::vector<double>().reserve(std::vector<double>().max_size() + 1); },
         "done\nError: out of memory\n"},
        {"other exception", "", [] { throw std::runtime_error("no way on"); }, "Error: no way on\n"},
        {"after a progress line", "\r  2048500 lines read", [] { throw std::bad_alloc(); },
         "\r  2048500 lines read\nError: out of memory\n"},
    };
    for (const UncaughtCase& c : kCases) {
        SCOPED_TRACE(c.name);
        std::fflush(nullptr);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            if (!std::freopen("out.txt", "w", stdout))
                _exit(126);
            buffer_standard_output();
            exit_on_out_of_memory();
            std::cout << c.progress << std::flush;
            run_uncaught(c.thrower);
            _exit(0);
        }
        int wstatus = 0;
        ASSERT_EQ(waitpid(pid, &wstatus, 0), pid);
        ASSERT_TRUE(WIFEXITED(wstatus)) << "ended by signal " << WTERMSIG(wstatus);
        EXPECT_EQ(WEXITSTATUS(wstatus), 1);
        EXPECT_EQ(read_file("out.txt"), c.printed);
    }
}

}  // namespace
