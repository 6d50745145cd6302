// The Script node: declarations, compiling its url, and events that call
// its script.

#include "script_test_support.h"
#include "vrml/nodes/Route.h"
#include "vrml/scene/read_scene.h"
#include "vrml/script/VsProgram.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testing::HasSubstr;

TEST_F(ScriptTest, ScriptInASceneFileSkipsItsBody)
{
    std::vector<VrmlNode*> nodes;
    // The text is built to mislead a simple brace count: it has a nested Group, braces inside the
    // url string, and a quoted '}' within the script.
    read_scene_text("Script { eventIn SFFloat x field SFNode n Group { } "
                    "url \"vrmlscript: function x(v) { if (v > 1) { debug '}' } }\" } "
                    "Group { }",
                    &nodes);
    // Finding the second Group as a node of its own shows that skipping stopped at the Script's
    // closing brace.
    ASSERT_EQ(nodes.size(), 2u);
    // Just the three standard fields remain. Neither x nor n is declared, and the url stays empty
    // although the text has one.
    EXPECT_EQ(nodes[0]->field_count(), 3);
    EXPECT_EQ(nodes[0]->field_at<MFString>(0)->size(), 0);
    EXPECT_STREQ(nodes[1]->type_name, "Group");
}

TEST_F(ScriptTest, DeclarationsFollowTheStandardFields)
{
    Script& script = make_script("eventIn SFFloat set_x eventOut SFFloat y field SFInt32 n 4 "
                                 "exposedField MFFloat m [1 2]",
                                 "");
    // Three standard fields come first, then the four declared ones in the order of the text.
    // Other tests here count on this when they use index 3 for the first declaration.
    ASSERT_EQ(script.field_count(), 7);
    const char* names[] = {"url", "directOutput", "mustEvaluate", "set_x", "y", "n", "m"};
    // A field declaration has the same kind as directOutput and mustEvaluate, while url is an
    // exposed field like m.
    const int kinds[] = {kExposedField, kPlainField, kPlainField, kEventIn, kEventOut, kPlainField,
                         kExposedField};
    for (int i = 0; i < 7; i++) {
        auto* entry = static_cast<VsVariableNode*>(script.fields->entry(i));
        EXPECT_STREQ(entry->name, names[i]);
        EXPECT_EQ(entry->field_kind, kinds[i]) << names[i];
    }
    EXPECT_EQ(script.get_field(5)->text(), " 4 ");
    EXPECT_EQ(script.get_field(6)->text(), " [  1  2  ] ");
}

struct UrlCase {
    const char* name;
    const char* url;
    const char* printed;
};

// Compiling also runs initialize. That is why the first row prints its debug line without any
// event, and why a bare "vrmlscript:" gets as far as a warning about the missing function, whereas
// an unknown prefix is refused before that.
const UrlCase kUrlCases[] = {
    {"JavascriptPrefixRunsInitializeOnce", "javascript: function initialize() { debug 2 }",
     "VrmlScript Debug:  2 \n"},
    {"PrefixOnlyIsAnEmptyProgram", "vrmlscript:",
     "Warning: attempt to execute a non-existing VrmlScript function: initialize\n"},
    {"OtherPrefix", "java: function initialize() { }",
     "Script Error: only inline VrmlScript and JavaScript supported\n"},
    {"FileName", "script.js", "Script Error: only inline VrmlScript and JavaScript supported\n"},
    {"PrefixIsCaseSensitive", "VRMLScript: function initialize() { }",
     "Script Error: only inline VrmlScript and JavaScript supported\n"},
};

class ScriptUrlTest : public ScriptTest, public testing::WithParamInterface<UrlCase> {};

TEST_P(ScriptUrlTest, CompilesOnlyInlineScripts)
{
    Script& script = make_script("", GetParam().url);
    // Capturing starts after the script is made, so the text compared comes from compile() alone.
    CapturedOutput output;
    script.compile();
    output.finish();
    EXPECT_EQ(output.out, GetParam().printed);
}

