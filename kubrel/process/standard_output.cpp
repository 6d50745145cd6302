#include "process/standard_output.h"

#include <unistd.h>

#include <cstdio>

namespace {

// Four times what a pipe holds by default.
char output_buffer[256 << 10];

}  // namespace

void buffer_standard_output()
{
    // The C library sizes a buffer it allocates itself by the file, a few
    // kilobytes for a pipe; only a buffer given to it can be larger.
    if (!isatty(STDOUT_FILENO))
        std::setvbuf(stdout, output_buffer, _IOFBF, sizeof output_buffer);
}
