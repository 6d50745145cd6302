// The surface facade through its exported thunks: what each ordinal hands the
// implementation from a handle at origin (10, 20) and a destination at
// (100, 200); empty handles; records that null objects are refused.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "RecordingSurface.h"
#include "korvex/KorvexOrdinals.h"
#include "runtime/core/ErrorCodes.h"
#include "runtime/surface/SurfaceHandle.h"
#include "case_names.h"

namespace {

// Its address is all the rows need: the recorder logs the callback as "cb" and the result does not
// matter.
uint32_t KeepDestination(uint32_t d, uint32_t, uintptr_t) { return d; }

// A handle record constructed and destroyed through the thunks.
struct Handle {
  // Ordinal 264 constructs the record in place, so the storage must be large and aligned enough
  // for a cSurfaceHandle. The compiler runs no constructor or destructor of that class here; the
  // thunks do both.
  alignas(8) unsigned char storage[24];
  Handle() { korvex_ord_264(get()); }
  ~Handle() { korvex_ord_286(get()); }
  cSurfaceHandle* get() { return reinterpret_cast<cSurfaceHandle*>(storage); }
};

struct Env {
  // Declared before the handles and so destroyed after them: their destructors still make the
  // surfaces write OnDetach lines into it.
  std::vector<std::string> log;
  Handle src, dst;
  RecordingSurface* src_surface;
  RecordingSurface* dst_surface;

  Env() {
    // The two sizes differ, so a whole-surface row shows whose width and height were used.
    src_surface = new RecordingSurface("src", &log, 40, 30);
    dst_surface = new RecordingSurface("dst", &log, 50, 60);
    // From here the handle owns the surface and deletes it on destruction; src_surface and
    // dst_surface are plain views for the rows to adjust.
    src.get()->implementation = src_surface;
    dst.get()->implementation = dst_surface;
    // Without device_origin the surfaces are not told about the origin, so every row starts with
    // an empty log.
    korvex_ord_736(src.get(), 10, 20);
    korvex_ord_736(dst.get(), 100, 200);
  }
  cSurfaceHandle* s() { return src.get(); }
  cSurfaceHandle* d() { return dst.get(); }
};

// One space between lines and nothing for an empty log, which lets a row state several calls, or
// none, in one string.
std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += (out.empty() ? "" : " ") + line;
  return out;
}

// One table line: the call to make through the thunk, the calls that must reach the surfaces and
// the values that must come back.
struct Row {
  const char* name;
  std::function<std::string(Env&)> call;  // returns the result and out values
  const char* log;                        // what the implementations received
  const char* result;
};

std::string Str(int64_t v) { return std::to_string(v); }

