#include "runtime/surface/CpuFeatures.h"

uint32_t CpuFeatures = 0;
