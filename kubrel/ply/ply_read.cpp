// Reading side of the PLY library: the line splitter, the header reader, the
// element and property queries, instance reading and the other-properties block.

#include "ply/ply_internal.h"
#include "file/printable_text.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <iostream>

namespace {

// The splitter's buffers, grown to the longest line read so far (an ASCII
// instance is one line, however long its lists): the words of one line stay
// valid until the next line.
char* line_buffer = nullptr;
char* line_copy_buffer = nullptr;
size_t line_capacity = 0;

constexpr size_t kFirstLineCapacity = 4096;
constexpr int kFirstWordCapacity = 10;

// Reads one line, its line feed included, into line_buffer and ends it with a
// zero; false at the end of the file with nothing read.
bool read_line(FILE* stream)
{
    size_t length = 0;
    int c;
    while ((c = getc_unlocked(stream)) != EOF) {
        if (length + 2 > line_capacity) {
            size_t capacity = line_capacity == 0 ? kFirstLineCapacity : 2 * line_capacity;
            line_buffer = static_cast<char*>(ply_realloc_or_stop(line_buffer, capacity, __LINE__));
            line_copy_buffer =
                static_cast<char*>(ply_realloc_or_stop(line_copy_buffer, capacity, __LINE__));
            line_capacity = capacity;
        }
        line_buffer[length++] = static_cast<char>(c);
        if (c == '\n')
            break;
    }
    if (length == 0)
        return false;
    line_buffer[length] = '\0';
    return true;
}

// Text of a header line after its keyword, without the blanks that follow it.
const char* text_after_keyword(const char* line_copy, size_t keyword_length)
{
    const char* text = line_copy + keyword_length;
    if (*text == ' ' || *text == '\t')
        while (*text == ' ' || *text == '\t')
            ++text;
    return text;
}

// Appends the property of a "property" line to the element declared last.
// False when the line lacks words or no element was declared yet.
bool add_header_property(PlyHandle* handle, char** words, int count)
{
    if (handle->element_count == 0 || count < 3)
        return false;
    PlyPropertyDesc desc{};
    if (equal_names_ply(words[1], "list")) {
        if (count < 5)
            return false;
        desc.count_external_type = type_code_ply(words[2]);
        desc.external_type = type_code_ply(words[3]);
        desc.name = words[4];
        desc.kind = PLY_LIST;
    } else if (equal_names_ply(words[1], "string")) {
        desc.external_type = PLY_INT8;
        desc.count_external_type = PLY_INT8;
        desc.name = words[2];
        desc.kind = PLY_STRING;
    } else {
        desc.external_type = type_code_ply(words[1]);
        desc.name = words[2];
        desc.kind = PLY_SCALAR;
    }
    ply_add_property(handle->elements[handle->element_count - 1], &desc, 0);
    return true;
}

// Reads one header line into the handle; false when the header is unusable.
bool read_header_line(PlyHandle* handle, char** words, int count, const char* line_copy)
{
    if (equal_names_ply(words[0], "format")) {
        if (count != 3)
            return false;
        if (equal_names_ply(words[1], "ascii"))
            handle->file_type = PLY_ASCII;
        else if (equal_names_ply(words[1], "binary_big_endian"))
            handle->file_type = PLY_BINARY_BE;
        else if (equal_names_ply(words[1], "binary_little_endian"))
            handle->file_type = PLY_BINARY_LE;
        else
            return false;
        if (handle->file_type != PLY_ASCII)
            ply_last_read_order = handle->file_type;
        handle->version = static_cast<float>(std::atof(words[2]));
    } else if (equal_names_ply(words[0], "element")) {
        if (count < 3)
            return false;
        int instance_count = std::atoi(words[2]);
        if (instance_count < 0) {
            std::fprintf(stderr, "read_header_ply: bad instance count %d of element '%s'\n",
                         instance_count, printable_text(words[1]).c_str());
            return false;
        }
        ply_append_pointer(reinterpret_cast<void***>(&handle->elements), &handle->element_count,
                           ply_new_element(words[1], instance_count));
    } else if (equal_names_ply(words[0], "property")) {
        return add_header_property(handle, words, count);
    } else if (equal_names_ply(words[0], "comment")) {
        store_comment_ply(handle, text_after_keyword(line_copy, 7));
    } else if (equal_names_ply(words[0], "obj_info")) {
        store_obj_info_ply(handle, text_after_keyword(line_copy, 8));
    }
    return true;
}

// A block from the C allocator that is freed unless released, also when a
// stop unwinds the reading (the fuzz targets stop by exception).
using HeldBlock = std::unique_ptr<char, decltype(&std::free)>;

HeldBlock held_block()
{
    return HeldBlock(nullptr, &std::free);
}

// Resizes the block; on a stop it still holds the old one.
void grow(HeldBlock& block, size_t size)
{
    char* grown = static_cast<char*>(ply_realloc_or_stop(block.get(), size, __LINE__));
    (void)block.release();
    block.reset(grown);
}

// Where the values of one instance come from: the words of an ASCII line or
// the binary stream.
struct ItemSource {
    PlyHandle* handle;
    char** words;  // null for binary
    int word_count;
    int next_word;

