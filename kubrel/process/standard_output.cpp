#include "process/standard_output.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <streambuf>

namespace {

// Four times what a pipe holds by default.
char output_buffer[256 << 10];

// Passes what std::cout prints on to stdout, as the standard synchronised
// buffer does, and remembers the last character: a progress line ends in a
// carriage return or a figure, not a line end.
class LineTrackingBuffer : public std::streambuf
{
public:
    bool line_open() const { return last_ != '\n'; }

protected:
    int_type overflow(int_type c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        last_ = traits_type::to_char_type(c);
        return std::putc(last_, stdout) == EOF ? traits_type::eof() : c;
    }

    std::streamsize xsputn(const char* text, std::streamsize count) override
    {
        if (count <= 0)
            return 0;
        last_ = text[count - 1];
        return std::streamsize(std::fwrite(text, 1, std::size_t(count), stdout));
    }

    int sync() override { return std::fflush(stdout) == 0 ? 0 : -1; }

private:
    char last_ = '\n';
};

// Never destroyed: the standard streams flush std::cout after every static
// object of the program is gone.
LineTrackingBuffer& tracking_buffer = *new LineTrackingBuffer;
bool tracking = false;

}  // namespace

void buffer_standard_output()
{
    // The C library sizes a buffer it allocates itself by the file, a few
    // kilobytes for a pipe; only a buffer given to it can be larger.
    if (!isatty(STDOUT_FILENO))
        std::setvbuf(stdout, output_buffer, _IOFBF, sizeof output_buffer);
    std::cout.rdbuf(&tracking_buffer);
    tracking = true;
}

void end_open_line()
{
    if (tracking && tracking_buffer.line_open())
        std::cout << '\n';
}