// Coordinates reach the surfaces with the handle's origin taken off: source (15, 27) less (10, 20)
// is (5, 7), and destination (101, 202) less (100, 200) is (1, 2). Whole-surface blits start from
// (0, 0) and so log -10, -20. Separate channels are packed with red lowest: 1, 2, 3 is 0x030201,
// or 197121, and a red of 0x101 is first cut to the byte 1.
const Row kRows[] = {
    {"744 SetPixel", [](Env& e) { korvex_ord_744(e.s(), 15, 27, 9); return std::string(); }, "src.SetPixel(5,7,9)", ""},
    {"745 SetPixelColor", [](Env& e) { korvex_ord_745(e.s(), 15, 27, 9); return std::string(); },
     "src.SetPixelColor(5,7,9)", ""},
    {"743 SetPixelRGB takes bytes", [](Env& e) { korvex_ord_743(e.s(), 10, 20, 0x101, 2, 3); return std::string(); },
     "src.SetPixelColor(0,0,197121)", ""},
    {"553 GetPixel", [](Env& e) { uint32_t v = 0; int32_t r = korvex_ord_553(e.s(), 15, 27, &v); return Str(r) + "," + Str(v); },
     "src.GetPixel(5,7)", "1,66"},
    {"552 GetPixelRGB", [](Env& e) {
       // The out values start at 0, so the 1, 2, 3 in the result must have been unpacked from the
       // colour the surface returned.
       uint8_t r = 0, g = 0, b = 0;
       int32_t ok = korvex_ord_552(e.s(), 10, 20, &r, &g, &b);
       return Str(ok) + "," + Str(r) + "," + Str(g) + "," + Str(b); },
     "src.GetPixelColor(0,0)", "1,1,2,3"},
    {"441 FillRect", [](Env& e) { return Str(korvex_ord_441(e.s(), 10, 20, 3, 4, 7)); }, "src.FillRect(0,0,3,4,7)", "1"},
    {"443 FillRectColor", [](Env& e) { return Str(korvex_ord_443(e.s(), 11, 21, 3, 4, 7)); },
     "src.FillRectColor(1,1,3,4,7)", "1"},
    {"442 FillRectRGB", [](Env& e) { return Str(korvex_ord_442(e.s(), 10, 20, 1, 1, 1, 2, 3)); },
     "src.FillRectColor(0,0,1,1,197121)", "1"},
    {"439 Fill ignores the origin", [](Env& e) { return Str(korvex_ord_439(e.s(), 5)); }, "src.FillRect(0,0,40,30,5)", "1"},
    {"440 FillRGB", [](Env& e) { return Str(korvex_ord_440(e.s(), 1, 2, 3)); }, "src.FillRectColor(0,0,40,30,197121)", "1"},
    {"445 FillColor", [](Env& e) { return Str(korvex_ord_445(e.s(), 9)); }, "src.FillRectColor(0,0,40,30,9)", "1"},
    {"972 GradientFillHook", [](Env& e) { return Str(korvex_ord_972(e.s(), 11, 22, 3, 4, 5, 6)); },
     "src.GradientFillHook(1,2,3,4,5,6)", "1"},
    {"724 SetClipRect", [](Env& e) { korvex_ord_724(e.s(), 12, 23, 5, 6); return std::string(); },
     "src.SetClipRect(2,3,5,6)", ""},
    {"476 GetClipRect adds the origin", [](Env& e) {
       // The one direction in which the origin is added: the surface's 1, 2 comes back as 11, 22,
       // and the size 3, 4 is unchanged.
       int32_t x, y, w, h;
       korvex_ord_476(e.s(), &x, &y, &w, &h);
       return Str(x) + "," + Str(y) + "," + Str(w) + "," + Str(h); },
     "src.GetClipRect()", "11,22,3,4"},
    {"354 ResetClipRect", [](Env& e) { korvex_ord_354(e.s()); return std::string(); }, "src.ResetClipRect()", ""},
    {"343 Blit", [](Env& e) { return Str(korvex_ord_343(e.s(), e.d(), 101, 202, 13, 24, 5, 6, 1, 2, 3, 4)); },
     "src.Blit(dst,1,2,3,4,5,6,1,2,3,4)", "1"},
    {"344 BlitAll", [](Env& e) { return Str(korvex_ord_344(e.s(), e.d(), 101, 202, 1, 2, 3, 4)); },
     "src.Blit(dst,1,2,-10,-20,40,30,1,2,3,4)", "1"},
    {"849 BlitEx reaches the destination's hook", [](Env& e) {
       // Here the destination's surface gets the call and the source is its argument. Fractions
       // survive the subtraction: 101.5 less 100 is 1.5. The size 3, 4 passes as it is, and source
       // position (13, 24) becomes (3, 4).
       return Str(korvex_ord_849(e.s(), e.d(), 101.5f, 202.5f, 3, 4, 13, 24, 1, 2, 3, 4, 5, 6, 7, 8)); },
     "dst.BlitExHook(src,1.5,2.5,3,4,3,4,1,2,3,4,5,6,7,8)", "1"},
    {"342 CopyTo", [](Env& e) { return Str(korvex_ord_342(e.s(), e.d())); },
     "src.Blit(dst,-100,-200,-10,-20,40,30,0,0,0,2)", "1"},
    {"712 CopyRect unchanged", [](Env& e) { return Str(korvex_ord_712(e.s(), 1, 2, 3, 4, 5, 6)); },
     "src.CopyRect(1,2,3,4,5,6)", "1"},
    {"447 BlitWithCallback", [](Env& e) {
       // Positions are shifted as for Blit, while the callback and its value 99 pass through
       // untouched.
       return Str(korvex_ord_447(e.s(), e.d(), 101, 202, 13, 24, 5, 6, 1, KeepDestination, 99)); },
     "src.BlitWithCallback(dst,1,2,3,4,5,6,1,cb,99)", "1"},
    {"448 BlitAllWithCallback ignores origins", [](Env& e) {
       // Unlike BlitAll, both positions stay 0 in spite of the two origins. The thunk takes the
       // callback and its value before the flag, and the surface gets the flag first.
       return Str(korvex_ord_448(e.s(), e.d(), KeepDestination, 99, 1)); },
     "src.BlitWithCallback(dst,0,0,0,0,40,30,1,cb,99)", "1"},
    {"631 BlitWithCallbackEx passes its pair twice", [](Env& e) {
       // The pair 9, 10 is given once and logged twice, followed by 11, 12.
       return Str(korvex_ord_631(e.s(), e.d(), 101, 202, 13, 24, 5, 6, 7, 8, 9, 10, 11, 12)); },
     "src.BlitWithCallbackEx(dst,1,2,3,4,5,6,7,8,9,10,9,10,11,12)", "1"},
    {"756 Stretch", [](Env& e) { return Str(korvex_ord_756(e.s(), e.d(), 101, 202, 7, 8, 13, 24, 9, 10, 1, 2, 3, 4)); },
     "src.Stretch(dst,1,2,7,8,3,4,9,10,1,2,3,4)", "1"},
    {"757 StretchAll", [](Env& e) { return Str(korvex_ord_757(e.s(), e.d(), 101, 202, 7, 8, 1, 2, 3, 4)); },
     "src.Stretch(dst,1,2,7,8,-10,-20,40,30,1,2,3,4)", "1"},
    {"758 StretchTo", [](Env& e) { return Str(korvex_ord_758(e.s(), e.d(), 4)); },
     "src.Stretch(dst,-100,-200,50,60,-10,-20,40,30,0,0,0,4)", "1"},
    {"697 MirrorX", [](Env& e) { return Str(korvex_ord_697(e.s(), 11, 22, 3, 4)); }, "src.MirrorX(1,2,3,4)", "1"},
    {"698 MirrorXAll", [](Env& e) { return Str(korvex_ord_698(e.s())); }, "src.MirrorX(-10,-20,40,30)", "1"},
    {"699 MirrorY", [](Env& e) { return Str(korvex_ord_699(e.s(), 11, 22, 3, 4)); }, "src.MirrorY(1,2,3,4)", "1"},
    {"700 MirrorYAll", [](Env& e) { return Str(korvex_ord_700(e.s())); }, "src.MirrorY(-10,-20,40,30)", "1"},
    {"701 Rotate90", [](Env& e) { return Str(korvex_ord_701(e.s(), e.d(), 3)); }, "src.Rotate90(dst,3)", "1"},
    {"759 TextOutA keeps coordinates", [](Env& e) {
       // The position 1, 2 arrives unshifted even though the origin is (10, 20); DrawTextA below
       // does the same.
       return Str(korvex_ord_759(e.s(), 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12)); },
     "src.TextOutA(1,2,3,4,5,6,7,8,9,10,11,12)", "1"},
    {"411 DrawTextA keeps coordinates", [](Env& e) {
       return Str(korvex_ord_411(e.s(), 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13)); },
     "src.DrawTextA(1,2,3,4,5,6,7,8,9,10,11,12,13)", "1"},
    {"753 SetTransparentColor -1 switches off", [](Env& e) { korvex_ord_753(e.s(), 0xFFFFFFFF); return std::string(); },
     "src.SetNoTransparency(1)", ""},
    {"753 SetTransparentColor", [](Env& e) { korvex_ord_753(e.s(), 5); return std::string(); },
     "src.SetNoTransparency(0) src.SetTransparentColor(5)", ""},
    {"740 SetPalette on 24 bits records the depth error", [](Env& e) {
       // The depth is refused before the surface is asked, which leaves the log empty. The error
       // is read back through ordinal 523 and printed in decimal; 1073807360 is 0x40010000.
       int32_t result = korvex_ord_740(e.s(), nullptr, 1);
       return Str(result) + "," + Str(korvex_ord_523(e.s())); },
     "", "0,1073807360"},
    {"361 CopyDisplaySettingsFrom", [](Env& e) { korvex_ord_361(e.s(), e.d()); return std::string(); },
     "src.CopyDisplaySettings(dst)", ""},
    {"982 NotifyAttach", [](Env& e) { korvex_ord_982(e.s(), 7, e.d()); return std::string(); }, "src.OnAttach(7,other)", ""},
    {"1003 NotifyDetach", [](Env& e) { korvex_ord_1003(e.s(), 7, 0); return std::string(); }, "src.OnDetach(7,null)", ""},
    {"736 SetOrigin without device origin", [](Env& e) {
       // The new origin replaces (10, 20) and is not added to it.
       korvex_ord_736(e.s(), 5, 6);
       int32_t x, y;
       korvex_ord_541(e.s(), &x, &y);
       return Str(x) + "," + Str(y); },
     "", "5,6"},
    {"639 OffsetOrigin with device origin", [](Env& e) {
       // Switched on after Env has set its origins, so just this call is logged. The offset is
       // added to the current origin, 10 + 1 and 20 + 2, and the surface gets the sum, not the
       // step.
       e.src_surface->device_origin = 1;
       korvex_ord_639(e.s(), 1, 2);
       platform::POINT p;
       korvex_ord_542(e.s(), &p);
       return Str(p.x) + "," + Str(p.y); },
     "src.SetDeviceOrigin(11,22)", "11,22"},
    {"737 SetOriginPoint with device origin", [](Env& e) {
       // An absolute origin again: the surface is told (3, 4) whatever the handle held before.
       e.src_surface->device_origin = 1;
       korvex_ord_737(e.s(), platform::POINT{3, 4});
       return std::string(); },
     "src.SetDeviceOrigin(3,4)", ""},
    {"608 CallDriverHook4", [](Env& e) { return Str(korvex_ord_608(e.s())); }, "src.DriverHook4()", "1"},
    {"341 CallDriverHook76", [](Env& e) { return Str(korvex_ord_341(e.s(), 8, 9)); }, "src.DriverHook76(8,9)", "1"},
    {"1017 CallDriverHook86", [](Env& e) { korvex_ord_1017(e.s(), 8); return std::string(); }, "src.DriverHook86(8)", ""},
    {"750 EnterFullScreen", [](Env& e) { return Str(korvex_ord_750(e.s(), 1, 2, 3, 4)); },
     "src.EnterFullScreen(1,2,3,4)", "1"},
    {"1016 DeleteHandle of itself", [](Env& e) { korvex_ord_1016(e.s(), e.s()); return Str(korvex_ord_610(e.s())); },
     "", "1"},
    {"401 Delete keeps the last error", [](Env& e) {
       // The error is planted by hand to tell this call from Reset below: both empty the handle,
       // but this one leaves the 5 standing. Neither logs OnDetach, which the handle's destructor
       // does cause.
       e.s()->lastError = 5;
       korvex_ord_401(e.s());
       int32_t valid = korvex_ord_610(e.s());
       return Str(valid) + "," + Str(korvex_ord_523(e.s())); },
     "", "0,5"},
    {"387 Reset clears it", [](Env& e) {
       e.s()->lastError = 5;
       int32_t result = korvex_ord_387(e.s());
       int32_t valid = korvex_ord_610(e.s());
       return Str(result) + "," + Str(valid) + "," + Str(korvex_ord_523(e.s())); },
     "", "0,0,0"},
};

