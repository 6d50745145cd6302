// Sound entries of bank table 1: adding, finding and reading them.
#include <algorithm>
#include <cstring>
#include <vector>

#include "runtime/core/Memory.h"
#include "runtime/core/WideText.h"
#include "runtime/sound/SoundBankInternal.h"

namespace korvex {
namespace sound_bank {
namespace {

// The flag lies above the low 16 bits that Finish keeps, so asking for a shared entry leaves no
// trace in the stored header.
constexpr uint32_t kDuplicateFlag = 0x10000;
constexpr uint32_t kEntryFixedBytes = sizeof(BankEntry) + sizeof(SoundEntryHeader);  // 28

// Characters in the name field, the ending zero included, in groups of four: a length of 0 or 3
// gives 4, a length of 4 gives 8. At least one zero thus follows the name, which Entry insists on.
uint32_t NameFieldChars(uint32_t length) { return (length + 4) & ~3u; }

// Lowers only A to Z, so the result doesn't depend on a locale. Accented letters must match
// exactly.
template <typename Char>
Char Fold(Char c) {
  return c >= 'A' && c <= 'Z' ? Char(c - 'A' + 'a') : c;
}

// Compares without regard to ASCII case. A null text matches nothing, not even another null.
template <typename Char>
bool Same(const Char* a, const Char* b) {
  if (!a || !b) return false;
  for (;; ++a, ++b) {
    if (Fold(*a) != Fold(*b)) return false;
    // Both characters are equal here, so a zero in a means that b ends as well.
    if (!*a) return true;
  }
}

// Adds each byte and then rotates the sum left by one, which makes the order of the bytes count:
// from 0, the bytes 1, 2 give 8, while 2, 1 give 10. Passing an earlier sum in continues it over a
// second block.
uint16_t Sum16(uint16_t sum, const uint8_t* bytes, uint32_t length) {
  for (uint32_t i = 0; i < length; ++i) {
    sum = uint16_t(sum + bytes[i]);
    // The bit shifted out at the top comes back at the bottom: 0x8000 becomes 1.
    sum = uint16_t(sum << 1 | sum >> 15);
  }
  return sum;
}

// Writes the lowest byte first, whatever the byte order of the machine.
void PutWord(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

// The sum over the ANSI image of the header part, seeding the sum over the data.
uint32_t EntryChecksum(BankEntry* entry) {
  const SoundEntryHeader* header = Header(entry);
  char* ansi = WideToAnsi(Name(entry), -1);
  // A name that can't be converted counts as an empty one, whose field is still 4 bytes.
  const uint32_t ansi_length = ansi ? Length(ansi) : 0;
  const uint32_t field = NameFieldChars(ansi_length);
  std::vector<uint8_t> image;
  image.reserve(12 + field);
  PutWord(image, header->flags);
  PutWord(image, header->reserved);
  // The field length here is that of the ANSI text, which can differ from the header's name_chars
  // when a character takes more than one byte.
  PutWord(image, field);
  image.insert(image.end(), ansi, ansi + ansi_length);
  // Zeros fill the rest of the field, so the sum depends on the name alone. For "abc" the image is
  // 12 + 4 = 16 bytes.
  image.resize(12 + field, 0);
  FreeConvertedString(ansi);
  const uint16_t seed = Sum16(0, image.data(), uint32_t(image.size()));
  return Sum16(seed, Data(entry), entry->data_bytes);
}

// Fills a fresh entry; with the duplicate flag an identical older entry takes
// its place.
int32_t Finish(AppContext* context, int32_t number, uint32_t flags, const char16_t* name,
               uint32_t length, const void* data) {
  BankEntry* entry = GetBankEntry(context, kSoundTable, number);
  if (!entry) return 0;
  Header(entry)->flags = flags & 0xFFFF;
  // The ending zero isn't copied. It comes from the zero fill that Store asks for, in a field at
  // least one character longer than the name.
  std::memcpy(Name(entry), name, length * sizeof(char16_t));
  if (data) std::memcpy(Data(entry), data, entry->data_bytes);
  // Flags, name and data must all be in place by now, and the sum must be stored before the
  // finished entry is handed to the search below.
  entry->checksum = EntryChecksum(entry);
  if (flags & kDuplicateFlag) {
    if (const int32_t older = FindBankEntry(context, kSoundTable, entry)) {
      // The caller gets the older number, so that entry takes on a reference for the caller and
      // the fresh one is given up.
      LockBankEntry(context, kSoundTable, older);
      UnlockBankEntry(context, kSoundTable, number);
      return older;
    }
  }
  return number;
}

// Adds (number 0) or sets an entry.
int32_t Store(AppContext* context, uint32_t flags, int32_t number, const char16_t* name, const void* data,
              uint32_t size) {
  if (!context) return 0;
  const char16_t empty = 0;
  if (!name) name = &empty;
  const uint32_t length = Length(name);
  // For a name of 4 characters the field has 8, and the header takes 28 + 2 * 8 = 44 bytes. The
  // 64-bit type keeps the sum with size below from wrapping.
  const uint64_t header = kEntryFixedBytes + 2 * uint64_t(NameFieldChars(length));
  // Header and data sizes go to the bank as 32-bit values, so a larger total is refused before
  // anything is allocated.
  if (length > 0x7FFFFFF0u || header + size > 0xFFFFFFF0u) return 0;
  const int32_t made =
      number == 0 ? AddBankEntry(context, kSoundTable, uint32_t(header), size, kBankZeroFill, nullptr)
                  : SetBankEntry(context, kSoundTable, number, uint32_t(header), size, kBankZeroFill, nullptr);
  if (!made) return 0;
  // Finish doesn't set the field length, and Entry turns down an entry where it is zero.
  Header(GetBankEntry(context, kSoundTable, made))->name_chars = NameFieldChars(length);
  return Finish(context, made, flags, name, length, data);
}

// Runs f on the converted name and frees the text afterwards, so f must not keep the pointer. A
// null name reaches f as null, which Store takes as an empty name.
template <typename F>
auto WithWideName(const char* name, F f) {
  char16_t* wide = name ? AnsiToWide(name, -1) : nullptr;
  auto result = f(wide);
  FreeConvertedString(wide);
  return result;
}

}  // namespace

// Looks up an entry and checks its layout before other code reads its name or data. The number is
// pointer-sized because a sound id can also be the address of a name; such ids, and negative
// numbers turned unsigned, lie above the limit.
BankEntry* Entry(AppContext* context, uintptr_t number) {
  if (!context || number == 0 || number > kLargestEntryId) return nullptr;
  BankEntry* entry = GetBankEntry(context, kSoundTable, int32_t(number));
  // The header must hold the fixed part before name_chars can be read from it.
  if (!entry || entry->header_bytes < kEntryFixedBytes) return nullptr;
  // Entries stored through the generic bank calls must hold their name field.
  const uint32_t chars = Header(entry)->name_chars;
  // The product is taken in 64 bits, so a huge name_chars can't wrap round to a small size. A
  // field of 4 characters needs a header of at least 36 bytes.
  if (chars == 0 || kEntryFixedBytes + 2 * uint64_t(chars) > entry->header_bytes) return nullptr;
  // A zero in the last place means that a scan of the name ends inside its field.
  return Name(entry)[chars - 1] == 0 ? entry : nullptr;
}

bool SameName(const char* a, const char* b) { return Same(a, b); }
bool SameName(const char16_t* a, const char16_t* b) { return Same(a, b); }

// Copies exactly length characters and adds a zero, so text needs no ending zero when the length
// is given. The caller owns the copy and releases it with FreeText.
template <typename Char>
Char* CopyText(const Char* text, uint32_t length) {
  void* block = nullptr;
  if (!text || !MemAlloc((length + 1) * uint32_t(sizeof(Char)), &block)) return nullptr;
  auto* copy = static_cast<Char*>(block);
  std::memcpy(copy, text, length * sizeof(Char));
  copy[length] = 0;
  return copy;
}
// The body is visible only in this source, so both character types are instantiated here for the
// music code.
template char* CopyText(const char*, uint32_t);
template char16_t* CopyText(const char16_t*, uint32_t);

// Only the local copy of the pointer can be cleared here; a caller that keeps its own must reset
// it, as CloseMusic does.
void FreeText(void* text) {
  if (text) FreeAndNull(&text);
}

}  // namespace sound_bank

using namespace sound_bank;

int32_t AddSoundEntryW(AppContext* context, uint32_t flags, const char16_t* name, const void* data,
                       uint32_t size) {
  return Store(context, flags, 0, name, data, size);
}

int32_t AddSoundEntryA(AppContext* context, uint32_t flags, const char* name, const void* data,
                       uint32_t size) {
  if (!context) return 0;
  return WithWideName(name, [&](const char16_t* wide) { return Store(context, flags, 0, wide, data, size); });
}

int32_t SetSoundEntryW(AppContext* context, uint32_t flags, int32_t number, const char16_t* name,
                       const void* data, uint32_t size) {
  // Zero must stop here, since Store would take it as a request to add a new entry.
  if (number <= 0) return 0;
  return Store(context, flags, number, name, data, size);
}

int32_t SetSoundEntryA(AppContext* context, uint32_t flags, int32_t number, const char* name,
                       const void* data, uint32_t size) {
  if (!context || number <= 0) return 0;
  return WithWideName(name, [&](const char16_t* wide) { return Store(context, flags, number, wide, data, size); });
}

int32_t FreeSoundEntry(AppContext* context, int32_t number) {
  return context ? UnlockBankEntry(context, kSoundTable, number) : 0;
}

int32_t LockSoundEntry(AppContext* context, int32_t number) {
  return context ? LockBankEntry(context, kSoundTable, number) : 0;
}

// Returns the lowest number whose kind and name match. Any kind other than music is searched as a
// sample.
int32_t FindSoundEntryW(AppContext* context, int32_t kind, const char16_t* name) {
  if (!context || !name) return 0;
  const uint32_t wanted = kind == int32_t(kSoundKindMusic) ? kSoundKindMusic : kSoundKindSample;
  const uint32_t count = std::min<uint32_t>(GetBankCount(context, kSoundTable), kLargestEntryId);
  for (uint32_t n = 1; n <= count; ++n) {
    // Entry gives null for numbers that hold no well-formed entry, and the search goes on past
    // them.
    BankEntry* entry = Entry(context, n);
    if (entry && Kind(entry) == wanted && SameName(Name(entry), name)) return int32_t(n);
  }
  return 0;
}

int32_t FindSoundEntryA(AppContext* context, int32_t kind, const char* name) {
  if (!context || !name) return 0;
  return WithWideName(name, [&](const char16_t* wide) { return FindSoundEntryW(context, kind, wide); });
}

// With a null buffer only the size is returned, so a caller can ask first and then pass a buffer
// of at least that many bytes. Zero means a missing entry or one without data.
uint32_t GetSoundEntryData(AppContext* context, int32_t number, void* buffer) {
  BankEntry* entry = Entry(context, uintptr_t(number));
  if (!entry) return 0;
  if (buffer) std::memcpy(buffer, Data(entry), entry->data_bytes);
  return entry->data_bytes;
}

// The pointer leads into the bank's own entry and not to a copy, so it must not be used once that
// entry is gone.
void* GetSoundEntryDataPointer(AppContext* context, int32_t number) {
  BankEntry* entry = Entry(context, uintptr_t(number));
  return entry ? Data(entry) : nullptr;
}

namespace {

// The reported size is the data plus the name field in units of name_unit bytes: 100 data bytes
// and a field of 8 give 108 for the ANSI form and 116 for the wide one.
int32_t Info(AppContext* context, int32_t number, SoundEntryInfo* out, uint32_t name_unit) {
  BankEntry* entry = Entry(context, uintptr_t(number));
  if (!entry || !out) return 0;
  const SoundEntryHeader* header = Header(entry);
  *out = SoundEntryInfo{entry->checksum, entry->refs, entry->data_bytes + header->name_chars * name_unit,
                        header->flags, 0, header->name_chars};
  return 1;
}

}  // namespace

int32_t GetSoundEntryInfoA(AppContext* context, int32_t number, SoundEntryInfo* out) {
  return Info(context, number, out, 1);
}

int32_t GetSoundEntryInfoW(AppContext* context, int32_t number, SoundEntryInfo* out) {
  return Info(context, number, out, 2);
}

int32_t GetSoundEntryNameA(AppContext* context, int32_t number, char* buffer, int32_t size) {
  BankEntry* entry = Entry(context, uintptr_t(number));
  if (!entry || !buffer) return 0;
  WideToAnsiFixed(buffer, size, Name(entry), int32_t(Header(entry)->name_chars), GetConversionCodePage());
  return 1;
}

int32_t GetSoundEntryNameW(AppContext* context, int32_t number, char16_t* buffer, int32_t size) {
  BankEntry* entry = Entry(context, uintptr_t(number));
  if (!entry || !buffer) return 0;
  // There is no room even for the ending zero, so nothing is written, yet the call counts as done.
  if (size < 1) return 1;
  const char16_t* name = Name(entry);
  int32_t i = 0;
  // One place is kept for the zero: with a size of 4, "boom" comes out as "boo".
  for (; i < size - 1 && name[i]; ++i) buffer[i] = name[i];
  buffer[i] = 0;
  return 1;
}

int32_t SetSoundEntryFlags(AppContext* context, int32_t number, uint32_t flags) {
  BankEntry* entry = Entry(context, uintptr_t(number));
  if (!entry) return 0;
  SoundEntryHeader* header = Header(entry);
  // The kind bits stay as they were stored, since they decide whether FindSoundEntryW sees a
  // sample or music. All other bits are replaced.
  header->flags = (header->flags & kSoundKindMask) | (flags & ~kSoundKindMask);
  return 1;
}

}  // namespace korvex
