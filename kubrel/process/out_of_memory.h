#pragma once

// From here on, an allocation that fails, and an exception that nothing
// catches, print "Error: out of memory" (or the exception's text after
// "Error: ") on standard output and end the program through exit_program
// with status 1, where they would abort it.
void exit_on_out_of_memory();
