#pragma once
// Streams for the PLY library tests: a temporary file holding given bytes,
// and the bytes a stream holds.

#include <cstdio>
#include <string>

inline FILE* stream_with(const std::string& bytes)
{
    FILE* stream = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
    std::rewind(stream);
    return stream;
}

inline std::string bytes_of(FILE* stream)
{
    std::fflush(stream);
    std::rewind(stream);
    std::string bytes;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, stream)) > 0)
        bytes.append(buffer, n);
    return bytes;
}
