#pragma once

// The PLY file library: reads and writes PLY polygon files (a text header that
// declares element types and their properties, then the element instances in
// ASCII or in binary of either byte order).
//
// Plain procedural style: records and free functions over C stdio streams and
// memory from the C allocator. The caller lays out its own records and tells,
// per property, at which byte offset and with which type a value goes; the
// library stores there, allocates lists and strings, and can gather the
// properties nobody asked for into a separate "other properties" block.
//
// Ownership: records, names, lists and strings come from the C allocator and
// belong to the handle or to the caller's record they were stored in; the
// library frees only the word arrays of its line splitter and, in close_ply,
// the handle record. Messages go to standard error; malformed input stops the
// program with status 1 through exit_program.
//
// Not reentrant: one thread, and binary files of different byte order cannot be
// read interleaved (the byte order of the binary header read last applies).

#include <cstddef>
#include <cstdio>

// Type codes of values in files and in caller records.
enum PlyTypeCode {
    PLY_INVALID = 0,
    PLY_INT8 = 1,
    PLY_INT16 = 2,
    PLY_INT32 = 3,
    PLY_UINT8 = 4,
    PLY_UINT16 = 5,
    PLY_UINT32 = 6,
    PLY_FLOAT32 = 7,
    PLY_FLOAT64 = 8,
};
constexpr int kPlyTypeCount = 9;  // codes 0..8

// File types.
constexpr int PLY_ASCII = 1;
constexpr int PLY_BINARY_BE = 2;
constexpr int PLY_BINARY_LE = 3;

// Property kinds.
constexpr int PLY_SCALAR = 0;
constexpr int PLY_LIST = 1;
constexpr int PLY_STRING = 2;

// How one property maps onto the caller's record.
struct PlyPropertyDesc {
    const char* name;
    int external_type;        // type code of the values in the file
    int internal_type;        // type code of the values in the record
    int offset;               // bytes: scalar value, or pointer to list items / string text
    int kind;                 // PLY_SCALAR, PLY_LIST or PLY_STRING
    int count_external_type;  // type code of a list's count in the file
    int count_internal_type;  // type code of the count in the record
    int count_offset;         // bytes: the list's count in the record
};

struct PlyElementType {
    char* name;
    int instance_count;
    int property_count;
    PlyPropertyDesc** properties;  // owned copies
    char* store_flags;             // per property: 1 = asked for, 0 = other/drop
    int other_offset;              // bytes: pointer to the other block in the record; -1 = none
    int other_size;                // bytes of the other-properties block
};

// Description of an other-properties block.
struct PlyOtherProps {
    char* element_name;
    int size;  // bytes
    int property_count;
    PlyPropertyDesc** properties;
};

// One element kept whole: each instance record holds a single pointer, the
// address of that instance's other-properties block.
struct PlyOtherRecord {
    void* other_props;
};

struct PlyKeptElement {
    char* element_name;
    int instance_count;
    PlyOtherRecord** instances;
    PlyOtherProps* other_props;
};

struct PlyKeptElements {
    int count;
    PlyKeptElement* entries;
};

// Combination rules (see ply_rules.cpp).
struct PlyRuleEntry {
    const char* rule_name;  // the caller's text, not copied
    char* element_name;     // owned copy of the part before the first '.'
    char* property_name;    // the part after it, in the same copy
    PlyRuleEntry* next;
};

struct PlyCombineRules {
    PlyElementType* element;
    int* rule_codes;  // one per property of the element
    int source_count;
    int source_capacity;  // 0 until the first source, then 6, doubled when full
    void** sources;       // other-properties blocks
    float* weights;       // parallel to sources
};

// Rule codes.
constexpr int PLY_RULE_AVERAGE = 1;
constexpr int PLY_RULE_MAJORITY = 2;
constexpr int PLY_RULE_MINIMUM = 3;
constexpr int PLY_RULE_MAXIMUM = 4;
constexpr int PLY_RULE_SAME = 5;
constexpr int PLY_RULE_RANDOM = 6;

// One open file.
struct PlyHandle {
    FILE* stream;
    int file_type;  // PLY_ASCII, PLY_BINARY_BE or PLY_BINARY_LE
    float version;
    int element_count;
    PlyElementType** elements;  // in header order
    int comment_count;
    char** comments;
    int obj_info_count;
    char** obj_infos;
    PlyElementType* current_element;  // the element the next instance read or write refers to
    PlyKeptElements* kept_elements;
    PlyCombineRules* current_rules;
    PlyRuleEntry* rule_list;
};

// ---------------------------------------------------------------- reading

// Prints the native byte order, then reads the header. Null when not PLY.
PlyHandle* begin_reading_ply(FILE* stream);
void detect_native_order_ply();
// Reads the header from the stream; null for a null stream, a stream that is
// not PLY or has a bad "format" line. element_names: owned copies (may be null).
PlyHandle* read_header_ply(FILE* stream, int* element_count, char*** element_names);
// Appends ".ply" unless the name ends in it, opens the file and reads its header.
PlyHandle* open_file_for_reading_ply(const char* name, int* element_count, char*** element_names,
                                     int* file_type, float* version);
void info_of_ply(PlyHandle* handle, float* version, int* file_type);
char** element_names_ply(PlyHandle* handle, int* element_count);
// Makes element i current; returns its name (not a copy), or null with a warning.
char* element_by_index_ply(PlyHandle* handle, int index, int* instance_count);
// Owned copies of the element's property descriptions; null when there is no such element.
PlyPropertyDesc** copy_element_description_ply(PlyHandle* handle, const char* element_name,
                                               int* instance_count, int* property_count);
