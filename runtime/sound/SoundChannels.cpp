// The 32 sample channels of a context: playing bank sounds and named files on
// them, choosing a channel, and the operations by channel number or sound id.
#include <algorithm>
#include <cstring>

#include "runtime/core/ErrorCodes.h"
#include "runtime/core/FileApi.h"
#include "runtime/core/KorvexFiles.h"
#include "runtime/core/Memory.h"
#include "runtime/filters/Compression.h"
#include "runtime/sound/SoundBankInternal.h"
#include "runtime/sound/SoundClasses.h"

namespace korvex {
namespace {

using namespace sound_bank;

// Volume given to a channel that ChooseChannel picks by itself.
constexpr int32_t kFullVolume = 100;
// Load modes handed to LoadSound; the second is the first plus the bit used for kPlayWithoutFocus.
constexpr uint32_t kStreamed = 1;
constexpr uint32_t kStreamedWithoutFocus = 3;
// The play flags a channel stores. The mask matters for named plays, which carry their kind from
// bit 16 up: kind 1 there is 0x10000, the same bit as kChannelReserved, and would reserve the
// channel if stored.
constexpr uint32_t kPlayFlagBits = 0xFFFF;

CSound* SoundOf(const SoundChannel& channel) { return static_cast<CSound*>(channel.sound); }
// A bank sound sets sample and a named file sets name, so either one marks the channel as taken.
bool InUse(const SoundChannel& channel) { return channel.sample != 0 || channel.name != nullptr; }
// A paused sound counts as active, which keeps its channel from being reclaimed.
bool Active(CSound* sound) { return sound && (sound->IsPlaying() || sound->IsPaused()); }
// Clamped at each read, so loops and number checks stay within the channel array whatever the
// context holds.
int32_t Count(const AppContext* context) { return std::clamp(context->channel_count, 1, kSoundChannelCount); }

// Stops and releases the channel's sound; the channel keeps its settings and
// its reservation.
void Clear(SoundChannel& channel) {
  if (CSound* sound = SoundOf(channel)) {
    // Stop has to precede Release, after which the pointer is no longer used.
    sound->Stop(1, 1);
    sound->Release();
  }
  FreeText(channel.name);
  channel.name = nullptr;
  channel.sample = 0;
  channel.sound = nullptr;
  // Dropping the play flags keeps the old sound's uninterruptible and name-form bits from being
  // applied to the next one.
  channel.flags &= kChannelReserved;
}

// A channel in use whose sound has finished is released; whether it is free.
bool FreeIfFinished(SoundChannel& channel) {
  // Channels are reclaimed lazily, when a play or a query looks at them. A taken channel without a
  // sound counts as finished too.
  if (InUse(channel) && !Active(SoundOf(channel))) Clear(channel);
  return !InUse(channel);
}

// Turns a number from 1 into an array slot, or null when out of range. ChooseChannel takes null as
// a request to pick a channel itself.
SoundChannel* Channel(AppContext* context, int32_t number) {
  if (!context || number < 1 || number > Count(context)) return nullptr;
  return &context->channels[number - 1];
}

// Whether the channel plays this id. A small id is compared with the entry number, and 0 is
// refused because idle channels have sample 0. A larger id is read as text in the form the channel
// was played with, so the caller has to pass a name of that same form.
bool Holds(const SoundChannel& channel, uintptr_t id) {
  if (id <= kLargestEntryId) return id != 0 && uintptr_t(uint32_t(channel.sample)) == id;
  if (!channel.name) return false;
  if (channel.flags & kPlayAnsiName) return SameName(channel.name, reinterpret_cast<const char*>(id));
  if (channel.flags & kPlayWideName)
    return SameName(reinterpret_cast<const char16_t*>(channel.name), reinterpret_cast<const char16_t*>(id));
  return false;
}

// The first of the first count channels holding the sound, or null.
SoundChannel* FindChannel(AppContext* context, uintptr_t id) {
  if (!context || !id) return nullptr;
  // Only channels within the current count are searched, and the lowest match wins when a sound
  // plays on several.
  for (int32_t i = 0; i < Count(context); ++i)
    if (Holds(context->channels[i], id)) return &context->channels[i];
  return nullptr;
}

// Music has no channel, so its kind finds none and the operations by sound answer 0 for it.
SoundChannel* FindChannel(AppContext* context, int32_t kind, uintptr_t id) {
  return kind == int32_t(kSoundKindMusic) ? nullptr : FindChannel(context, id);
}

// Combines two percentages into the 0 to 1000 scale given to the sound: 50 on the channel and 80
// for all samples give 400.
int32_t SoundVolume(const AppContext* context, const SoundChannel& channel) {
  return channel.volume * context->sample_volume / 10;
}

// The sum is clamped before scaling, so the result stays within -1000 to 1000: 70 plus 50 is cut
// to 100 and gives 1000.
int32_t SoundPan(const AppContext* context, const SoundChannel& channel) {
  return std::clamp(channel.pan + context->sample_pan, -100, 100) * 10;
}

// ---- Deferred entries

// Deflate expands data at most about 1032 times.
constexpr uint64_t kMostInflation = 1032;

// Reads or inflates the deferred data (exactly size bytes) into a new block
// of size + 1 bytes; null when the file cannot hold or give them.
uint8_t* ReadDeferred(const DeferredSoundData& record) {
  const auto file = reinterpret_cast<platform::HANDLE>(record.file);
  const uint32_t file_size = FileGetSize(file);
  // Must come before the subtraction below, which would wrap for an offset past the end.
  if (record.offset > file_size) return nullptr;
  const uint32_t left = file_size - record.offset;
  uint32_t packed = 0;
  FileSeek(file, int32_t(record.offset));
  if (!record.compressed) {
    if (record.size > left) return nullptr;
  } else {
    if (left < sizeof packed || FileRead(file, &packed, sizeof packed) != ErrNone) return nullptr;
    // Refuses impossible lengths before memory is taken for them. The product is 64-bit and cannot
    // overflow; 100 packed bytes allow a size of at most 103200.
    if (packed == 0 || packed > left - sizeof packed || record.size > packed * kMostInflation) return nullptr;
  }
  void* block = nullptr;
  // LoadDeferred has already limited size to below 0xFFFFFFF0, so adding 1 does not wrap.
  if (!MemAlloc(record.size + 1, &block)) return nullptr;
  auto* buffer = static_cast<uint8_t*>(block);
  bool read = false;
  if (!record.compressed) {
    // The file still stands at the record's offset, as the uncompressed path has read nothing
    // since the seek.
    read = FileRead(file, buffer, record.size) == ErrNone;
  } else {
    CInputBufFile input;
    COutputMemFile output;
    output.Open(buffer, record.size);
    // The packed stream starts after its 32-bit length. The final size test rejects a stream that
    // ends early, which would leave the tail of the block unset.
    read = input.AttachRange(file, record.offset + uint32_t(sizeof packed), packed) == ErrNone &&
           InflateStream(&output, &input, packed) == ErrNone && output.size == record.size;
  }
  if (!read) FreeAndNull(&block);
  return static_cast<uint8_t*>(block);
}

// Stores the entry with the sample kind as its only flag. The deferred bit is thereby gone, and
// the next play takes the data from the bank instead of the file.
template <typename Char>
int32_t SetEntry(AppContext* context, int32_t number, const Char* name, const void* data, uint32_t size) {
  if constexpr (sizeof(Char) == 1)
    return SetSoundEntryA(context, kSoundKindSample, number, name, data, size);
  else
    return SetSoundEntryW(context, kSoundKindSample, number, name, data, size);
}

// Replaces a deferred entry with a sample entry of its data; false when the
// data cannot be had.
template <typename Char>
bool LoadDeferred(AppContext* context, uintptr_t id) {
  BankEntry* entry = Entry(context, id);
  if (!entry || entry->data_bytes < sizeof(DeferredSoundData)) return false;
  DeferredSoundData record;
  // The record is copied out because SetEntry later replaces the entry it lies in; copying bytes
  // also asks for no alignment.
  std::memcpy(&record, Data(entry), sizeof record);
  // Computed in 64 bits, since a large name length doubled for UTF-16 could wrap in 32.
  const uint64_t name_bytes = uint64_t(record.name_length) * sizeof(Char);
  if (name_bytes > record.size || record.size >= 0xFFFFFFF0u) return false;
  uint8_t* buffer = ReadDeferred(record);
  if (!buffer) return false;
  // The name is copied out: it need not be terminated, nor aligned.
  bool loaded = false;
  void* copy = nullptr;
  if (MemAlloc(uint32_t(name_bytes) + sizeof(Char), &copy)) {
    auto* name = static_cast<Char*>(copy);
    std::memcpy(name, buffer, size_t(name_bytes));
    name[record.name_length] = 0;
    // The block starts with the name and the sound file follows. With size 1000 and a UTF-16 name
    // of 8 units, 16 bytes are name and 984 become the entry's data.
    loaded = SetEntry(context, int32_t(id), name, buffer + name_bytes, uint32_t(record.size - name_bytes)) != 0;
    FreeAndNull(&copy);
  }
  void* block = buffer;
  FreeAndNull(&block);
  // The entry is looked up again by number, since the earlier pointer belongs to the entry that
  // was replaced.
  return loaded && Entry(context, id);
}

// ---- Sources

template <typename Char>
uint32_t OpenNamed(CInputBufFile* file, const Char* path) {
  if constexpr (sizeof(Char) == 1) return file->OpenA(path);
  else return file->OpenW(path);
}

template <typename Char>
uint32_t OpenNamedRange(CInputBufFile* file, const Char* path, uint32_t start, uint32_t length) {
  if constexpr (sizeof(Char) == 1) return file->OpenRangeA(path, start, length);
  else return file->OpenRangeW(path, start, length);
}

template <typename Char>
CInputFile* OpenRanged(BankEntry* entry) {
  if (entry->data_bytes < sizeof(RangedSoundData)) return nullptr;
  RangedSoundData record;
  std::memcpy(&record, Data(entry), sizeof record);
  // The skip counts characters, so the same record skips twice as many bytes in the wide play.
  // Offset 5000, size 1000 and skip 8 give start 5016 and length 984 there.
  const uint64_t skip = uint64_t(record.skip) * sizeof(Char);
  // Refuses a range with nothing left after the skip, or one whose start does not fit in 32 bits.
  if (skip >= record.size || record.offset + skip > 0xFFFFFFFFu) return nullptr;
  const auto start = uint32_t(record.offset + skip);
  const auto length = uint32_t(record.size - skip);
  CInputBufFile* file = CInputBufFile::New();
  if (!file) return nullptr;
  // Starts as an error so that a record with neither a handle nor a name fails below.
  uint32_t status = ErrCannotOpen;
  if (record.file != uintptr_t(-1))
    status = file->AttachRange(reinterpret_cast<platform::HANDLE>(record.file), start, length);
  else if (record.name)
    status = OpenNamedRange(file, reinterpret_cast<const Char*>(record.name), start, length);
  if (status == ErrNone) return file;
  delete file;
  return nullptr;
}

// Opens the bytes to play: the named file, a range of a file, or the entry's data in memory. The
// caller owns the returned object; on failure it is deleted here and the answer is null.
template <typename Char>
CInputFile* OpenSource(AppContext* context, uintptr_t id, bool named) {
  if (named) {
    CInputBufFile* file = CInputBufFile::New();
    if (file && OpenNamed(file, reinterpret_cast<const Char*>(id)) == ErrNone) return file;
    delete file;
    return nullptr;
  }
  BankEntry* entry = Entry(context, id);
  if (!entry) return nullptr;
  if (Header(entry)->flags & kSoundRanged) return OpenRanged<Char>(entry);
  CInputMemFile* file = CInputMemFile::New();
  if (file && file->Open(Data(entry), entry->data_bytes) == ErrNone) return file;
  delete file;
  return nullptr;
}

// ---- Channel choice

// The channel to play on, or null with the result to answer.
SoundChannel* ChooseChannel(AppContext* context, int32_t number, uint32_t flags, int32_t* result) {
  if (SoundChannel* given = Channel(context, number)) {
    // Reclaimed first, so an uninterruptible sound that has already ended does not block its
    // channel.
    FreeIfFinished(*given);
    if (InUse(*given) && (given->flags & kPlayUninterruptible) && !(flags & kPlayInterrupt)) {
      *result = -1;
      return nullptr;
    }
    // A channel asked for by number keeps its volume, pan and frequency, so they can be set before
    // the play. Its reservation is no obstacle either.
    return given;
  }
  SoundChannel* chosen = nullptr;
  SoundChannel* first_open = nullptr;          // first not reserved
  SoundChannel* first_interruptible = nullptr;  // first busy one that may be replaced
  // Stops at the first free channel, releasing finished ones on the way, and notes the fallbacks
  // in case all are busy.
  for (int32_t i = 0; i < Count(context) && !chosen; ++i) {
    SoundChannel& channel = context->channels[i];
    if (channel.flags & kChannelReserved) continue;
    if (!first_open) first_open = &channel;
    if (FreeIfFinished(channel)) {
      chosen = &channel;
    } else if (!first_interruptible && !(channel.flags & kPlayUninterruptible)) {
      first_interruptible = &channel;
    }
  }
  // A busy channel is replaced only when none is free, and without kPlayInterrupt only if its
  // sound is interruptible.
  if (!chosen) chosen = first_interruptible;
  // Reached when no unreserved channel is free or interruptible. If all are reserved, the last one
  // counted is taken in spite of its reservation: channel 4 of 4.
  if (!chosen && (flags & kPlayInterrupt))
    chosen = first_open ? first_open : &context->channels[Count(context) - 1];
  if (!chosen) {
    *result = 1;
    return nullptr;
  }
  // An automatic choice starts from neutral settings instead of those left by the channel's last
  // user; frequency 0 makes PlaySample leave the sound's rate alone.
  chosen->volume = kFullVolume;
  chosen->pan = 0;
  chosen->frequency = 0;
  return chosen;
}

template <typename Char>
int32_t PlaySample(CSoundManager* manager, AppContext* context, uintptr_t id, uint32_t flags, int32_t loops,
                   int32_t number, bool named) {
  // Play has already checked that the entry exists, so it is used without a test. Loading comes
  // before the manager check, so a deferred entry is brought into the bank even when nothing can
  // be played.
  if (!named && (Header(Entry(context, id))->flags & kSoundDeferred) && !LoadDeferred<Char>(context, id))
    return -1;
  if (!manager) return 0;
  int32_t refused = 0;
  SoundChannel* channel = ChooseChannel(context, number, flags, &refused);
  if (!channel) return refused;
  // The old sound ends here, before the new source is opened, so a play that fails from this point
  // on still leaves the channel silent and free.
  Clear(*channel);
  CInputFile* file = OpenSource<Char>(context, id, named);
  if (!file) return -1;
  CSound* sound = manager->LoadSound(file, 1, (flags & kPlayWithoutFocus) ? kStreamedWithoutFocus : kStreamed);
  // When loading fails, the file still belongs to this function; after success it is not touched
  // here again.
  if (!sound) {
    delete file;
    return -1;
  }
  if (named) {
    // The channel keeps its own copy, as later lookups compare against it after the caller's text
    // may be gone. Both forms are stored as char*, and the flags stored below tell Holds how to
    // read it.
    channel->name = reinterpret_cast<char*>(CopyText(reinterpret_cast<const Char*>(id)));
    if (!channel->name) {
      // The sound is not on the channel yet, so releasing it is enough to leave the channel free.
      sound->Release();
      return -1;
    }
  } else {
    channel->sample = int32_t(id);
  }
  // Clear has left only the reservation in the flags, and it is carried over beside the new play
  // flags.
  channel->flags = (channel->flags & kChannelReserved) | (flags & kPlayFlagBits);
  channel->sound = sound;
  // A count of 1 plays once without any loop setting; 0 is passed on as it is.
  if (loops == 0 || loops > 1) sound->SetLoop(1, uint32_t(loops));
  // Volume, pan and frequency are applied before Play, so the sound starts with them.
  sound->SetVolume(SoundVolume(context, *channel));
  sound->SetPan(SoundPan(context, *channel));
  if (channel->frequency) sound->SetFrequency(channel->frequency);
  sound->Play();
  return 0;
}

// Finds the kind and sends the play to the music or to a channel. Only PlaySample uses the manager
// and the channel number, and only PlayMusic the window.
template <typename Char>
int32_t Play(CSoundManager* manager, AppContext* context, uintptr_t id, platform::HWND window, uint32_t flags,
             int32_t loops, int32_t number) {
  if (!context) return -1;
  const bool named = (flags & kNameFlag<Char>) != 0;
  uint32_t kind;
  if (named) {
    if (!id) return -1;
    // A file name has no entry to tell its kind, so bits 16 to 19 of the flags do: 0x10040 is an
    // ANSI-named sample, 0x20040 ANSI-named music.
    kind = (flags >> 16) & kSoundKindMask;
  } else {
    BankEntry* entry = Entry(context, id);
    if (!entry) return -1;
    kind = Kind(entry);
  }
  // Without the flag the caller's loop count is ignored and the sound plays once.
  if (!(flags & kPlayLoopCount)) loops = 1;
  if (kind == kSoundKindMusic) return PlayMusic<Char>(context, id, window, flags, loops);
  if (kind != kSoundKindSample) return -1;
  return PlaySample<Char>(manager, context, id, flags, loops, number, named);
}

}  // namespace

int32_t PlayBankSoundA(CSoundManager* manager, AppContext* context, uintptr_t id, platform::HWND window,
                       uint32_t flags, int32_t loops, int32_t channel) {
  return Play<char>(manager, context, id, window, flags, loops, channel);
}

int32_t PlayBankSoundW(CSoundManager* manager, AppContext* context, uintptr_t id, platform::HWND window,
                       uint32_t flags, int32_t loops, int32_t channel) {
  return Play<char16_t>(manager, context, id, window, flags, loops, channel);
}

int32_t StopBankSound(AppContext* context, int32_t kind, uintptr_t id) {
  if (!context) return 0;
  if (kind == int32_t(kSoundKindMusic)) return StopMusic(context, id);
  // Goes through the whole array, so sounds on channels above a lowered count are stopped too, and
  // each channel holding the id is cleared, not just the first.
  for (SoundChannel& channel : context->channels)
    if (!id || Holds(channel, id)) Clear(channel);
  return 0;
}

namespace {

// Applies f to the first channel holding the id, or for id 0 to each channel with a sound,
// including those above the count.
template <typename F>
void ForSounds(AppContext* context, uintptr_t id, F f) {
  if (id) {
    if (SoundChannel* channel = FindChannel(context, id))
      if (CSound* sound = SoundOf(*channel)) f(sound);
    return;
  }
  for (SoundChannel& channel : context->channels)
    if (CSound* sound = SoundOf(channel)) f(sound);
}

}  // namespace

intptr_t PauseBankSound(AppContext* context, int32_t kind, uintptr_t id) {
  if (!context) return 0;
  if (kind == int32_t(kSoundKindMusic)) return PauseMusic(context);
  ForSounds(context, id, [](CSound* sound) {
    // The test makes a second pause do nothing.
    if (sound->IsPlaying() && !sound->IsPaused()) sound->Pause();
  });
  return 0;
}

intptr_t ResumeBankSound(AppContext* context, int32_t kind, uintptr_t id) {
  if (!context) return 0;
  if (kind == int32_t(kSoundKindMusic)) return ResumeMusic(context, id);
  ForSounds(context, id, [](CSound* sound) {
    if (sound->IsPaused()) sound->Resume();
  });
  return 0;
}

int32_t IsBankSoundPlaying(AppContext* context, uintptr_t id) {
  if (!context) return 0;
  if (!id) {
    int32_t result = 0;
    // There is no early exit, so one query also releases each finished channel within the count. A
    // busy channel and an open music together answer 3.
    for (int32_t i = 0; i < Count(context); ++i)
      if (!FreeIfFinished(context->channels[i])) result = 1;
    const MusicState& music = context->music;
    if (music.id || music.name) result += 2;
    return result;
  }
  if (IsMusic(context, id)) return 1;
  for (int32_t i = 0; i < Count(context); ++i) {
    SoundChannel& channel = context->channels[i];
    // Holds is asked first, so other channels are left alone; if the match has finished, the
    // search goes on to a later channel with the same sound.
    if (Holds(channel, id) && !FreeIfFinished(channel)) return 1;
  }
  return 0;
}

int32_t IsBankSoundPaused(AppContext* context, uintptr_t id) {
  if (!context) return 0;
  if (!id) {
    int32_t result = 0;
    // Looks only at the paused state, so unlike the playing query it releases nothing.
    for (const SoundChannel& channel : context->channels)
      if (CSound* sound = SoundOf(channel); sound && sound->IsPaused()) result = 1;
    if (context->music.paused) result += 2;
    return result;
  }
  if (IsMusic(context, id)) return context->music.paused ? 2 : 0;
  SoundChannel* channel = FindChannel(context, id);
  CSound* sound = channel ? SoundOf(*channel) : nullptr;
  return sound && sound->IsPaused() ? 1 : 0;
}

int32_t FindSoundChannel(AppContext* context, uintptr_t id) {
  SoundChannel* channel = FindChannel(context, id);
  // The distance from the array's start is the index, and adding 1 gives the channel number,
  // leaving 0 for not found.
  return channel ? int32_t(channel - context->channels) + 1 : 0;
}

void StopContextSounds(AppContext* context) {
  if (!context) return;
  StopBankSound(context, int32_t(kSoundKindMusic), 0);
  StopBankSound(context, int32_t(kSoundKindSample), 0);
}

// ---- By channel and by sound

namespace {

// This and the helpers after it hold the behaviour shared by the public pairs below, which differ
// only in finding the channel by number or by sound. A null channel answers 0.
uint32_t LengthMs(SoundChannel* channel) {
  CSound* sound = channel ? SoundOf(*channel) : nullptr;
  return sound ? sound->GetLengthMs() : 0;
}
uint32_t PositionMs(SoundChannel* channel) {
  CSound* sound = channel ? SoundOf(*channel) : nullptr;
  return sound ? sound->GetPositionMs() : 0;
}
int32_t SetPositionMs(SoundChannel* channel, uint32_t ms) {
  CSound* sound = channel ? SoundOf(*channel) : nullptr;
  if (sound) sound->SetPositionMs(ms);
  return 0;
}
uint32_t Frequency(SoundChannel* channel) {
  if (!channel) return 0;
  CSound* sound = SoundOf(*channel);
  // An idle channel answers the frequency stored for its next play.
  return sound ? sound->GetFrequency() : uint32_t(channel->frequency);
}
int32_t SetFrequency(SoundChannel* channel, int32_t hz) {
  if (!channel) return 0;
  // Stored even without a sound, so a later play on this channel by number picks it up.
  channel->frequency = hz;
  if (CSound* sound = SoundOf(*channel)) sound->SetFrequency(hz);
  return 0;
}
// Answers the channel's own percentage, without the sample volume mixed in.
int32_t Volume(SoundChannel* channel) { return channel ? channel->volume : 0; }
int32_t Pan(SoundChannel* channel) { return channel ? channel->pan : 0; }
int32_t SetVolume(AppContext* context, SoundChannel* channel, int32_t volume) {
  if (!channel) return 0;
  // The channel keeps the clamped percentage and the sound gets the product: 150 is stored as 100,
  // and with a sample volume of 50 the sound receives 500.
  channel->volume = std::clamp(volume, 0, 100);
  if (CSound* sound = SoundOf(*channel)) sound->SetVolume(SoundVolume(context, *channel));
  return 0;
}
int32_t SetPan(AppContext* context, SoundChannel* channel, int32_t pan) {
  if (!channel) return 0;
  // Clamped alone here and again after the sample pan is added in SoundPan.
  channel->pan = std::clamp(pan, -100, 100);
  if (CSound* sound = SoundOf(*channel)) sound->SetPan(SoundPan(context, *channel));
  return 0;
}

}  // namespace

uint32_t GetChannelLengthMs(AppContext* context, int32_t number) { return LengthMs(Channel(context, number)); }
uint32_t GetSoundLengthMs(AppContext* context, int32_t kind, uintptr_t id) {
  return LengthMs(FindChannel(context, kind, id));
}
uint32_t GetChannelPositionMs(AppContext* context, int32_t number) { return PositionMs(Channel(context, number)); }
uint32_t GetSoundPositionMs(AppContext* context, int32_t kind, uintptr_t id) {
  return PositionMs(FindChannel(context, kind, id));
}
int32_t SetChannelPositionMs(AppContext* context, int32_t number, uint32_t ms) {
  return SetPositionMs(Channel(context, number), ms);
}
int32_t SetSoundPositionMs(AppContext* context, int32_t kind, uintptr_t id, uint32_t ms) {
  return SetPositionMs(FindChannel(context, kind, id), ms);
}
uint32_t GetChannelFrequency(AppContext* context, int32_t number) { return Frequency(Channel(context, number)); }
uint32_t GetSoundFrequency(AppContext* context, int32_t kind, uintptr_t id) {
  return Frequency(FindChannel(context, kind, id));
}
int32_t SetChannelFrequency(AppContext* context, int32_t number, int32_t hz) {
  return SetFrequency(Channel(context, number), hz);
}
int32_t SetSoundFrequency(AppContext* context, int32_t kind, uintptr_t id, int32_t hz) {
  return SetFrequency(FindChannel(context, kind, id), hz);
}
int32_t GetChannelVolume(AppContext* context, int32_t number) { return Volume(Channel(context, number)); }
int32_t GetSoundVolume(AppContext* context, int32_t kind, uintptr_t id) {
  return Volume(FindChannel(context, kind, id));
}
int32_t SetChannelVolume(AppContext* context, int32_t number, int32_t volume) {
  return SetVolume(context, Channel(context, number), volume);
}
int32_t SetSoundVolume(AppContext* context, int32_t kind, uintptr_t id, int32_t volume) {
  return SetVolume(context, FindChannel(context, kind, id), volume);
}
int32_t GetChannelPan(AppContext* context, int32_t number) { return Pan(Channel(context, number)); }
int32_t GetSoundPan(AppContext* context, int32_t kind, uintptr_t id) {
  return Pan(FindChannel(context, kind, id));
}
int32_t SetChannelPan(AppContext* context, int32_t number, int32_t pan) {
  return SetPan(context, Channel(context, number), pan);
}
int32_t SetSoundPan(AppContext* context, int32_t kind, uintptr_t id, int32_t pan) {
  return SetPan(context, FindChannel(context, kind, id), pan);
}

int32_t IsChannelPaused(AppContext* context, int32_t number) {
  SoundChannel* channel = Channel(context, number);
  CSound* sound = channel ? SoundOf(*channel) : nullptr;
  return sound && sound->IsPaused() ? 1 : 0;
}

int32_t IsChannelPlaying(AppContext* context, int32_t number) {
  SoundChannel* channel = Channel(context, number);
  if (!channel) return 0;
  // A paused sound answers 1, and a finished one is released by the question.
  return FreeIfFinished(*channel) ? 0 : 1;
}

int32_t PauseChannel(AppContext* context, int32_t number) {
  SoundChannel* channel = Channel(context, number);
  CSound* sound = channel ? SoundOf(*channel) : nullptr;
  // Answers what the sound's Pause returns, or 0 when there is nothing to pause.
  return sound && sound->IsPlaying() && !sound->IsPaused() ? sound->Pause() : 0;
}

int32_t ResumeChannel(AppContext* context, int32_t number) {
  SoundChannel* channel = Channel(context, number);
  CSound* sound = channel ? SoundOf(*channel) : nullptr;
  return sound && sound->IsPaused() ? sound->Resume() : 0;
}

int32_t StopChannel(AppContext* context, int32_t number) {
  // Clear leaves volume, pan, frequency and reservation in place for the next play by number.
  if (SoundChannel* channel = Channel(context, number)) Clear(*channel);
  return 0;
}

int32_t ReserveChannel(AppContext* context, int32_t number, int32_t flag) {
  SoundChannel* channel = Channel(context, number);
  if (!channel) return 0;
  // A reservation only takes the channel out of the automatic choice; a sound already on it plays
  // on.
  if (flag)
    channel->flags |= kChannelReserved;
  else
    channel->flags &= ~kChannelReserved;
  return 0;
}

int32_t SetChannelCount(AppContext* context, int32_t count) {
  if (!context) return 0;
  // Lowering the count stops nothing. Sounds above it go on but can no longer be reached by
  // channel number until the count is raised; stopping id 0 still clears them.
  context->channel_count = std::clamp(count, 1, kSoundChannelCount);
  return context->channel_count;
}

int32_t GetSampleVolume(AppContext* context, int32_t kind) {
  // Answers 0 for the music as well, which looks the same as a sample volume of 0.
  return context && kind == int32_t(kSoundKindSample) ? context->sample_volume : 0;
}

int32_t GetSamplePan(AppContext* context, int32_t kind) {
  return context && kind == int32_t(kSoundKindSample) ? context->sample_pan : 0;
}

int32_t SetSampleVolume(AppContext* context, int32_t kind, int32_t volume) {
  if (!context || kind != int32_t(kSoundKindSample)) return 0;
  context->sample_volume = std::clamp(volume, 0, 100);
  // Each sound's level is worked out again from its channel's own volume, which is not changed. A
  // channel at 50 goes from 500 to 200 when the sample volume drops from 100 to 40, and back again
  // when it is restored.
  for (SoundChannel& channel : context->channels)
    if (CSound* sound = SoundOf(channel)) sound->SetVolume(SoundVolume(context, channel));
  return context->sample_volume;
}

int32_t SetSamplePan(AppContext* context, int32_t kind, int32_t pan) {
  if (!context || kind != int32_t(kSoundKindSample)) return 0;
  context->sample_pan = std::clamp(pan, -100, 100);
  // The sum is never stored, so clamping loses nothing: a channel pan of 60 with a sample pan of
  // 60 gives 1000, and 600 once the sample pan returns to 0.
  for (SoundChannel& channel : context->channels)
    if (CSound* sound = SoundOf(channel)) sound->SetPan(SoundPan(context, channel));
  return context->sample_pan;
}

}  // namespace korvex