class FacadeTableTest : public ::testing::TestWithParam<Row> {};

// Each row gets a fresh Env, so origins, errors and device_origin set by one row do not affect
// another.
TEST_P(FacadeTableTest, ForwardsWithOriginsTakenOff) {
  const Row& row = GetParam();
  Env env;
  std::string result = row.call(env);
  // Checked while env is alive, because destroying its handles adds OnDetach lines to the log.
  EXPECT_EQ(Joined(env.log), row.log);
  EXPECT_EQ(result, row.result);
}

INSTANTIATE_TEST_SUITE_P(Ordinals, FacadeTableTest, ::testing::ValuesIn(kRows), CaseName());

TEST(FacadeTest, DestructionNotifiesThenDeletesOnce) {
  std::vector<std::string> log;
  int deletions = 0;
  {
    Handle h;
    auto* surface = new RecordingSurface("s", &log, 4, 4);
    // The counter lives outside the surface, as it is read after the surface has been deleted.
    surface->deletions = &deletions;
    h.get()->implementation = surface;
  }
  // The handle was destroyed at the closing brace: the surface was told first, while it still
  // existed, and then deleted once.
  EXPECT_EQ(Joined(log), "s.OnDetach(0,null)");
  EXPECT_EQ(deletions, 1);

  // Heap handles: 173 makes one, 174 tells and frees it, 824 takes null.
  cSurfaceHandle* heap = korvex_ord_173();
  ASSERT_TRUE(heap);
  auto* surface = new RecordingSurface("h", &log, 4, 4);
  surface->deletions = &deletions;
  heap->implementation = surface;
  // Brings the count to 2; the null passed to ordinal 824 adds nothing.
  korvex_ord_174(heap);
  korvex_ord_824(nullptr);
  EXPECT_EQ(deletions, 2);
}

