// In C: the system header that answers is not valid C++ for every compiler.
#include "runtime/surface/WideLanes.h"

#include <sys/platform/x86.h>

int WideLanesActive(void) { return CPU_FEATURE_ACTIVE(AVX2); }
