#pragma once
// Test helpers: writing an archive to any of the writer's outputs and taking
// the result apart record by record.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "WriterFiles.h"
#include "archive/zipwrite/ZipWriter.h"

enum class Output { kFile, kMemory, kPipe };

// Creates a writer on `output` (a file or pipe in `dir`, or 16 MB of memory),
// runs `adds` on it, finishes it and returns the archive's bytes. The pipe
// output cannot be positioned.
Bytes WriteArchive(Output output, const char* password, const ScratchDir& dir,
                   const std::function<void(ZipWriter*)>& adds);

// One entry as found by walking the central directory.
struct ParsedEntry {
  size_t central_at;       // offset of its central header
  size_t local_at;         // offset of its local header
  size_t data_at;          // offset of its data (encryption header included)
  std::string name;
  uint16_t central_flags, local_flags, method;
  uint32_t crc, compressed_size, uncompressed_size, external_attributes, dos_time;
  uint32_t local_crc;
  bool has_descriptor;     // a data descriptor with the central values follows the data
};

// Walks the end record and the central directory; fails the test on any
// inconsistency it can see.
std::vector<ParsedEntry> ParseArchive(const Bytes& archive);
