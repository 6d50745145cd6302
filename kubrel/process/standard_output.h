#pragma once

// Gives standard output a large buffer when it is not a terminal, so that
// lines printed without a flush leave in large blocks: through a pipe every
// write wakes the reader, and a model can print millions of lines. Lines
// ended by std::endl still leave one by one. Call before anything is printed.
void buffer_standard_output();

// Ends the line standard output is in, when something was printed on it
// without a line end (a progress line), so that what follows stands on a
// line of its own. Allocates nothing.
void end_open_line();
