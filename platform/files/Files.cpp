#include "platform/files/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/codepage/CodePage.h"

namespace platform {
namespace {

struct FileObject {
  int fd;
  DWORD access;
  DWORD share;
  dev_t dev;
  ino_t ino;
};

struct FoundEntry {
  std::string name;
  struct stat info;
};

struct SearchObject {
  std::vector<FoundEntry> entries;
  size_t next;
};

struct FailureHook {
  uint32_t countdown = 0;  // 0: none
  DWORD error = 0;
  DWORD partial = 0xFFFFFFFFu;
};

thread_local DWORD t_last_error = 0;
std::mutex g_mutex;
std::set<FileObject*> g_files;
std::set<SearchObject*> g_searches;
FailureHook g_hooks[2];
std::vector<DWORD> g_write_log;

std::string to_utf8(const WCHAR* text) {
  if (!text) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(size_t(n > 0 ? n : 1), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
  out.resize(strlen(out.c_str()));
  return out;
}

std::string native_path(const char* path) {
  std::string p(path);
  std::replace(p.begin(), p.end(), '\\', '/');
  return p;
}

DWORD error_from_errno(int e) {
  switch (e) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_FILE_EXISTS;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    default: return ERROR_ACCESS_DENIED;
  }
}

// Does an open handle with (access, share) on the file forbid this opening?
bool conflicts(dev_t dev, ino_t ino, DWORD access, DWORD share) {
  for (const FileObject* f : g_files) {
    if (f->dev != dev || f->ino != ino) continue;
    if ((access & GENERIC_READ) && !(f->share & FILE_SHARE_READ)) return true;
    if ((access & GENERIC_WRITE) && !(f->share & FILE_SHARE_WRITE)) return true;
    if ((f->access & GENERIC_READ) && !(share & FILE_SHARE_READ)) return true;
    if ((f->access & GENERIC_WRITE) && !(share & FILE_SHARE_WRITE)) return true;
  }
  return false;
}

FileObject* file_of(HANDLE handle) {
  auto it = g_files.find(static_cast<FileObject*>(handle));
  return it == g_files.end() ? nullptr : *it;
}

SearchObject* search_of(HANDLE handle) {
  auto it = g_searches.find(static_cast<SearchObject*>(handle));
  return it == g_searches.end() ? nullptr : *it;
}

// Consumes one call of the hook; true when this call is to be scripted.
bool hook_fires(FileCall call, FailureHook& fired) {
  FailureHook& h = g_hooks[int(call)];
  if (h.countdown == 0) return false;
  if (--h.countdown != 0) return false;
  fired = h;
  return true;
}

// Checks the handle and its access, logs writes and consumes the hook; false
// (last error set) when the call fails before moving anything.
bool begin_transfer(HANDLE handle, DWORD access, FileCall call, DWORD bytes, DWORD* moved, int& fd,
                    FailureHook& fired, bool& scripted) {
  std::lock_guard<std::mutex> lock(g_mutex);
  FileObject* file = file_of(handle);
  if (moved) *moved = 0;
  if (!file) {
    t_last_error = ERROR_INVALID_HANDLE;
    return false;
  }
  if (!(file->access & access)) {
    t_last_error = ERROR_ACCESS_DENIED;
    return false;
  }
  fd = file->fd;
  if (call == FileCall::kWrite) g_write_log.push_back(bytes);
  scripted = hook_fires(call, fired);
  if (scripted && fired.partial == 0xFFFFFFFFu) {
    t_last_error = fired.error;
    return false;
  }
  return true;
}

HANDLE create_file(const std::string& path, DWORD access, DWORD share, DWORD disposition, DWORD attributes) {
  std::lock_guard<std::mutex> lock(g_mutex);
  int flags = (access & GENERIC_READ) && (access & GENERIC_WRITE) ? O_RDWR
              : (access & GENERIC_WRITE)                          ? O_WRONLY
                                                                  : O_RDONLY;
  flags |= O_CLOEXEC;
  switch (disposition) {
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case TRUNCATE_EXISTING: flags |= O_TRUNC; break;
    default: t_last_error = ERROR_INVALID_PARAMETER; return INVALID_HANDLE_VALUE;
  }
  struct stat before;
  if (stat(path.c_str(), &before) == 0) {
    if (S_ISDIR(before.st_mode)) {
      t_last_error = ERROR_ACCESS_DENIED;
      return INVALID_HANDLE_VALUE;
    }
    // Check the sharing before truncating anything.
    if (conflicts(before.st_dev, before.st_ino, access, share)) {
      t_last_error = ERROR_SHARING_VIOLATION;
      return INVALID_HANDLE_VALUE;
    }
  }
  const mode_t mode = attributes & FILE_ATTRIBUTE_READONLY ? 0444 : 0666;
  const int fd = open(path.c_str(), flags, mode);
  if (fd < 0) {
    t_last_error = error_from_errno(errno);
    return INVALID_HANDLE_VALUE;
  }
  struct stat info;
  fstat(fd, &info);
  auto* file = new FileObject{fd, access, share, info.st_dev, info.st_ino};
  g_files.insert(file);
  t_last_error = ERROR_SUCCESS;
  return file;
}

FILETIME filetime_of(const struct timespec& t) {
  // 100-nanosecond steps since 1601-01-01.
  const uint64_t v = (uint64_t(t.tv_sec) + 11644473600ull) * 10000000ull + uint64_t(t.tv_nsec) / 100;
  return FILETIME{DWORD(v), DWORD(v >> 32)};
}

template <typename Data>
void fill_common(Data& data, const FoundEntry& e) {
  data.dwFileAttributes = S_ISDIR(e.info.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
  if (!(e.info.st_mode & S_IWUSR)) data.dwFileAttributes |= FILE_ATTRIBUTE_READONLY;
  data.ftCreationTime = filetime_of(e.info.st_ctim);
  data.ftLastAccessTime = filetime_of(e.info.st_atim);
  data.ftLastWriteTime = filetime_of(e.info.st_mtim);
  const uint64_t size = S_ISDIR(e.info.st_mode) ? 0 : uint64_t(e.info.st_size);
  data.nFileSizeHigh = DWORD(size >> 32);
  data.nFileSizeLow = DWORD(size);
  data.dwReserved0 = data.dwReserved1 = 0;
}

void fill(WIN32_FIND_DATAA& data, const FoundEntry& e) {
  fill_common(data, e);
  memset(data.cFileName, 0, sizeof data.cFileName);
  memset(data.cAlternateFileName, 0, sizeof data.cAlternateFileName);
  size_t n = std::min(e.name.size(), sizeof data.cFileName - 1);
  while (n < e.name.size() && n > 0 && (uint8_t(e.name[n]) & 0xC0) == 0x80) --n;  // whole characters
  memcpy(data.cFileName, e.name.data(), n);
}

void fill(WIN32_FIND_DATAW& data, const FoundEntry& e) {
  fill_common(data, e);
  memset(data.cFileName, 0, sizeof data.cFileName);
  memset(data.cAlternateFileName, 0, sizeof data.cAlternateFileName);
  const int n = MultiByteToWideChar(CP_UTF8, 0, e.name.data(), int(e.name.size()), nullptr, 0);
  if (n > 0 && n < MAX_PATH) MultiByteToWideChar(CP_UTF8, 0, e.name.data(), int(e.name.size()), data.cFileName, n);
}

bool has_wildcards(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

template <typename Data>
HANDLE find_first(const std::string& raw, Data* data) {
  if (!data || raw.empty()) {
    t_last_error = ERROR_FILE_NOT_FOUND;
    return INVALID_HANDLE_VALUE;
  }
  std::string pattern = native_path(raw.c_str());
  while (pattern.size() > 1 && pattern.back() == '/') pattern.pop_back();
  const size_t slash = pattern.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : pattern.substr(0, slash);
  std::string name = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
  auto* search = new SearchObject{{}, 0};
  if (!has_wildcards(name)) {
    struct stat info;
    if (stat(pattern.c_str(), &info) == 0) search->entries.push_back({name, info});
  } else if (DIR* dir = opendir(folder.c_str())) {
    if (name == "*.*") name = "*";
    while (dirent* d = readdir(dir)) {
      if (!strcmp(d->d_name, ".") || !strcmp(d->d_name, "..")) continue;
      if (fnmatch(name.c_str(), d->d_name, 0) != 0) continue;
      struct stat info;
      if (stat((folder + "/" + d->d_name).c_str(), &info) == 0) search->entries.push_back({d->d_name, info});
    }
    closedir(dir);
    std::sort(search->entries.begin(), search->entries.end(),
              [](const FoundEntry& a, const FoundEntry& b) { return a.name < b.name; });
  }
  if (search->entries.empty()) {
    delete search;
    t_last_error = ERROR_FILE_NOT_FOUND;
    return INVALID_HANDLE_VALUE;
  }
  fill(*data, search->entries[0]);
  search->next = 1;
  std::lock_guard<std::mutex> lock(g_mutex);
  g_searches.insert(search);
  t_last_error = ERROR_SUCCESS;
  return search;
}

template <typename Data>
BOOL find_next(HANDLE handle, Data* data) {
  std::lock_guard<std::mutex> lock(g_mutex);
  SearchObject* search = search_of(handle);
  if (!search || !data) {
    t_last_error = ERROR_INVALID_HANDLE;
    return FALSE;
  }
  if (search->next >= search->entries.size()) {
    t_last_error = ERROR_NO_MORE_FILES;
    return FALSE;
  }
  fill(*data, search->entries[search->next++]);
  return TRUE;
}

}  // namespace

DWORD GetLastError() { return t_last_error; }
void SetLastError(DWORD error) { t_last_error = error; }

HANDLE CreateFileA(const char* path, DWORD access, DWORD share, void*, DWORD disposition, DWORD attributes, HANDLE) {
  if (!path || !*path) {
    t_last_error = ERROR_PATH_NOT_FOUND;
    return INVALID_HANDLE_VALUE;
  }
  return create_file(native_path(path), access, share, disposition, attributes);
}

HANDLE CreateFileW(const WCHAR* path, DWORD access, DWORD share, void* security, DWORD disposition,
                   DWORD attributes, HANDLE template_file) {
  const std::string utf8 = to_utf8(path);
  return CreateFileA(path ? utf8.c_str() : nullptr, access, share, security, disposition, attributes,
                     template_file);
}

BOOL CloseHandle(HANDLE handle) {
  std::lock_guard<std::mutex> lock(g_mutex);
  FileObject* file = file_of(handle);
  if (!file) {
    t_last_error = ERROR_INVALID_HANDLE;
    return FALSE;
  }
  close(file->fd);
  g_files.erase(file);
  delete file;
  return TRUE;
}

BOOL ReadFile(HANDLE handle, void* buffer, DWORD bytes, DWORD* read_count, void*) {
  int fd;
  FailureHook fired;
  bool scripted;
  if (!begin_transfer(handle, GENERIC_READ, FileCall::kRead, bytes, read_count, fd, fired, scripted)) return FALSE;
  const DWORD wanted = scripted ? std::min(bytes, fired.partial) : bytes;
  DWORD done = 0;
  while (done < wanted) {
    const ssize_t got = read(fd, static_cast<char*>(buffer) + done, wanted - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      t_last_error = ERROR_READ_FAULT;
      if (read_count) *read_count = done;
      return FALSE;
    }
    if (got == 0) break;
    done += DWORD(got);
  }
  if (read_count) *read_count = done;
  return TRUE;
}

BOOL WriteFile(HANDLE handle, const void* data, DWORD bytes, DWORD* written, void*) {
  int fd;
  FailureHook fired;
  bool scripted;
  if (!begin_transfer(handle, GENERIC_WRITE, FileCall::kWrite, bytes, written, fd, fired, scripted)) return FALSE;
  const DWORD wanted = scripted ? std::min(bytes, fired.partial) : bytes;
  DWORD done = 0;
  while (done < wanted) {
    const ssize_t put = write(fd, static_cast<const char*>(data) + done, wanted - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      t_last_error = put < 0 && (errno == ENOSPC || errno == EDQUOT) ? ERROR_DISK_FULL : ERROR_WRITE_FAULT;
      if (written) *written = done;
      return FALSE;
    }
    done += DWORD(put);
  }
  if (written) *written = done;
  return TRUE;
}

DWORD SetFilePointer(HANDLE handle, LONG distance, LONG* high, DWORD method) {
  int fd;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    FileObject* file = file_of(handle);
    if (!file) {
      t_last_error = ERROR_INVALID_HANDLE;
      return INVALID_SET_FILE_POINTER;
    }
    fd = file->fd;
  }
  const int64_t move = high ? int64_t(uint64_t(uint32_t(*high)) << 32 | uint32_t(distance)) : int64_t(distance);
  int64_t base = 0;
  if (method == FILE_CURRENT) base = lseek(fd, 0, SEEK_CUR);
  else if (method == FILE_END) {
    struct stat info;
    fstat(fd, &info);
    base = info.st_size;
  } else if (method != FILE_BEGIN) {
    t_last_error = ERROR_INVALID_PARAMETER;
    return INVALID_SET_FILE_POINTER;
  }
  const int64_t target = base + move;
  if (target < 0) {
    t_last_error = ERROR_NEGATIVE_SEEK;
    return INVALID_SET_FILE_POINTER;
  }
  lseek(fd, off_t(target), SEEK_SET);
  if (high) *high = LONG(target >> 32);
  t_last_error = ERROR_SUCCESS;
  return DWORD(target);
}

DWORD GetFileSize(HANDLE handle, DWORD* high) {
  std::lock_guard<std::mutex> lock(g_mutex);
  FileObject* file = file_of(handle);
  struct stat info;
  if (!file || fstat(file->fd, &info) != 0) {
    t_last_error = ERROR_INVALID_HANDLE;
    return INVALID_FILE_SIZE;
  }
  if (high) *high = DWORD(uint64_t(info.st_size) >> 32);
  return DWORD(info.st_size);
}

HANDLE FindFirstFileA(const char* pattern, WIN32_FIND_DATAA* data) {
  return find_first(pattern ? std::string(pattern) : std::string(), data);
}

HANDLE FindFirstFileW(const WCHAR* pattern, WIN32_FIND_DATAW* data) { return find_first(to_utf8(pattern), data); }

BOOL FindNextFileA(HANDLE search, WIN32_FIND_DATAA* data) { return find_next(search, data); }
BOOL FindNextFileW(HANDLE search, WIN32_FIND_DATAW* data) { return find_next(search, data); }

BOOL FindClose(HANDLE handle) {
  std::lock_guard<std::mutex> lock(g_mutex);
  SearchObject* search = search_of(handle);
  if (!search) return FALSE;
  g_searches.erase(search);
  delete search;
  return TRUE;
}

void SetFileFailure(FileCall call, uint32_t nth, DWORD error, DWORD partial) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_hooks[int(call)] = FailureHook{nth, error, partial};
}

void ResetFileHooks() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_hooks[0] = g_hooks[1] = FailureHook{};
  g_write_log.clear();
}

int WriteLogSize() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return int(g_write_log.size());
}

DWORD WriteLogEntry(int i) {
  std::lock_guard<std::mutex> lock(g_mutex);
  return i >= 0 && size_t(i) < g_write_log.size() ? g_write_log[size_t(i)] : 0;
}

int OpenFileCount() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return int(g_files.size());
}

}  // namespace platform
