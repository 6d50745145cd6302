// wav.sft: a sound filter plug-in reading PCM WAV files.
#include "tests/runtime/sound/plugins/WavReader.h"

// C linkage keeps the names unmangled, so they can be looked up as written; default visibility
// exports them even from a build that hides symbols.
#define PLUGIN_ENTRY extern "C" __attribute__((visibility("default")))

PLUGIN_ENTRY int32_t CanReadFile(CInputFile* file) { return WavReader::CanRead(file); }
// Converted to the base class first, because the void pointer no longer tells which class it
// points to.
PLUGIN_ENTRY void* CreateFilter(uint32_t) { return static_cast<CSoundFilter*>(new WavReader); }
PLUGIN_ENTRY uint32_t GetFilterID() { return 0x57415645; }
PLUGIN_ENTRY const char* GetFilterName() { return "WAV"; }
PLUGIN_ENTRY uint32_t GetPriority() { return 8192; }
PLUGIN_ENTRY const char* const* GetFilterExts() {
  // The null pointer ends the list.
  static const char* const exts[] = {"wav", nullptr};
  return exts;
}
