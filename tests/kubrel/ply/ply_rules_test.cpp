/*
 * Checks how several source elements are merged into one by named rules such as "avg" or "same".
 * The order of calls is fixed: the element's other properties are set up, a rule list is attached
 * to the handle, init_rule_ply turns it into codes per property, begin_new_props_ply opens a
 * merge, the weighted sources are added, and get_new_props_ply computes the new block. Differences
 * that a rule forbids are therefore reported in that last step, not while sources are added.
 */
#include "ply/ply_trallo.h"

#include "ply_test_streams.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// An element with one int32 property v kept in a 4-byte other block.
PlyHandle* handle_with_element()
{
    int count;
    PlyHandle* handle = read_header_ply(
        stream_with("ply\nformat ascii 1.0\nelement p 3\nproperty int v\nend_header\n"), &count,
        nullptr);
    // The rules work on the block of other properties, so this layout has to exist before
    // init_rule_ply. The three instances promised by the header have no data, which is fine as
    // none is read.
    ply_get_other_properties(handle, "p", 0);
    return handle;
}

double combined(const char* rule, const int (&values)[3], const float (&weights)[3])
{
    PlyHandle* handle = handle_with_element();
    set_rule_list_ply(handle, append_rule_ply(nullptr, rule, "p.v"));
    PlyCombineRules* rules = init_rule_ply(handle, "p");
    begin_new_props_ply(handle, rules);
    // The block is a single int32 at offset 0, so the address of an int can stand in for a whole
    // source block.
    for (int k = 0; k < 3; ++k)
        add_weighted_source_ply(handle, weights[k], const_cast<int*>(&values[k]));
    return get_item_value(get_new_props_ply(handle), PLY_INT32);
}

TEST(PlyRules, AverageSmallestLargestSameAndRandom)
{
    const int sources[3] = {1, 5, 3};
    const float weights[3] = {1, 1, 2};
    // The weighted mean is (1*1 + 5*1 + 3*2) / (1 + 1 + 2) = 12 / 4 = 3.
    EXPECT_EQ(combined("avg", sources, weights), 3);
    EXPECT_EQ(combined("max", sources, weights), 5);
    EXPECT_EQ(combined("min", sources, weights), 1);
    double picked = combined("rnd", sources, weights);
    EXPECT_TRUE(picked == 1 || picked == 5 || picked == 3);
    const int same[3] = {2, 2, 2};
    EXPECT_EQ(combined("same", same, weights), 2);
}

TEST(PlyRulesDeathTest, DifferingSameValuesAndMajorityStop)
{
    const int differing[3] = {2, 2, 3};
    const float weights[3] = {1, 1, 1};
    EXPECT_EXIT(combined("same", differing, weights), ::testing::ExitedWithCode(1),
                "get_new_props_ply: Error combining properties that should be the same.");
    // "major" is a known name and passes init_rule_ply with code 2; the stop comes when the result
    // is computed.
    EXPECT_EXIT(combined("major", differing, weights), ::testing::ExitedWithCode(1),
                "get_new_props_ply: Bad rule = 2");
    PlyHandle* handle = handle_with_element();
    EXPECT_EXIT(init_rule_ply(handle, "q"), ::testing::ExitedWithCode(1),
                "init_rule_ply: Can't find element 'q'");
    PlyCombineRules* rules = init_rule_ply(handle, "p");
    EXPECT_EXIT(modify_rule_ply(rules, "w", 3), ::testing::ExitedWithCode(1),
                "modify_rule_ply: Can't find property 'w'");
}

TEST(PlyRules, RuleListEntriesThatNameNoProperty)
{
    testing::internal::CaptureStderr();
    // An entry without a dot is refused at once and the list is returned unchanged, here still
    // null. "p.w" is accepted for now, since no handle is there to look it up in.
    PlyRuleEntry* list = append_rule_ply(nullptr, "max", "nodot");
    EXPECT_EQ(list, nullptr);
    list = append_rule_ply(list, "max", "p.w");
    list = append_rule_ply(list, "bogus", "p.v");
    PlyHandle* handle = handle_with_element();
    set_rule_list_ply(handle, list);
    PlyCombineRules* rules = init_rule_ply(handle, "p");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Can't find property 'nodot' for rule 'max'\n"
              "Can't find property 'w' for rule 'max'\n");
    // The unknown rule name causes no message and leaves the property at the default, the average.
    EXPECT_EQ(rules->rule_codes[0], PLY_RULE_AVERAGE);
    EXPECT_EQ(is_rule_name_ply("same"), 1);
    EXPECT_EQ(is_rule_name_ply("bogus"), 0);
}

// A list's or string's slot holds a pointer, not a value: the combined block
// leaves it empty, and the block is written as such.
TEST(PlyRules, ListsAndStringsAreNotCombined)
{
    int count;
    PlyHandle* in = read_header_ply(
        stream_with("ply\nformat ascii 1.0\nelement e 2\nproperty int v\n"
                    "property list uchar int d\nproperty string s\nend_header\n"
                    "2 2 7 8 \"ab\"\n4 1 9 \"cd\"\n"),
        &count, nullptr);
    int instances;
    element_by_index_ply(in, 0, &instances);
    PlyKeptElements* kept = keep_other_element_ply(in);
    // The two instances hold different list pointers, so "same" would stop the program if the
    // slots were compared.
    set_rule_list_ply(in, append_rule_ply(nullptr, "same", "e.d"));
    begin_new_props_ply(in, init_rule_ply(in, "e"));
    for (int k = 0; k < 2; ++k)
        add_weighted_source_ply(in, 1.0f, kept->entries[0].instances[k]->other_props);
    PlyOtherRecord combined{get_new_props_ply(in)};

    FILE* stream = std::tmpfile();
    const char* names[] = {"e"};
    PlyHandle* out = begin_writing_ply(stream, 1, names, PLY_ASCII);
    element_count_ply(out, "e", 1);
    describe_other_properties_ply(out, kept->entries[0].other_props, 0);
    ply_header_complete(out);
    put_element_setup_ply(out, "e");
    write_element_ply(out, &combined);
    const std::string written = bytes_of(stream);
    // The 11 skips "end_header\n" itself. What remains is the average (2 + 4) / 2 = 3, a list
    // count of 0 and an empty string.
    EXPECT_EQ(written.substr(written.find("end_header\n") + 11), "3 0 \"\"\n");
}

}  // namespace
