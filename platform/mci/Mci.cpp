/*
 * Runs MCI commands against a table of open devices that one mutex guards, together with the test
 * hooks. Send locks, carries out the command and collects due notifications in an Outbox, which
 * Deliver sends once the lock is released. Playing devices move through AdvanceLocked, called from
 * the clock thread, from the process clock's listener or from AdvanceMciClock. The thread starts
 * with an open that needs it and is joined when a command leaves no device.
 */
#include "platform/mci/Mci.h"

#include "platform/clock/Clock.h"
#include "platform/windows/Window.h"

#include <array>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <thread>

namespace platform {
namespace {

// This only paces the wake-ups; the distance moved is measured, so a late wake-up loses no time.
constexpr uint32_t kClockStepMs = 10;

struct Device {
  DWORD length_ms = 0;
  DWORD position_ms = 0;
  DWORD end_ms = 0;  // where the current play stops
  DWORD mode = MCI_MODE_STOP;
  bool notify = false;  // a play waits to report its end
  HWND window = nullptr;
};

struct Failure {
  uint32_t calls = 0, from = 0, count = 0;
  MCIERROR error = 0;
};

// Hold mutex for any access to the other members. Functions that take a State& expect the caller
// to hold it already.
struct State {
  std::mutex mutex;
  std::map<MCIDEVICEID, Device> devices;
  MCIDEVICEID next_id = 1;
  bool manual = false;
  MciNotifySink sink = nullptr;
  std::vector<MciNotification> kept;
  std::map<UINT, Failure> failures;
  std::thread clock;
  std::condition_variable clock_stop;
};

State& state() {
  static State s;
  return s;
}

using Outbox = std::vector<MciNotification>;

// Ends the wait of a play that asked for notification with the given code.
void EndNotify(Device& d, MCIDEVICEID id, WPARAM code, Outbox* out) {
  if (!d.notify) return;
  d.notify = false;
  out->push_back({d.window, code, id});
}

// Call this without the mutex, which it takes itself to read the sink. It releases it again before
// calling the sink or posting.
void Deliver(const Outbox& out) {
  State& s = state();
  MciNotifySink sink;
  {
    std::lock_guard lock(s.mutex);
    sink = s.sink;
    // Without a sink a notification is kept even when it has no window to be posted to.
    if (!sink) s.kept.insert(s.kept.end(), out.begin(), out.end());
  }
  for (const auto& n : out) {
    if (sink)
      sink(n.window, MM_MCINOTIFY, n.code, LPARAM(n.device));
    else if (n.window)
      PostMessageW(n.window, MM_MCINOTIFY, n.code, LPARAM(n.device));
  }
}

void AdvanceLocked(State& s, DWORD ms, Outbox* out) {
  for (auto& [id, d] : s.devices) {
    if (d.mode != MCI_MODE_PLAY) continue;
    // The sum is 64 bits wide so that a position near the DWORD limit cannot wrap and look
    // unfinished.
    const uint64_t moved = uint64_t(d.position_ms) + ms;
    if (moved < d.end_ms) {
      d.position_ms = DWORD(moved);
      continue;
    }
    // An overshoot is cut back to the end: from 995 with an end of 1000, a step of 10 stops at
    // 1000, not 1005.
    d.position_ms = d.end_ms;
    d.mode = MCI_MODE_STOP;
    EndNotify(d, id, MCI_NOTIFY_SUCCESSFUL, out);
  }
}

void RunClock() {
  State& s = state();
  std::unique_lock lock(s.mutex);
  auto last = std::chrono::steady_clock::now();
  while (!s.devices.empty()) {
    // The predicate ignores stray wake-ups, so the wait ends early only when the last device has
    // closed.
    if (s.clock_stop.wait_for(lock, std::chrono::milliseconds(kClockStepMs),
                              [&] { return s.devices.empty(); })) {
      break;
    }
    const auto now = std::chrono::steady_clock::now();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - last);
    // Adding the whole milliseconds, rather than storing now, carries the fraction over: after
    // 10.7 ms the devices move 10 and 0.7 counts towards the next step.
    last += ms;
    Outbox out;
    AdvanceLocked(s, DWORD(ms.count()), &out);
    lock.unlock();
    Deliver(out);
    lock.lock();
  }
}

bool Fails(State& s, UINT command, MCIERROR* error) {
  auto it = s.failures.find(command);
  if (it == s.failures.end()) return false;
  Failure& f = it->second;
  const uint32_t n = ++f.calls;
  // With from 2 and count 3, calls 2, 3 and 4 fail. Subtracting avoids overflow in from + count,
  // and a from of 0 turns the failure off.
  if (f.from && n >= f.from && n - f.from < f.count) {
    *error = f.error;
    return true;
  }
  return false;
}

bool EqualsNoCase(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i) {
    // tolower needs a value in unsigned char range, hence the casts for bytes above 0x7F.
    if (std::tolower(uint8_t(a[i])) != std::tolower(uint8_t(b[i]))) return false;
  }
  return i == a.size() && !b[i];
}

