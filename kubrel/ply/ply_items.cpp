// Type table, item conversions, lookups and memory helpers of the PLY library.

#include "ply/ply_internal.h"

#include "process/exit_program.h"

#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>

// An assumption until detect_native_order_ply probes the machine; begin_reading_ply calls it,
// read_header_ply by itself does not.
int ply_native_order = PLY_BINARY_LE;
int ply_last_read_order = -1;
int ply_write_order = PLY_BINARY_LE;
int ply_old_type_names = 0;

namespace {

// The three tables are indexed by type code, so their entries must stay in the order of the PLY_
// constants. Index 0 is no usable type and has size 0.
constexpr const char* kTypeNames[kPlyTypeCount] = {
    "invalid", "int8", "int16", "int32", "uint8", "uint16", "uint32", "float32", "float64"};
constexpr const char* kOldTypeNames[kPlyTypeCount] = {
    "invalid", "char", "short", "int", "uchar", "ushort", "uint", "float", "double"};
constexpr int kTypeSizes[kPlyTypeCount] = {0, 1, 2, 4, 1, 2, 4, 4, 8};

// Largest item size; a raw item buffer of this many bytes holds any type.
constexpr int kMaxItemSize = 8;

// Relies on the codes running without a gap from PLY_INT8 to PLY_FLOAT64, as the loop in
// type_code_ply does.
bool is_valid_type(int type)
{
    return type >= PLY_INT8 && type <= PLY_FLOAT64;
}

// Truncates toward zero into 64 bits; values beyond the range saturate and a
// NaN gives 0, so no conversion is undefined.
int64_t truncate_to_int64(double value)
{
    if (std::isnan(value))
        return 0;
    // As a double this literal rounds to 2^63, one more than INT64_MAX, so the comparison must
    // include equality: 2^63 itself would not fit the cast.
    if (value >= 9223372036854775807.0)
        return INT64_MAX;
    if (value <= -9223372036854775808.0)
        return INT64_MIN;
    return static_cast<int64_t>(value);
}

// Rounds to single precision as the hardware does (to nearest, ties to even),
// without the conversion that is undefined for values beyond the float range.
float narrow_to_float(double value)
{
    // Halfway between FLT_MAX and the next power of two: from here on, infinity.
    const double overflow = static_cast<double>(FLT_MAX) + 0x1p103;
    // Infinities and NaN pass to the plain cast, which is defined for them. FLT_MAX is 2^128 -
    // 2^104, so the halfway point lies 2^103 above it: 1e39 becomes infinity, a value just above
    // FLT_MAX becomes FLT_MAX.
    if (std::isfinite(value) && std::fabs(value) > FLT_MAX) {
        float limit = std::fabs(value) >= overflow ? HUGE_VALF : FLT_MAX;
        return value < 0 ? -limit : limit;
    }
    return static_cast<float>(value);
}

}  // namespace

void ply_stop(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    // Must not come back, since ply_stop is declared noreturn and its callers go on as if the bad
    // case were gone.
    exit_program(kPlyStopStatus);
}

// Reports a failure but still returns null, leaving the decision to the caller; ply_alloc_or_stop
// adds the stop. The line printed is the one where PLY_ALLOC was used.
void* guarded_alloc_ply(size_t size, int line, const char* source)
{
    // A block of 0 bytes is still a distinct block the caller may store.
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr)
        std::fprintf(stderr, "Memory allocation bombed on line %d in %s\n", line, source);
    return block;
}

void* ply_alloc_or_stop(size_t size, int line)
{
    void* block = guarded_alloc_ply(size, line, kPlySourceName);
    if (block == nullptr)
        exit_program(kPlyStopStatus);
    return block;
}

void* ply_realloc_or_stop(void* block, size_t size, int line)
{
    // A null block makes this a first allocation, which is how the growing arrays start.
    void* grown = std::realloc(block, size == 0 ? 1 : size);
    if (grown == nullptr) {
        std::fprintf(stderr, "Memory allocation bombed on line %d in %s\n", line, kPlySourceName);
        exit_program(kPlyStopStatus);
    }
    return grown;
}

char* ply_copy_string(const char* text)
{
    size_t length = std::strlen(text);
    // The extra byte carries the terminating zero. The copy belongs to the caller and is released
    // with free.
    char* copy = static_cast<char*>(PLY_ALLOC(length + 1));
    std::memcpy(copy, text, length + 1);
    return copy;
}

