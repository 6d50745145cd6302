// The playfield and the bit-picture tests through the ordinal thunks, against
// a per-pixel model of the planes kept in the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "KorvexHost.h"
#include "runtime/core/CollisionMask.h"
#include "runtime/services/AppWindow.h"

namespace {

// Runs an AppWindow's mask planes through the host's numbered entries and checks every result
// against values worked out here. A playfield test starts from a bare AppWindow, creates the
// planes with 101 or 102, applies fills, stamps, clips or scrolls, and ends with 103. The seeded
// test applies each drawing step twice, once through the entry and once on Model, and then
// compares all the bits. Model reads clip and offsets from the live window, so 113 and 114 need no
// counterpart in it. The last test needs no window and passes bare bit pictures to 115, 116 and
// 117.
#define ORD(n) host.Get<decltype(korvex_ord_##n)>(n)

// A mask record with its bits; `pixels` is row-major 0/1.
std::vector<uint8_t> MakeMask(int32_t w, int32_t h, const std::vector<int>& pixels, int32_t hot_x = 0,
                              int32_t hot_y = 0) {
  // Rows are padded to whole 16-bit words: a width of 16 gives 2 bytes, 17 to 32 give 4.
  const int32_t row = ((w + 15) >> 4) * 2;
  // The vector starts zeroed, so clear pixels need no write and the header bytes after the six
  // fields below stay 0.
  std::vector<uint8_t> m(44 + size_t(row) * h);
  // BadMaskRecordsStampNothing overwrites these fields by index, so their order here matters there
  // too.
  const int32_t head[6] = {44, w, h, row, hot_x, hot_y};
  std::memcpy(m.data(), head, sizeof head);
  // The lowest bit of a byte is its leftmost pixel: x = 10 lands in byte 1 as bit 2.
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      if (pixels[size_t(y) * w + x]) m[44 + size_t(y) * row + x / 8] |= uint8_t(1 << (x % 8));
  return m;
}

std::vector<int> RandomPixels(std::mt19937& rng, int32_t w, int32_t h, int percent) {
  std::vector<int> p(size_t(w) * h);
  // The remainder runs from 0 to 99, so percent 0 sets nothing and 100 sets everything.
  for (auto& v : p) v = int(rng() % 100) < percent;
  return p;
}

// Takes plane coordinates, where 0,0 is mask_left, mask_top. Nothing is range-checked, and the
// plane must exist: an offset of -1 would read before the buffer.
bool PlaneBit(const AppWindow& w, int32_t plane, int64_t x, int64_t y) {
  const uint8_t* p = w.mask_buffer + (plane == 1 ? w.mask_plane1 : w.mask_plane0);
  return p[y * w.mask_row_bytes + x / 8] >> (x % 8) & 1;
}

// The planes pixel by pixel, in plane coordinates; plane 1 may alias plane 0.
struct Model {
  // A reference, so clip and offset changes made by the entries show at once. The sizes and alias
  // below are copied only once, so a Model has to be built after the planes are created and not
  // kept past a new creation.
  const AppWindow& w;
  std::vector<int> bits[2];
  int32_t W, H;
  bool alias;
  explicit Model(const AppWindow& win) : w(win) {
    // mask_bottom is the last row itself, hence the + 1.
    W = win.mask_row_bytes * 8, H = win.mask_bottom - win.mask_top + 1;
    alias = win.mask_plane0 >= 0 && win.mask_plane1 == win.mask_plane0;
    bits[0].assign(size_t(W) * H, 0), bits[1].assign(size_t(W) * H, 0);
  }
  // With an alias both plane numbers reach the same storage, so a later write through plane 1
  // replaces what plane 0 got.
  int& at(int32_t plane, int64_t x, int64_t y) { return bits[alias ? 0 : plane][size_t(y * W + x)]; }
  bool exists(int32_t plane) const { return (plane == 1 ? w.mask_plane1 : w.mask_plane0) >= 0; }
  // All four clip edges are inclusive.
  bool in_clip(int64_t wx, int64_t wy) const {
    return wx >= w.mask_clip_left && wx <= w.mask_clip_right && wy >= w.mask_clip_top && wy <= w.mask_clip_bottom;
  }
  // Both corners are inclusive, and an inverted rectangle fills nothing. Bit 0 of values goes to
  // plane 0 and bit 1 to plane 1. Plane 1 comes second, so with aliased planes values 1 leaves the
  // shared bits at 0.
  void fill(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t values) {
    for (int32_t plane = 0; plane < 2; ++plane) {
      if (!exists(plane)) continue;
      for (int64_t wy = int64_t(y1) + w.mask_y_offset; wy <= int64_t(y2) + w.mask_y_offset; ++wy)
        for (int64_t wx = int64_t(x1) + w.mask_x_offset; wx <= int64_t(x2) + w.mask_x_offset; ++wx)
          if (in_clip(wx, wy)) at(plane, wx - w.mask_left, wy - w.mask_top) = values >> plane & 1;
    }
  }
  // Only solid mask pixels are written; holes leave the plane as it was. The planes argument
  // selects by bit which planes are touched, while values says what they receive.
  void stamp(int32_t mw, int32_t mh, const std::vector<int>& px, int32_t x, int32_t y, uint32_t planes,
             uint32_t values) {
    for (int32_t plane = 0; plane < 2; ++plane) {
      if (!(planes >> plane & 1) || !exists(plane)) continue;
      for (int32_t v = 0; v < mh; ++v)
        for (int32_t u = 0; u < mw; ++u) {
          const int64_t wx = int64_t(x) + w.mask_x_offset + u, wy = int64_t(y) + w.mask_y_offset + v;
          if (px[size_t(v) * mw + u] && in_clip(wx, wy))
            at(plane, wx - w.mask_left, wy - w.mask_top) = plane == 0 ? values & 1 : (values >> 1) != 0;
        }
    }
  }
  // Works on plane 1 alone. In each column it copies up to six rows, starting at the first solid
  // pixel, and unlike stamp it also writes the clear pixels among them. A column first solid at
  // row 3 of a 12-row mask writes rows 3 to 8.
  void edges(int32_t mw, int32_t mh, const std::vector<int>& px, int32_t x, int32_t y) {
    if (!exists(1)) return;
    int64_t right = w.mask_clip_right;
    // When the clip's right edge is at most 120 pixels from the area's left, columns up to 16
    // further right are written as well, but not past the area: with mask_left 0, a clip right of
    // 50 becomes 66.
    if (right - w.mask_left <= 120) right = std::min<int64_t>(right + 16, w.mask_right);
    for (int32_t u = 0; u < mw; ++u) {
      const int64_t wx = int64_t(x) + w.mask_x_offset + u;
      if (wx < w.mask_clip_left || wx > right) continue;
      int32_t v0 = 0;
      while (v0 < mh && !px[size_t(v0) * mw + u]) ++v0;
      // A column without a solid pixel leaves v0 at mh, so this loop does not run.
      for (int32_t v = v0; v < std::min(v0 + 6, mh); ++v) {
        const int64_t wy = int64_t(y) + w.mask_y_offset + v;
        // Rows only go down from here, so the column is finished. A row above the clip is merely
        // skipped, since later ones may still fall inside.
        if (wy > w.mask_clip_bottom) break;
        if (wy >= w.mask_clip_top) at(1, wx - w.mask_left, wy - w.mask_top) = px[size_t(v) * mw + u];
      }
    }
  }
  // ASSERT_EQ leaves only this method, so the caller has to look at HasFatalFailure itself.
  void expect_equal(const char* what) {
    for (int32_t plane = 0; plane < 2; ++plane) {
      if (!exists(plane)) continue;
      for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x)
          ASSERT_EQ(PlaneBit(w, plane, x, y), at(plane, x, y) != 0) << what << " plane " << plane << " at " << x << "," << y;
    }
  }
};