void FollowClock(DWORD ms);

// Checks type, element, file and contents in that order. The device is entered and an id used up
// only after all pass, so a failed open leaves the table as it was.
MCIERROR Open(State& s, DWORD_PTR flags, const std::string& type, const std::string& path,
              MCIDEVICEID* id_out) {
  if (!(flags & MCI_OPEN_TYPE) || !EqualsNoCase(type, "sequencer")) return MCIERR_INVALID_DEVICE_NAME;
  if (!(flags & MCI_OPEN_ELEMENT)) return MCIERR_MISSING_PARAMETER;
  std::ifstream file(path, std::ios::binary);
  if (!file) return MCIERR_FILE_NOT_FOUND;
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  Device d;
  if (MCIERROR error = MidiFileLengthMs(bytes, &d.length_ms)) return error;
  const MCIDEVICEID id = s.next_id++;
  s.devices[id] = d;
  *id_out = id;
  // Under the manual process clock the devices move as it moves.
  AddClockListener(FollowClock);
  if (!s.manual && !IsManualClock() && !s.clock.joinable()) s.clock = std::thread(RunClock);
  return 0;
}

void FollowClock(DWORD ms) {
  State& s = state();
  Outbox out;
  {
    std::lock_guard lock(s.mutex);
    // With a clock thread running, moving the devices here as well would count the time twice.
    if (s.manual || s.clock.joinable()) return;
    AdvanceLocked(s, ms, &out);
  }
  Deliver(out);
}

MCIERROR Play(Device& d, MCIDEVICEID id, DWORD_PTR flags, const MCI_PLAY_PARMS* p, Outbox* out) {
  if ((flags & (MCI_FROM | MCI_TO | MCI_NOTIFY)) && !p) return MCIERR_NULL_PARAMETER_BLOCK;
  // Without MCI_FROM play goes on from the current position, which is how a paused device resumes.
  // The end does not carry over: without MCI_TO it is the file's length again.
  const DWORD from = (flags & MCI_FROM) ? p->dwFrom : d.position_ms;
  const DWORD to = (flags & MCI_TO) ? p->dwTo : d.length_ms;
  if (from > d.length_ms || to > d.length_ms || to < from) return MCIERR_OUTOFRANGE;
  // The range check comes first so that a refused play leaves the current one and its notification
  // alone. This must precede storing the new window, since the old notification goes to the old
  // one.
  EndNotify(d, id, (flags & MCI_NOTIFY) ? MCI_NOTIFY_SUPERSEDED : MCI_NOTIFY_ABORTED, out);
  d.position_ms = from;
  d.end_ms = to;
  d.mode = MCI_MODE_PLAY;
  if (flags & MCI_NOTIFY) {
    d.notify = true;
    d.window = reinterpret_cast<HWND>(p->dwCallback);
  }
  // A device of length 5000 already at 5000, played without MCI_FROM, lands here: it reports
  // success at once and stays stopped.
  if (from == to) {  // nothing to play: it ends at once
    d.mode = MCI_MODE_STOP;
    EndNotify(d, id, MCI_NOTIFY_SUCCESSFUL, out);
  }
  return 0;
}

MCIERROR Status(const Device& d, DWORD_PTR flags, MCI_STATUS_PARMS* p) {
  if (!p) return MCIERR_NULL_PARAMETER_BLOCK;
  if (!(flags & MCI_STATUS_ITEM)) return MCIERR_MISSING_PARAMETER;
  switch (p->dwItem) {
    case MCI_STATUS_LENGTH: p->dwReturn = d.length_ms; return 0;
    case MCI_STATUS_POSITION: p->dwReturn = d.position_ms; return 0;
    case MCI_STATUS_MODE: p->dwReturn = d.mode; return 0;
    default: return MCIERR_UNSUPPORTED_FUNCTION;
  }
}