INSTANTIATE_TEST_SUITE_P(Urls, ScriptUrlTest, testing::ValuesIn(kUrlCases),
                         [](const testing::TestParamInfo<UrlCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(ScriptTest, EmptyUrlIsReportedAndEventsFindNoProgram)
{
    Script script;
    CapturedOutput output;
    script.compile();
    output.finish();
    EXPECT_EQ(output.out, "Script Error: only inline VrmlScript and JavaScript supported\n");
    // The refused script leaves program null, a state that later events have to cope with.
    EXPECT_FALSE(script.program);

    make_script("eventIn SFFloat set_x", "");
    script_->field_at<MFString>(0)->clear();
    // Index 3 is set_x. A null event is reported and nothing is stored.
    EXPECT_EQ(send(3, nullptr), "Event error: no value sent to SFFloat set_x in node Script\n");
    SFFloat value(2);
    // With no program there is no function to look for, so the value is stored without a warning.
    EXPECT_EQ(send(3, &value), "");
    EXPECT_EQ(script_->get_field(3)->text(), " 2 ");
}

TEST_F(ScriptTest, EventOnADeclaredFieldCallsItsFunction)
{
    compile("eventIn SFFloat set_x field SFFloat y 0",
            "function set_x(value, time) { debug value; debug time; y = value * 2 }");
    SFFloat value(2.5);
    // The function receives the value and then the time, which is 0 here. The event is also stored
    // in its own field, and y becomes 2.5 * 2 = 5.
    EXPECT_EQ(send(3, &value), "VrmlScript Debug:  2.5 \nVrmlScript Debug:  0 \n");
    EXPECT_EQ(script_->get_field(3)->text(), " 2.5 ");
    EXPECT_EQ(script_->get_field(4)->text(), " 5 ");
}

TEST_F(ScriptTest, EventOnAStandardFieldOnlyStoresIt)
{
    // The function bears the name of standard field 1 and would print if called. The empty output
    // shows that an event there just sets the field.
    compile("", "function directOutput(v, t) { debug 1 }");
    SFBool on(1);
    EXPECT_EQ(send(1, &on), "");
    EXPECT_EQ(script_->get_field(1)->text(), " TRUE ");
}

TEST_F(ScriptTest, BadEventsAreReported)
{
    compile("eventIn SFFloat set_x", "function set_x(v, t) { debug v }");
    SFFloat value(1);
    // Valid ids run from 0 to 3, three standard fields and set_x, so 4 is the first past the end
    // and -1 the first below.
    EXPECT_EQ(send(4, &value), "Event error: unknown field id 4 in node Script\n");
    EXPECT_EQ(send(-1, &value), "Event error: unknown field id -1 in node Script\n");
    SFString text("a");
    EXPECT_EQ(send(3, &text), "Event error: SFString sent to SFFloat set_x in node Script\n");
    // The types need not be equal: an SFTime is accepted for an SFFloat field and reaches the
    // function as 3, while the SFString above is refused.
    SFTime time(3);
    EXPECT_EQ(send(3, &time), "VrmlScript Debug:  3 \n");
}

TEST_F(ScriptTest, EventWithoutAFunctionWarns)
{
    // Here a program exists but has no set_x, which gives a warning; without a program the same
    // event passes silently.
    compile("eventIn SFFloat set_x", "function initialize() { }");
    SFFloat value(1);
    EXPECT_EQ(send(3, &value),
              "Warning: attempt to execute a non-existing VrmlScript function: set_x\n");
}

TEST_F(ScriptTest, OnlyPlainAssignmentMarksAFieldChanged)
{
    compile("eventOut SFFloat a eventOut SFFloat b eventOut SFFloat c eventIn SFFloat go",
            "function initialize() { a = 1; b += 1; c++ } function go(v, t) { a = v }");
    // Reads the flag from the variable's table entry. The indices are a = 3, b = 4, c = 5 and go =
    // 6.
    auto changed = [&](int i) { return static_cast<VsVariableNode*>(script_->fields->entry(i))->changed; };
    EXPECT_EQ(changed(3), 1);
    EXPECT_EQ(changed(4), 0);
    EXPECT_EQ(changed(5), 0);
    SFFloat value(4);
    send(6, &value);
    // go assigned a, and its new value 4 is kept, yet the flag is 0 once the event is over. After
    // compiling, the 1 set by initialize was still there.
    EXPECT_EQ(changed(3), 0);
    EXPECT_EQ(script_->get_field(3)->text(), " 4 ");
}

TEST_F(ScriptTest, ScriptVariablesAreDroppedFromTheNodesTableAfterCompiling)
{
    compile("field SFFloat y 0", "function initialize() { z = y + 1; y = z }");
    // The count is three standard fields plus y. The variable z served the calculation, 0 + 1 = 1,
    // but has left the table.
    EXPECT_EQ(script_->field_count(), 4);
    EXPECT_EQ(script_->get_field(3)->text(), " 1 ");
}

// IS forms bind declarations to the PROTO instance being built.
class ScriptIsTest : public ScriptTest
{
protected:
    // Builds a second Script to act as the PROTO instance. Its interface fields follow the three
    // standard ones: size at 3, grow at 4 and grown at 5.
    void SetUp() override
    {
        ScriptTest::SetUp();
        instance_.reset(new Script);
        TextInput input("field SFFloat size 2 eventIn SFFloat grow eventOut SFFloat grown");
        // Each turn reads the word that names the kind of declaration; parse_field() takes the
        // rest of it.
        while (!input.file().at_end()) {
            std::string kind = input.next_token();
            instance_->parse_field(kind.c_str());
        }
        // The global borrows the pointer while instance_ keeps ownership, so the instance has to
        // live as long as IS forms are being parsed.
        vrml_state().current_proto_instance = instance_.get();
    }
    std::unique_ptr<Script> instance_;
};

TEST_F(ScriptIsTest, FieldSharesTheInterfaceField)
{
    make_script("field SFFloat s IS size", "");
    // The pointers are equal, so both nodes hold the same Field object and a change made through
    // one is seen through the other.
    EXPECT_EQ(script_->get_field(3), instance_->get_field(3));
}

TEST_F(ScriptIsTest, EventsBecomeRouteRecords)
{
    make_script("eventOut SFFloat out IS grown eventIn SFFloat in IS grow", "");
    // One record for each declaration, in order. An eventOut leads from the script to the
    // instance, field 3 to grown at 5; an eventIn leads the other way, from grow at 4 to the
    // script's field 4.
    ASSERT_EQ(vrml_state().routes.size(), 2u);
    const Route& out = *vrml_state().routes[0];
    EXPECT_EQ(out.from_node, script_.get());
    EXPECT_EQ(out.to_node, instance_.get());
    EXPECT_EQ(out.from_field, 3);
    EXPECT_EQ(out.to_field, 5);
    const Route& in = *vrml_state().routes[1];
    EXPECT_EQ(in.from_node, instance_.get());
    EXPECT_EQ(in.to_node, script_.get());
    EXPECT_EQ(in.from_field, 4);
    EXPECT_EQ(in.to_field, 4);
}

TEST_F(ScriptIsTest, UnknownInterfaceNameKeepsTheOwnField)
{
    CapturedOutput output;
    make_script("field SFFloat s IS nothing", "");
    output.finish();
    EXPECT_THAT(output.out, HasSubstr("Script::parse_field, type [field], IS reference to unknown "
                                      "field [nothing]\n"));
    // After the message the declaration still gets a field, separate from the instance's field at
    // the same index.
    EXPECT_NE(script_->get_field(3), nullptr);
    EXPECT_NE(script_->get_field(3), instance_->get_field(3));
}

}  // namespace
