// The image filter manager through the exports, with the probe plug-ins.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FilterTestSupport.h"

namespace {

using namespace filters_test;

class FilterMgrTest : public ::testing::Test {
 protected:
  KorvexHost host;
  FilterApi api{host};

  std::vector<uint32_t> Ids(CImageFilterMgr* manager) {
    std::vector<uint32_t> ids;
    for (int32_t i = 0; i < api.count(manager); ++i) ids.push_back(api.id(manager, i));
    return ids;
  }
};

template <typename Char>
std::vector<std::basic_string<Char>> Texts(const Char* const* array) {
  std::vector<std::basic_string<Char>> out;
  for (; array && *array; ++array) out.emplace_back(*array);
  return out;
}

// Ascending priority; among equals the later-loaded (later by name) first;
// libraries that do not load or lack CreateFilter are skipped.
TEST_F(FilterMgrTest, LoadsSortedByPriority) {
  PluginFolder folder({{"a.ift", "probe_p100a"},
                       {"b.ift", "probe_pdefault"},
                       {"c.ift", "probe_p50"},
                       {"d.ift", "probe_p100b"},
                       {"e.ift", "probe_no_create"},
                       {"x.ift", ""},
                       {"z.txt", "probe_p50"}});
  const std::vector<uint32_t> expected = {Id("P50 "), Id("P1b "), Id("P1a "), Id("Pdef")};
  Manager manager(api, folder.path());
  EXPECT_EQ(Ids(manager.get()), expected);

  // With a trailing separator, through the 8-bit form, and with a pattern.
  api.load_a(manager.get(), (folder.path() + "/").c_str(), 0);
  EXPECT_EQ(Ids(manager.get()), expected);
  const std::u16string wide = U16(folder.path());
  api.load_pattern_w(manager.get(), wide.c_str(), u"a*", 0);
  EXPECT_EQ(Ids(manager.get()), (std::vector<uint32_t>{Id("P1a ")}));

  // A null folder or an over-long search text leaves an empty list.
  api.load_w(manager.get(), nullptr, 0);
  EXPECT_EQ(api.count(manager.get()), 0);
  const std::u16string deep = wide + u"/" + std::u16string(260, u'd');
  api.load_w(manager.get(), deep.c_str(), 0);
  EXPECT_EQ(api.count(manager.get()), 0);
}

// Texts in the other form are converted once and cached; paths are the
// folder, one separator and the file name.
TEST_F(FilterMgrTest, TextsInBothForms) {
  PluginFolder folder({{"a.ift", "probe_name_a"}, {"b.ift", "probe_exts_w"}});
  Manager manager(api, folder.path());
  CImageFilterMgr* m = manager.get();
  ASSERT_EQ(api.count(m), 2);
  const int32_t named = api.index(m, Id("NamA"));
  const int32_t wide = api.index(m, Id("ExtW"));

  const char16_t* name = api.name_w(m, named);
  EXPECT_EQ(std::u16string(name), u"Probe NamA");
  EXPECT_EQ(api.name_w(m, named), name);
  EXPECT_STREQ(api.name_a(m, named), "Probe NamA");
  EXPECT_STREQ(api.name_a(m, wide), "Wide probe");

  const char* const* exts = api.exts_a(m, wide);
  EXPECT_EQ(Texts(exts), (std::vector<std::string>{"prb", "probe"}));
  EXPECT_EQ(api.exts_a(m, wide), exts);
  EXPECT_EQ(Texts(api.exts_w(m, named)), (std::vector<std::u16string>{u"prb", u"probe"}));
  EXPECT_EQ(Texts(api.deps_w(m, named)), (std::vector<std::u16string>{u"dep-a.dll"}));

  EXPECT_EQ(std::string(api.file_name_a(m, wide)), folder.File("b.ift"));
  EXPECT_EQ(std::u16string(api.file_name_w(m, named)), U16(folder.File("a.ift")));
}

// An index outside the list gives the empty answer of each accessor.
TEST_F(FilterMgrTest, IndexOutsideTheList) {
  PluginFolder folder({{"a.ift", "probe_p50"}});
  Manager manager(api, folder.path());
  CImageFilterMgr* m = manager.get();
  for (int32_t index : {-1, 1, 1000}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(api.id(m, index), 0u);
    EXPECT_STREQ(api.name_a(m, index), "");
    EXPECT_EQ(std::u16string(api.name_w(m, index)), u"");
    EXPECT_STREQ(api.file_name_a(m, index), "");
    EXPECT_EQ(api.exts_a(m, index)[0], nullptr);
    EXPECT_EQ(api.deps_w(m, index)[0], nullptr);
    EXPECT_EQ(api.create_by_index(m, index), nullptr);
    EXPECT_EQ(api.is_image(m, index), 0);
    api.remove(m, index);
  }
  EXPECT_EQ(api.count(m), 1);
  EXPECT_EQ(api.index(m, Id("none")), -1);

  // A manager that never loaded answers as an empty one.
  Manager fresh(api);
  EXPECT_EQ(api.count(fresh.get()), 0);
  EXPECT_EQ(api.create_by_id(fresh.get(), kBmpId), nullptr);
  EXPECT_STREQ(api.name_a(fresh.get(), 0), "");
}

// The lower index of a repeated id; creation by id and by file; removal.
TEST_F(FilterMgrTest, CreatesByIdFileAndIndex) {
  PluginFolder folder({{"a.ift", "probe_dup"}, {"b.ift", "probe_p50"}, {"c.ift", "bmp"}, {"d.ift", "ppm"}});
  Manager manager(api, folder.path());
  CImageFilterMgr* m = manager.get();
  EXPECT_EQ(api.index(m, Id("P50 ")), 0);
  EXPECT_EQ(api.file_name_a(m, 0), folder.File("b.ift"));

  auto* filter = static_cast<CFilterImpl*>(api.create_by_id(m, kPpmId));
  ASSERT_NE(filter, nullptr);
  EXPECT_EQ(filter->GetFilterID(), kPpmId);
  filter->Release();
  EXPECT_EQ(api.is_image(m, api.index(m, kPpmId)), 1);
  EXPECT_EQ(api.is_animation(m, api.index(m, kPpmId)), 1);
  EXPECT_EQ(api.is_animation(m, api.index(m, kBmpId)), 0);

  // Probes see the file from where it stands and leave it there.
  CInputMemFile* file = api.new_input_mem_file();
  const std::string bytes = "xxPRB";
  ASSERT_EQ(api.input_mem_open(file, bytes.data(), uint32_t(bytes.size())), 0u);
  api.input_mem_seek(file, 2, 0);
  filter = static_cast<CFilterImpl*>(api.create_for_file(m, file));
  ASSERT_NE(filter, nullptr);
  EXPECT_EQ(filter->GetFilterID(), Id("P50 "));
  filter->Release();
  EXPECT_EQ(api.input_mem_seek(file, 0, 1), 2u);
  EXPECT_EQ(api.can_read(m, 1, file), 1);
  EXPECT_EQ(api.can_read(m, api.index(m, kBmpId), file), 0);
  EXPECT_EQ(api.input_mem_seek(file, 0, 1), 2u);
  api.input_mem_seek(file, 0, 0);
  EXPECT_EQ(api.create_for_file(m, file), nullptr);
  api.delete_input(file);

  api.remove(m, 0);
  EXPECT_EQ(api.count(m), 3);
  EXPECT_EQ(api.index(m, Id("P50 ")), 0);
  EXPECT_EQ(api.file_name_a(m, 0), folder.File("a.ift"));
}

// Copies share the list; the destructor leaves it to FreeFilters.
TEST_F(FilterMgrTest, CopiesShareTheList) {
  PluginFolder folder({{"a.ift", "bmp"}});
  auto construct = host.Get<decltype(korvex_ord_243)>(243);
  auto copy = host.Get<decltype(korvex_ord_242)>(242);
  auto destruct = host.Get<decltype(korvex_ord_273)>(273);
  alignas(CImageFilterMgr) unsigned char a[sizeof(CImageFilterMgr)], b[sizeof(CImageFilterMgr)];
  auto* first = construct(reinterpret_cast<CImageFilterMgr*>(a));
  const std::u16string wide = U16(folder.path());
  api.load_w(first, wide.c_str(), 0);
  auto* second = copy(reinterpret_cast<CImageFilterMgr*>(b), first);
  EXPECT_EQ(api.count(second), 1);
  destruct(second);
  EXPECT_EQ(api.count(first), 1);
  EXPECT_EQ(api.id(first, 0), kBmpId);
  api.free_filters(first);
  EXPECT_EQ(api.count(first), 0);
  destruct(first);

  // One made on the library heap.
  CImageFilterMgr* made = api.create_manager();
  ASSERT_NE(made, nullptr);
  api.load_w(made, wide.c_str(), 0);
  EXPECT_EQ(api.count(made), 1);
  api.free_filters(made);
  destruct(made);
  void* block = made;
  korvex_ord_624(&block);
}

}  // namespace
