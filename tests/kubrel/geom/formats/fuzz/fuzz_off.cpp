/*
 * Loads each libFuzzer input as a temporary file through OffMeshFile.
 */
#include "fuzz_reader.h"

#include "geom/formats/OffMeshFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return load_fuzz_input<OffMeshFile>(data, size, "off");
}
