/*
 * Checks the built library from outside, through its dynamic symbols, its ordinal table and calls
 * made by ordinal. The symbol check reads the output of nm, while the other tests each load the
 * library through a KorvexHost of their own. Function pointers taken from a host are called only
 * while that host is alive.
 */
#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "KorvexHost.h"

namespace {

// Dynamic symbols libkorvex.so defines, demangled.
std::set<std::string> ExportedSymbols() {
  std::set<std::string> symbols;
  FILE* pipe = popen("nm -D --defined-only --demangle " KORVEX_LIBRARY_PATH, "r");
  if (!pipe) return symbols;
  char line[1024];
  while (fgets(line, sizeof line, pipe)) {
    std::string text(line);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    // "address type name"
    size_t first = text.find(' ');
    // Only the first two spaces split the line, so "0010 T f(int, char)" keeps the whole "f(int,
    // char)". Without any space, first + 1 wraps to 0 and the second search fails too, dropping
    // the line.
    size_t second = text.find(' ', first + 1);
    if (second != std::string::npos) symbols.insert(text.substr(second + 1));
  }
  pclose(pipe);
  return symbols;
}

TEST(KorvexHostTest, ExportsOnlyThunksTheTableAndTheDerivableClass) {
  std::set<std::string> symbols = ExportedSymbols();
  // A failed popen gives an empty set, which would otherwise pass the loop below unchecked.
  ASSERT_FALSE(symbols.empty());
  EXPECT_TRUE(symbols.count("korvex_ordinals"));
  EXPECT_TRUE(symbols.count("korvex_ordinal_count"));
  EXPECT_TRUE(symbols.count("vtable for cSurfaceImplementation"));
  EXPECT_TRUE(symbols.count("typeinfo for cSurfaceImplementation"));
  for (const std::string& name : symbols) {
    const bool allowed = name.rfind("korvex_ord_", 0) == 0 || name == "korvex_ordinals" ||
                         name == "korvex_ordinal_count" || name.find("cSurfaceImplementation") != std::string::npos ||
                         name.find("CSoundFilter") != std::string::npos ||
                         name.find("CFilterImpl") != std::string::npos;
    EXPECT_TRUE(allowed) << name;
  }
}

TEST(KorvexHostTest, TableIsSortedAndEveryEntryIsItsThunk) {
  KorvexHost host;
  ASSERT_TRUE(host.loaded());
  ASSERT_GT(host.count(), 0u);
  for (uint32_t i = 0; i < host.count(); ++i) {
    const KorvexOrdinal& entry = host.table()[i];
    if (i > 0) {
      // Strictly less also rules out duplicates; the binary search in KorvexHost::Ordinal relies
      // on this order.
      EXPECT_LT(host.table()[i - 1].ordinal, entry.ordinal);
    }
    const std::string name = "korvex_ord_" + std::to_string(entry.ordinal);
    EXPECT_EQ(entry.address, dlsym(host.handle(), name.c_str())) << name;
  }
  EXPECT_EQ(host.Ordinal(1), nullptr);
}

TEST(KorvexHostTest, HandleRoundTripsThroughTheThunks) {
  KorvexHost host;
  ASSERT_TRUE(host.loaded());
  auto construct = host.Get<decltype(korvex_ord_264)>(264);
  auto is_valid = host.Get<decltype(korvex_ord_610)>(610);
  auto width = host.Get<decltype(korvex_ord_585)>(585);
  auto last_error = host.Get<decltype(korvex_ord_523)>(523);
  auto destruct = host.Get<decltype(korvex_ord_286)>(286);
  // Get returns null for an ordinal not in the table, so stop here before calling through one.
  ASSERT_TRUE(construct && is_valid && width && last_error && destruct);

  alignas(8) unsigned char storage[24];  // callers reserve exactly the handle's size
  // Filling with a nonzero pattern means the zeros expected below must come from the constructor's
  // work, not from memory that happened to be clear.
  std::fill(std::begin(storage), std::end(storage), 0xCD);
  auto* handle = reinterpret_cast<cSurfaceHandle*>(storage);
  EXPECT_EQ(construct(handle), handle);
  EXPECT_EQ(is_valid(handle), 0);
  EXPECT_EQ(width(handle), 0);
  EXPECT_EQ(last_error(handle), 0u);
  // The storage is raw bytes, so no destructor runs by itself; this call must come before host
  // unloads the code.
  destruct(handle);

  // Null objects do nothing and answer 0.
  EXPECT_EQ(construct(nullptr), nullptr);
  EXPECT_EQ(is_valid(nullptr), 0);
  EXPECT_EQ(last_error(nullptr), 0u);
  destruct(nullptr);
}

}  // namespace
