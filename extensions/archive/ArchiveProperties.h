#pragma once
// The archive object's property list for the host's property sheet. No
// run-time entry point hands it out; it is part of the object's declaration.

#include <cstdint>

struct PropertyRecord {
  uint32_t identifier;  // 0 ends the list
  const char* name;
  const char* description;
  uint32_t kind;  // the host's property kinds: 1 static text, 10 check box, 14 group
  uint32_t options;
  intptr_t creationParam;
};

// Five records and the zero record that ends the list.
extern const PropertyRecord ArchiveProperties[6];
