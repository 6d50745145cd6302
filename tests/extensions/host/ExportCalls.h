/*
 * Describes the entry points of an extension object as data, so that a test can walk one table
 * instead of naming each stub. A row's word count tells CallIntStub which signature to use for an
 * address the test has looked up, and its answer and value tell what must come back. The stub
 * table and the list of entry points with bodies can also be held against the set that
 * ExportedFunctions reads from a built module.
 */
#pragma once
// The entry points every extension object exports, and calls to its stubs
// through their addresses, for tables of stubs.

#include <cstdint>
#include <set>
#include <string>

#include "interface/ExtensionExports.h"

// How a stub answers: an int32 result, a null pointer, or nothing at all.
enum class StubAnswer { Int, Null, Nothing };

// The word count must equal the stub's real number of parameters, because calls go through a cast
// address and the compiler can't check them. The value counts only for Int answers; Null and
// Nothing rows just carry 0. For example, the CreateObject row means a call with three words that
// must return -1.
struct StubCase {
  const char* name;
  int words;  // pointer-sized arguments
  StubAnswer answer;
  int32_t value;  // for StubAnswer::Int
};

// Every stub the shared library defines, with its fixed answer.
inline constexpr StubCase kStubCases[] = {
    {"CreateObject", 3, StubAnswer::Int, -1},
    {"GetConditionCodeFromMenu", 2, StubAnswer::Int, -1},
    {"GetActionCodeFromMenu", 2, StubAnswer::Int, -1},
    {"GetExpressionCodeFromMenu", 2, StubAnswer::Int, -1},
    {"LoadObject", 4, StubAnswer::Int, 0},
    {"EditObject", 4, StubAnswer::Int, 0},
    {"GetFilters", 4, StubAnswer::Int, 0},
    {"GetConditionMenu", 3, StubAnswer::Int, 0},
    {"GetActionMenu", 3, StubAnswer::Int, 0},
    {"GetExpressionMenu", 3, StubAnswer::Int, 0},
    {"GetPropValue", 3, StubAnswer::Int, 0},
    {"GetPropCheck", 3, StubAnswer::Int, 0},
    {"GetPropCreateParam", 3, StubAnswer::Int, 0},
    {"EditProp", 3, StubAnswer::Int, 0},
    {"IsTransparent", 5, StubAnswer::Int, 0},
    {"UsesFile", 2, StubAnswer::Int, 0},
    {"GetTextCaps", 2, StubAnswer::Int, 0},
    {"GetTextAlignment", 2, StubAnswer::Int, 0},
    {"GetTextClr", 2, StubAnswer::Int, 0},
    {"GetConditionInfos", 2, StubAnswer::Int, 0},
    {"GetActionInfos", 2, StubAnswer::Int, 0},
    {"GetExpressionInfos", 2, StubAnswer::Int, 0},
    {"UpdateEditStructure", 2, StubAnswer::Int, 0},
    {"PauseRunObject", 1, StubAnswer::Int, 0},
    {"ContinueRunObject", 1, StubAnswer::Int, 0},
    {"GetDebugTree", 1, StubAnswer::Int, 0},
    {"GetDependencies", 0, StubAnswer::Null, 0},
    {"GetHelpFileName", 0, StubAnswer::Null, 0},
    {"GetProperties", 3, StubAnswer::Int, 1},
    {"IsPropEnabled", 3, StubAnswer::Int, 1},
    {"GetTextFont", 5, StubAnswer::Int, 1},
    {"SetTextFont", 4, StubAnswer::Int, 1},
    {"GetObjInfos", 7, StubAnswer::Nothing, 0},
    {"GetConditionTitle", 5, StubAnswer::Nothing, 0},
    {"GetActionTitle", 5, StubAnswer::Nothing, 0},
    {"GetParameterString", 5, StubAnswer::Nothing, 0},
    {"GetExpressionParam", 5, StubAnswer::Nothing, 0},
    {"PutObject", 4, StubAnswer::Nothing, 0},
    {"RemoveObject", 4, StubAnswer::Nothing, 0},
    {"GetObjectRect", 4, StubAnswer::Nothing, 0},
    {"UpdateFileNames", 4, StubAnswer::Nothing, 0},
    {"GetConditionString", 4, StubAnswer::Nothing, 0},
    {"GetActionString", 4, StubAnswer::Nothing, 0},
    {"GetExpressionString", 4, StubAnswer::Nothing, 0},
    {"GetExpressionTitle", 4, StubAnswer::Nothing, 0},
    {"SetPropValue", 4, StubAnswer::Nothing, 0},
    {"SetPropCheck", 4, StubAnswer::Nothing, 0},
    {"ReleasePropCreateParam", 4, StubAnswer::Nothing, 0},
    {"UnloadObject", 3, StubAnswer::Nothing, 0},
    {"PrepareToWriteObject", 3, StubAnswer::Nothing, 0},
    {"CreateFromFile", 3, StubAnswer::Nothing, 0},
    {"DuplicateObject", 3, StubAnswer::Nothing, 0},
    {"SetTextAlignment", 3, StubAnswer::Nothing, 0},
    {"SetTextClr", 3, StubAnswer::Nothing, 0},
    {"InitParameter", 3, StubAnswer::Nothing, 0},
    {"EditParameter", 3, StubAnswer::Nothing, 0},
    {"StartFrame", 3, StubAnswer::Nothing, 0},
    {"EndFrame", 3, StubAnswer::Nothing, 0},
    {"ReleaseProperties", 3, StubAnswer::Nothing, 0},
    {"GetDebugItem", 3, StubAnswer::Nothing, 0},
    {"StartApp", 2, StubAnswer::Nothing, 0},
    {"EndApp", 2, StubAnswer::Nothing, 0},
    {"EditDebugItem", 2, StubAnswer::Nothing, 0},
};