PlyPropertyDesc* ply_copy_property(const PlyPropertyDesc* desc)
{
    auto* copy = static_cast<PlyPropertyDesc*>(PLY_ALLOC(sizeof(PlyPropertyDesc)));
    *copy = *desc;
    // The struct assignment copied only the pointer. A name of its own lets the copy outlive the
    // source, such as a header word in the line buffer, and lets ply_free_handle free it.
    copy->name = ply_copy_string(desc->name);
    return copy;
}

PlyHandle* ply_new_handle(FILE* stream)
{
    auto* handle = static_cast<PlyHandle*>(PLY_ALLOC(sizeof(PlyHandle)));
    // Zero counts and null arrays let ply_append_pointer start from nothing, and let
    // ply_free_handle clean up a handle whose header failed halfway.
    std::memset(handle, 0, sizeof(PlyHandle));
    handle->stream = stream;
    return handle;
}

void ply_free_handle(PlyHandle* handle)
{
    if (handle == nullptr)
        return;
    // Works from the inside out: what an element points to goes before the element, and the
    // elements before the array that lists them.
    for (int i = 0; i < handle->element_count; ++i) {
        PlyElementType* element = handle->elements[i];
        for (int k = 0; k < element->property_count; ++k) {
            std::free(const_cast<char*>(element->properties[k]->name));
            std::free(element->properties[k]);
        }
        std::free(element->properties);
        std::free(element->store_flags);
        std::free(element->name);
        std::free(element);
    }
    std::free(handle->elements);
    for (int i = 0; i < handle->comment_count; ++i)
        std::free(handle->comments[i]);
    std::free(handle->comments);
    for (int i = 0; i < handle->obj_info_count; ++i)
        std::free(handle->obj_infos[i]);
    std::free(handle->obj_infos);
    std::free(handle);
}

PlyElementType* ply_new_element(const char* name, int instance_count)
{
    auto* element = static_cast<PlyElementType*>(PLY_ALLOC(sizeof(PlyElementType)));
    std::memset(element, 0, sizeof(PlyElementType));
    element->name = ply_copy_string(name);
    element->instance_count = instance_count;
    // -1 means that no other-properties block is wanted; 0 could not mark this, being a valid
    // offset in a record.
    element->other_offset = -1;
    return element;
}

void ply_add_property(PlyElementType* element, const PlyPropertyDesc* desc, char store_flag)
{
    // Taken before ply_append_pointer raises the count, so that the flag gets the same index as
    // its property; the two arrays run in parallel.
    int index = element->property_count;
    ply_append_pointer(reinterpret_cast<void***>(&element->properties), &element->property_count,
                       ply_copy_property(desc));
    element->store_flags = static_cast<char*>(
        ply_realloc_or_stop(element->store_flags, static_cast<size_t>(index) + 1, __LINE__));
    element->store_flags[index] = store_flag;
}

FILE* ply_open_named(const char* name, const char* mode)
{
    size_t length = std::strlen(name);
    // Five bytes more than the name: four for the suffix and one for the terminating zero.
    char* path = static_cast<char*>(PLY_ALLOC(length + 5));
    std::memcpy(path, name, length + 1);
    // The length test keeps name + length - 4 inside the string. "mesh" becomes "mesh.ply" and
    // "mesh.ply" stays, but the comparison minds case, so "mesh.PLY" becomes "mesh.PLY.ply".
    if (length < 4 || std::strcmp(name + length - 4, ".ply") != 0)
        std::strcat(path, ".ply");
    FILE* stream = std::fopen(path, mode);
    std::free(path);
    return stream;
}

// The array may be null when the count is 0. It is reallocated on each call, so pointers into the
// old array must not be kept across one.
void ply_append_pointer(void*** array, int* count, void* item)
{
    *array = static_cast<void**>(
        ply_realloc_or_stop(*array, sizeof(void*) * (static_cast<size_t>(*count) + 1), __LINE__));
    (*array)[(*count)++] = item;
}

