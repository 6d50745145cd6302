// Test data for the compression routines: text, runs and noise, so that
// every kind of deflate block appears.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

inline std::vector<uint8_t> MixedData(size_t size, uint32_t seed = 1) {
  std::mt19937 random(seed);
  std::vector<uint8_t> out;
  out.reserve(size);
  static const char kWords[] = "sound bank channel music sample volume pan frequency ";
  while (out.size() < size) {
    switch (random() % 3) {
      case 0:
        for (int i = 0; i < 300; ++i) out.push_back(uint8_t(kWords[random() % (sizeof kWords - 1)]));
        break;
      case 1:
        out.insert(out.end(), random() % 500, uint8_t(random()));
        break;
      default:
        for (int i = 0; i < 200; ++i) out.push_back(uint8_t(random()));
    }
  }
  out.resize(size);
  return out;
}
