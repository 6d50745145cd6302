// Internal: the names the file objects keep, shared by the input and output kinds.
#pragma once

namespace korvex {

// A heap copy of a path (null when there is no memory).
char* CopyFileName(const char* path);
char16_t* CopyFileName(const char16_t* path);
// The wide name, converted once from the ANSI one (and then held in *wide)
// when there is only that; null without a name.
const char16_t* WideNameOf(char16_t** wide, char* const* ansi);
// The ANSI name; built once from the wide one as a block holding the ANSI
// text followed directly by a copy of the wide name, held in *ansi.
const char* AnsiNameOf(char** ansi, char16_t* const* wide);
// Frees both names and sets them to null.
void FreeFileNames(char16_t** wide, char** ansi);

}  // namespace korvex
