// Stands in for the program's one exit function in the fuzz targets.

#include "fuzz_reader.h"

#include "process/exit_program.h"

void exit_program(int status)
{
    throw FuzzStop{status};
}