TEST(FacadeTest, CreateAndCloneReplaceTheImplementation) {
  std::vector<std::string> log;
  int deletions = 0;
  Handle proto, h, copy;
  auto* maker = new RecordingSurface("p", &log, 1, 1);
  maker->deletions = &deletions;
  proto.get()->implementation = maker;

  cSurfaceImplementation* made = korvex_ord_372(h.get(), 0, -5, proto.get());
  ASSERT_TRUE(made);
  EXPECT_EQ(made->width, 1);  // sizes of 0 or less become 1
  EXPECT_EQ(made->height, 1);
  // The failing Create below still drops the surface the handle had: the handle ends up empty with
  // ErrNoMemory instead of keeping the old 1 by 1 surface.
  maker->answer = 0;  // the prototype cannot make surfaces now
  EXPECT_EQ(korvex_ord_372(h.get(), 4, 4, proto.get()), nullptr);
  EXPECT_EQ(korvex_ord_610(h.get()), 0);
  EXPECT_EQ(korvex_ord_523(h.get()), uint32_t(korvex::ErrNoMemory));
  maker->answer = 1;
  ASSERT_TRUE(korvex_ord_372(h.get(), 9, 8, proto.get()));
  // A successful Create clears the error that the failed one left.
  EXPECT_EQ(korvex_ord_523(h.get()), 0u);

  log.clear();
  // Set before cloning, to show that the copy starts at (0, 0) regardless of the target's origin
  // and that the origin survives the new implementation.
  korvex_ord_736(copy.get(), 3, 4);
  EXPECT_EQ(korvex_ord_308(copy.get(), h.get()), copy.get());
  // A made surface is named after its maker with a plus sign, so p made p+ and p+ made p++. The
  // source's own surface therefore acts as the prototype, and then blits itself into the result at
  // equal size.
  EXPECT_EQ(Joined(log), "p+.Create(9,8) p+.Blit(p++,0,0,0,0,9,8,0,0,0,2)");
  EXPECT_EQ(korvex_ord_585(copy.get()), 9);
  int32_t x, y;
  korvex_ord_541(copy.get(), &x, &y);
  EXPECT_EQ(x, 3);  // the origin stays

  log.clear();
  // The old surface is both prototype and picture source, so it can be deleted only after the
  // stretch. Going from 9 by 8 to 18 by 16 changes the size, hence Stretch where the first clone
  // used Blit.
  korvex_ord_355(copy.get(), copy.get(), 18, 16);  // from itself, stretched
  EXPECT_EQ(Joined(log), "p++.Create(18,16) p++.Stretch(p+++,0,0,18,16,0,0,9,8,0,0,0,4)");
  EXPECT_EQ(korvex_ord_520(copy.get()), 16);
  // The surfaces still alive are the maker in proto, the 9 by 8 one in h and the new 18 by 16 one
  // in copy.
  EXPECT_EQ(deletions, 2);  // the surface a new Create replaced, and the one cloned from itself
}