    void get(int type, int* i, unsigned* u, double* d)
    {
        if (words == nullptr) {
            get_binary_item(handle->stream, type, i, u, d);
            return;
        }
        need_words(1);
        get_ascii_item(words[next_word++], type, i, u, d);
    }

    void need_words(int count)
    {
        if (words != nullptr && count > word_count - next_word)
            ply_stop("ply_get_element: too few values for element '%s'\n",
                     handle->current_element->name);
    }

    // A string: one word in ASCII; in binary a 4-byte little-endian length
    // and that many bytes. Always a new zero-terminated text.
    char* get_string()
    {
        if (words != nullptr) {
            need_words(1);
            return ply_copy_string(words[next_word++]);
        }
        unsigned char length_bytes[4];
        if (std::fread(length_bytes, 4, 1, handle->stream) != 1)
            ply_stop("PLY ERROR: fread() failed -- aborting.\n");
        uint32_t length = static_cast<uint32_t>(length_bytes[0]) |
                          static_cast<uint32_t>(length_bytes[1]) << 8 |
                          static_cast<uint32_t>(length_bytes[2]) << 16 |
                          static_cast<uint32_t>(length_bytes[3]) << 24;
        // Read in pieces so a length beyond the file never allocates more than
        // the file holds; the text is terminated even when the file's is not.
        constexpr size_t kPiece = 65536;
        HeldBlock text = held_block();
        size_t have = 0;
        while (have < length) {
            size_t piece = length - have < kPiece ? length - have : kPiece;
            grow(text, have + piece + 1);
            if (std::fread(text.get() + have, 1, piece, handle->stream) != piece)
                ply_stop("PLY ERROR: fread() failed -- aborting.\n");
            have += piece;
        }
        grow(text, have + 1);
        text.get()[have] = '\0';
        return text.release();
    }
};

// Reads one item of the external type and, when asked, stores it with the
// internal type at base + offset (base is null for an item only dropped).
// Returns its int value.
int transfer_item(ItemSource& source, int external_type, char* base, int offset, int internal_type,
                  bool store)
{
    int i;
    unsigned u;
    double d;
    source.get(external_type, &i, &u, &d);
    if (store)
        store_item(base + offset, internal_type, i, u, d);
    return i;
}

void store_pointer(char* address, void* pointer)
{
    std::memcpy(address, &pointer, sizeof(pointer));
}

// Reads a list's items; stores a new array of them (null when empty) when asked.
void read_list(ItemSource& source, const PlyPropertyDesc* prop, char* base, bool store)
{
    int item_count = transfer_item(source, prop->count_external_type, base, prop->count_offset,
                                   prop->count_internal_type, store);
    if (item_count < 0)
        ply_stop("ply_get_element: bad list count = %d\n", item_count);
    source.need_words(item_count);

    // The array grows as items arrive, so a count beyond the file's end
    // allocates no more than the items actually read.
    size_t item_size = static_cast<size_t>(size_of_type_ply(prop->internal_type));
    HeldBlock items = held_block();
    size_t capacity = 0;
    for (int k = 0; k < item_count; ++k) {
        int i;
        unsigned u;
        double d;
        source.get(prop->external_type, &i, &u, &d);
        if (!store)
            continue;
        if (static_cast<size_t>(k) == capacity) {
            capacity = capacity == 0 ? (item_count < 64 ? item_count : 64) : capacity * 2;
            if (capacity > static_cast<size_t>(item_count))
                capacity = static_cast<size_t>(item_count);
            grow(items, capacity * item_size);
        }
        store_item(items.get() + static_cast<size_t>(k) * item_size, prop->internal_type, i, u, d);
    }
    if (store)
        store_pointer(base + prop->offset, items.release());
}

void read_element(PlyHandle* handle, char* record, ItemSource& source)
{
    PlyElementType* element = handle->current_element;
    char* other = nullptr;
    bool keep_other = element->other_offset != -1;
    if (keep_other) {
        other = static_cast<char*>(PLY_ALLOC(static_cast<size_t>(element->other_size)));
        store_pointer(record + element->other_offset, other);
    }
    for (int j = 0; j < element->property_count; ++j) {
        const PlyPropertyDesc* prop = element->properties[j];
        char* base = element->store_flags[j] ? record : other;
        bool store = element->store_flags[j] || keep_other;
        if (prop->kind == PLY_LIST) {
            read_list(source, prop, base, store);
        } else if (prop->kind == PLY_STRING) {
            char* text = source.get_string();
            if (store)
                store_pointer(base + prop->offset, text);
            else
                std::free(text);
        } else {
            transfer_item(source, prop->external_type, base, prop->offset, prop->internal_type,
                          store);
        }
    }
}

void read_ascii_element_ply(PlyHandle* handle, char* record)
{
    int word_count;
    char* line_copy;
    char** words = read_line_words_ply(handle->stream, &word_count, &line_copy);
    if (words == nullptr)
        ply_stop("ply_get_element: unexpected end of file\n");
    // Freed also when a stop unwinds (the fuzz targets stop by exception).
    std::unique_ptr<char*, decltype(&std::free)> owned(words, &std::free);
    ItemSource source{handle, words, word_count, 0};
    read_element(handle, record, source);
}

void read_binary_element_ply(PlyHandle* handle, char* record)
{
    ItemSource source{handle, nullptr, 0, 0};
    read_element(handle, record, source);
}

void report_missing_element(const char* operation, const char* name)
{
    std::fprintf(stderr, "%s: can't find element '%s'\n", operation, printable_text(name).c_str());
}

}  // namespace

