// Kept elements: elements a reader did not interpret, read whole into
// other-properties blocks and written unchanged to another file.

#include "ply/ply_internal.h"

#include <cstdlib>
#include <cstring>

PlyKeptElements* keep_other_element_ply(PlyHandle* handle)
{
    if (handle->kept_elements == nullptr) {
        handle->kept_elements = static_cast<PlyKeptElements*>(PLY_ALLOC(sizeof(PlyKeptElements)));
        handle->kept_elements->count = 0;
        handle->kept_elements->entries = nullptr;
    }
    PlyKeptElements* kept = handle->kept_elements;
    kept->entries = static_cast<PlyKeptElement*>(ply_realloc_or_stop(
        kept->entries, sizeof(PlyKeptElement) * (static_cast<size_t>(kept->count) + 1), __LINE__));
    PlyKeptElement* entry = &kept->entries[kept->count++];

    PlyElementType* element = handle->current_element;
    entry->element_name = ply_copy_string(element->name);
    entry->instance_count = element->instance_count;
    // The element is kept whole: a property asked for would be stored at the
    // caller's offset, outside the one-pointer instance record.
    if (element->property_count > 0)
        std::memset(element->store_flags, 0, static_cast<size_t>(element->property_count));
    entry->other_props = ply_get_other_properties(handle, element->name, 0);

    // The record array grows as instances arrive, so a count beyond the file's
    // end allocates no more than the instances actually read.
    entry->instances = nullptr;
    int capacity = 0;
    for (int k = 0; k < entry->instance_count; ++k) {
        if (k == capacity) {
            capacity = capacity == 0 ? 64 : capacity * 2;
            if (capacity > entry->instance_count)
                capacity = entry->instance_count;
            entry->instances = static_cast<PlyOtherRecord**>(ply_realloc_or_stop(
                entry->instances, sizeof(PlyOtherRecord*) * static_cast<size_t>(capacity),
                __LINE__));
        }
        auto* record = static_cast<PlyOtherRecord*>(PLY_ALLOC(sizeof(PlyOtherRecord)));
        record->other_props = nullptr;
        ply_get_element(handle, record);
        entry->instances[k] = record;
    }
    return kept;
}

void describe_kept_elements_ply(PlyHandle* handle, PlyKeptElements* kept)
{
    handle->kept_elements = kept;
    if (kept == nullptr)
        return;
    for (int i = 0; i < kept->count; ++i) {
        element_count_ply(handle, kept->entries[i].element_name, kept->entries[i].instance_count);
        describe_other_properties_ply(handle, kept->entries[i].other_props, 0);
    }
}

void write_kept_elements_ply(PlyHandle* handle)
{
    PlyKeptElements* kept = handle->kept_elements;
    if (kept == nullptr)
        return;
    for (int i = 0; i < kept->count; ++i) {
        put_element_setup_ply(handle, kept->entries[i].element_name);
        for (int k = 0; k < kept->entries[i].instance_count; ++k)
            write_element_ply(handle, kept->entries[i].instances[k]);
    }
}