AppWindow Window(int32_t width, int32_t height) {
  AppWindow w{};
  w.area_width = width, w.area_height = height;
  // 0 is a valid plane offset, so a merely zeroed window would seem to have both planes.
  w.mask_plane0 = w.mask_plane1 = -1;
  return w;
}

TEST(Playfield, CreationSizesTheArea) {
  KorvexHost host;
  ASSERT_TRUE(host.loaded());
  AppWindow w = Window(640, 480);
  ASSERT_EQ(ORD(101)(&w, 0, 0, 1), 1);
  EXPECT_EQ(w.mask_left, 0);
  // The area is 16 pixels wider than the window: 656 pixels, which are the 82 row bytes expected
  // below.
  EXPECT_EQ(w.mask_right, 655);
  EXPECT_EQ(w.mask_top, 0);
  EXPECT_EQ(w.mask_bottom, 479);
  EXPECT_EQ(w.mask_row_bytes, 82);
  EXPECT_EQ(w.mask_plane_size, 82 * 480);
  EXPECT_EQ(w.mask_plane0, 0);
  EXPECT_EQ(w.mask_plane1, 0);  // plane 1 names plane 0's bits
  EXPECT_EQ(w.mask_clip_right, 655);

  struct Case {
    int32_t x1, y1, x2, y2;
    uint32_t planes;
    int32_t result, left, right, plane0, plane1;
  };
  // All cases run on the same window without 103 in between, so each creation also has to replace
  // the outcome of the one before. In the first, 672 pixels make 84 row bytes and plane 1 starts
  // right behind plane 0 at 84 * 480. With planes 2 only plane 1 exists, at offset 0. For a result
  // of 0 the left and right values are not compared.
  const Case cases[] = {
      {-16, 0, 10, 10, 3, 1, -32, 639, 0, 82 * 0 + (639 + 32 + 1) / 8 * 480},
      {5, 0, 10, 10, 1, 1, 16, 639, 0, 0},
      {-1, 0, 700, 10, 2, 1, -16, 703, -1, 0},
      {0, 0, 10, 10, 0, 1, 0, 639, -1, -1},
      {0, 500, 10, 400, 1, 0, 0, 0, -1, -1},               // bottom above top: no playfield
      {INT32_MIN, 0, INT32_MAX, 10, 1, 0, 0, 0, -1, -1},  // plane too large
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x1);
    ASSERT_EQ(ORD(102)(&w, c.x1, c.y1, c.x2, c.y2, c.planes), c.result);
    EXPECT_EQ(w.mask_plane0, c.plane0);
    EXPECT_EQ(w.mask_plane1, c.plane1);
    if (c.result) {
      EXPECT_EQ(w.mask_left, c.left);
      EXPECT_EQ(w.mask_right, c.right);
      // Asking for no planes succeeds but allocates nothing.
      EXPECT_EQ(w.mask_buffer == nullptr, c.planes == 0);
    } else {
      // A failed creation must not leave the previous case's buffer behind, and a fill then has to
      // report 0.
      EXPECT_EQ(w.mask_buffer, nullptr);
      EXPECT_EQ(ORD(105)(&w, 0, 0, 5, 5, 1), 0);
    }
  }
  EXPECT_EQ(ORD(101)(nullptr, 0, 0, 1), 0);
  // 68 returns the value it replaces: 0 at first, then the 7 stored by this call.
  EXPECT_EQ(ORD(68)(&w, 7), 0);
  EXPECT_EQ(ORD(68)(&w, 0), 7);
  ORD(103)(&w);
}

