#pragma once

// From here on, an exception that nothing catches ends the program through
// exit_program with status 1 where it would abort it: a failed allocation
// (std::bad_alloc, or std::length_error from a container asked to grow past
// its largest size) prints "Error: out of memory", any other "Error: " and
// its text, on standard output. Allocations with std::nothrow still return
// null to callers that report the failure in their own words.
void exit_on_out_of_memory();
