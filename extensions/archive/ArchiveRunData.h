#pragma once
// The archive object's instance records: its edit data and its run data.

#include <cstddef>
#include <cstdint>

#include "archive/ParamReader.h"
#include "interface/ExtensionInterface.h"

// Edit-time record, 24 bytes; only the multi-threading byte is read at run time.
struct ArchiveEditData {
  EditDataHeader header;
  uint8_t multiThreading;  // nonzero: long actions run on worker threads
  uint8_t object21[3];
};
static_assert(offsetof(ArchiveEditData, multiThreading) == 20);
static_assert(sizeof(ArchiveEditData) == 24);

// Run data, 380 bytes: the host's header and areas, then the object's fields
// at 0x168. Packed to 4 so the block ends at 380 bytes behind the pointer.
#pragma pack(push, 4)
struct ArchiveRunData {
  RunObjectHeader header;
  uint8_t hostArea[0x168 - sizeof(RunObjectHeader)];
  ParamReader* paramReader;
  uint32_t multiThreading;  // the edit data's byte, zero-extended
  uint32_t unused174;       // neither read nor written
  uint32_t busy;            // nonzero while a worker thread of the instance runs
};
#pragma pack(pop)
static_assert(offsetof(ArchiveRunData, paramReader) == 0x168);
static_assert(offsetof(ArchiveRunData, multiThreading) == 0x170);
static_assert(offsetof(ArchiveRunData, busy) == 0x178);
static_assert(sizeof(ArchiveRunData) == 380);

inline ArchiveRunData* ArchiveRun(RunObjectHeader* run) { return reinterpret_cast<ArchiveRunData*>(run); }
