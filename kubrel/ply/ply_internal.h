#pragma once
// Internal to the PLY file library: process-wide state and shared helpers.

#include "ply/ply_trallo.h"

#include <cstddef>

constexpr const char* kPlySourceName = "ply/ply_trallo";

// Allocates through guarded_alloc_ply and stops the program when the memory
// cannot be had (the message is printed by guarded_alloc_ply).
#define PLY_ALLOC(size) ply_alloc_or_stop((size), __LINE__)

// Process-wide state.
extern int ply_native_order;     // PLY_BINARY_LE or PLY_BINARY_BE
extern int ply_last_read_order;  // byte order of the binary header read last; -1 before any
extern int ply_write_order;      // byte order of the binary file being written
extern int ply_old_type_names;   // nonzero: headers name types char ... double

// The exit status of every stop of the library, as of any error of the program.
constexpr int kPlyStopStatus = 1;

// Prints the formatted message on standard error and ends the program with
// kPlyStopStatus.
[[noreturn]] void ply_stop(const char* format, ...) __attribute__((format(printf, 1, 2)));

void* ply_alloc_or_stop(size_t size, int line);
void* ply_realloc_or_stop(void* block, size_t size, int line);
char* ply_copy_string(const char* text);
PlyPropertyDesc* ply_copy_property(const PlyPropertyDesc* desc);
// A handle with nothing in it, and an element with no properties.
PlyHandle* ply_new_handle(FILE* stream);
// Frees the handle and what its header owns: elements, property copies,
// comments and obj_info texts (kept elements and rule lists belong to the
// caller that handed them over). Does not close the stream.
void ply_free_handle(PlyHandle* handle);
PlyElementType* ply_new_element(const char* name, int instance_count);
// Appends a copy of the description with the given store flag to the element.
void ply_add_property(PlyElementType* element, const PlyPropertyDesc* desc, char store_flag);
// Opens the named file with ".ply" appended unless the name ends in it.
FILE* ply_open_named(const char* name, const char* mode);
// Appends one pointer to a C array, growing it by one entry.
void ply_append_pointer(void*** array, int* count, void* item);

// Value conversions shared by reading, writing and the rules.
int ply_int_from_double(double value);
unsigned ply_uint_from_double(double value);

// Name of a valid type code in headers (old or new names by the switch).
const char* ply_type_name(int code);

// Reads one binary item as the given type into its raw bytes (native order);
// stops the program when it cannot be read whole.
void ply_read_binary_bytes(FILE* stream, int type, unsigned char* bytes);
