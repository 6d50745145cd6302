#pragma once
// The resources a host reads from every extension object (the objects never
// read them): string entry 1, the family marker "TZ2"; entry 2, the object's
// display name; and the 4-byte RCDATA resource 200, the same in every object.
//
// An object defines one ObjectResources at namespace scope in its module: the
// resources are registered under the module's handle (the one the host's
// LoadLibrary gives) while the module is loaded.

#include <cstdint>

#include "platform/base/Types.h"

inline constexpr platform::UINT kFamilyMarkerString = 1;
inline constexpr platform::UINT kDisplayNameString = 2;
inline constexpr char16_t kFamilyMarker[] = u"TZ2";
inline constexpr uint16_t kHostDataResource = 200;
// The value of RCDATA 200 is the host's to define; every object carries this
// one, as a 32-bit little-endian word.
inline constexpr uint32_t kHostDataValue = 1;

class ObjectResources {
 public:
  explicit ObjectResources(const char16_t* display_name);
  ~ObjectResources();
  ObjectResources(const ObjectResources&) = delete;
  ObjectResources& operator=(const ObjectResources&) = delete;

  platform::HMODULE module() const { return module_; }

 private:
  platform::HMODULE module_;
};
