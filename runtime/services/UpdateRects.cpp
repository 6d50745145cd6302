// ALGORITHM: by union, a new rectangle swallows every listed one it overlaps
// strictly (touching edges do not count), each swallowed rectangle leaving
// the list (the last one takes its place) and the scan starting over, so the
// list never holds two overlapping rectangles. By containment, a rectangle
// inside a listed one is dropped and one that holds a listed one replaces it.
#include "runtime/services/UpdateRects.h"

#include <algorithm>

#include "runtime/services/AppWindow.h"

namespace korvex {
namespace {

using platform::RECT;

bool Inside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

bool Overlap(const RECT& a, const RECT& b) {
  return a.left < b.right && a.right > b.left && a.top < b.bottom && a.bottom > b.top;
}

RECT Union(const RECT& a, const RECT& b) {
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}

void Append(UpdateRectList* list, const RECT& r) {
  if (list->count >= kUpdateRectCapacity) {
    list->rects[0] = Union(list->rects[0], r);
    return;
  }
  list->rects[list->count++] = r;
}

void AddByContainment(UpdateRectList* list, const RECT& r) {
  for (int32_t i = 0; i < list->count; ++i) {
    if (Inside(r, list->rects[i])) return;
    if (Inside(list->rects[i], r)) {
      list->rects[i] = r;
      return;
    }
  }
  Append(list, r);
}

void AddByUnion(UpdateRectList* list, RECT r) {
  for (int32_t i = 0; i < list->count;) {
    if (!Overlap(r, list->rects[i])) {
      ++i;
      continue;
    }
    r = Union(r, list->rects[i]);
    list->rects[i] = list->rects[--list->count];
    i = 0;
  }
  Append(list, r);
}

}  // namespace

void AddUpdateRect(AppWindow* window, const RECT* rect) {
  if (!window || !window->update_list) return;
  if (window->context && (window->context->mode_word & 0x10)) return;
  UpdateRectList* list = window->update_list;
  if (!rect) {
    list->count = 1;
    list->rects[0] = RECT{0, 0, window->area_width, window->area_height};
    return;
  }
  const RECT r{std::min(rect->left, rect->right), std::min(rect->top, rect->bottom),
               std::max(rect->left, rect->right), std::max(rect->top, rect->bottom)};
  if (window->kind_flags & kKindContainment) {
    AddByContainment(list, r);
  } else {
    AddByUnion(list, r);
  }
}

void AddUpdateRectXY(AppWindow* window, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  const RECT r{left, top, right, bottom};
  AddUpdateRect(window, &r);
}

void ClearUpdateRects(AppWindow* window) {
  if (window && window->update_list) window->update_list->count = 0;
}

UpdateRectList* GetUpdateRectList(AppWindow* window) { return window ? window->update_list : nullptr; }

}  // namespace korvex