TEST(FacadeTest, EmptyHandlesAnswerNothingAndLeaveTheErrorSurfaceAlone) {
  Handle empty, other;
  // An empty handle points at an error surface, not at null. The pointer is kept so that the end
  // of the test can check that the setters did not change it.
  cSurfaceImplementation* error = empty.get()->implementation;
  EXPECT_EQ(korvex_ord_610(empty.get()), 0);
  EXPECT_EQ(korvex_ord_343(empty.get(), other.get(), 0, 0, 0, 0, 5, 5, 0, 0, 0, 0), 0);
  EXPECT_EQ(korvex_ord_620(empty.get()), nullptr);
  EXPECT_EQ(korvex_ord_573(empty.get()), 0);
  EXPECT_EQ(korvex_ord_441(empty.get(), 0, 0, 1, 1, 1), 0);
  // Starting from -1 shows that the size call writes its out values even though it returns 0.
  int32_t w = -1, h = -1, d = -1;
  EXPECT_EQ(korvex_ord_521(empty.get(), &w, &h, &d), 0);
  EXPECT_EQ(w, 0);

  uint8_t plane[16] = {};
  // Both setters must be dropped on an empty handle. A stored plane would leave the error surface
  // pointing into this function's stack.
  korvex_ord_753(empty.get(), 0x00123456);
  korvex_ord_339(empty.get(), plane, 4);
  EXPECT_EQ(korvex_ord_375(empty.get()), nullptr);
  EXPECT_EQ(korvex_ord_717(empty.get(), plane, 4), 0);
  EXPECT_EQ(korvex_ord_823(empty.get()), nullptr);
  // Asked through the second empty handle, which would show the colour or the plane if the first
  // had stored them in a surface they share.
  EXPECT_EQ(korvex_ord_571(other.get()), 0u);
  EXPECT_EQ(korvex_ord_619(other.get()), nullptr);
  EXPECT_EQ(error->alphaRow0, nullptr);
  EXPECT_EQ(error->transparentColor, 0u);
  EXPECT_EQ(korvex_ord_1014(empty.get()), empty.get());
}

