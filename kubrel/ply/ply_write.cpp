// Writing side of the PLY library: creating a writer, describing elements and
// properties, the header, and instances from the caller's records.

#include "ply/ply_internal.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// The element of the given name, or a stop with "<operation>: can't find element".
PlyElementType* find_element_or_stop(PlyHandle* handle, const char* name, const char* operation)
{
    PlyElementType* element = lookup_element_ply(handle, name);
    if (element == nullptr)
        ply_stop("%s: can't find element '%s'\n", operation, name);
    return element;
}

// Stores what ply_copy_string returns, not the caller's pointer. The cast lets one routine grow
// any list of pointers; it receives the addresses of both list and count because appending changes
// both.
void append_text(char*** texts, int* count, const char* text)
{
    ply_append_pointer(reinterpret_cast<void***>(texts), count, ply_copy_string(text));
}

// Copies the pointer's bytes out instead of dereferencing a cast address, so a record may hold the
// pointer at any offset, aligned or not.
void* load_pointer(const char* address)
{
    void* pointer;
    std::memcpy(&pointer, address, sizeof(pointer));
    return pointer;
}

void write_item(PlyHandle* handle, const void* address, int internal_type, int external_type)
{
    int i;
    unsigned u;
    double d;
    // One stored value comes back in three forms, and the writer picks the form that suits
    // external_type. That is how a record can hold a double while the file declares an integer, or
    // the reverse.
    get_stored_item(address, internal_type, &i, &u, &d);
    if (handle->file_type == PLY_ASCII)
        write_ascii_item(handle->stream, i, u, d, external_type);
    else
        write_binary_item(handle->stream, i, u, d, external_type);
}

void write_string(PlyHandle* handle, const char* text)
{
    if (text == nullptr)
        text = "";  // a string slot left empty, as in a combined block
    if (handle->file_type == PLY_ASCII) {
        std::fprintf(handle->stream, "\"%s\"", text);
        return;
    }
    // Length with the terminating zero, little-endian whatever the file's order.
    size_t length = std::strlen(text) + 1;
    // Shifting the number, not copying its memory, fixes the byte order on any machine. "abc" has
    // length 4 and is written as 4, 0, 0, 0 and then the letters and a zero; a null text becomes
    // 1, 0, 0, 0 and a single zero.
    unsigned char length_bytes[4] = {
        static_cast<unsigned char>(length), static_cast<unsigned char>(length >> 8),
        static_cast<unsigned char>(length >> 16), static_cast<unsigned char>(length >> 24)};
    std::fwrite(length_bytes, 4, 1, handle->stream);
    std::fwrite(text, 1, length, handle->stream);
}

}  // namespace

// Elements are created in the order of element_names with a count of 0, and the header later lists
// them in that order. Counts and properties must be filled in before ply_header_complete. A null
// stream gives a null handle.
PlyHandle* begin_writing_ply(FILE* stream, int element_count, const char* const* element_names,
                             int file_type)
{
    if (stream == nullptr)
        return nullptr;
    PlyHandle* handle = ply_new_handle(stream);
    handle->file_type = file_type;
    handle->version = 1.0f;
    // The write order is one global shared by all handles, so write_element_ply sets it again
    // before each record. ASCII output leaves it alone, as text has no byte order.
    if (file_type != PLY_ASCII)
        ply_write_order = file_type;
    for (int i = 0; i < element_count; ++i)
        ply_append_pointer(reinterpret_cast<void***>(&handle->elements), &handle->element_count,
                           ply_new_element(element_names[i], 0));
    return handle;
}

PlyHandle* open_file_for_writing_ply(const char* name, int element_count,
                                     const char* const* element_names, int file_type)
{
    // Opened in binary mode for ASCII files too, so line ends and binary values reach the file
    // untranslated.
    FILE* stream = ply_open_named(name, "wb");
    if (stream == nullptr)
        return nullptr;
    return begin_writing_ply(stream, element_count, element_names, file_type);
}

// Besides setting the count, makes this the current element, the one describe_current_property_ply
// adds to. element_count_ply sets the count alone and leaves the current element as it was.
void describe_element_ply(PlyHandle* handle, const char* element_name, int instance_count)
{
    PlyElementType* element = find_element_or_stop(handle, element_name, "describe_element_ply");
    element->instance_count = instance_count;
    handle->current_element = element;
}

void element_count_ply(PlyHandle* handle, const char* element_name, int instance_count)
{
    find_element_or_stop(handle, element_name, "element_count_ply")->instance_count =
        instance_count;
}

void ply_describe_property(PlyHandle* handle, const char* element_name,
                           const PlyPropertyDesc* desc)
{
    PlyElementType* element = lookup_element_ply(handle, element_name);
    // An unknown element is only reported here and the property is dropped; the run goes on,
    // unlike in the functions that use find_element_or_stop.
    if (element == nullptr) {
        std::fprintf(stderr, "ply_describe_property: can't find element '%s'\n", element_name);
        return;
    }
    // The final 1 marks a property found in the caller's own record; describe_other_properties_ply
    // passes 0 for those kept in a separate block.
    ply_add_property(element, desc, 1);
}

