// zlib is linked whole for the exported functions; its version is checked
// where the library starts using it.
#include <zlib.h>

static_assert(sizeof(z_crc_t) == 4, "get_crc_table is exported with 32-bit entries");
