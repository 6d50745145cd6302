#include "process/out_of_memory.h"

#include "process/exit_program.h"

#include <cstdio>
#include <exception>
#include <new>
#include <stdexcept>

namespace {

constexpr const char* kOutOfMemory = "Error: out of memory\n";

// Called by operator new when the memory cannot be had; nothing here may
// allocate.
[[noreturn]] void out_of_memory()
{
    std::fputs(kOutOfMemory, stdout);
    exit_program(1);
}

// An allocation that failed without asking the handler above (an array size
// that overflows, a container past its largest size) arrives as an exception.
[[noreturn]] void uncaught_exception()
{
    const char* text = nullptr;
    if (std::exception_ptr error = std::current_exception()) {
        try {
            std::rethrow_exception(error);
        } catch (const std::bad_alloc&) {
        } catch (const std::length_error&) {
        } catch (const std::exception& e) {
            text = e.what();
        } catch (...) {
            text = "unknown exception";
        }
    } else {
        text = "stopped";
    }
    if (text)
        std::printf("Error: %s\n", text);
    else
        std::fputs(kOutOfMemory, stdout);
    exit_program(1);
}

}  // namespace

void exit_on_out_of_memory()
{
    std::set_new_handler(out_of_memory);
    std::set_terminate(uncaught_exception);
}