// Needs a current element, set earlier by describe_element_ply or put_element_setup_ply; there is
// no check for a missing one.
void describe_current_property_ply(PlyHandle* handle, const PlyPropertyDesc* desc)
{
    ply_add_property(handle->current_element, desc, 1);
}

void element_layout_ply(PlyHandle* handle, const char* element_name, int instance_count, int count,
                        const PlyPropertyDesc* descs)
{
    PlyElementType* element = find_element_or_stop(handle, element_name, "element_layout_ply");
    element->instance_count = instance_count;
    // Emptying the list first makes descs the whole layout, in the given order, whatever was
    // described for this element before.
    element->property_count = 0;
    element->properties = nullptr;
    element->store_flags = nullptr;
    for (int i = 0; i < count; ++i)
        ply_add_property(element, &descs[i], 1);
}

void describe_other_properties_ply(PlyHandle* handle, const PlyOtherProps* other, int offset)
{
    PlyElementType* element = lookup_element_ply(handle, other->element_name);
    if (element == nullptr) {
        std::fprintf(stderr, "describe_other_properties_ply: can't find element '%s'\n",
                     other->element_name);
        return;
    }
    for (int i = 0; i < other->property_count; ++i)
        ply_add_property(element, other->properties[i], 0);
    element->other_size = other->size;
    // The offset is where each record holds a pointer to its block of other properties, not where
    // the block itself lies. write_element_ply follows that pointer, and takes -1 to mean that
    // there is no block.
    element->other_offset = offset;
}

void store_comment_ply(PlyHandle* handle, const char* text)
{
    append_text(&handle->comments, &handle->comment_count, text);
}

void store_obj_info_ply(PlyHandle* handle, const char* text)
{
    append_text(&handle->obj_infos, &handle->obj_info_count, text);
}

// Adds to the comments the handle already has, keeping the order of the other handle's list.
void take_comments_ply(PlyHandle* handle, const PlyHandle* other)
{
    for (int i = 0; i < other->comment_count; ++i)
        store_comment_ply(handle, other->comments[i]);
}

void take_obj_infos_ply(PlyHandle* handle, const PlyHandle* other)
{
    for (int i = 0; i < other->obj_info_count; ++i)
        store_obj_info_ply(handle, other->obj_infos[i]);
}

// The setting is global: it applies to all handles, not to one file.
void use_old_type_names_ply(int flag)
{
    ply_old_type_names = flag;
}

char* join_arguments_ply(int count, const char* const* arguments)
{
    size_t length = 0;
    for (int i = 0; i < count; ++i)
        length += std::strlen(arguments[i]) + 1;
    // Each argument was counted with one extra byte for a space, and one more is added for the
    // terminator. "a" and "bc" give 2 + 3 + 1 = 6 bytes, enough for the 5 that "a bc" takes. With
    // no arguments the result is an empty string in 1 byte. The caller owns the block.
    char* text = static_cast<char*>(PLY_ALLOC(length + 1));
    // strcat searches for the end of the existing text, so the new block must start out as an
    // empty string.
    text[0] = '\0';
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            std::strcat(text, " ");
        std::strcat(text, arguments[i]);
    }
    return text;
}

void write_scalar_type(FILE* stream, int code)
{
    if (code < PLY_INT8 || code > PLY_FLOAT64)
        ply_stop("write_scalar_type: bad data code = %d\n", code);
    std::fputs(ply_type_name(code), stream);
}

// Call once all elements, counts, properties and comments are in place, and before the first
// write_element_ply. The order of elements and properties printed here is what a reader relies on
// to interpret the values that follow, since binary data carries no names or separators.
void ply_header_complete(PlyHandle* handle)
{
    FILE* out = handle->stream;
    std::fputs("ply\n", out);
    switch (handle->file_type) {
    case PLY_ASCII: std::fputs("format ascii 1.0\n", out); break;
    case PLY_BINARY_BE: std::fputs("format binary_big_endian 1.0\n", out); break;
    case PLY_BINARY_LE: std::fputs("format binary_little_endian 1.0\n", out); break;
    default: ply_stop("ply_header_complete: bad file type = %d\n", handle->file_type);
    }
    for (int i = 0; i < handle->comment_count; ++i)
        std::fprintf(out, "comment %s\n", handle->comments[i]);
    for (int i = 0; i < handle->obj_info_count; ++i)
        std::fprintf(out, "obj_info %s\n", handle->obj_infos[i]);
    for (int i = 0; i < handle->element_count; ++i) {
        const PlyElementType* element = handle->elements[i];
        std::fprintf(out, "element %s %d\n", element->name, element->instance_count);
        for (int j = 0; j < element->property_count; ++j) {
            const PlyPropertyDesc* prop = element->properties[j];
            // A list names two types, that of its count first and that of its items second,
            // matching the order in which write_element_ply writes them.
            if (prop->kind == PLY_LIST) {
                std::fputs("property list ", out);
                write_scalar_type(out, prop->count_external_type);
                std::fputs(" ", out);
                write_scalar_type(out, prop->external_type);
            } else if (prop->kind == PLY_STRING) {
                std::fputs("property string", out);
            } else {
                std::fputs("property ", out);
                write_scalar_type(out, prop->external_type);
            }
            std::fprintf(out, " %s\n", prop->name);
        }
    }
    std::fputs("end_header\n", out);
}

