// The neighbourhood callbacks of BlitWithCallbackEx that smooth the edges of
// a transparent shape (3 x 3 kernels: index 4 the centre, 1 and 7 above and
// below, 3 and 5 left and right).
#pragma once

#include <cstdint>

// (destination neighbourhood, source neighbourhood, user value) -> colour;
// neighbourhoods are kernel width x height colour values, row by row.
using NeighbourhoodCallback = uint32_t (*)(const uint32_t* dst, const uint32_t* src, uintptr_t user_value);

// Blends the destination centre with its neighbours where the source centre
// is the key and the shape edge passes; key is a colour value.
uint32_t SmoothEdgeByKey(const uint32_t* dst, const uint32_t* src, uintptr_t key);
// As SmoothEdgeByKey with key 0; a nonzero colour first replaces destination zeros.
uint32_t SmoothEdgeByZero(const uint32_t* dst, const uint32_t* src, uintptr_t colour);

// The effect word and parameter of a blit or stretch, reduced to an effect
// number 0-12 and its parameter.
struct DecodedEffect {
  bool draws;  // false: the call has no visible result
  int32_t effect;
  uint32_t parameter;
};
DecodedEffect DecodeEffect(int32_t effect_word, uintptr_t parameter);
