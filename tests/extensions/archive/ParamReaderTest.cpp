// An expression's parameters come first through GetFirstExpParam, then
// through GetNextExpParam, with the expression's own parameter passed back.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/ParamReader.h"

namespace {

// The host callbacks are plain functions that cannot capture anything, so they log here; the test
// clears the log before its first fetch.
std::vector<std::string> calls;

intptr_t First(RunObjectHeader*, intptr_t type, intptr_t param) {
  calls.push_back("first " + std::to_string(type) + " " + std::to_string(param));
  // Differs from the 20 of Next, so the value alone tells which callback served a fetch.
  return 10;
}

intptr_t Next(RunObjectHeader*, intptr_t type, intptr_t param) {
  calls.push_back("next " + std::to_string(type) + " " + std::to_string(param));
  return 20;
}

TEST(ParamReader, FetchesFirstThenNextUntilReset) {
  RunHeader header{};
  header.GetFirstExpParam = First;
  header.GetNextExpParam = Next;
  RunObjectHeader run{};
  run.runHeader = &header;
  ParamReader reader(&run);
  calls.clear();
  EXPECT_EQ(reader.Next(77, kExpParamText), 10);
  EXPECT_EQ(reader.Next(77, kExpParamInt), 20);
  reader.Reset();
  EXPECT_EQ(reader.Next(78, kExpParamInt), 10);
  // kExpParamText is passed on as type 1 and kExpParamInt as 0. The third fetch is a "first" again
  // only because of Reset, and carries its own parameter, 78.
  EXPECT_EQ(calls, (std::vector<std::string>{"first 1 77", "next 0 77", "first 0 78"}));
}

}  // namespace
