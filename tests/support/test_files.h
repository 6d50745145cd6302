#pragma once

#include <fstream>
#include <iterator>
#include <string>

// Writes a whole file (binary) and returns its name.
inline std::string write_file(const std::string& name, const std::string& bytes)
{
    std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes;
    return name;
}

// The bytes of a whole file; empty when it cannot be read.
inline std::string read_file(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