char** read_line_words_ply(FILE* stream, int* count, char** line_copy)
{
    *count = 0;
    if (!read_line(stream))
        return nullptr;

    char* p = line_buffer;
    char* q = line_copy_buffer;
    for (; *p != '\0'; ++p, ++q) {
        *q = *p;
        if (*p == '\t' || *p == '\r') {
            *p = ' ';
            *q = ' ';
        } else if (*p == '\n') {
            *p = ' ';
            break;
        }
    }
    *q = '\0';
    *line_copy = line_copy_buffer;

    int capacity = kFirstWordCapacity;
    auto** words = static_cast<char**>(PLY_ALLOC(sizeof(char*) * capacity));
    p = line_buffer;
    while (*p != '\0') {
        while (*p == ' ')
            ++p;
        if (*p == '\0')
            break;
        if (*count == capacity) {
            if (capacity == INT_MAX)
                ply_stop("read_line_words_ply: more than %d words on a line\n", INT_MAX);
            capacity = capacity > INT_MAX / 2 ? INT_MAX : 2 * capacity;
            words = static_cast<char**>(
                ply_realloc_or_stop(words, sizeof(char*) * static_cast<size_t>(capacity), __LINE__));
        }
        // A quoted word runs to the next quote, any other to the next blank;
        // both end at the end of the text (a last line without line end).
        char end = ' ';
        if (*p == '"') {
            ++p;
            end = '"';
        }
        words[(*count)++] = p;
        while (*p != '\0' && *p != end)
            ++p;
        if (*p != '\0')
            *p++ = '\0';
    }
    return words;
}

void detect_native_order_ply()
{
    const uint16_t probe = 1;
    unsigned char first;
    std::memcpy(&first, &probe, 1);
    ply_native_order = first == 1 ? PLY_BINARY_LE : PLY_BINARY_BE;
    std::cout << "native binary type is "
              << (ply_native_order == PLY_BINARY_LE ? "little endian" : "big endian")
              << std::endl;
}

