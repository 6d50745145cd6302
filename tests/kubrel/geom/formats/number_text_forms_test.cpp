// The number forms the text readers accept, and the values they give: each
// read through single precision from the longest run of number characters
// (at most 63 kept), with the C library's reading of that text.

#include "formats_test_support.h"

#include <cmath>
#include <functional>

namespace {

class NumberTextFormsTest : public InTempDir {};

struct FormCase {
    const char* text;
    float value;
};

const FormCase kForms[] = {
    {"1", 1},
    {"+1.5", 1.5f},
    {"-.5", -0.5f},
    {"5.", 5},
    {"1e3", 1000},
    {"2.5E-1", 0.25f},
    {"+2.5e+1", 25},
    {"1.5e", 1.5f},
    {"1.5e+", 1.5f},
    {"0x1A", 26},   // hexadecimal, as the C library reads it
    {"0x1.8", 1.5f},
    {"12abc", 12},
    {"--1", 0},
    {"+-1", 0},
    {"1-2", 1},
    {"0.1", 0.1f},
    {"1e-50", 0},
    {"000123.2500", 123.25f},
    // Just above the midpoint of 1 and the next float: the double nearest
    // is the midpoint itself, which single precision rounds to even.
    {"1.00000005960464477539062500000001", 1},
    {"1.0000000596046448", 1},
    {"1.0000000596046450", 1.00000011920928955f},
    // 61 digits after the point fill the 63 characters kept; the exponent
    // after them is dropped.
    {"0.1234567890123456789012345678901234567890123456789012345678901e5", 0.123456789f},
};

// One triangle whose first corner's x is the text, in each text format.
struct Format {
    const char* name;
    std::function<std::string(const std::string&)> model;
};

const Format kFormats[] = {
    {"ascii.stl",
     [](const std::string& x) {
         return "solid t\nfacet normal 0 0 1\n outer loop\n  vertex " + x +
                " 0 0\n  vertex 1 0 0\n  vertex 0 1 0\n endloop\nendfacet\nendsolid t\n";
     }},
    {"model.obj", [](const std::string& x) { return "v " + x + " 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"; }},
    {"model.off", [](const std::string& x) { return "OFF\n3 1 0\n" + x + " 0 0\n1 0 0\n0 1 0\n3 0 1 2\n"; }},
};

TEST_F(NumberTextFormsTest, EachFormReadsAsTheCLibraryReadsItsText)
{
    for (const Format& format : kFormats) {
        for (const FormCase& c : kForms) {
            SCOPED_TRACE(std::string(format.name) + ": " + c.text);
            Loaded model(format.name, format.model(c.text));
            ASSERT_EQ(model.result, 1);
            ASSERT_FALSE(model.mesh->vertices.empty()) << model.out;
            const double x = model.mesh->vertices.position(0).x;
            EXPECT_EQ(x, double(c.value));
            EXPECT_EQ(std::signbit(x), std::signbit(c.value));
        }
    }
}

}  // namespace
