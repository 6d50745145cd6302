// The field syntax VRML 2.0 and 1.0 share: one table of values, each read
// through the language's type factory, printed and copied by both families.

#include "v1/vrml1_text.h"
#include "vrml/fields/Field.h"
#include "vrml/fields/MFFields.h"
#include "vrml/v1/Field.h"
#include "vrml/v1/MFFields.h"
#include "vrml_test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

struct SharedCase {
    const char* name;
    const char* type;     // the VRML 2.0 name; SFInt32 and MFInt32 are SFLong and MFLong in 1.0
    const char* text;     // the value; " NEXT" follows it in the input
    const char* printed;  // to_string after the read
    const char* out;      // standard output of the read
    const char* next;     // the token after the value ("" at the end of the input)
};

const char kReport[] = "  Error in text at line 1:\n    ";

const SharedCase kSharedCases[] = {
    {"BoolTrue", "SFBool", "TRUE", " TRUE ", "", "NEXT"},
    {"BoolLowerCase", "SFBool", "true", " FALSE ", "Error: wrong value true for SFBool\n", "NEXT"},
    {"FloatExponent", "SFFloat", "1e-3", " 0.001 ", "", "NEXT"},
    {"FloatHexIsZero", "SFFloat", "0x10", " 0 ", "", "NEXT"},
    {"FloatTwelveDigits", "SFFloat", "1234567.890123456", " 1234567.89012 ", "", "NEXT"},
    {"FloatBeforeBracket", "SFFloat", "]", " 0 ", "", "]"},
    {"IntHex", "SFInt32", "0x1F", " 31 ", "", "NEXT"},
    {"IntUpperCaseHexIsZero", "SFInt32", "0X1F", " 0 ", "", "NEXT"},
    {"IntSaturates", "SFInt32", "99999999999", " 2147483647 ", "", "NEXT"},
    {"Vec2f", "SFVec2f", "4 5", " 4 5 ", "", "NEXT"},
    {"Vec3fCommas", "SFVec3f", "1,2,3", " 1 2 3 ", "", "NEXT"},
    {"RotationShortBeforeBracket", "SFRotation", "1 0 ]", " 1 0 0 0 ", "", "]"},
    {"Color", "SFColor", "1 0.5 0", " 1 0.5 0 ", "", "NEXT"},
    {"StringBackslash", "SFString", "\"C:\\dir\\a.wrl\"", " \"C:/dir/a.wrl\" ", "", "NEXT"},
    {"StringUnquoted", "SFString", "abc", " \"\" ",
     "  Error in text at line 1:\n    Expected a string, got a [abc]\n", "NEXT"},
    {"ImagePixelsNotKept", "SFImage", "2 2 3 0xFF 0xFF00 0 1", "", "", "NEXT"},
    {"ImageShortList", "SFImage", "2 2 1 1 2 }", "", "breaking out of SFImage::parse at 2/4\n",
     "}"},
    {"ImageTooLarge", "SFImage", "65536 65536 1 7", "",
     "Error: SFImage size [65536 65536 1] is too large\n", "7"},
    {"FloatListEmpty", "MFFloat", "[ ]", " [  ] ", "", "NEXT"},
    {"FloatListSingle", "MFFloat", "7", " [  7  ] ", "", "NEXT"},
    {"IntList", "MFInt32", "[ 0 1 2 -1 ]", " [  0  1  2  -1  ] ", "", "NEXT"},
    {"Vec3fListShortValue", "MFVec3f", "[ 0 0 ]", " [  0 0 0  ] ", "", "NEXT"},
    {"StringList", "MFString", "[\"a\" \"b\"]", " [  \"a\"  \"b\"  ] ", "", "NEXT"},
    {"ColorListCutShort", "MFColor", "[ 1 0 0, 0 1", " [  1 0 0  0 1 0  ] ", "", ""},
    {"FloatInfIsNoNumber", "SFFloat", "inf", " 0 ", kReport, "nf"},
};

enum class Language { kVrml2, kVrml1 };

std::string type_name_in(Language language, const std::string& type)
{
    if (language == Language::kVrml1 && type.substr(2) == "Int32")
        return type.substr(0, 2) + "Long";
    return type;
}

struct Result {
    std::string type_name, printed, copied, out, next;
};

// The type name and value read through the language's type factory.
template <class Text, class Field, class ReadType>
Result read_value(const std::string& type, const SharedCase& c, ReadType read_type)
{
    std::string input = type + " " + c.text;
    if (c.next[0])
        input += " NEXT";
    Text text(input);
    CapturedOutput output;
    std::unique_ptr<Field> field(read_type());
    field->parse();
    Result result;
    result.next = text.next_token();
    std::unique_ptr<Field> copy(field->create_copy());
    output.finish();
    result.out = output.out;
    result.type_name = field->type_name();
    result.printed = field->text();
    result.copied = copy ? copy->text() : "no copy";
    return result;
}

class SharedFieldTest
    : public VrmlTest,
      public testing::WithParamInterface<std::tuple<Language, SharedCase>> {};

TEST_P(SharedFieldTest, ReadsPrintsAndCopies)
{
    auto [language, c] = GetParam();
    std::string type = type_name_in(language, c.type);
    Result result = language == Language::kVrml2
                        ? read_value<TextInput, ::Field>(type, c, [] { return read_field_type(); })
                        : read_value<Vrml1Text, vrml1::Field>(
                              type, c, [] { return vrml1::read_field_type(); });
    EXPECT_EQ(result.type_name, type);
    EXPECT_EQ(result.printed, c.printed);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.next, c.next);
    // Images keep nothing and have no copy.
    EXPECT_EQ(result.copied, std::string(c.type) == "SFImage" ? "no copy" : c.printed);
}

std::string case_name(const testing::TestParamInfo<std::tuple<Language, SharedCase>>& info)
{
    auto [language, c] = info.param;
    return std::string(language == Language::kVrml2 ? "Vrml2_" : "Vrml1_") + c.name;
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, SharedFieldTest,
                         testing::Combine(testing::Values(Language::kVrml2, Language::kVrml1),
                                          testing::ValuesIn(kSharedCases)),
                         case_name);

// Where node lists read apart: a single value at the end of the input
// (VRML 2.0 still reads a node, and reports its empty name; 1.0 reads none),
// and recorded texts (2.0 keeps the blanks before each node).
TEST_F(VrmlTest, NodeListsReadApartAtTheEndAndInRecordedTexts)
{
    {
        TextInput text("");
        CapturedOutput output;
        MFNode list;
        list.parse();
        output.finish();
        EXPECT_EQ(list.size(), 1);
        EXPECT_NE(output.out.find("Unknown node type []"), std::string::npos) << output.out;
    }
    {
        Vrml1Text text("");
        CapturedOutput output;
        vrml1::MFNode list;
        list.parse();
        output.finish();
        EXPECT_EQ(list.size(), 0);
        EXPECT_EQ(output.out, "");
    }
    {
        TextInput text("[ Group { } ]");
        MFNode list;
        list.record_texts();
        ASSERT_EQ(list.size(), 1);
        EXPECT_EQ(list.at(0)->node_text, "  Group { }");
    }
    {
        Vrml1Text text("[ Separator { } ]");
        vrml1::MFNode list;
        list.record_texts();
        ASSERT_EQ(list.size(), 1);
        EXPECT_EQ(list.at(0)->node_text, " Separator { }");
    }
}

}  // namespace