// Keeps the low 32 bits of the truncated value: 2.7 gives 2 and 4294967295.0 gives -1. Values
// beyond 64 bits saturate first, so 1e30 also gives -1.
int ply_int_from_double(double value)
{
    return static_cast<int>(static_cast<uint32_t>(truncate_to_int64(value)));
}

// Negative values wrap modulo 2^32: -1.0 gives 4294967295.
unsigned ply_uint_from_double(double value)
{
    return static_cast<unsigned>(truncate_to_int64(value));
}

void release_memory_ply(void* block)
{
    std::free(block);
}

// Takes the sized and the old names alike, whatever ply_old_type_names says, and minds case.
// "uchar" and "uint8" give the same code.
int type_code_ply(const char* name)
{
    for (int code = PLY_INT8; code <= PLY_FLOAT64; ++code)
        if (std::strcmp(name, kTypeNames[code]) == 0 || std::strcmp(name, kOldTypeNames[code]) == 0)
            return code;
    return PLY_INVALID;
}

// The result 0 for an unknown code serves as an error mark: ply_read_binary_bytes stops on it.
int size_of_type_ply(int code)
{
    return code >= 0 && code < kPlyTypeCount ? kTypeSizes[code] : 0;
}

int equal_names_ply(const char* a, const char* b)
{
    return std::strcmp(a, b) == 0 ? 1 : 0;
}

void reverse_bytes_ply(void* bytes, int size)
{
    auto* b = static_cast<unsigned char*>(bytes);
    // The indices close in from both ends, so a middle byte stays in place and a size of 0 or 1
    // changes nothing.
    for (int i = 0, j = size - 1; i < j; ++i, --j) {
        unsigned char t = b[i];
        b[i] = b[j];
        b[j] = t;
    }
}

PlyElementType* lookup_element_ply(PlyHandle* handle, const char* name)
{
    for (int i = 0; i < handle->element_count; ++i)
        if (equal_names_ply(handle->elements[i]->name, name))
            return handle->elements[i];
    return nullptr;
}

// The first property of that name wins, whatever its kind, and *index is written only on success.
// request_property_ply searches for itself because it must match the kind too.
PlyPropertyDesc* lookup_property_ply(PlyElementType* element, const char* name, int* index)
{
    for (int i = 0; i < element->property_count; ++i)
        if (equal_names_ply(element->properties[i]->name, name)) {
            *index = i;
            return element->properties[i];
        }
    return nullptr;
}

// Fills all three outputs for each valid type, so that store_item can take the one its target type
// needs and read_list can use the int as a count.
void get_ascii_item(const char* word, int type, int* int_value, unsigned* uint_value,
                    double* double_value)
{
    switch (type) {
    // Small types are not narrowed here: "300" for a uint8 gives 300, and only store_item cuts it
    // to the stored width.
    case PLY_INT8:
    case PLY_INT16:
    case PLY_INT32:
    case PLY_UINT8:
    case PLY_UINT16:
        *int_value = std::atoi(word);
        *uint_value = static_cast<unsigned>(*int_value);
        *double_value = *int_value;
        break;
    // Kept apart from the other integers because the upper half of the range does not fit an int:
    // "4294967295" gives that number as unsigned and double, and -1 as int.
    case PLY_UINT32:
        *uint_value = static_cast<unsigned>(std::strtoul(word, nullptr, 10));
        *int_value = static_cast<int>(*uint_value);
        *double_value = *uint_value;
        break;
    case PLY_FLOAT32:
    case PLY_FLOAT64:
        *double_value = std::atof(word);
        *int_value = ply_int_from_double(*double_value);
        *uint_value = ply_uint_from_double(*double_value);
        break;
    default:
        ply_stop("get_ascii_item: bad type = %d\n", type);
    }
}

