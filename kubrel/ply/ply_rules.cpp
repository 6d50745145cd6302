// Property combination rules: the other-properties block of a new instance
// made from the blocks of several weighted source instances, one rule per
// property (weighted average, smallest, largest, same in all, one at random).

#include "ply/ply_internal.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Turns rule texts into per-property rule codes and applies them to weighted source blocks.
// Entries built by append_rule_ply are hung on the handle by set_rule_list_ply, and init_rule_ply
// resolves them against one element. For each new instance the calls run in order:
// begin_new_props_ply, add_weighted_source_ply once per source, then get_new_props_ply. Between
// those calls the state sits in the rules the handle points to, while one scratch array is shared
// by all handles.
struct RuleName {
    const char* name;
    int code;
};

// Closed by an entry with code -1.
constexpr RuleName kRuleNames[] = {
    {"avg", PLY_RULE_AVERAGE}, {"rnd", PLY_RULE_RANDOM},   {"max", PLY_RULE_MAXIMUM},
    {"min", PLY_RULE_MINIMUM}, {"major", PLY_RULE_MAJORITY}, {"same", PLY_RULE_SAME},
    {nullptr, -1},
};

int rule_code_of(const char* name)
{
    // The loop ends on the code, not on the name, so the closing entry's null name never reaches
    // equal_names_ply.
    for (const RuleName* rule = kRuleNames; rule->code != -1; ++rule)
        if (equal_names_ply(rule->name, name))
            return rule->code;
    return -1;
}

// One property's source values, as long as the largest source count seen.
double* scratch_values = nullptr;
// Counted in doubles. The array only grows and is kept between calls, so it must change together
// with this number.
int scratch_capacity = 0;

double combine(int rule_code, const double* values, const float* weights, int count, int pick)
{
    bool known = rule_code == PLY_RULE_AVERAGE || rule_code == PLY_RULE_MINIMUM ||
                 rule_code == PLY_RULE_MAXIMUM || rule_code == PLY_RULE_SAME ||
                 rule_code == PLY_RULE_RANDOM;
    // Checked before the count, so a bad code stops the program even when there are no sources.
    // modify_rule_ply stores codes unchecked, and they are first tested here.
    if (!known)
        ply_stop("get_new_props_ply: Bad rule = %d\n", rule_code);
    // Must stay ahead of the switch: with no sources the average would divide 0 by 0, and the
    // other rules would read entries not filled for this call.
    if (count == 0)
        return 0.0;  // no source to take a value from
    switch (rule_code) {
    case PLY_RULE_AVERAGE: {
        double sum = 0.0, weight_sum = 0.0;
        for (int k = 0; k < count; ++k) {
            sum += weights[k] * values[k];
            weight_sum += weights[k];
        }
        // Dividing by the weight sum means weights need not add up to 1: values 2 and 6 with
        // weights 1 and 3 give (2 + 18) / 4 = 5.
        return sum / weight_sum;
    }
    case PLY_RULE_MINIMUM: {
        double smallest = values[0];
        for (int k = 1; k < count; ++k)
            if (values[k] < smallest)
                smallest = values[k];
        return smallest;
    }
    case PLY_RULE_MAXIMUM: {
        double largest = values[0];
        for (int k = 1; k < count; ++k)
            if (values[k] > largest)
                largest = values[k];
        return largest;
    }
    // The comparison is exact, with no tolerance, and weights play no part.
    case PLY_RULE_SAME:
        for (int k = 1; k < count; ++k)
            if (values[k] != values[0])
                ply_stop("get_new_props_ply: Error combining properties that should be the same.\n");
        return values[0];
    // pick is floor(count * r) with r in [0, 1), so it stays within 0..count-1: count 3 and r =
    // 0.7 give 2.
    default:  // PLY_RULE_RANDOM
        return values[pick];
    }
}

}  // namespace

// Returns the head of the list, which changes only when the list was empty, so the caller must
// keep the result. The rule name is not checked here; is_rule_name_ply does that. Its text must
// outlive the list, as init_rule_ply reads it later.
PlyRuleEntry* append_rule_ply(PlyRuleEntry* list, const char* rule_name,
                              const char* element_and_property)
{
    const char* dot = std::strchr(element_and_property, '.');
    if (dot == nullptr) {
        std::fprintf(stderr, "Can't find property '%s' for rule '%s'\n", element_and_property,
                     rule_name);
        return list;
    }
    auto* entry = static_cast<PlyRuleEntry*>(PLY_ALLOC(sizeof(PlyRuleEntry)));
    entry->rule_name = rule_name;
    entry->element_name = ply_copy_string(element_and_property);
    // Cuts the single copy in two at the first dot: for "face.area" the dot at index 4 becomes the
    // terminator and the property name starts at index 5. Both names share one allocation, so
    // property_name must not be freed on its own.
    entry->element_name[dot - element_and_property] = '\0';
    entry->property_name = entry->element_name + (dot - element_and_property) + 1;
    entry->next = nullptr;
    if (list == nullptr)
        return entry;
    PlyRuleEntry* last = list;
    while (last->next != nullptr)
        last = last->next;
    last->next = entry;
    return list;
}

