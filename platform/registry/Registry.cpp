/*
 * Keeps a registry in memory as a flat map from folded full path to values, and mirrors it to one
 * text file when a folder is set. Opening or creating a key yields a numbered handle that holds a
 * path and access rights, and value calls look the key up again by that path. Changes rewrite the
 * whole file through Save, and SetRegistryFolder reads it back through Load. The public calls take
 * the store's mutex; the helpers expect it to be held already and must not lock it, as it is not
 * recursive.
 */
#include "platform/registry/Registry.h"


#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace platform {

namespace {

struct Value {
  std::u16string name;  // as first written
  DWORD type = 0;
  std::vector<BYTE> data;
};

struct Key {
  std::map<std::u16string, Value> values;  // by folded name
};

// Holds a path rather than a pointer to the key, so a handle stays usable when Load or
// ResetRegistry replaces the keys; value calls then answer ERROR_FILE_NOT_FOUND if the path is
// gone.
struct OpenKey {
  std::u16string path;  // folded
  REGSAM access;
};

struct Store {
  std::mutex mutex;
  std::map<std::u16string, Key> keys;  // by folded path, roots included
  std::map<uintptr_t, OpenKey> handles;
  uintptr_t nextHandle = 0x1000;
  std::string folder;
};

Store& S() {
  static Store store;
  return store;
}

// Folds ASCII letters only, so names that differ in the case of other letters stay distinct.
std::u16string Fold(const std::u16string& text) {
  std::u16string out = text;
  for (char16_t& c : out) c = (c >= u'A' && c <= u'Z') ? char16_t(c - u'A' + u'a') : c;
  return out;
}

std::u16string Text(const WCHAR* text) { return text ? std::u16string(text) : std::u16string(); }

// The folded path of `root`\`subKey`, empty for an unknown root.
bool PathOf(HKEY root, const WCHAR* subKey, std::u16string& path) {
  if (root == HKEY_CURRENT_USER) {
    path = u"hkcu";
  } else if (root == HKEY_LOCAL_MACHINE) {
    path = u"hklm";
  } else {
    auto it = S().handles.find(reinterpret_cast<uintptr_t>(root));
    if (it == S().handles.end()) return false;
    path = it->second.path;
  }
  std::u16string rest = Fold(Text(subKey));
  size_t start = 0;
  // Empty segments are skipped, so doubled, leading and trailing backslashes do not matter:
  // "Software\\App\" under the current user becomes "hkcu\software\app". A null or empty subKey
  // leaves the root's own path.
  while (start <= rest.size()) {
    size_t end = rest.find(u'\\', start);
    if (end == std::u16string::npos) end = rest.size();
    if (end > start) path += u'\\' + rest.substr(start, end - start);
    start = end + 1;
  }
  return true;
}

OpenKey* Handle(HKEY key) {
  auto it = S().handles.find(reinterpret_cast<uintptr_t>(key));
  return it == S().handles.end() ? nullptr : &it->second;
}

HKEY NewHandle(const std::u16string& path, REGSAM access) {
  // Numbers only go up, so a closed handle's number is not given to a later key.
  const uintptr_t id = S().nextHandle++;
  S().handles[id] = {path, access};
  return reinterpret_cast<HKEY>(id);
}

std::string Hex(const void* bytes, size_t size) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  const auto* p = static_cast<const uint8_t*>(bytes);
  for (size_t i = 0; i < size; ++i) {
    out += digits[p[i] >> 4];
    out += digits[p[i] & 15];
  }
  // The dash keeps an empty field visible, since Load splits lines at white space and would
  // otherwise take the next field in its place.
  return out.empty() ? "-" : out;
}

