#pragma once
// ParamReader: fetches an expression's parameters in order through the host.
// The first fetch after Reset calls GetFirstExpParam, every later one
// GetNextExpParam.

#include <cstdint>

#include "interface/ExtensionInterface.h"

struct ParamReader {
  using Fetch = intptr_t (*)(ParamReader* reader, intptr_t expressionParam, intptr_t type);

  explicit ParamReader(RunObjectHeader* run);

  // Back to the first parameter; every expression starts with it.
  void Reset();
  // The next parameter: type kExpParamText (the text's address) or kExpParamInt.
  intptr_t Next(intptr_t expressionParam, intptr_t type) { return fetch(this, expressionParam, type); }

  RunObjectHeader* run;
  Fetch fetch;
};