// Seeded fills, stamps, edges, clips and offsets, checked bit for bit after
// each step, with the point and rectangle tests against the model.
TEST(Playfield, StampsFillsAndTestsMatchAPixelModel) {
  KorvexHost host;
  ASSERT_TRUE(host.loaded());
  // The three values cover aliased planes, plane 1 alone, and two separate planes.
  for (uint32_t planes : {1u, 2u, 3u}) {
    std::mt19937 rng(planes * 77);
    AppWindow w = Window(90, 40);
    ASSERT_EQ(ORD(102)(&w, -20, -6, 90, 40, planes), 1);
    // The model starts all zero, so the first comparison also requires the new planes to be
    // cleared.
    Model model(w);
    for (int step = 0; step < 300; ++step) {
      const int op = int(rng() % 6);
      // x runs from -50 to 109 and y from -12 to 47, so shapes also start outside the area that
      // was asked for.
      const int32_t x = int32_t(rng() % 160) - 50, y = int32_t(rng() % 60) - 12;
      if (op == 0) {
        // The far corner may lie up to 3 columns or 2 rows before the near one, which covers
        // inverted rectangles.
        const int32_t x2 = x + int32_t(rng() % 40) - 3, y2 = y + int32_t(rng() % 12) - 2;
        const uint32_t values = rng() % 4;
        ORD(105)(&w, x, y, x2, y2, values);
        model.fill(x, y, x2, y2, values);
      } else if (op == 1 || op == 2) {
        const int32_t mw = 1 + int32_t(rng() % 40), mh = 1 + int32_t(rng() % 12);
        const auto px = RandomPixels(rng, mw, mh, 50);
        const auto mask = MakeMask(mw, mh, px, 5, 5);  // hot spot plays no part
        if (op == 1) {
          const uint32_t which = rng() % 4, values = rng() % 4;
          ORD(789)(&w, reinterpret_cast<const CollisionMask*>(mask.data()), x, y, which, values);
          model.stamp(mw, mh, px, x, y, which, values);
        } else {
          ORD(790)(&w, reinterpret_cast<const CollisionMask*>(mask.data()), x, y);
          model.edges(mw, mh, px, x, y);
        }
      } else if (op == 3) {
        // The model takes the clip from the window itself, so the four checks after the call are
        // what ties the clip to the area.
        if (rng() % 4 == 0) {
          ORD(113)(&w, nullptr);
        } else {
          const platform::RECT r{x, y, x + int32_t(rng() % 120), y + int32_t(rng() % 50)};
          ORD(113)(&w, &r);
        }
        // Clips always lie inside the area.
        ASSERT_GE(w.mask_clip_left, w.mask_left);
        ASSERT_LE(w.mask_clip_right, w.mask_right);
        ASSERT_GE(w.mask_clip_top, w.mask_top);
        ASSERT_LE(w.mask_clip_bottom, w.mask_bottom);
      } else if (op == 4) {
        ORD(114)(&w, int32_t(rng() % 9) - 4, int32_t(rng() % 9) - 4);
      } else {
        const int32_t plane = int32_t(rng() % 3);
        // Plane number 2 is expected to be read as plane 0; only 1 selects plane 1.
        const int32_t sel = plane == 1 ? 1 : 0;
        const bool exists = model.exists(sel);
        const int64_t wx = int64_t(x) + w.mask_x_offset, wy = int64_t(y) + w.mask_y_offset;
        // The point test respects the clip. The order of the conditions matters: at() is reached
        // only for an existing plane and a point inside the area.
        const int expect_point = exists && model.in_clip(wx, wy) && model.at(sel, wx - w.mask_left, wy - w.mask_top);
        EXPECT_EQ(ORD(108)(&w, x, y, plane), expect_point);
        const int32_t rw = int32_t(rng() % 30), rh = int32_t(rng() % 8);
        int expect_rect = 0;
        // The rectangle test ignores the clip and stops only at the area's edges. Its far edges
        // are exclusive, so a width or height of 0 finds nothing.
        for (int64_t py = wy - w.mask_top; exists && py < wy - w.mask_top + rh; ++py)
          for (int64_t px = wx - w.mask_left; px < wx - w.mask_left + rw; ++px)
            if (px >= 0 && py >= 0 && px < model.W && py < model.H && model.at(sel, px, py)) expect_rect = 1;
        EXPECT_EQ(ORD(109)(&w, x, y, rw, rh, plane), expect_rect);
      }
      model.expect_equal("step");
      if (HasFatalFailure()) return;
    }
    // Value 2 clears plane 0 and sets plane 1.
    ORD(104)(&w, 2);
    // Plane 1 is cleared last, so its value wins where it aliases plane 0.
    if (planes == 3) {
      EXPECT_FALSE(PlaneBit(w, 0, 7, 7));
    }
    EXPECT_TRUE(PlaneBit(w, 1, 7, 7));
    ORD(103)(&w);
    EXPECT_EQ(w.mask_buffer, nullptr);
    EXPECT_EQ(ORD(108)(&w, 0, 0, 0), 0);
  }
}