// Only the pointer is stored. init_rule_ply is what reads the list, so rules set after it do not
// affect the codes it has already made.
void set_rule_list_ply(PlyHandle* handle, PlyRuleEntry* list)
{
    handle->rule_list = list;
}

int is_rule_name_ply(const char* text)
{
    return rule_code_of(text) != -1 ? 1 : 0;
}

PlyCombineRules* init_rule_ply(PlyHandle* handle, const char* element_name)
{
    PlyElementType* element = lookup_element_ply(handle, element_name);
    if (element == nullptr)
        ply_stop("init_rule_ply: Can't find element '%s'\n", element_name);

    auto* rules = static_cast<PlyCombineRules*>(PLY_ALLOC(sizeof(PlyCombineRules)));
    rules->element = element;
    rules->rule_codes =
        static_cast<int*>(PLY_ALLOC(sizeof(int) * static_cast<size_t>(element->property_count)));
    for (int i = 0; i < element->property_count; ++i)
        rules->rule_codes[i] = PLY_RULE_AVERAGE;
    rules->source_count = 0;
    rules->source_capacity = 0;
    rules->sources = nullptr;
    rules->weights = nullptr;

    // Entries are applied in list order, so when two name the same property, the later one with a
    // known rule wins.
    for (PlyRuleEntry* entry = handle->rule_list; entry != nullptr; entry = entry->next) {
        if (!equal_names_ply(entry->element_name, element->name))
            continue;
        int index;
        if (lookup_property_ply(element, entry->property_name, &index) == nullptr) {
            std::fprintf(stderr, "Can't find property '%s' for rule '%s'\n", entry->property_name,
                         entry->rule_name);
            continue;
        }
        int code = rule_code_of(entry->rule_name);
        // An unknown rule name leaves the code as it was: the average, or what an earlier entry
        // set.
        if (code != -1)
            rules->rule_codes[index] = code;
    }
    return rules;
}

void modify_rule_ply(PlyCombineRules* rules, const char* property_name, int rule_code)
{
    int index;
    if (lookup_property_ply(rules->element, property_name, &index) == nullptr)
        ply_stop("modify_rule_ply: Can't find property '%s'\n", property_name);
    rules->rule_codes[index] = rule_code;
}

void begin_new_props_ply(PlyHandle* handle, PlyCombineRules* rules)
{
    handle->current_rules = rules;
    // Only the count is reset; the arrays and their capacity are reused for the next instance.
    rules->source_count = 0;
}

void add_weighted_source_ply(PlyHandle* handle, float weight, void* source_block)
{
    PlyCombineRules* rules = handle->current_rules;
    // Both arrays grow in step, through 6, 12, 24 and so on, so one capacity serves them both.
    if (rules->source_count == rules->source_capacity) {
        rules->source_capacity = rules->source_capacity == 0 ? 6 : rules->source_capacity * 2;
        size_t capacity = static_cast<size_t>(rules->source_capacity);
        rules->sources = static_cast<void**>(
            ply_realloc_or_stop(rules->sources, sizeof(void*) * capacity, __LINE__));
        rules->weights = static_cast<float*>(
            ply_realloc_or_stop(rules->weights, sizeof(float) * capacity, __LINE__));
    }
    // The block is not copied, so it must stay valid until get_new_props_ply has read it.
    rules->sources[rules->source_count] = source_block;
    rules->weights[rules->source_count] = weight;
    rules->source_count++;
}

void* get_new_props_ply(PlyHandle* handle)
{
    PlyCombineRules* rules = handle->current_rules;
    PlyElementType* element = rules->element;
    if (element->other_size == 0)
        return nullptr;
    char* block = static_cast<char*>(PLY_ALLOC(static_cast<size_t>(element->other_size)));
    // Properties skipped in the loop below are never written, so this is what leaves their slots
    // null.
    std::memset(block, 0, static_cast<size_t>(element->other_size));

    int count = rules->source_count;
    if (count > scratch_capacity) {
        scratch_values = static_cast<double*>(ply_realloc_or_stop(
            scratch_values, sizeof(double) * static_cast<size_t>(count), __LINE__));
        scratch_capacity = count;
    }
    // One random source for the whole block.
    int pick = static_cast<int>(
        std::floor(count * (std::rand() / (static_cast<double>(RAND_MAX) + 1.0))));

    // Source and result blocks share one layout, so the same offset and file type serve for
    // reading and storing. Values pass through double, which holds every 32-bit integer exactly.
    for (int j = 0; j < element->property_count; ++j) {
        const PlyPropertyDesc* prop = element->properties[j];
        // Only scalars are combined: a list's or string's slot holds a
        // pointer, not a value, and stays null (an empty list, an empty text).
        if (element->store_flags[j] || prop->kind != PLY_SCALAR)
            continue;
        for (int k = 0; k < count; ++k)
            scratch_values[k] = get_item_value(
                static_cast<const char*>(rules->sources[k]) + prop->offset, prop->external_type);
        double value = combine(rules->rule_codes[j], scratch_values, rules->weights, count, pick);
        store_item(block + prop->offset, prop->external_type, ply_int_from_double(value),
                   ply_uint_from_double(value), value);
    }
    return block;
}
