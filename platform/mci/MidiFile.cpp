// Playing time of a Standard MIDI File.
//
// ALGORITHM: the header gives the format, the track count and the division
// (ticks per quarter note, or SMPTE frames per second and ticks per frame).
// Each track is walked event by event (delta times, running status, meta and
// system-exclusive lengths) for its last tick and its tempo changes. Tracks of
// formats 0 and 1 play together under one tempo map (500000 us per quarter
// until the first change); tracks of format 2 play one after another, each
// under its own. Every length and count is checked against the chunk it lies in.
#include <algorithm>

#include "platform/mci/Mci.h"

namespace platform {
namespace {

constexpr uint32_t kDefaultTempoUs = 500000;

struct TempoChange {
  uint64_t tick;
  uint32_t us_per_quarter;
};

struct Track {
  uint64_t end_tick = 0;
  std::vector<TempoChange> tempos;
};

class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Byte(uint8_t* out) {
    if (at_ >= size_) return false;
    *out = data_[at_++];
    return true;
  }
  bool Skip(uint64_t n) {
    if (n > size_ - at_) return false;
    at_ += size_t(n);
    return true;
  }
  // At most four bytes, as the format allows.
  bool Vlq(uint32_t* out) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      uint8_t b;
      if (!Byte(&b)) return false;
      value = value << 7 | (b & 0x7F);
      if (!(b & 0x80)) {
        *out = value;
        return true;
      }
    }
    return false;
  }
  bool Done() const { return at_ == size_; }
  const uint8_t* Here() const { return data_ + at_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }
uint16_t Be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

bool ParseTrack(const uint8_t* data, size_t size, Track* track) {
  Reader r(data, size);
  uint8_t running = 0;
  while (!r.Done()) {
    uint32_t delta;
    uint8_t status;
    if (!r.Vlq(&delta) || !r.Byte(&status)) return false;
    track->end_tick += delta;
    if (status == 0xFF) {
      uint8_t type;
      uint32_t length;
      if (!r.Byte(&type) || !r.Vlq(&length)) return false;
      const uint8_t* body = r.Here();
      if (!r.Skip(length)) return false;
      if (type == 0x51 && length == 3) {
        track->tempos.push_back({track->end_tick, uint32_t(body[0] << 16 | body[1] << 8 | body[2])});
      }
      if (type == 0x2F) break;  // end of track
      continue;
    }
    if (status == 0xF0 || status == 0xF7) {
      uint32_t length;
      if (!r.Vlq(&length) || !r.Skip(length)) return false;
      running = 0;
      continue;
    }
    int data_bytes;
    if (status & 0x80) {
      if (status >= 0xF0) return false;  // no system common messages in files
      running = status;
      data_bytes = (status & 0xE0) == 0xC0 ? 1 : 2;
    } else {
      if (!running) return false;
      data_bytes = ((running & 0xE0) == 0xC0 ? 1 : 2) - 1;  // status was the first
    }
    if (!r.Skip(uint64_t(data_bytes))) return false;
  }
  return true;
}

// Microseconds of end_tick ticks at ppq ticks per quarter under the tempo map.
unsigned __int128 PpqMicroseconds(std::vector<TempoChange> tempos, uint64_t end_tick, uint32_t ppq) {
  std::stable_sort(tempos.begin(), tempos.end(),
                   [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
  unsigned __int128 us_times_ppq = 0;
  uint64_t tick = 0;
  uint32_t tempo = kDefaultTempoUs;
  for (const auto& change : tempos) {
    if (change.tick >= end_tick) break;
    us_times_ppq += (unsigned __int128)(change.tick - tick) * tempo;
    tick = change.tick;
    tempo = change.us_per_quarter;
  }
  us_times_ppq += (unsigned __int128)(end_tick - tick) * tempo;
  return us_times_ppq / ppq;
}

}  // namespace

MCIERROR MidiFileLengthMs(const std::vector<uint8_t>& file, DWORD* length_ms) {
  const uint8_t* p = file.data();
  if (file.size() < 14 || Be32(p) != 0x4D546864 /* MThd */ || Be32(p + 4) < 6 ||
      Be32(p + 4) > file.size() - 8) {
    return MCIERR_INVALID_FILE;
  }
  const uint16_t format = Be16(p + 8);
  const uint16_t track_count = Be16(p + 10);
  const uint16_t division = Be16(p + 12);
  if (format > 2 || track_count == 0 || division == 0) return MCIERR_INVALID_FILE;
  uint32_t ticks_per_second_x100 = 0;  // SMPTE division
  if (division & 0x8000) {
    const int fps = -int(int8_t(division >> 8));
    const uint32_t per_frame = division & 0xFF;
    if ((fps != 24 && fps != 25 && fps != 29 && fps != 30) || per_frame == 0) return MCIERR_INVALID_FILE;
    ticks_per_second_x100 = (fps == 29 ? 2997 : uint32_t(fps) * 100) * per_frame;
  }

  std::vector<Track> tracks;
  size_t at = 8 + Be32(p + 4);
  while (tracks.size() < track_count) {
    if (file.size() - at < 8) return MCIERR_INVALID_FILE;
    const uint32_t chunk = Be32(p + at + 4);
    if (chunk > file.size() - at - 8) return MCIERR_INVALID_FILE;
    if (Be32(p + at) == 0x4D54726B /* MTrk */) {
      tracks.emplace_back();
      if (!ParseTrack(p + at + 8, chunk, &tracks.back())) return MCIERR_INVALID_FILE;
    }
    at += 8 + size_t(chunk);
  }

  auto micro = [&](const std::vector<TempoChange>& tempos, uint64_t end) -> unsigned __int128 {
    if (ticks_per_second_x100) return (unsigned __int128)end * 100000000 / ticks_per_second_x100;
    return PpqMicroseconds(tempos, end, division);
  };
  unsigned __int128 us = 0;
  if (format == 2) {
    for (const auto& t : tracks) us += micro(t.tempos, t.end_tick);
  } else {
    std::vector<TempoChange> all;
    uint64_t end = 0;
    for (const auto& t : tracks) {
      all.insert(all.end(), t.tempos.begin(), t.tempos.end());
      end = std::max(end, t.end_tick);
    }
    us = micro(all, end);
  }
  const unsigned __int128 ms = us / 1000;
  *length_ms = ms > 0xFFFFFFFFu ? 0xFFFFFFFFu : DWORD(ms);
  return 0;
}

}  // namespace platform
