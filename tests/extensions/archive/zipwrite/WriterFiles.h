#pragma once
// Test helpers: a scratch folder per test, whole-file access, external
// commands, and little-endian fields of zip records.

#include "InTempDir.h"

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// A fresh folder of the test's own, removed with its contents.
class ScratchDir {
 public:
  std::string Path(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }

 private:
  TempFolder folder_;
  std::string path_ = folder_.path().string();
};

Bytes ReadFile(const std::string& path);
void WriteFile(const std::string& path, const Bytes& data);
Bytes ToBytes(const std::string& text);

// Runs `command` through the shell; returns its exit status and, in
// `*output`, what it printed on both streams.
int RunCommand(const std::string& command, std::string* output = nullptr);

uint16_t Le16(const Bytes& b, size_t at);
uint32_t Le32(const Bytes& b, size_t at);

// A reproducible mix of text-like and random bytes.
Bytes SampleData(size_t size, uint32_t seed);
