// Export attributes of libkorvex.so.
//
// The library exports its ordinal thunks (see runtime/CMakeLists.txt) and the
// classes that outside modules derive from; everything else is hidden.
#pragma once

// Marks a class whose symbols (members, virtual table, type information)
// outside modules link against. korvex.map must list it too.
#define KORVEX_CLASS_API __attribute__((visibility("default")))