// The entry points with bodies, present in every object.
inline constexpr const char* kBodyExports[] = {
    "GetInfos",        "GetRunObjectInfos", "GetRunObjectDataSize", "Initialize",       "Free",
    "CreateRunObject", "DestroyRunObject",  "HandleRunObject",      "DisplayRunObject",
};

// Calls a stub that returns int32 with `words` arbitrary arguments.
inline int32_t CallIntStub(void* fn, int words) {
  // The values mix small, negative, zero and large words, so an answer that depends on an argument
  // is likely to show. None is a usable address, so this call suits only functions that don't
  // follow their arguments as pointers.
  const intptr_t a = 0x1234, b = -7, c = 0, d = 99, e = 0x7FFF, f = 1, g = 2;
  // Each case casts to a signature with exactly that many words. The Int rows of the table use one
  // to five; its only row with seven words answers Nothing, and those with none answer Null. A new
  // Int row with another count needs a case here.
  switch (words) {
    case 1: return reinterpret_cast<int32_t (*)(intptr_t)>(fn)(a);
    case 2: return reinterpret_cast<int32_t (*)(intptr_t, intptr_t)>(fn)(a, b);
    case 3: return reinterpret_cast<int32_t (*)(intptr_t, intptr_t, intptr_t)>(fn)(a, b, c);
    case 4: return reinterpret_cast<int32_t (*)(intptr_t, intptr_t, intptr_t, intptr_t)>(fn)(a, b, c, d);
    case 5:
      return reinterpret_cast<int32_t (*)(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t)>(fn)(a, b, c, d, e);
    case 7:
      return reinterpret_cast<int32_t (*)(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t)>(
          fn)(a, b, c, d, e, f, g);
    // No row expects this value, as the table holds only -1, 0 and 1, so a count without a case
    // shows up as a wrong answer and not as a pass.
    default: return INT32_MIN;
  }
}

// The functions a module exports by name (libstdc++'s unique template objects aside).
std::set<std::string> ExportedFunctions(const std::string& modulePath);
