/*
 * Flushes C++ streams before stdio, because std::cout may feed stdout.
 */
#include "process/exit_program.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

void exit_program(int status)
{
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::exit(status);
}