std::vector<BYTE> Unhex(const std::string& text) {
  std::vector<BYTE> out;
  if (text == "-") return out;
  // Expects the lower-case digits that Hex writes: "4f" gives 4 and 15, hence 4 * 16 + 15 = 79. An
  // odd digit at the end is ignored.
  auto nibble = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
  for (size_t i = 0; i + 1 < text.size(); i += 2) out.push_back(BYTE(nibble(text[i]) << 4 | nibble(text[i + 1])));
  return out;
}

std::u16string UnhexText(const std::string& text) {
  const std::vector<BYTE> bytes = Unhex(text);
  std::u16string out(bytes.size() / 2, u'\0');
  if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * 2);
  return out;
}

std::string StoreFile() { return S().folder + "/registry.dat"; }

// One line per key ("K path") followed by its values ("V type name data"),
// texts and data as hex of their bytes.
void Save() {
  // Without a folder the registry lives in memory only.
  if (S().folder.empty()) return;
  std::ostringstream out;
  for (const auto& [path, key] : S().keys) {
    out << "K " << Hex(path.data(), path.size() * 2) << '\n';
    for (const auto& [folded, value] : key.values) {
      out << "V " << value.type << ' ' << Hex(value.name.data(), value.name.size() * 2) << ' '
          << Hex(value.data.data(), value.data.size()) << '\n';
    }
  }
  const std::string file = StoreFile();
  // Written beside the real file and renamed over it once flushed, so a failed write leaves the
  // previous file whole. Failure is not reported to the caller, and the change stays in memory.
  const std::string temporary = file + ".tmp";
  {
    std::ofstream stream(temporary, std::ios::binary | std::ios::trunc);
    stream << out.str();
    if (!stream.flush()) {
      std::remove(temporary.c_str());
      return;
    }
  }
  if (std::rename(temporary.c_str(), file.c_str()) != 0) std::remove(temporary.c_str());
}

void Load() {
  // Whatever was in memory is dropped first, so a missing file gives an empty registry.
  S().keys.clear();
  if (S().folder.empty()) return;
  std::ifstream stream(StoreFile(), std::ios::binary);
  std::string line;
  Key* key = nullptr;
  while (std::getline(stream, line)) {
    std::istringstream fields(line);
    std::string kind;
    fields >> kind;
    if (kind == "K") {
      std::string path;
      fields >> path;
      // The pointer stays good while more keys are added, as map nodes do not move; the V lines
      // that follow belong to this key.
      key = &S().keys[UnhexText(path)];
    } else if (kind == "V" && key) {
      Value value;
      std::string name, data;
      fields >> value.type >> name >> data;
      value.name = UnhexText(name);
      value.data = Unhex(data);
      key->values[Fold(value.name)] = std::move(value);
    }
  }
}

}  // namespace

LSTATUS RegCreateKeyExW(HKEY root, const WCHAR* subKey, DWORD, WCHAR*, DWORD, REGSAM access, void*, HKEY* result,
                        DWORD* disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  std::lock_guard lock(S().mutex);
  std::u16string path;
  if (!PathOf(root, subKey, path)) return ERROR_INVALID_HANDLE;
  const bool existed = S().keys.count(path) != 0;
  if (!existed) {
    // Creates each missing ancestor: for "hkcu\software\app" the cuts add "hkcu" and
    // "hkcu\software" before the full path is added below.
    for (size_t cut = path.find(u'\\'); cut != std::u16string::npos; cut = path.find(u'\\', cut + 1)) {
      S().keys[path.substr(0, cut)];
    }
    S().keys[path];
    Save();
  }
  if (disposition) *disposition = existed ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
  *result = NewHandle(path, access);
  return ERROR_SUCCESS;
}

LSTATUS RegOpenKeyExW(HKEY root, const WCHAR* subKey, DWORD, REGSAM access, HKEY* result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  std::lock_guard lock(S().mutex);
  std::u16string path;
  if (!PathOf(root, subKey, path)) return ERROR_INVALID_HANDLE;
  // A path without a backslash is a root, which opens even when nothing has been stored under it.
  if (path.find(u'\\') != std::u16string::npos && !S().keys.count(path)) return ERROR_FILE_NOT_FOUND;
  *result = NewHandle(path, access);
  return ERROR_SUCCESS;
}

