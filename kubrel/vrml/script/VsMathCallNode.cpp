/*
 * Turns a Math member into an expression node that computes a double and hands it out through one
 * SFFloat. parse looks the name up among the functions first, then the constants, and leaves
 * behind either one function pointer or the constant's value. evaluate later goes by which pointer
 * is set and fetches as many arguments as that kind takes. Because the same field is returned each
 * time, a pointer from an earlier evaluation shows the newest result.
 */
#include "vrml/script/VsMathCallNode.h"

#include "file/Tokenfile.h"
#include "vrml/fields/SFFields.h"
#include "vrml/script/VsParser.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

double math_abs(double a) { return std::fabs(a); }
double math_acos(double a) { return std::acos(a); }
double math_asin(double a) { return std::asin(a); }
double math_atan(double a) { return std::atan(a); }
double math_ceil(double a) { return std::ceil(a); }
double math_cos(double a) { return std::cos(a); }
double math_exp(double a) { return std::exp(a); }
double math_floor(double a) { return std::floor(a); }
double math_log(double a) { return std::log(a); }
// When the comparison fails the second argument wins, here and in math_min, so a NaN first
// argument is dropped (NaN, 1 gives 1) while a NaN second one is returned.
double math_max(double a, double b) { return a > b ? a : b; }
double math_min(double a, double b) { return b > a ? a : b; }
double math_pow(double a, double b) { return std::pow(a, b); }
// A generator of range 0 to 32767 (the C standard's portable one) that is
// never seeded: every run yields the same sequence, and values stay within
// 0 to 1 whatever the C library's RAND_MAX.
double math_random()
{
    static uint32_t next = 1;
    // Unsigned arithmetic wraps modulo 2^32, which the generator relies on. The first call makes
    // next 1103527590; divided by 65536 that is 16838, so the result is 16838 / 32767, about
    // 0.514.
    next = next * 1103515245u + 12345u;
    return ((next / 65536u) % 32768u) / 32767.0;
}
// Halves go up, towards positive infinity: 2.5 gives 3 and -2.5 gives -2, where std::round would
// give -3.
double math_round(double a) { return std::floor(a + 0.5); }
double math_sin(double a) { return std::sin(a); }
double math_sqrt(double a) { return std::sqrt(a); }
double math_tan(double a) { return std::tan(a); }

// Each row of the table fills exactly one of the three pointers, and that choice is what tells
// evaluate the number of arguments.
struct MathFunction {
    const char* name;
    double (*f0)();
    double (*f1)(double);
    double (*f2)(double, double);
};
// Compared in this order.
const MathFunction kFunctions[] = {
    {"abs", nullptr, math_abs, nullptr},     {"acos", nullptr, math_acos, nullptr},
    {"asin", nullptr, math_asin, nullptr},   {"atan", nullptr, math_atan, nullptr},
    {"ceil", nullptr, math_ceil, nullptr},   {"cos", nullptr, math_cos, nullptr},
    {"exp", nullptr, math_exp, nullptr},     {"floor", nullptr, math_floor, nullptr},
    {"log", nullptr, math_log, nullptr},     {"max", nullptr, nullptr, math_max},
    {"min", nullptr, nullptr, math_min},     {"pow", nullptr, nullptr, math_pow},
    {"random", math_random, nullptr, nullptr}, {"round", nullptr, math_round, nullptr},
    {"sin", nullptr, math_sin, nullptr},     {"sqrt", nullptr, math_sqrt, nullptr},
    {"tan", nullptr, math_tan, nullptr},
};

struct MathConstant {
    const char* name;
    double value;
};
const MathConstant kConstants[] = {
    {"E", 2.718281828459045},        {"LN10", 2.302585092994046}, {"LN2", 0.6931471805599453},
    {"PI", 3.141592653589793},       {"SQRT1_2", 0.7071067811865476},
    {"SQRT2", 1.4142135623730951},
};

}  // namespace

VsMathCallNode::VsMathCallNode() : result(new SFFloat(0)) {}

VsMathCallNode::~VsMathCallNode()
{
    delete result;
}

void VsMathCallNode::parse(VsParser& parser)
{
    parser.expect("Math");
    parser.expect(".");
    char name[Tokenfile::token_size];
    parser.peek(name);
    for (const MathFunction& f : kFunctions) {
        if (std::strcmp(name, f.name) != 0)
            continue;
        parser.read(name);
        // The node starts out as a constant, so only a matched function clears this flag; evaluate
        // tests it before any pointer.
        constant = 0;
        function0 = f.f0;
        function1 = f.f1;
        function2 = f.f2;
        // Takes however many arguments the script wrote; the number the function needs is asked
        // for only in evaluate.
        parser.parse_argument_list(this);
        return;
    }
    for (const MathConstant& c : kConstants) {
        if (std::strcmp(name, c.name) == 0) {
            parser.read(name);
            result->value = c.value;
            return;
        }
    }
    parser.report("Unknown Math object function");
    result->value = 0;
}

Field* VsMathCallNode::evaluate()
{
    if (constant)
        return result;
    double a[2];
    if (function0) {
        result->value = function0();
    } else if (function1) {
        if (!numeric_arguments(1, "a Math function", a))
            return nullptr;
        result->value = function1(a[0]);
    } else {
        // Reaching this branch means function2 is set, since a cleared constant flag comes with
        // one filled pointer and the other two were tested above.
        if (!numeric_arguments(2, "a Math function", a))
            return nullptr;
        result->value = function2(a[0], a[1]);
    }
    return result;
}
