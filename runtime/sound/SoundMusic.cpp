// The music of a context: one MIDI file on an MCI "sequencer" device, whose
// end the device reports to the host's window; the host answers with
// StopBankSound(kind 2, id -1), which plays it again or closes it.
#include <cstring>

#include "platform/mci/Mci.h"
#include "runtime/core/Memory.h"
#include "runtime/sound/SoundBankInternal.h"

namespace korvex {
namespace sound_bank {
namespace {

using namespace platform;

// A value apart from 0 marks the closed state. PauseMusic hands it to its caller as -1.
constexpr uint32_t kNoDevice = 0xFFFFFFFFu;
constexpr uintptr_t kEndOfMusic = uintptr_t(-1);

bool WideMusic(const MusicState& music) { return (music.flags & kPlayWideName) != 0; }

// The stored flags choose the ANSI or wide call, so a device gets its commands in the form it was
// opened with. They must be set before the first command.
MCIERROR Send(const MusicState& music, UINT command, DWORD_PTR flags, DWORD_PTR params) {
  return WideMusic(music) ? mciSendCommandW(music.device, command, flags, params)
                          : mciSendCommandA(music.device, command, flags, params);
}

// Each start asks for a notification to music.notify, as the end of one play is what leads to the
// next loop. The position counts only when from is true.
MCIERROR PlayFrom(const MusicState& music, bool from, DWORD position) {
  MCI_PLAY_PARMS play{reinterpret_cast<DWORD_PTR>(music.notify), position, 0};
  return Send(music, MCI_PLAY, MCI_NOTIFY | (from ? MCI_FROM : 0), reinterpret_cast<DWORD_PTR>(&play));
}

// Closes the device and frees the kept name, but leaves id, flags and loops to the caller. Without
// an open device it does nothing.
void CloseMusic(MusicState& music) {
  if (music.device == kNoDevice) return;
  Send(music, MCI_CLOSE, 0, 0);
  music.device = kNoDevice;
  FreeText(music.name);
  music.name = nullptr;
}

void ClearMusic(MusicState& music) {
  CloseMusic(music);
  music.id = 0;
  music.flags = 0;
  music.loops = 0;
  music.paused = 0;
  music.position = 0;
}

// The element to open: the named file, or the entry's path bounded by its data.
template <typename Char>
Char* MusicPath(AppContext* context, uintptr_t id, bool named) {
  // For a named music the id is the address of the text.
  if (named) return CopyText(reinterpret_cast<const Char*>(id));
  BankEntry* entry = Entry(context, id);
  if (!entry) return nullptr;
  // The path in an entry needs no ending zero: 9 data bytes read as wide text give 4 characters,
  // and the zero is added behind them.
  const uint32_t most = entry->data_bytes / sizeof(Char);
  void* block = nullptr;
  if (!MemAlloc((most + 1) * uint32_t(sizeof(Char)), &block)) return nullptr;
  auto* path = static_cast<Char*>(block);
  std::memcpy(path, Data(entry), most * sizeof(Char));
  path[most] = 0;
  return path;
}

template <typename Char>
MCIERROR OpenSequencer(const Char* path, MCIDEVICEID* device) {
  if constexpr (sizeof(Char) == 1) {
    MCI_OPEN_PARMSA open{0, 0, "sequencer", path, nullptr};
    const MCIERROR error =
        mciSendCommandA(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT, reinterpret_cast<DWORD_PTR>(&open));
    *device = open.wDeviceID;
    return error;
  } else {
    MCI_OPEN_PARMSW open{0, 0, u"sequencer", path, nullptr};
    const MCIERROR error =
        mciSendCommandW(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT, reinterpret_cast<DWORD_PTR>(&open));
    *device = open.wDeviceID;
    return error;
  }
}

}  // namespace

// Returns 0 once the music plays, -1 when it is refused or has no path, and otherwise the error of
// the device.
template <typename Char>
int32_t PlayMusic(AppContext* context, uintptr_t id, HWND window, uint32_t flags, int32_t loops) {
  MusicState& music = context->music;
  // A playing music marked uninterruptible gives way only to a call with kPlayInterrupt.
  if (music.device != kNoDevice && !(flags & kPlayInterrupt) && (music.flags & kPlayUninterruptible)) return -1;
  // The old music ends before the new path is known, so a failed start leaves silence and an id of
  // 0.
  CloseMusic(music);
  music.id = 0;
  music.paused = 0;
  music.position = 0;
  const bool named = (flags & kNameFlag<Char>) != 0;
  Char* path = MusicPath<Char>(context, id, named);
  if (!path) return -1;
  MCIDEVICEID device = 0;
  const MCIERROR opened = OpenSequencer(path, &device);
  if (opened) {
    FreeText(path);
    return int32_t(opened);
  }
  // Device, window and flags must be set before PlayFrom, which reads all three.
  music.device = device;
  music.notify = window;
  // The wide form marks its names; the ANSI form has none.
  music.flags = sizeof(Char) == 2 ? flags | kPlayWideName : flags & ~kPlayWideName;
  if (const MCIERROR played = PlayFrom(music, false, 0)) {
    // The path isn't in music.name yet, so CloseMusic doesn't free it and it is freed separately.
    CloseMusic(music);
    FreeText(path);
    return int32_t(played);
  }
  // The id is set only after the start has worked; until then IsMusic matches nothing.
  music.loops = loops;
  music.id = id;
  if (named) {
    // The music takes over the copied name, for IsMusic to compare and StopMusic to replay.
    music.name = path;
  } else {
    FreeText(path);
  }
  return 0;
}
template int32_t PlayMusic<char>(AppContext*, uintptr_t, HWND, uint32_t, int32_t);
template int32_t PlayMusic<char16_t>(AppContext*, uintptr_t, HWND, uint32_t, int32_t);

int32_t StopMusic(AppContext* context, uintptr_t id) {
  MusicState& music = context->music;
  // Only the end of the music counts a loop; a plain stop leaves loops alone and clears
  // everything. Zero loops repeat without end. With 3, the ends leave 2, 1 and 0, and the third
  // one stops, so the music is heard three times.
  const bool again = id == kEndOfMusic && music.id && (music.flags & kPlayLoopCount) &&
                     (music.loops == 0 || --music.loops != 0);
  if (!again) {
    ClearMusic(music);
    return 0;
  }
  if (music.device != kNoDevice) {
    PlayFrom(music, true, 0);
    return 0;
  }
  // The device is gone: play it anew, a named music from its own copy of the
  // name (the caller's pointer may be long gone).
  void* name = music.name;
  // The name is taken out of the state first. A replay that opens the device but fails to start
  // closes the music, which would free the text still owned here.
  music.name = nullptr;
  const uintptr_t old_id = music.id;
  const uintptr_t play_id = name ? reinterpret_cast<uintptr_t>(name) : music.id;
  // PlayMusic sets kPlayWideName even for an entry number. Left in, it would make the number pass
  // for the address of a name.
  const uint32_t flags = name ? music.flags : music.flags & ~(kPlayAnsiName | kPlayWideName);
  if (WideMusic(music))
    PlayBankSoundW(nullptr, context, play_id, music.notify, flags, music.loops, 0);
  else
    PlayBankSoundA(nullptr, context, play_id, music.notify, flags, music.loops, 0);
  // After a named replay the id is the address of the text about to be freed, so the earlier id is
  // put back. A failed replay left another id, and that one stays.
  if (music.id == play_id) music.id = old_id;
  FreeText(name);
  return 0;
}

// Returns 0 when this call paused the music. If it was already paused the device number comes
// back, and -1 if none is open.
intptr_t PauseMusic(AppContext* context) {
  MusicState& music = context->music;
  if (music.device == kNoDevice || music.paused) return intptr_t(int32_t(music.device));
  MCI_STATUS_PARMS status{0, 0, MCI_STATUS_POSITION, 0};
  // A position that can't be read is kept as 0, which makes ResumeMusic play without a starting
  // point.
  music.position = Send(music, MCI_STATUS, MCI_STATUS_ITEM, reinterpret_cast<DWORD_PTR>(&status)) == 0
                       ? uint32_t(status.dwReturn)
                       : 0;
  MCI_GENERIC_PARMS pause{reinterpret_cast<DWORD_PTR>(music.notify)};
  if (const MCIERROR error = Send(music, MCI_PAUSE, 0, reinterpret_cast<DWORD_PTR>(&pause))) return error;
  music.paused = 1;
  return 0;
}

intptr_t ResumeMusic(AppContext* context, uintptr_t id) {
  MusicState& music = context->music;
  if (music.device == kNoDevice || !music.paused) return intptr_t(id);
  // The stored position is tried first. If it is 0 or refused, the play command carries no
  // position and the device goes on from where it stands.
  if (!(music.position != 0 && PlayFrom(music, true, music.position) == 0)) {
    if (const MCIERROR error = PlayFrom(music, false, 0)) return error;
  }
  // Cleared only after a start that worked, so a failed resume can be tried again.
  music.paused = 0;
  music.position = 0;
  return 0;
}

bool IsMusic(AppContext* context, uintptr_t id) {
  const MusicState& music = context->music;
  if (!id || !music.id) return false;
  // Small values are entry numbers and compare as such. Only when both ids are addresses are the
  // texts compared, since two callers can hold the same name in different places.
  if (id <= kLargestEntryId || music.id <= kLargestEntryId) return music.id == id;
  if (!music.name) return false;
  // The playing music decides how id is read, so the caller must pass a name of the same character
  // type.
  if (music.flags & kPlayWideName)
    return SameName(static_cast<const char16_t*>(music.name), reinterpret_cast<const char16_t*>(id));
  return SameName(static_cast<const char*>(music.name), reinterpret_cast<const char*>(id));
}

}  // namespace sound_bank
}  // namespace korvex
