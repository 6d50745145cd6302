#pragma once

// Gives standard output a large buffer when it is not a terminal, so that
// lines printed without a flush leave in large blocks: through a pipe every
// write wakes the reader, and a model can print millions of lines. Lines
// ended by std::endl still leave one by one. Call before anything is printed.
void buffer_standard_output();