// Goes through memcpy because the address may be a raw byte buffer, with no promise of alignment
// or of an object of that type.
void get_stored_item(const void* address, int type, int* int_value, unsigned* uint_value,
                     double* double_value)
{
    // Signed sources pass through int: an int8 of -1 gives -1 as int and double, and 4294967295 as
    // unsigned.
    auto from_int = [&](int v) {
        *int_value = v;
        *uint_value = static_cast<unsigned>(v);
        *double_value = v;
    };
    // Unsigned sources pass through unsigned, so a uint32 above 2147483647 keeps its value in the
    // double and turns negative only in the int.
    auto from_uint = [&](unsigned v) {
        *uint_value = v;
        *int_value = static_cast<int>(v);
        *double_value = v;
    };
    switch (type) {
    case PLY_INT8: { int8_t v; std::memcpy(&v, address, 1); from_int(v); break; }
    case PLY_INT16: { int16_t v; std::memcpy(&v, address, 2); from_int(v); break; }
    case PLY_INT32: { int32_t v; std::memcpy(&v, address, 4); from_int(v); break; }
    case PLY_UINT8: { uint8_t v; std::memcpy(&v, address, 1); from_uint(v); break; }
    case PLY_UINT16: { uint16_t v; std::memcpy(&v, address, 2); from_uint(v); break; }
    case PLY_UINT32: { uint32_t v; std::memcpy(&v, address, 4); from_uint(v); break; }
    case PLY_FLOAT32:
    case PLY_FLOAT64: {
        double v;
        if (type == PLY_FLOAT32) {
            float f;
            std::memcpy(&f, address, 4);
            v = f;
        } else {
            std::memcpy(&v, address, 8);
        }
        *double_value = v;
        *int_value = ply_int_from_double(v);
        *uint_value = ply_uint_from_double(v);
        break;
    }
    default:
        ply_stop("get_stored_item: bad type = %d\n", type);
    }
}

void ply_read_binary_bytes(FILE* stream, int type, unsigned char* bytes)
{
    int size = size_of_type_ply(type);
    // Asking for one item of the full size makes a partly read item count as a failure too. An
    // invalid type, having size 0, ends in the same message.
    if (size == 0 || std::fread(bytes, static_cast<size_t>(size), 1, stream) != 1)
        ply_stop("PLY ERROR: fread() failed -- aborting.\n");
    // Swaps only when the file's order differs from the machine's; single bytes have no order.
    if (ply_last_read_order != ply_native_order && size > 1)
        reverse_bytes_ply(bytes, size);
}

void get_binary_item(FILE* stream, int type, int* int_value, unsigned* uint_value,
                     double* double_value)
{
    unsigned char bytes[kMaxItemSize];
    ply_read_binary_bytes(stream, type, bytes);
    if (!is_valid_type(type))
        ply_stop("get_binary_item: bad type = %d\n", type);
    get_stored_item(bytes, type, int_value, uint_value, double_value);
}

// The three values must stand for the same number, as the get_ functions deliver them; the target
// type picks one. Signed types take the int, unsigned types the unsigned, floating types the
// double. Narrow integers keep the low bits, so 300 stored as uint8 becomes 44.
void store_item(void* address, int type, int int_value, unsigned uint_value, double double_value)
{
    switch (type) {
    case PLY_INT8: { auto v = static_cast<int8_t>(int_value); std::memcpy(address, &v, 1); break; }
    case PLY_INT16: { auto v = static_cast<int16_t>(int_value); std::memcpy(address, &v, 2); break; }
    case PLY_INT32: { int32_t v = int_value; std::memcpy(address, &v, 4); break; }
    case PLY_UINT8: { auto v = static_cast<uint8_t>(uint_value); std::memcpy(address, &v, 1); break; }
    case PLY_UINT16: { auto v = static_cast<uint16_t>(uint_value); std::memcpy(address, &v, 2); break; }
    case PLY_UINT32: { uint32_t v = uint_value; std::memcpy(address, &v, 4); break; }
    case PLY_FLOAT32: { float v = narrow_to_float(double_value); std::memcpy(address, &v, 4); break; }
    case PLY_FLOAT64: std::memcpy(address, &double_value, 8); break;
    default:
        ply_stop("store_item: bad type = %d\n", type);
    }
}

double get_item_value(const void* address, int type)
{
    // Checked ahead of get_stored_item so that the message names this function.
    if (!is_valid_type(type))
        ply_stop("get_item_value: bad type = %d\n", type);
    int i;
    unsigned u;
    double d;
    get_stored_item(address, type, &i, &u, &d);
    // A double holds each 32-bit integer and each float exactly, so nothing is lost for any of the
    // types.
    return d;
}

// The code is not checked and must lie within the tables. The text returned is static and must not
// be freed.
const char* ply_type_name(int code)
{
    return ply_old_type_names ? kOldTypeNames[code] : kTypeNames[code];
}