TEST(Playfield, ClippedStampKeepsTheClipColumn) {
  KorvexHost host;
  ASSERT_TRUE(host.loaded());
  AppWindow w = Window(64, 8);
  ASSERT_EQ(ORD(102)(&w, 0, 0, 64, 8, 1), 1);
  const auto mask = MakeMask(16, 1, std::vector<int>(16, 1));
  const platform::RECT clip{10, 0, 20, 7};
  ORD(113)(&w, &clip);
  ORD(789)(&w, reinterpret_cast<const CollisionMask*>(mask.data()), 5, 0, 1, 1);
  // The mask covers columns 5 to 20 and the clip keeps 10 to 20. Column 20 is expected to be set,
  // so the rectangle's right edge counts as inside.
  for (int32_t x = 0; x < 40; ++x) EXPECT_EQ(PlaneBit(w, 0, x, 0), x >= 10 && x <= 20) << x;
  ORD(103)(&w);
}

TEST(Playfield, BadMaskRecordsStampNothing) {
  KorvexHost host;
  ASSERT_TRUE(host.loaded());
  AppWindow w = Window(32, 8);
  ASSERT_EQ(ORD(102)(&w, 0, 0, 32, 8, 3), 1);
  auto good = MakeMask(20, 2, std::vector<int>(40, 1));
  struct Bad {
    int32_t field, value;
  };
  // Field indexes follow the header in MakeMask: a header size of 20 instead of 44, a negative
  // width, a negative height, and 2 row bytes where 20 pixels need 4.
  for (Bad b : {Bad{0, 20}, Bad{1, -1}, Bad{2, -3}, Bad{3, 2}}) {
    auto m = good;
    std::memcpy(m.data() + 4 * b.field, &b.value, 4);
    ORD(789)(&w, reinterpret_cast<const CollisionMask*>(m.data()), 0, 0, 3, 3);
    ORD(790)(&w, reinterpret_cast<const CollisionMask*>(m.data()), 0, 0);
    EXPECT_EQ(ORD(109)(&w, 0, 0, 32, 8, 0) + ORD(109)(&w, 0, 0, 32, 8, 1), 0) << b.field;
  }
  ORD(789)(&w, nullptr, 0, 0, 3, 3);
  ORD(103)(&w);
}

