// The session's exports that pass a call through to the selected filter, or
// take an 8-bit path, as a table through the host: each row is called on a
// session without a filter, then on one whose filter read a file of the
// recording probe plug-in (its answers are its own, see ProbeFilter.cpp).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "FilterTestSupport.h"

namespace {

using namespace filters_test;

// Everything one row needs, built afresh for each call. The members initialise in declaration
// order, and each may use those above it: api takes the host, the manager takes api and the
// plug-in folder, the session takes api and the manager. Reordering them would hand out objects
// that do not exist yet.
class SessionEnv {
 public:
  SessionEnv() { WriteBytes(folder.File("in.prb"), "PRB data"); }
  // The destructor body runs before any member is destroyed, so the host can still supply export
  // 279. It is called only if Memory() built the object, as otherwise the storage holds raw bytes.
  ~SessionEnv() {
    if (memory_made) host.Get<decltype(korvex_ord_279)>(279)(memory());
  }

  CImageFileSession* s() { return session.get(); }
  std::string File(const std::string& name) { return folder.File(name); }
  // A memory output of 64 bytes, made through the exports.
  COutputMemFile* Memory() {
    // The object is built in place on the first call only; later calls return the same address
    // without running 253 and 369 again.
    if (!memory_made) {
      host.Get<decltype(korvex_ord_253)>(253)(memory());
      host.Get<decltype(korvex_ord_369)>(369)(memory(), 64);
      memory_made = true;
    }
    return memory();
  }

  KorvexHost host;
  FilterApi api{host};
  PluginFolder folder{{{"rec.ift", "probe_records"}}};
  Manager manager{api, folder.path()};
  Session session{api, manager.get()};
  uint8_t pixels[2 * 8] = {};

 private:
  COutputMemFile* memory() { return reinterpret_cast<COutputMemFile*>(memory_storage_); }
  // Raw storage, so that constructing a SessionEnv does not construct the output object; the
  // exports do that on demand.
  alignas(16) unsigned char memory_storage_[256];
  bool memory_made = false;
};

// Needs a SessionEnv named e in scope. The number is used twice, for the declared function type
// and for the lookup in the host, so the two cannot disagree.
#define ORD(n) e.host.Get<decltype(korvex_ord_##n)>(n)

// The 64-bit parameter holds signed and unsigned 32-bit results unchanged, so -1 prints as "-1"
// and a large unsigned value stays positive; a bool prints as "0" or "1".
std::string Str(int64_t v) { return std::to_string(v); }

struct Row {
  const char* name;
  std::function<std::string(SessionEnv&)> call;
  const char* without;  // no filter selected
  const char* with;     // the recording probe read in.prb
  // GoogleTest finds this friend by argument-dependent lookup and prints the row's name instead of
  // its raw bytes.
  friend void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }
};

