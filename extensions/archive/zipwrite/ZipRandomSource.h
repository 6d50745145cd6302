#pragma once
// Where the zip writer gets the random bytes of its encryption headers.

#include <cstddef>
#include <cstdint>

class ZipRandomSource {
 public:
  virtual ~ZipRandomSource() = default;
  // Fills `size` bytes of `dst`.
  virtual void Fill(uint8_t* dst, size_t size) = 0;
};

// The system's random source (getrandom); shared, stateless.
ZipRandomSource& SystemRandomSource();
