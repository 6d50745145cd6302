/*
 * Picks a filter in one pass over the manager's image filters, returning at the first match and
 * remembering a bmp filter as fallback.
 */
#include "halvane2/FilterChoice.h"

#include <string_view>

namespace halvane2 {

uint32_t ChooseFilter(const FilterQueries& manager, const char16_t* fileName) {
  std::u16string_view extension = fileName ? fileName : u"";
  if (const size_t dot = extension.rfind(u'.'); dot != std::u16string_view::npos) {
    extension.remove_prefix(dot + 1);
  }
  const int32_t count = manager.count();
  if (count <= 0) return 0;
  int32_t chosen = 0;
  for (int32_t index = 0; index < count; ++index) {
    if (!manager.isImageFormat(index)) continue;
    const char16_t* const* list = manager.extensions(index);
    for (; list && *list; ++list) {
      // Noted before the match test and overwritten by later ones: with png, bmp and jpg filters,
      // "a.tga" ends with index 1.
      if (std::u16string_view(*list) == u"bmp") chosen = index;
      if (std::u16string_view(*list) == extension) return manager.id(index);
    }
  }
  return manager.id(chosen);
}

}  // namespace halvane2