// Everything but MCI_OPEN, which needs the texts of its form.
MCIERROR Command(State& s, MCIDEVICEID id, UINT command, DWORD_PTR flags, DWORD_PTR params,
                 Outbox* out) {
  auto it = s.devices.find(id);
  if (it == s.devices.end()) return MCIERR_INVALID_DEVICE_ID;
  Device& d = it->second;
  switch (command) {
    case MCI_PLAY:
      return Play(d, id, flags, reinterpret_cast<const MCI_PLAY_PARMS*>(params), out);
    case MCI_PAUSE:
      // Pausing a device that is not playing leaves its mode alone and still succeeds.
      if (d.mode == MCI_MODE_PLAY) d.mode = MCI_MODE_PAUSE;
      EndNotify(d, id, MCI_NOTIFY_ABORTED, out);
      return 0;
    case MCI_STATUS:
      return Status(d, flags, reinterpret_cast<MCI_STATUS_PARMS*>(params));
    case MCI_CLOSE:
      // Must come before the erase, which destroys the device d refers to.
      EndNotify(d, id, MCI_NOTIFY_ABORTED, out);
      s.devices.erase(it);
      // Wakes the clock thread now, so that the join in Send need not wait out a step.
      if (s.devices.empty()) s.clock_stop.notify_all();
      return 0;
    default:
      return MCIERR_UNRECOGNIZED_COMMAND;
  }
}

std::string Utf8(const char16_t* text) {
  std::string out;
  for (; text && *text; ++text) {
    uint32_t c = *text;
    if (c >= 0xD800 && c < 0xDC00 && text[1] >= 0xDC00 && text[1] < 0xE000) {
      // Joins a surrogate pair: 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, written
      // below as F0 9F 98 80.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[1] - 0xDC00);
      ++text;
    }
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | c >> 6);
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | c >> 12);
      out += char(0x80 | (c >> 6 & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | c >> 18);
      out += char(0x80 | (c >> 12 & 0x3F));
      out += char(0x80 | (c >> 6 & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

template <typename OpenParams, typename ToText>
MCIERROR Send(MCIDEVICEID id, UINT command, DWORD_PTR flags, DWORD_PTR params, ToText text) {
  State& s = state();
  Outbox out;
  MCIERROR error = 0;
  std::thread finished_clock;
  {
    std::lock_guard lock(s.mutex);
    // A planned failure returns before the parameters are looked at, so nothing changes and no
    // notification arises.
    if (Fails(s, command, &error)) return error;
    if (command == MCI_OPEN) {
      auto* p = reinterpret_cast<OpenParams*>(params);
      if (!p) return MCIERR_NULL_PARAMETER_BLOCK;
      error = Open(s, flags, text(p->lpstrDeviceType), text(p->lpstrElementName), &p->wDeviceID);
    } else {
      error = Command(s, id, command, flags, params, &out);
    }
    // The thread is moved out under the lock but joined after it, because RunClock needs the mutex
    // to see the empty table and finish.
    if (s.devices.empty() && s.clock.joinable()) finished_clock = std::move(s.clock);
  }
  if (finished_clock.joinable()) finished_clock.join();
  Deliver(out);
  return error;
}

}  // namespace

MCIERROR mciSendCommandA(MCIDEVICEID device, UINT command, DWORD_PTR flags, DWORD_PTR params) {
  return Send<MCI_OPEN_PARMSA>(device, command, flags, params,
                               [](const char* t) { return std::string(t ? t : ""); });
}

MCIERROR mciSendCommandW(MCIDEVICEID device, UINT command, DWORD_PTR flags, DWORD_PTR params) {
  return Send<MCI_OPEN_PARMSW>(device, command, flags, params, Utf8);
}

void SetMciNotifySink(MciNotifySink sink) {
  std::lock_guard lock(state().mutex);
  state().sink = sink;
}

std::vector<MciNotification> MciNotifications() {
  std::lock_guard lock(state().mutex);
  return state().kept;
}

void SetMciManualMode(bool manual) {
  std::lock_guard lock(state().mutex);
  state().manual = manual;
}

void AdvanceMciClock(DWORD ms) {
  State& s = state();
  Outbox out;
  {
    std::lock_guard lock(s.mutex);
    // The manual flag is not consulted, so this moves playing devices in either mode.
    AdvanceLocked(s, ms, &out);
  }
  Deliver(out);
}

void SetMciCommandFailure(UINT command, uint32_t nth, MCIERROR error, uint32_t count) {
  std::lock_guard lock(state().mutex);
  // Replaces any earlier plan for the command and restarts its count at 0.
  state().failures[command] = Failure{0, nth, count, error};
}

int MciOpenDeviceCount() {
  std::lock_guard lock(state().mutex);
  return int(state().devices.size());
}

// The id counter and a running clock thread are left as they are, like the open devices.
void ResetMci() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.failures.clear();
  s.kept.clear();
  s.sink = nullptr;
  s.manual = false;
}

}  // namespace platform