TEST(FacadeTest, ImplementationMembersAndSharedBodiesThroughTheirOrdinals) {
  std::vector<std::string> log;
  // The surface stands alone on the stack: these ordinals take the implementation itself, with no
  // handle and no origin in between.
  RecordingSurface s("s", &log, 5, 3);
  uint8_t* plane = korvex_ord_858(&s);  // CreateAlphaBuffer: rows of 8
  ASSERT_TRUE(plane);
  EXPECT_EQ(korvex_ord_910(&s), 1);
  EXPECT_EQ(korvex_ord_875(&s), 8);
  EXPECT_EQ(korvex_ord_923(&s), plane);
  int32_t step = 0;
  // The row step comes back through the out parameter, and afterwards the surface no longer
  // reports an alpha plane.
  EXPECT_EQ(korvex_ord_867(&s, &step), plane);  // DetachAlphaBuffer: the caller owns it now
  EXPECT_EQ(step, 8);
  EXPECT_EQ(korvex_ord_910(&s), 0);
  // Row 0 is at byte 16 and the third and last row at 16 - 2 * 8 = 0. The block therefore starts
  // at plane, which is what alphaBuffer must hold.
  korvex_ord_843(&s, plane + 16, -8);  // an outside plane, bottom-up
  EXPECT_EQ(s.alphaBuffer, plane);
  // The plane has to survive this call, because it is attached again right below.
  korvex_ord_865(&s);                  // not owned: only forgotten
  EXPECT_EQ(korvex_ord_923(&s), nullptr);
  korvex_ord_843(&s, plane, 8);        // handed back for the surface to free
  // Attaching does not take ownership, so the flag is set by hand; without it nobody would free
  // the plane.
  s.flags |= kOwnsAlphaPlane;

  int32_t w = 0, h = 0, d = 0;
  EXPECT_EQ(korvex_ord_884(&s, &w, &h, &d), 1);
  // Packs three checks into one number: width 5, height 3 and 24 bits, or 3 bytes, give 500 + 30 +
  // 3.
  EXPECT_EQ(w * 100 + h * 10 + d / 8, 533);
  // From here on come bodies with fixed answers: 0, -1, 1, the object itself, or nothing. They
  // ignore their arguments and log no call, as the empty log confirms.
  EXPECT_EQ(korvex_ord_347(&s), 0);
  EXPECT_EQ(korvex_ord_404(&s), -1);
  EXPECT_EQ(korvex_ord_528(&s), 1);
  EXPECT_EQ(korvex_ord_1015(&s), &s);
  EXPECT_EQ(korvex_ord_851(&s, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15), 0);
  korvex_ord_983(&s, 1, 2, 3);
  EXPECT_TRUE(log.empty());
}

TEST(FacadeTest, NullObjectsAndRecordsAreRefusedByTheThunks) {
  Handle h;
  // Null is tried in both places: as the object, where queries answer 0 or null and the destructor
  // returns quietly, and as the destination, prototype or source, where the call is refused with 0
  // or null.
  EXPECT_EQ(korvex_ord_610(nullptr), 0);
  EXPECT_EQ(korvex_ord_343(h.get(), nullptr, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0), 0);
  EXPECT_EQ(korvex_ord_372(h.get(), 4, 4, nullptr), nullptr);
  EXPECT_EQ(korvex_ord_568(nullptr), nullptr);
  korvex_ord_286(nullptr);
  // Nothing to compare here: the call passes if it returns.
  korvex_ord_1016(h.get(), nullptr);
  EXPECT_EQ(korvex_ord_355(h.get(), nullptr, -1, -1), nullptr);
}

}  // namespace
