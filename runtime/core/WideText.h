// The wide/ANSI layer: the code page of name conversions, the string
// conversions, and the switch between wide and ANSI platform calls.
#pragma once
#include <cstdint>

namespace korvex {

// 1 once DetectWideApi found the wide platform calls working; until then every
// wide entry point converts its texts and calls the ANSI function.
int32_t GetWideApiAvailable();
// Query the wide version call; sets and returns the flag (1 or 0).
int32_t DetectWideApi();

// Code page of wide-to-ANSI name conversions; 0 (the initial value) is the
// system ANSI code page.
uint32_t GetConversionCodePage();
// Stores the code page; returns the previous one.
uint32_t SetConversionCodePage(uint32_t code_page);

// A new heap copy of `wide` converted with `code_page` (-1: the conversion
// code page), with room for 3 bytes per character plus 3. Null for a null
// text, an unknown code page or no memory. Free with FreeConvertedString.
char* WideToAnsi(const char16_t* wide, int32_t code_page);
// A new heap copy of `ansi` in UTF-16 (room for length + 1 characters).
char16_t* AnsiToWide(const char* ansi, int32_t code_page);
// Frees a string from WideToAnsi or AnsiToWide (null allowed).
void FreeConvertedString(void* text);

// Fixed-size conversions: convert the NUL-terminated `src` into `dst` of
// `dst_size` units, cut at a character boundary, always ending with a NUL
// inside the size; a size below 1 writes nothing. `src_max` bounds how far
// the source is read (it need not be terminated within it).
// Returns the units written before the NUL.
int32_t AnsiToWideFixed(char16_t* dst, int32_t dst_size, const char* src, int32_t src_max,
                        uint32_t code_page);
int32_t WideToAnsiFixed(char* dst, int32_t dst_size, const char16_t* src, int32_t src_max,
                        uint32_t code_page);

}  // namespace korvex