TEST(Playfield, ScrollMovesWholeBytesAndReportsStrips) {
  KorvexHost host;
  ASSERT_TRUE(host.loaded());
  AppWindow w = Window(64, 6);
  ASSERT_EQ(ORD(102)(&w, 0, 0, 64, 6, 3), 1);  // 8 row bytes
  ASSERT_EQ(w.mask_row_bytes, 8);
  std::mt19937 rng(5);
  auto fill_random = [&] {
    // Covers both planes in one run, which relies on plane 1 lying directly behind plane 0.
    for (int32_t i = 0; i < 2 * w.mask_plane_size; ++i) w.mask_buffer[i] = uint8_t(rng());
  };

  // dx 3 from offset 0: offset 5, everything one byte right.
  fill_random();
  std::vector<uint8_t> before(w.mask_buffer, w.mask_buffer + 2 * w.mask_plane_size);
  platform::RECT cols{}, rows{};
  EXPECT_EQ(ORD(111)(&w, 3, 0, &cols, &rows), 1);
  EXPECT_EQ(w.mask_x_offset, 5);
  // The column strip spans 32 pixels although only one byte column was vacated.
  EXPECT_EQ(cols.left, 0);
  EXPECT_EQ(cols.right, 31);
  EXPECT_EQ(rows.top, 0);
  EXPECT_EQ(rows.bottom, 5);
  for (int32_t plane = 0; plane < 2; ++plane)
    for (int32_t y = 0; y < 6; ++y)
      for (int32_t b = 0; b < 8; ++b) {
        const size_t at = size_t(plane) * w.mask_plane_size + y * 8 + b;
        EXPECT_EQ(w.mask_buffer[at], b == 0 ? before[at] : before[at - 1]);  // vacated bytes keep theirs
      }

  // Seeded moves against a plain copy of the rule.
  for (int i = 0; i < 40; ++i) {
    fill_random();
    before.assign(w.mask_buffer, w.mask_buffer + 2 * w.mask_plane_size);
    // dy reaches 7 either way on a 6-row plane, so some moves push every row out. The byte shift
    // stays within 6 of the 8 row bytes.
    const int32_t offset = w.mask_x_offset, dx = int32_t(rng() % 90) - 45, dy = int32_t(rng() % 15) - 7;
    const int32_t moved = ORD(111)(&w, dx, dy, &cols, &rows);
    // Division rounded down, so that the offset left over stays within 0 to 7: o = -3 gives b = -1
    // and offset 5, o = 13 gives b = 1 and offset 5.
    int32_t o = offset - dx, b = o >= 0 ? o / 8 : -((-o + 7) / 8);
    EXPECT_EQ(w.mask_x_offset, o - 8 * b);
    // A change of the bit offset alone moves no bytes and returns 0.
    EXPECT_EQ(moved, b != 0 || dy != 0);
    // For dy -2 the strip starts at row 3, for dy 2 it ends at row 1.
    if (dy < 0) {
      EXPECT_EQ(rows.top, 5 + dy);
    } else if (dy > 0) {
      EXPECT_EQ(rows.bottom, dy - 1);
    }
    for (int32_t plane = 0; plane < 2 && moved; ++plane)
      for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 8; ++x) {
          // The block of 8 - |b| bytes by 6 - |dy| rows lands at (-b, dy), clamped at 0.
          const int32_t sx = x + b, sy = y - dy;
          // With b = 2 and dy = 1 the block lands on bytes 0 to 5 of rows 1 to 5, each taken from
          // two bytes further right and one row up. Bytes outside the block keep their old value.
          const int32_t dst_x = b < 0 ? -b : 0, dst_y = dy > 0 ? dy : 0;
          const bool moves = std::abs(b) < 8 && std::abs(dy) < 6 && x >= dst_x && x < dst_x + 8 - std::abs(b) &&
                             y >= dst_y && y < dst_y + 6 - std::abs(dy);
          const size_t base = size_t(plane) * w.mask_plane_size;
          ASSERT_EQ(w.mask_buffer[base + y * 8 + x], moves ? before[base + sy * 8 + sx] : before[base + y * 8 + x])
              << "dx " << dx << " dy " << dy << " at " << x << "," << y;
        }
  }
  // Both pointers null: offsets only.
  EXPECT_EQ(ORD(111)(&w, 9, -4, nullptr, nullptr), 0);
  // The offsets are stored as given, neither subtracted from the old ones nor reduced to 0 to 7.
  EXPECT_EQ(w.mask_x_offset, 9);
  EXPECT_EQ(w.mask_y_offset, -4);
  ORD(103)(&w);
}

