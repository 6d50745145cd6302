#pragma once

#include <fstream>
#include <string>

// Writes a fixture file into the test's working folder and returns its name.
inline std::string write_file(const std::string& name, const std::string& content)
{
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out << content;
    return name;
}