const Row kRows[] = {
    {"507 GetFilterID", [](SessionEnv& e) { return Str(ORD(507)(e.s()) == Id("Recd") ? 1 : ORD(507)(e.s())); }, "0",
     "1"},
    {"509 GetFilterIndex", [](SessionEnv& e) { return Str(ORD(509)(e.s())); }, "-1", "0"},
    {"1047 GetFilterNameW",
     [](SessionEnv& e) {
       // The characters are narrowed one by one below, which keeps the text intact only for ASCII
       // names such as "Wide probe".
       const std::u16string name = ORD(1047)(e.s());
       return std::string(name.begin(), name.end());
     },
     "", "Wide probe"},
    {"646 OpenFileA detects",
     [](SessionEnv& e) {
       // Both columns expect "0 1", because opening the file selects the filter by itself, even in
       // a session that had none.
       const int32_t result = ORD(646)(e.s(), e.File("in.prb").c_str());
       return Str(result) + " " + Str(ORD(507)(e.s()) == Id("Recd"));
     },
     "0 1", "0 1"},
    {"664 DetectFilter", [](SessionEnv& e) { return Str(ORD(664)(e.s())); }, "7", "0"},
    {"693 Rewind",
     [](SessionEnv& e) {
       // The probe stands at frame 1 after opening, as the GetCurrentFrame row shows, so -1 proves
       // that the rewind reached it.
       ORD(693)(e.s());
       return Str(ORD(480)(e.s()));
     },
     "0", "-1"},
    {"705 SaveImageFileA",
     [](SessionEnv& e) {
       // The numbers are width 2, height 2, depth 24 and pitch 8: two pixels take 6 bytes, padded
       // to 8, and two such lines fill the 16 bytes of pixels.
       const int32_t result = ORD(705)(e.s(), e.File("out.prb").c_str(), e.pixels, 2, 2, 24, 8, nullptr, nullptr, 0);
       return Str(result) + " " + ReadBytes(e.File("out.prb"));
     },
     "15 ", "0 PRB1"},
    {"377 BeginSave onto an output object",
     [](SessionEnv& e) {
       // The cast leaves the address as it is. The letter goes where the width normally does.
       const int32_t result = ORD(377)(e.s(), reinterpret_cast<COutputFile*>(e.Memory()), 'm', 0, 0, 0, 0, 0, 0, 0, 0);
       return Str(result) + " " + Str(ORD(481)(e.s()));
     },
     "15 9", "0 4"},
    {"378 BeginSaveA",
     [](SessionEnv& e) {
       // The letter passed as the width comes back as the fourth byte of the file, "PRBa", which
       // shows that the argument reached the filter.
       const int32_t result = ORD(378)(e.s(), e.File("anim.prb").c_str(), 'a', 0, 0, 0, 0, 0, 0, 0, 0);
       ORD(356)(e.s());
       return Str(result) + " " + ReadBytes(e.File("anim.prb"));
     },
     "15 ", "0 PRBa"},
    {"707 SaveFrameEx swaps e1 and e2",
     [](SessionEnv& e) {
       // A save must be under way before a frame is accepted. The frame call then passes 1 and 2,
       // which differ so that their order can show in the probe's answer; equal values would hide
       // a swap.
       ORD(378)(e.s(), e.File("anim.prb").c_str(), 'a', 0, 0, 0, 0, 0, 0, 0, 0);
       return Str(ORD(707)(e.s(), e.pixels, nullptr, 2, 2, 8, 24, nullptr, 1, 2, 0, 0, 0));
     },
     "9", "33"},
    {"350 CanSaveAnimation", [](SessionEnv& e) { return Str(ORD(350)(e.s())); }, "0", "1"},
    {"749 SetUserValue",
     [](SessionEnv& e) {
       ORD(749)(e.s(), 77);
       // Read straight from the session's field: the value is kept there with or without a filter.
       return Str(e.s()->user_value);
     },
     "77", "77"},
    {"584 GetWidth", [](SessionEnv& e) { return Str(ORD(584)(e.s())); }, "0", "2"},
    {"519 GetHeight", [](SessionEnv& e) { return Str(ORD(519)(e.s())); }, "0", "2"},
    {"550 GetPitch", [](SessionEnv& e) { return Str(ORD(550)(e.s())); }, "0", "8"},
    {"486 GetDepth", [](SessionEnv& e) { return Str(ORD(486)(e.s())); }, "0", "24"},
    {"483 GetImageSize", [](SessionEnv& e) { return Str(ORD(483)(e.s())); }, "0", "16"},
    {"545 GetPalette", [](SessionEnv& e) { return Str(ORD(545)(e.s()) != nullptr); }, "0", "0"},
    {"539 GetFrameCount", [](SessionEnv& e) { return Str(ORD(539)(e.s())); }, "0", "3"},
    {"480 GetCurrentFrame", [](SessionEnv& e) { return Str(ORD(480)(e.s())); }, "0", "1"},
    {"575 GetRect",
     [](SessionEnv& e) {
       // The preset -5 shows whether the call wrote anything: without a filter all four values
       // survive.
       platform::RECT rect{-5, -5, -5, -5};
       ORD(575)(e.s(), &rect);
       return Str(rect.left) + " " + Str(rect.top) + " " + Str(rect.right) + " " + Str(rect.bottom);
     },
     "-5 -5 -5 -5", "0 0 2 2"},
    {"501 GetSupportedDepths", [](SessionEnv& e) { return Str(ORD(501)(e.s())); }, "0", "32"},
    {"359 HasAlpha", [](SessionEnv& e) { return Str(ORD(359)(e.s())); }, "0", "1"},
    {"601 IsAnimated", [](SessionEnv& e) { return Str(ORD(601)(e.s())); }, "0", "1"},
    {"816 GetTransparentColor",
     [](SessionEnv& e) {
       // The preset 7 survives when there is no filter; the probe's colour is 0xABCDEF, printed as
       // 11259375.
       uint32_t colour = 7;
       const int32_t result = ORD(816)(e.s(), &colour);
       return Str(result) + " " + Str(colour);
     },
     "0 7", "1 11259375"},
    {"728 FilterOp7 then 529 FilterOp35",
     [](SessionEnv& e) {
       ORD(728)(e.s(), 5);
       return Str(ORD(529)(e.s()));
     },
     "0", "5"},
    {"332 FilterOp40 runs only with an output, then 532 FilterOp36",
     [](SessionEnv& e) {
       // The first call comes before any output exists and must leave the value at 0. After
       // BeginSave the same call gets through and the value becomes 9; without a filter BeginSave
       // is refused, so it stays 0.
       ORD(332)(e.s(), 9);
       const int32_t before = ORD(532)(e.s());
       ORD(377)(e.s(), reinterpret_cast<COutputFile*>(e.Memory()), 'm', 0, 0, 0, 0, 0, 0, 0, 0);
       ORD(332)(e.s(), 9);
       return Str(before) + " " + Str(ORD(532)(e.s()));
     },
     "0 0", "0 9"},
    {"578 FilterOp31", [](SessionEnv& e) { return Str(ORD(578)(e.s())); }, "0", "31"},
    {"580 FilterOp32", [](SessionEnv& e) { return Str(ORD(580)(e.s())); }, "0", "32"},
    {"464 FilterOp33", [](SessionEnv& e) { return Str(ORD(464)(e.s())); }, "0", "33"},
    {"515 FilterOp34", [](SessionEnv& e) { return Str(ORD(515)(e.s(), 1)); }, "0", "35"},
};

class SessionExportsTest : public ::testing::TestWithParam<Row> {};

TEST_P(SessionExportsTest, WithoutAndWithAFilter) {
  {
    // The inner block destroys the first environment before the second is built, so nothing the
    // row did to the first session carries over.
    SessionEnv e;
    EXPECT_EQ(GetParam().call(e), GetParam().without) << "without a filter";
  }
  SessionEnv e;
  const std::u16string input = U16(e.File("in.prb"));
  // Opening the probe's file is what selects the filter, so the row has no meaning if this fails
  // and the test stops here.
  ASSERT_EQ(e.api.open_file_w(e.s(), input.c_str()), 0);
  EXPECT_EQ(GetParam().call(e), GetParam().with) << "with the recording filter";
}

// GoogleTest wants unique names made of letters, digits and underscores: "507 GetFilterID" becomes
// "507_GetFilterID", and the leading ordinal keeps the names distinct.
INSTANTIATE_TEST_SUITE_P(Ordinals, SessionExportsTest, ::testing::ValuesIn(kRows), [](const auto& info) {
  std::string name = info.param.name;
  // Taken by reference so that the replacement changes name itself.
  for (char& ch : name)
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
});

}  // namespace