// 115, 116 and 117 against per-pixel loops over seeded pictures whose
// widths are not multiples of 16; each picture is its own allocation, so
// ASan sees any read past it.
TEST(MaskBits, TestsMatchPerPixelLoops) {
  KorvexHost host;
  ASSERT_TRUE(host.loaded());
  std::mt19937 rng(11);
  auto picture = [&](int32_t w, int32_t h, std::vector<int>* px) {
    *px = RandomPixels(rng, w, h, 4);
    auto m = MakeMask(w, h, *px);
    // Drops the 44-byte header, because these entries take bare bits and get the sizes as
    // arguments.
    return std::vector<uint8_t>(m.begin() + 44, m.end());
  };
  for (int i = 0; i < 300; ++i) {
    const int32_t wa = 1 + int32_t(rng() % 40), ha = 1 + int32_t(rng() % 10);
    const int32_t wb = 1 + int32_t(rng() % 40), hb = 1 + int32_t(rng() % 10);
    std::vector<int> pa, pb;
    const auto a = picture(wa, ha, &pa), b = picture(wb, hb, &pb);
    const int32_t x = int32_t(rng() % 60) - 10, y = int32_t(rng() % 16) - 3;
    EXPECT_EQ(ORD(115)(a.data(), x, y, wa, ha), x >= 0 && y >= 0 && x < wa && y < ha && pa[size_t(y) * wa + x]);
    const int32_t rw = int32_t(rng() % 30), rh = int32_t(rng() % 8);
    int expect = 0;
    // The rectangle is cut to the picture first, so an empty or fully outside one expects 0.
    for (int32_t yy = std::max(y, 0); yy < std::min(y + rh, ha); ++yy)
      for (int32_t xx = std::max(x, 0); xx < std::min(x + rw, wa); ++xx) expect |= pa[size_t(yy) * wa + xx];
    EXPECT_EQ(ORD(116)(a.data(), wa, ha, x, y, rw, rh), expect);
    const int32_t xa = int32_t(rng() % 20), ya = int32_t(rng() % 6);
    const int32_t xb = int32_t(rng() % 60) - 10, yb = int32_t(rng() % 16) - 3;
    expect = 0;
    for (int32_t yy = 0; yy < hb; ++yy)
      for (int32_t xx = 0; xx < wb; ++xx) {
        // Moves B's pixel into A's own coordinates: with xb = 5 and xa = 3, B's column 0 meets A's
        // column 2.
        const int32_t ax = xb + xx - xa, ay = yb + yy - ya;
        if (pb[size_t(yy) * wb + xx] && ax >= 0 && ay >= 0 && ax < wa && ay < ha && pa[size_t(ay) * wa + ax])
          expect = 1;
      }
    EXPECT_EQ(ORD(117)(a.data(), b.data(), xa, ya, wa, ha, xb, yb, wb, hb), expect) << i;
  }
  // A one-pixel picture still has a two-byte row.
  const uint8_t one[2] = {1, 0};
  EXPECT_EQ(ORD(115)(one, 0, 1, 1, 1), 0);  // y = height
  EXPECT_EQ(ORD(115)(nullptr, 0, 0, 1, 1), 0);
  EXPECT_EQ(ORD(117)(one, one, 0, 0, 1, 1, 1, 0, 1, 1), 0);  // B right of A
  EXPECT_EQ(ORD(117)(one, one, 0, 0, 0, 1, 0, 0, 1, 1), 0);  // a size 0
}

}  // namespace
