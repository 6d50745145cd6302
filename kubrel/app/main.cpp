/*
 * Runs kubrel_main and ends the process through exit_program with its result.
 */
#include "app/kubrel_main.h"
#include "process/exit_program.h"

int main(int argc, char** argv)
{
    exit_program(kubrel_main(argc, argv));
}
