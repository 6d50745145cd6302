#pragma once
// Which image filter saves a grabbed page: chosen from the file name's
// extension among the image filters of the application's filter manager.

#include <cstdint>
#include <functional>

namespace halvane2 {

// The manager's answers the choice needs, by filter index.
struct FilterQueries {
  std::function<int32_t()> count;
  std::function<bool(int32_t index)> isImageFormat;
  // A list ending with a null pointer, or null for none.
  std::function<const char16_t* const*(int32_t index)> extensions;
  std::function<uint32_t(int32_t index)> id;
};

// The id of the first image filter listing the extension (compared as it is
// written), else of the last one listing "bmp" before that, else of filter 0;
// 0 without filters. The extension is the text after the last "." of the
// name, the whole name without one; a null name counts as empty.
uint32_t ChooseFilter(const FilterQueries& manager, const char16_t* fileName);

}  // namespace halvane2