PlyHandle* begin_reading_ply(FILE* stream)
{
    detect_native_order_ply();
    int count;
    return read_header_ply(stream, &count, nullptr);
}

PlyHandle* read_header_ply(FILE* stream, int* element_count, char*** element_names)
{
    if (stream == nullptr)
        return nullptr;
    PlyHandle* handle = ply_new_handle(stream);

    int count;
    char* line_copy;
    char** words = read_line_words_ply(stream, &count, &line_copy);
    bool ok = words != nullptr && count > 0 && equal_names_ply(words[0], "ply");
    std::free(words);

    while (ok && (words = read_line_words_ply(stream, &count, &line_copy)) != nullptr) {
        if (count > 0) {
            if (equal_names_ply(words[0], "end_header")) {
                std::free(words);
                break;
            }
            ok = read_header_line(handle, words, count, line_copy);
        }
        std::free(words);
    }
    if (!ok) {
        ply_free_handle(handle);
        return nullptr;
    }

    for (int i = 0; i < handle->element_count; ++i) {
        PlyElementType* element = handle->elements[i];
        if (element->property_count > 0)
            std::memset(element->store_flags, 0, static_cast<size_t>(element->property_count));
        element->other_offset = -1;
    }
    if (element_count != nullptr)
        *element_count = handle->element_count;
    if (element_names != nullptr)
        *element_names = element_names_ply(handle, element_count);
    return handle;
}

PlyHandle* open_file_for_reading_ply(const char* name, int* element_count, char*** element_names,
                                     int* file_type, float* version)
{
    FILE* stream = ply_open_named(name, "rb");
    if (stream == nullptr)
        return nullptr;
    PlyHandle* handle = read_header_ply(stream, element_count, element_names);
    if (handle == nullptr) {
        std::fclose(stream);
        return nullptr;
    }
    info_of_ply(handle, version, file_type);
    return handle;
}

void info_of_ply(PlyHandle* handle, float* version, int* file_type)
{
    if (handle == nullptr)
        return;
    *version = handle->version;
    *file_type = handle->file_type;
}

char** element_names_ply(PlyHandle* handle, int* element_count)
{
    auto** names = static_cast<char**>(
        PLY_ALLOC(sizeof(char*) * static_cast<size_t>(handle->element_count)));
    for (int i = 0; i < handle->element_count; ++i)
        names[i] = ply_copy_string(handle->elements[i]->name);
    *element_count = handle->element_count;
    return names;
}

char* element_by_index_ply(PlyHandle* handle, int index, int* instance_count)
{
    if (index < 0 || index >= handle->element_count) {
        std::fprintf(stderr, "Warning:  No element with index %d\n", index);
        return nullptr;
    }
    PlyElementType* element = handle->elements[index];
    handle->current_element = element;
    *instance_count = element->instance_count;
    return element->name;
}

PlyPropertyDesc** copy_element_description_ply(PlyHandle* handle, const char* element_name,
                                               int* instance_count, int* property_count)
{
    PlyElementType* element = lookup_element_ply(handle, element_name);
    if (element == nullptr)
        return nullptr;
    *instance_count = element->instance_count;
    *property_count = element->property_count;
    auto** copies = static_cast<PlyPropertyDesc**>(
        PLY_ALLOC(sizeof(PlyPropertyDesc*) * static_cast<size_t>(element->property_count)));
    for (int i = 0; i < element->property_count; ++i)
        copies[i] = ply_copy_property(element->properties[i]);
    return copies;
}

void request_property_ply(PlyHandle* handle, const PlyPropertyDesc* desc)
{
    PlyElementType* element = handle->current_element;
    // The first property of that name and of the description's kind: a file
    // may give two properties one name, and a value of another kind does not
    // fit the field (a list's or string's pointer in a scalar, or the reverse).
    int index = 0;
    PlyPropertyDesc* prop = nullptr;
    for (; index < element->property_count; ++index)
        if (equal_names_ply(element->properties[index]->name, desc->name) &&
            element->properties[index]->kind == desc->kind) {
            prop = element->properties[index];
            break;
        }
    if (prop == nullptr) {
        std::fprintf(stderr, "Warning:  Can't find property '%s' in element '%s'\n", desc->name,
                     printable_text(element->name).c_str());
        return;
    }
    prop->internal_type = desc->internal_type;
    prop->offset = desc->offset;
    prop->count_internal_type = desc->count_internal_type;
    prop->count_offset = desc->count_offset;
    element->store_flags[index] = 1;
}

