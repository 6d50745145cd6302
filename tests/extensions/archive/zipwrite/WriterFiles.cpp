/*
 * Supplies the writer tests with whole-file access, shell commands, little-endian reads and
 * reproducible sample data. File errors are reported as test failures without stopping the test.
 */
#include "WriterFiles.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << path;
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const Bytes& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  EXPECT_TRUE(out.good()) << path;
}

Bytes ToBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

int RunCommand(const std::string& command, std::string* output) {
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return -1;
  std::string text;
  char chunk[4096];
  // Reads to the end before pclose, so a command with much output cannot block on a full pipe.
  size_t n;
  while ((n = fread(chunk, 1, sizeof(chunk), pipe)) > 0) text.append(chunk, n);
  int status = pclose(pipe);
  if (output != nullptr) *output = text;
  // A command ended by a signal has no exit status and gives -1, like a failed popen.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Bytes 0x50 0x4B give 0x4B50. The checked at() throws on a truncated archive instead of reading
// past it.
uint16_t Le16(const Bytes& b, size_t at) { return static_cast<uint16_t>(b.at(at) | b.at(at + 1) << 8); }

uint32_t Le32(const Bytes& b, size_t at) { return Le16(b, at) | static_cast<uint32_t>(Le16(b, at + 2)) << 16; }

// On average one round in five adds 16 random bytes, the others a word, so the data compresses
// partly. The same size and seed give the same bytes; the last piece is cut to fit.
Bytes SampleData(size_t size, uint32_t seed) {
  static const char* const kWords[] = {"zip ", "entry ", "header\n", "central ", "data ", "0123", "\t", "name"};
  std::mt19937 rng(seed);
  Bytes b;
  while (b.size() < size) {
    if (rng() % 5 == 0) {
      for (int i = 0; i < 16; i++) b.push_back(static_cast<uint8_t>(rng()));
    } else {
      const char* w = kWords[rng() % 8];
      b.insert(b.end(), w, w + std::char_traits<char>::length(w));
    }
  }
  b.resize(size);
  return b;
}