// The choice holds for all following write_element_ply calls until it is changed. Nothing counts
// those calls: the caller must write elements in header order, and as many instances of each as
// the header announced.
void put_element_setup_ply(PlyHandle* handle, const char* element_name)
{
    handle->current_element = find_element_or_stop(handle, element_name, "put_element_setup_ply");
}

void write_element_ply(PlyHandle* handle, const void* record)
{
    // Another handle may have changed the global order since this one was created, so two files of
    // different byte order can be written in turn.
    if (handle->file_type != PLY_ASCII)
        ply_write_order = handle->file_type;
    const PlyElementType* element = handle->current_element;
    const char* data = static_cast<const char*>(record);
    const char* other = element->other_offset != -1
                            ? static_cast<const char*>(load_pointer(data + element->other_offset))
                            : nullptr;
    for (int j = 0; j < element->property_count; ++j) {
        const PlyPropertyDesc* prop = element->properties[j];
        // Offsets count from the caller's record or from the separate block, depending on the
        // property's flag. A property with flag 0 therefore needs other_offset set and a valid
        // block pointer in the record.
        const char* base = element->store_flags[j] ? data : other;
        if (prop->kind == PLY_LIST) {
            int count;
            unsigned u;
            double d;
            // The count is read here as an int to drive the loop below; write_item then reads the
            // same field again to write it in the file's type.
            get_stored_item(base + prop->count_offset, prop->count_internal_type, &count, &u, &d);
            write_item(handle, base + prop->count_offset, prop->count_internal_type,
                       prop->count_external_type);
            // The record holds a pointer to the items, not the items themselves. They lie packed
            // at the size of their internal type: with 4-byte items, item 2 starts at byte 8. A
            // count of 0 writes the count alone.
            const char* items = static_cast<const char*>(load_pointer(base + prop->offset));
            size_t item_size = static_cast<size_t>(size_of_type_ply(prop->internal_type));
            for (int k = 0; k < count; ++k)
                write_item(handle, items + static_cast<size_t>(k) * item_size, prop->internal_type,
                           prop->external_type);
        } else if (prop->kind == PLY_STRING) {
            write_string(handle, static_cast<const char*>(load_pointer(base + prop->offset)));
        } else {
            write_item(handle, base + prop->offset, prop->internal_type, prop->external_type);
        }
    }
    // In ASCII one instance fills one line; binary instances follow each other directly.
    if (handle->file_type == PLY_ASCII)
        std::fputs("\n", handle->stream);
}

void write_ascii_item(FILE* stream, int int_value, unsigned uint_value, double double_value,
                      int type)
{
    // The file's type decides which of the three forms is printed. Each number ends in a space,
    // which separates it from the next, and %g keeps six significant digits, so 0.123456789 is
    // written as 0.123457.
    switch (type) {
    case PLY_INT8:
    case PLY_INT16:
    case PLY_INT32: std::fprintf(stream, "%d ", int_value); break;
    case PLY_UINT8:
    case PLY_UINT16:
    case PLY_UINT32: std::fprintf(stream, "%u ", uint_value); break;
    case PLY_FLOAT32:
    case PLY_FLOAT64: std::fprintf(stream, "%g ", double_value); break;
    default: ply_stop("write_ascii_item: bad type = %d\n", type);
    }
}

void write_binary_item(FILE* stream, int int_value, unsigned uint_value, double double_value,
                       int type)
{
    // Checked before the type is used to fill the buffer and to look up a size; the 8 bytes hold
    // the largest type, a 64-bit float.
    if (type < PLY_INT8 || type > PLY_FLOAT64)
        ply_stop("write_binary_item: bad type = %d\n", type);
    unsigned char bytes[8];
    store_item(bytes, type, int_value, uint_value, double_value);
    int size = size_of_type_ply(type);
    // store_item's bytes are taken to be in the machine's order and are reversed only when the
    // file's differs. The 32-bit value 1 goes from 1, 0, 0, 0 on a little-endian machine to 0, 0,
    // 0, 1. A single byte has no order.
    if (ply_write_order != ply_native_order && size > 1)
        reverse_bytes_ply(bytes, size);
    std::fwrite(bytes, static_cast<size_t>(size), 1, stream);
}