// Asks for the first property of the current element with the description's
// name and kind, to be stored as the description says; a warning and nothing
// more when there is none.
void request_property_ply(PlyHandle* handle, const PlyPropertyDesc* desc);
void request_element_property_ply(PlyHandle* handle, const char* element_name,
                                  const PlyPropertyDesc* desc);
void request_element_properties_ply(PlyHandle* handle, const char* element_name, int count,
                                    const PlyPropertyDesc* descs);
// Reads the next instance of the current element into the caller's record.
void ply_get_element(PlyHandle* handle, void* record);
PlyOtherProps* ply_get_other_properties(PlyHandle* handle, const char* element_name, int offset);
PlyOtherProps* current_other_properties_ply(PlyHandle* handle, int offset);
char** comments_of_ply(PlyHandle* handle, int* count);
char** obj_infos_of_ply(PlyHandle* handle, int* count);
void close_file_ply(PlyHandle* handle);
void close_ply(PlyHandle* handle);
void release_memory_ply(void* block);

// Splits the next line of the stream into words (the word array is owned by the
// caller; the words and the line copy stay valid until the next line is read).
// Null with count 0 at the end of the file.
char** read_line_words_ply(FILE* stream, int* count, char** line_copy);
PlyOtherProps* collect_other_properties_ply(PlyHandle* handle, PlyElementType* element,
                                            int offset);

// ---------------------------------------------------------------- items

// An item as int, as unsigned int and as double.
void get_ascii_item(const char* word, int type, int* int_value, unsigned* uint_value,
                    double* double_value);
void get_binary_item(FILE* stream, int type, int* int_value, unsigned* uint_value,
                     double* double_value);
void get_stored_item(const void* address, int type, int* int_value, unsigned* uint_value,
                     double* double_value);
void store_item(void* address, int type, int int_value, unsigned uint_value,
                double double_value);
double get_item_value(const void* address, int type);

PlyElementType* lookup_element_ply(PlyHandle* handle, const char* name);
PlyPropertyDesc* lookup_property_ply(PlyElementType* element, const char* name, int* index);
int type_code_ply(const char* name);  // new and old names; 0 for any other
int size_of_type_ply(int code);       // 0 for codes outside 1..8
int equal_names_ply(const char* a, const char* b);
void reverse_bytes_ply(void* bytes, int size);

// Returns the block, or null after "Memory allocation bombed on line %d in %s".
void* guarded_alloc_ply(size_t size, int line, const char* source);

// ---------------------------------------------------------------- writing

PlyHandle* begin_writing_ply(FILE* stream, int element_count, const char* const* element_names,
                             int file_type);
PlyHandle* open_file_for_writing_ply(const char* name, int element_count,
                                     const char* const* element_names, int file_type);
void describe_element_ply(PlyHandle* handle, const char* element_name, int instance_count);
void element_count_ply(PlyHandle* handle, const char* element_name, int instance_count);
void ply_describe_property(PlyHandle* handle, const char* element_name,
                           const PlyPropertyDesc* desc);
void describe_current_property_ply(PlyHandle* handle, const PlyPropertyDesc* desc);
void element_layout_ply(PlyHandle* handle, const char* element_name, int instance_count,
                        int count, const PlyPropertyDesc* descs);
void describe_other_properties_ply(PlyHandle* handle, const PlyOtherProps* other, int offset);
void store_comment_ply(PlyHandle* handle, const char* text);
void store_obj_info_ply(PlyHandle* handle, const char* text);
void take_comments_ply(PlyHandle* handle, const PlyHandle* other);
void take_obj_infos_ply(PlyHandle* handle, const PlyHandle* other);
void use_old_type_names_ply(int flag);
// New string of the arguments joined by single spaces.
char* join_arguments_ply(int count, const char* const* arguments);

void ply_header_complete(PlyHandle* handle);
void put_element_setup_ply(PlyHandle* handle, const char* element_name);
void write_element_ply(PlyHandle* handle, const void* record);
void write_ascii_item(FILE* stream, int int_value, unsigned uint_value, double double_value,
                      int type);
// Writes in the byte order of the file being written.
void write_binary_item(FILE* stream, int int_value, unsigned uint_value, double double_value,
                       int type);
void write_scalar_type(FILE* stream, int code);

// ---------------------------------------------------------------- kept elements

PlyKeptElements* keep_other_element_ply(PlyHandle* handle);
void describe_kept_elements_ply(PlyHandle* handle, PlyKeptElements* kept);
void write_kept_elements_ply(PlyHandle* handle);

// ---------------------------------------------------------------- combination rules

PlyRuleEntry* append_rule_ply(PlyRuleEntry* list, const char* rule_name,
                              const char* element_and_property);
void set_rule_list_ply(PlyHandle* handle, PlyRuleEntry* list);
int is_rule_name_ply(const char* text);
PlyCombineRules* init_rule_ply(PlyHandle* handle, const char* element_name);
void modify_rule_ply(PlyCombineRules* rules, const char* property_name, int rule_code);
void begin_new_props_ply(PlyHandle* handle, PlyCombineRules* rules);
void add_weighted_source_ply(PlyHandle* handle, float weight, void* source_block);
// New combined other-properties block; null when the element's other size is 0.
// Scalars are combined; lists come out empty and strings null (written as "").
void* get_new_props_ply(PlyHandle* handle);
