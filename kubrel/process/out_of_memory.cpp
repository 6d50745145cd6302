#include "process/out_of_memory.h"

#include "process/exit_program.h"
#include "process/standard_output.h"

#include <cstdio>
#include <exception>
#include <new>
#include <stdexcept>

namespace {

// Runs where the exception was thrown, before any unwinding; the memory may
// be gone, so nothing here allocates.
[[noreturn]] void uncaught_exception()
{
    const char* text = "stopped";
    if (std::exception_ptr error = std::current_exception()) {
        try {
            std::rethrow_exception(error);
        } catch (const std::bad_alloc&) {
            text = "out of memory";
        } catch (const std::length_error&) {
            text = "out of memory";
        } catch (const std::exception& e) {
            text = e.what();
        } catch (...) {
            text = "unknown exception";
        }
    }
    end_open_line();
    std::printf("Error: %s\n", text);
    exit_program(1);
}

}  // namespace

void exit_on_out_of_memory()
{
    std::set_terminate(uncaught_exception);
}
