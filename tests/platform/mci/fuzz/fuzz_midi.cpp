// MIDI files from outside: whatever the reader accepts or refuses, it reads
// nothing past the file and ends.
#include <vector>

#include "platform/mci/Mci.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> file(data, data + size);
  platform::DWORD length_ms = 0;
  platform::MidiFileLengthMs(file, &length_ms);
  return 0;
}
