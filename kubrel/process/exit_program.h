#pragma once

// The one place where kubrel ends its process. Flushes the standard streams
// and exits with the given status; death tests check the status through it.
[[noreturn]] void exit_program(int status);