void request_element_property_ply(PlyHandle* handle, const char* element_name,
                                  const PlyPropertyDesc* desc)
{
    request_element_properties_ply(handle, element_name, 1, desc);
}

void request_element_properties_ply(PlyHandle* handle, const char* element_name, int count,
                                    const PlyPropertyDesc* descs)
{
    PlyElementType* element = lookup_element_ply(handle, element_name);
    if (element == nullptr) {
        report_missing_element("request_element_property_ply", element_name);
        return;
    }
    handle->current_element = element;
    for (int i = 0; i < count; ++i)
        request_property_ply(handle, &descs[i]);
}

void ply_get_element(PlyHandle* handle, void* record)
{
    if (handle->file_type == PLY_ASCII)
        read_ascii_element_ply(handle, static_cast<char*>(record));
    else
        read_binary_element_ply(handle, static_cast<char*>(record));
}

PlyOtherProps* collect_other_properties_ply(PlyHandle* handle, PlyElementType* element, int offset)
{
    element->other_offset = offset;
    handle->current_element = element;

    for (int i = 0; i < element->property_count; ++i)
        if (!element->store_flags[i]) {
            element->properties[i]->internal_type = element->properties[i]->external_type;
            element->properties[i]->count_internal_type =
                element->properties[i]->count_external_type;
        }

    // Largest items first, so every item of the block lies on its own size.
    int size = 0;
    for (int pass = 8; pass > 0; pass /= 2) {
        for (int i = 0; i < element->property_count; ++i) {
            if (element->store_flags[i])
                continue;
            PlyPropertyDesc* prop = element->properties[i];
            if (prop->kind == PLY_SCALAR) {
                if (size_of_type_ply(prop->external_type) == pass) {
                    prop->offset = size;
                    size += pass;
                }
                continue;
            }
            if (pass == static_cast<int>(sizeof(void*))) {
                prop->offset = size;
                size += static_cast<int>(sizeof(void*));
            }
            if (prop->kind == PLY_LIST && size_of_type_ply(prop->count_external_type) == pass) {
                prop->count_offset = size;
                size += pass;
            }
        }
    }
    element->other_size = size;

    auto* other = static_cast<PlyOtherProps*>(PLY_ALLOC(sizeof(PlyOtherProps)));
    other->element_name = ply_copy_string(element->name);
    other->size = size;
    other->property_count = 0;
    other->properties = nullptr;
    for (int i = 0; i < element->property_count; ++i)
        if (!element->store_flags[i])
            ply_append_pointer(reinterpret_cast<void***>(&other->properties),
                               &other->property_count, ply_copy_property(element->properties[i]));
    if (other->property_count == 0)
        element->other_offset = -1;
    return other;
}

PlyOtherProps* ply_get_other_properties(PlyHandle* handle, const char* element_name, int offset)
{
    PlyElementType* element = lookup_element_ply(handle, element_name);
    if (element == nullptr) {
        std::fprintf(stderr, "ply_get_other_properties: Can't find element '%s'\n",
                     printable_text(element_name).c_str());
        return nullptr;
    }
    return collect_other_properties_ply(handle, element, offset);
}

PlyOtherProps* current_other_properties_ply(PlyHandle* handle, int offset)
{
    return collect_other_properties_ply(handle, handle->current_element, offset);
}

char** comments_of_ply(PlyHandle* handle, int* count)
{
    *count = handle->comment_count;
    return handle->comments;
}

char** obj_infos_of_ply(PlyHandle* handle, int* count)
{
    *count = handle->obj_info_count;
    return handle->obj_infos;
}

void close_file_ply(PlyHandle* handle)
{
    if (handle->stream != nullptr)
        std::fclose(handle->stream);
    handle->stream = nullptr;
}

void close_ply(PlyHandle* handle)
{
    close_file_ply(handle);
    ply_free_handle(handle);
}
