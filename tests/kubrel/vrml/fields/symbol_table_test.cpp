/*
 * Exercises a symbol table in which the newest entry of a name wins, a cache remembers the last
 * find, and scopes drop what was added since they were opened. The tests fill a table with entries
 * made by the fixture, look names up and compare pointers or indexes, which shows which of several
 * equal names was found. The table only borrows its entries, so they have to outlive it. Output is
 * captured where an operation reports a misuse or prints the table.
 */
#include "vrml/fields/SFFields.h"
#include "vrml/fields/VsSymbolTable.h"
#include "vrml_test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Entries the tests own: the table never deletes its entries.
class SymbolTableTest : public VrmlTest
{
protected:
    // The pointer stays valid while more entries are made: a growing vector moves the unique_ptrs,
    // not the nodes. The fixture frees the nodes after the test body, when the local tables are
    // already gone.
    VsVariableNode* make(const char* name, double value)
    {
        entries_.emplace_back(new VsVariableNode(name, new SFFloat(value), kPlainField));
        return entries_.back().get();
    }
    std::vector<std::unique_ptr<VsVariableNode>> entries_;
};

TEST_F(SymbolTableTest, NewerEntriesHideOlderOnesOfTheSameName)
{
    VsSymbolTable table;
    VsVariableNode* older = make("a", 1);
    VsVariableNode* other = make("b", 2);
    VsVariableNode* newer = make("a", 3);
    table.add(older);
    table.add(other);
    table.add(newer);
    EXPECT_EQ(table.find("a"), newer);
    // Indexes count from the oldest entry: a is 0, b is 1 and the second a is 2. A missing name
    // gives -1.
    EXPECT_EQ(table.index_of("a"), 2);
    EXPECT_EQ(table.index_of("c"), -1);

    // A failed find leaves the cache alone.
    EXPECT_EQ(table.find("c"), nullptr);
    EXPECT_EQ(table.cache_name, "a");
    EXPECT_EQ(table.cache_index, 2);

    // With repeat_lookup, finding the same name again goes on below.
    table.repeat_lookup = 1;
    // The find above left the cache on "a" at index 2. Without this reset the next find would go
    // on below it and return older at once.
    table.reset_cache();
    EXPECT_EQ(table.find("a"), newer);
    EXPECT_EQ(table.find("a"), older);
    EXPECT_EQ(table.find("a"), nullptr);
    // Finding another name ends the repetition, so the next search for "a" starts again from the
    // newest entry.
    EXPECT_EQ(table.find("b"), other);
    EXPECT_EQ(table.find("a"), newer);
    EXPECT_EQ(table.find("a"), older);
    table.reset_cache();
    EXPECT_EQ(table.find("a"), newer);
    // index_of ignores the cache.
    EXPECT_EQ(table.index_of("a"), 2);
}

TEST_F(SymbolTableTest, ScopesDropEntriesWithoutDeletingThem)
{
    VsSymbolTable table;
    for (const char* name : {"x", "y", "z"})
        table.add(make(name, 0));
    // Three entries exist here, so p and the second x get indexes 3 and 4. Restoring cuts the
    // table back to three, and x is found at 0 again.
    table.store_state();
    VsVariableNode* inner1 = make("p", 1);
    VsVariableNode* inner2 = make("x", 2);
    table.add(inner1);
    table.add(inner2);
    EXPECT_EQ(table.index_of("x"), 4);
    table.restore_state();
    EXPECT_EQ(table.size(), 3);
    EXPECT_EQ(table.index_of("x"), 0);
    EXPECT_EQ(table.find("p"), nullptr);
    // Still alive: the test reads them.
    EXPECT_STREQ(inner1->name, "p");
    EXPECT_EQ(inner2->field->text(), " 2 ");

    CapturedOutput output;
    // The one stored state is used up, so this restore has nothing to go back to: it reports that
    // and leaves the three entries alone.
    table.restore_state();
    output.finish();
    EXPECT_EQ(output.out, "Error: VsSymbolTable::restore_state called before store_state\n");
    EXPECT_EQ(table.size(), 3);
}

