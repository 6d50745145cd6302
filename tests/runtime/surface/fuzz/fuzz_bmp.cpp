// BMP files and bitmap resources from outside: whatever the readers accept
// or refuse, nothing is read past the input and nothing leaks.
#include <cstdio>
#include <string>
#include <unistd.h>

#include "platform/modules/BitmapResources.h"
#include "runtime/core/ModePalettes.h"
#include "runtime/surface/BufferSurface.h"
#include "runtime/surface/SurfaceHandle.h"
#include "runtime/surface/SurfacePrototypes.h"

namespace {

// Feeds each input to the bitmap loaders twice per depth, once as a module resource from memory
// and once as a file. The entry point writes the file, runs the depths 8, 16, 24 and 32, then
// clears the resources and removes the file.
void LoadInto(int32_t depth, const std::string& path, const uint8_t* data, size_t size) {
  cSurfaceHandle handle;
  cBufferSurface prototype;
  prototype.SetDepthAndPalette(depth);
  SetSurfacePrototype(&handle, prototype.Create(2, 2));
  auto* module = reinterpret_cast<platform::HINSTANCE>(uintptr_t(1));
  platform::SetModuleBitmap(module, 1, data, size);
  handle.LoadBMPResource(module, 1, depth == 8 ? 1 : 0);
  handle.LoadBMPA(path.c_str(), 4);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Registered once per process, before the first 8-bit prototype asks for its palette.
  static const bool registered = (korvex::RegisterPaletteThread(), true);
  (void)registered;
  // The process id keeps fuzzers running side by side from overwriting each other's file.
  static const std::string path = "/tmp/fuzz_bmp_" + std::to_string(getpid()) + ".bmp";
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  for (int32_t depth : {8, 16, 24, 32}) LoadInto(depth, path, data, size);
  platform::ClearModuleBitmaps();
  std::remove(path.c_str());
  return 0;
}