LSTATUS RegCloseKey(HKEY key) {
  std::lock_guard lock(S().mutex);
  return S().handles.erase(reinterpret_cast<uintptr_t>(key)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LSTATUS RegQueryValueExW(HKEY key, const WCHAR* name, DWORD*, DWORD* type, BYTE* data, DWORD* size) {
  std::lock_guard lock(S().mutex);
  OpenKey* open = Handle(key);
  if (!open) return ERROR_INVALID_HANDLE;
  // Rights are checked on use, against the access asked for when the handle was made.
  if (!(open->access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  if (data && !size) return ERROR_INVALID_PARAMETER;
  auto k = S().keys.find(open->path);
  if (k == S().keys.end()) return ERROR_FILE_NOT_FOUND;
  auto v = k->second.values.find(Fold(Text(name)));
  if (v == k->second.values.end()) return ERROR_FILE_NOT_FOUND;
  const Value& value = v->second;
  if (type) *type = value.type;
  const DWORD needed = static_cast<DWORD>(value.data.size());
  if (!size) return ERROR_SUCCESS;
  // Saved before *size is overwritten with the needed length. For a 4-byte value and room for 2,
  // the caller gets ERROR_MORE_DATA, a size of 4 and untouched data; with null data the call only
  // reports the size.
  const DWORD room = *size;
  *size = needed;
  if (!data) return ERROR_SUCCESS;
  if (needed > room) return ERROR_MORE_DATA;
  if (needed) std::memcpy(data, value.data.data(), needed);
  return ERROR_SUCCESS;
}

LSTATUS RegSetValueExW(HKEY key, const WCHAR* name, DWORD, DWORD type, const BYTE* data, DWORD size) {
  // Only these two types are stored, and a REG_DWORD must be exactly 4 bytes. Text is kept as the
  // bytes given, with no NUL added or checked.
  if (type != REG_SZ && type != REG_DWORD) return ERROR_INVALID_PARAMETER;
  if (type == REG_DWORD && size != 4) return ERROR_INVALID_PARAMETER;
  if (size && !data) return ERROR_INVALID_PARAMETER;
  std::lock_guard lock(S().mutex);
  OpenKey* open = Handle(key);
  if (!open) return ERROR_INVALID_HANDLE;
  if (!(open->access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  auto k = S().keys.find(open->path);
  if (k == S().keys.end()) return ERROR_FILE_NOT_FOUND;
  Value value;
  value.name = Text(name);
  value.type = type;
  value.data.assign(data, data + size);
  // Replaces the whole record, so type, data and the spelling of the name all come from the latest
  // write.
  k->second.values[Fold(value.name)] = std::move(value);
  Save();
  return ERROR_SUCCESS;
}

LSTATUS RegDeleteValueW(HKEY key, const WCHAR* name) {
  std::lock_guard lock(S().mutex);
  OpenKey* open = Handle(key);
  if (!open) return ERROR_INVALID_HANDLE;
  if (!(open->access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  auto k = S().keys.find(open->path);
  // The erase count tells whether the value existed; the file is rewritten only after a real
  // removal.
  if (k == S().keys.end() || !k->second.values.erase(Fold(Text(name)))) return ERROR_FILE_NOT_FOUND;
  Save();
  return ERROR_SUCCESS;
}

void SetRegistryFolder(const char* folder) {
  std::lock_guard lock(S().mutex);
  // The folder must be set before Load, which reads from it. Keys held in memory are not saved to
  // the new folder first.
  S().folder = folder ? folder : "";
  Load();
}

void ResetRegistry() {
  std::lock_guard lock(S().mutex);
  // The file on disk is left as it is, and open handles keep their numbers.
  S().folder.clear();
  S().keys.clear();
}

}  // namespace platform