TEST_F(SymbolTableTest, CopiesHoldNewEntriesWithCopiedFields)
{
    VsSymbolTable table;
    table.add(make("a", 1));
    table.add(make("b", 2));
    // Fills the cache of the source, so that the empty cache of the copy shows it was not taken
    // over.
    table.find("b");
    VsSymbolTable copy(table);
    ASSERT_EQ(copy.size(), 2);
    EXPECT_EQ(copy.cache_name, "");
    EXPECT_EQ(copy.cache_index, -1);
    for (int i = 0; i < 2; i++) {
        EXPECT_NE(copy.entry(i), table.entry(i));
        EXPECT_STREQ(copy.entry(i)->name, table.entry(i)->name);
        EXPECT_NE(copy.entry(i)->get_field_p(), table.entry(i)->get_field_p());
        EXPECT_EQ(copy.entry(i)->get_field_type(), kPlainField);
    }
    // Writing 9 through the copy while the source still prints 1 shows that the two share no
    // field.
    static_cast<SFFloat*>(copy.entry(0)->get_field_p())->value = 9;
    EXPECT_EQ(table.entry(0)->get_field_p()->text(), " 1 ");
    // The copy made these entries itself, and no fixture owns them, so the test has to delete
    // them.
    for (VsSymbolNode* entry : copy.entries)
        delete entry;
}

TEST_F(SymbolTableTest, PrintShowsTypeNameAndAtMost128CharactersOfTheValue)
{
    VsSymbolTable table;
    SFString* text = new SFString;
    text->value.assign(200, 'v');
    // An entry on the stack will do, because the table never deletes what it holds.
    VsVariableNode entry("long", text, kExposedField);
    table.add(make("n", 1.5));
    table.add(&entry);
    CapturedOutput output;
    table.print();
    output.finish();
    // The value text is ' "' + 200 v + '" ': its first 128 characters.
    std::string shown = " \"" + std::string(126, 'v');
    EXPECT_EQ(output.out, "0: SFFloat n [ 1.5 ]\n1: SFString long [" + shown + "]\n");
}

TEST_F(SymbolTableTest, InterfaceLookupReadsTheNameAndClearsChanged)
{
    VsSymbolTable table;
    VsVariableNode* size = make("size", 4);
    size->changed = 1;
    table.add(size);
    TextInput text("size missing after");
    EXPECT_EQ(interface_lookup(&table), size->field);
    EXPECT_EQ(size->changed, 0);
    // A name that is not in the table is still read from the input, so the next token is "after"
    // and not "missing".
    EXPECT_EQ(interface_lookup(&table), nullptr);
    EXPECT_EQ(text.next_token(), "after");
}

// Base operations of a symbol say that they are missing and give defaults.
TEST_F(SymbolTableTest, BaseSymbolOperationsReportThemselves)
{
    VsSymbolNode symbol;
    symbol.set_name("s");
    CapturedOutput output;
    EXPECT_EQ(symbol.create_copy(), nullptr);
    EXPECT_EQ(symbol.get_field_p(), nullptr);
    EXPECT_EQ(symbol.get_field_type(), 3);
    EXPECT_EQ(symbol.evaluate(), nullptr);
    EXPECT_EQ(symbol.kind(), 3);
    output.finish();
    // Five calls give four messages: kind() returns its default of 3 silently. These messages go
    // to standard error, unlike the one from restore_state.
    EXPECT_EQ(output.err,
              "Error: called VsSymbolNode's create_copy function\n"
              "Error: called VsSymbolNode's get_field_p function\n"
              "Error: called VsSymbolNode's get_field_type function\n"
              "Error: called VsExprNode's evaluate function\n");
}

}  // namespace
