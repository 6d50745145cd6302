// The image filter chosen for a grab from the file name's extension.

#include <gtest/gtest.h>

#include <vector>

#include "halvane2/FilterChoice.h"

using namespace halvane2;

namespace {

struct Filter {
  bool image;
  std::vector<const char16_t*> extensions;  // empty: the plug-in lists none
  uint32_t id;
};

// A manager answering from `filters`; counts the questions about filters.
struct FakeManager {
  explicit FakeManager(std::vector<Filter> all = {}) : filters(std::move(all)) {}
  std::vector<Filter> filters;
  std::vector<std::vector<const char16_t*>> lists;
  int asked = 0;

  FilterQueries Queries() {
    lists.clear();
    for (const Filter& f : filters) {
      lists.push_back(f.extensions);
      lists.back().push_back(nullptr);
    }
    return {[this] { return static_cast<int32_t>(filters.size()); },
            [this](int32_t i) { ++asked; return filters[i].image; },
            [this](int32_t i) -> const char16_t* const* {
              ++asked;
              return filters[i].extensions.empty() ? nullptr : lists[i].data();
            },
            [this](int32_t i) { return filters[i].id; }};
  }
};

TEST(FilterChoice, ExtensionsCompareAsWrittenAndFallBackToTheLastBmpFilter) {
  FakeManager manager{{{true, {u"jpg"}, 100},
                       {true, {u"bmp"}, 101},
                       {false, {u"png", u"bmp"}, 102},  // not an image filter
                       {true, {u"png", u"bmp"}, 103},
                       {true, {u"bmp"}, 104},
                       {true, {}, 105},
                       {true, {u"png"}, 106}}};
  const FilterQueries queries = manager.Queries();
  const struct {
    const char16_t* name;
    uint32_t id;
  } cases[] = {
      {u"page.png", 103},       // the first image filter listing png
      {u"page.PNG", 104},       // no match: the last image filter listing bmp
      {u"a.tar.jpg", 100},      // after the last dot
      {u"jpg", 100},            // no dot: the whole name
      {u"page.gif", 104},
      {u"page.", 104},
      {nullptr, 104},
      {u"C:\\dir.v2\\shot.bmp", 101},
  };
  for (const auto& c : cases) EXPECT_EQ(ChooseFilter(queries, c.name), c.id) << (c.name ? "named" : "null");
}

TEST(FilterChoice, WithoutBmpFilter0AndWithoutFiltersNoId) {
  FakeManager some{{{true, {u"jpg"}, 7}, {true, {u"tif"}, 8}, {false, {u"bmp"}, 9}}};
  EXPECT_EQ(ChooseFilter(some.Queries(), u"page.png"), 7u);

  FakeManager none;
  EXPECT_EQ(ChooseFilter(none.Queries(), u"page.bmp"), 0u);
  EXPECT_EQ(none.asked, 0) << "nothing is asked without filters";
}

}  // namespace
