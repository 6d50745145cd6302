/*
 * Carries Win32-style file handles, directory searches and crash-resistant file replacement on
 * POSIX calls. A handle is the address of a heap object registered in g_files or g_searches, and
 * calls look it up there under g_mutex before using it. Opening checks sharing against the
 * registered files, reads and writes pass through begin_transfer, where tests can script a failure
 * or a short count, and errors end up in a per-thread last error. A replacement file is created,
 * written, then either committed over its target or dropped by CloseHandle.
 */
#include "platform/files/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/codepage/CodePage.h"
#include "platform/files/FilesInternal.h"

namespace platform {
namespace {

// What a file handle points to. The access and share masks are kept because the operating system
// knows nothing of them: conflicts compares them on each later opening, and begin_transfer checks
// access before moving bytes.
struct FileObject {
  int fd;
  DWORD access;
  DWORD share;
  // Device and inode identify the file itself, so sharing is enforced even when it is opened
  // through another path or a hard link.
  dev_t dev;
  ino_t ino;
  // Replacement files: the path they replace, and the name they were written
  // under when the file system has no unnamed files.
  std::string replaces;
  // Empty while the file has no name, in which case closing the descriptor is enough to discard
  // it.
  std::string temporary;
};

struct FoundEntry {
  std::string name;
  struct stat info;
};

// A search is a snapshot: find_first collects the matches once, and find_next only walks the list,
// so later changes in the folder do not show. `next` is the index of the entry to hand out next.
struct SearchObject {
  std::vector<FoundEntry> entries;
  size_t next;
};

struct FailureHook {
  uint32_t countdown = 0;  // 0: none
  DWORD error = 0;
  // All bits set means the call fails with `error`; any other value lets it succeed but move at
  // most that many bytes, and `error` is then unused.
  DWORD partial = 0xFFFFFFFFu;
};

// One value per thread, so it needs no lock. Many successful calls, such as ReadFile and
// WriteFile, leave the older value in place; read it only after a failure.
thread_local DWORD t_last_error = 0;
// Guards the two handle sets, the hooks and the write log. It is not recursive: file_of,
// search_of, conflicts and hook_fires expect the caller to hold it, while descriptor_of and
// begin_transfer take it themselves.
std::mutex g_mutex;
std::set<FileObject*> g_files;
std::set<SearchObject*> g_searches;
// Indexed by the FileCall value, so reads and writes count down separately.
FailureHook g_hooks[2];
std::vector<DWORD> g_write_log;

using files_internal::AttributesOf;
using files_internal::ErrorOfErrno;
using files_internal::NativePath;
using files_internal::Utf8Path;

// Does an open handle with (access, share) on the file forbid this opening?
bool conflicts(dev_t dev, ino_t ino, DWORD access, DWORD share) {
  // Sharing has to hold both ways: the new access must be allowed by each open handle, and each
  // open handle's access by the new share mask. With a reader open that shares reading, a second
  // reader passing share 0 is refused by the third test, though the first lets it through.
  for (const FileObject* f : g_files) {
    if (f->dev != dev || f->ino != ino) continue;
    if ((access & GENERIC_READ) && !(f->share & FILE_SHARE_READ)) return true;
    if ((access & GENERIC_WRITE) && !(f->share & FILE_SHARE_WRITE)) return true;
    if ((f->access & GENERIC_READ) && !(share & FILE_SHARE_READ)) return true;
    if ((f->access & GENERIC_WRITE) && !(share & FILE_SHARE_WRITE)) return true;
  }
  return false;
}

// Searches by address without dereferencing the handle, so a closed or foreign value gives null
// instead of a read of freed memory.
FileObject* file_of(HANDLE handle) {
  auto it = g_files.find(static_cast<FileObject*>(handle));
  return it == g_files.end() ? nullptr : *it;
}

// The descriptor of an open file; false with ERROR_INVALID_HANDLE for
// anything else.
bool descriptor_of(HANDLE handle, int* fd) {
  std::lock_guard<std::mutex> lock(g_mutex);
  FileObject* file = file_of(handle);
  if (!file) {
    t_last_error = ERROR_INVALID_HANDLE;
    return false;
  }
  *fd = file->fd;
  return true;
}

SearchObject* search_of(HANDLE handle) {
  auto it = g_searches.find(static_cast<SearchObject*>(handle));
  return it == g_searches.end() ? nullptr : *it;
}

// Consumes one call of the hook; true when this call is to be scripted.
bool hook_fires(FileCall call, FailureHook& fired) {
  FailureHook& h = g_hooks[int(call)];
  // With countdown 3, two calls go by and the third fires; the count then rests at 0, so a hook
  // fires once until it is set again.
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
  // Cleared before the checks, so a refused call reports 0 bytes moved.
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
  // The size asked for is logged, even if the hook then fails or shortens the write. Calls refused
  // above, for their handle or access, neither enter the log nor use up the hook.
  if (call == FileCall::kWrite) g_write_log.push_back(bytes);
  scripted = hook_fires(call, fired);
  if (scripted && fired.partial == 0xFFFFFFFFu) {
    t_last_error = fired.error;
    return false;
  }
  return true;
}

// Holds g_mutex from the sharing check to the registration, so two threads opening the same file
// cannot both pass the check before either is listed.
HANDLE create_file(const std::string& path, DWORD access, DWORD share, DWORD disposition, DWORD attributes) {
  std::lock_guard<std::mutex> lock(g_mutex);
  // An access mask with neither bit still gets a readable descriptor, but ReadFile refuses it
  // because begin_transfer looks at the stored mask.
  int flags = (access & GENERIC_READ) && (access & GENERIC_WRITE) ? O_RDWR
              : (access & GENERIC_WRITE)                          ? O_WRONLY
                                                                  : O_RDONLY;
  flags |= O_CLOEXEC;
  const bool no_links = (attributes & FILE_FLAG_OPEN_REPARSE_POINT) != 0;
  if (no_links) flags |= O_NOFOLLOW;
  switch (disposition) {
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case TRUNCATE_EXISTING: flags |= O_TRUNC; break;
    default: t_last_error = ERROR_INVALID_PARAMETER; return INVALID_HANDLE_VALUE;
  }
  struct stat before;
  // With FILE_FLAG_OPEN_REPARSE_POINT a link is examined itself and refused; otherwise stat
  // follows it and the link's target is judged. For a path that does not exist there is nothing to
  // conflict with, and open decides the outcome.
  if ((no_links ? lstat(path.c_str(), &before) : stat(path.c_str(), &before)) == 0) {
    if (S_ISDIR(before.st_mode) || S_ISLNK(before.st_mode)) {
      t_last_error = ERROR_ACCESS_DENIED;
      return INVALID_HANDLE_VALUE;
    }
    // Check the sharing before truncating anything.
    if (conflicts(before.st_dev, before.st_ino, access, share)) {
      t_last_error = ERROR_SHARING_VIOLATION;
      return INVALID_HANDLE_VALUE;
    }
  }
  // open applies this mode, less the umask, only when it creates the file. The descriptor of a new
  // 0444 file can still be written through, since permissions are checked at opening.
  const mode_t mode = attributes & FILE_ATTRIBUTE_READONLY ? 0444 : 0666;
  const int fd = open(path.c_str(), flags, mode);
  if (fd < 0) {
    t_last_error = ErrorOfErrno(errno);
    return INVALID_HANDLE_VALUE;
  }
  struct stat info;
  fstat(fd, &info);
  // An existing file emptied for a read-only creation becomes read-only too.
  if (disposition == CREATE_ALWAYS && (attributes & FILE_ATTRIBUTE_READONLY))
    fchmod(fd, info.st_mode & 07777 & ~mode_t(0222));
  auto* file = new FileObject{fd, access, share, info.st_dev, info.st_ino, {}, {}};
  g_files.insert(file);
  t_last_error = ERROR_SUCCESS;
  return file;
}

// A free name in `folder` for a file replacing `base`.
std::string temporary_name(const std::string& folder, const std::string& base) {
  // The size less one leaves out the terminating zero, giving 62 letters to draw from. The name is
  // not checked against the folder here: callers create it exclusively and draw again on EEXIST.
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device random;
  std::string name = folder + "/." + base + ".";
  for (int i = 0; i < 8; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
  return name;
}

// Gives the unnamed file `fd` a free name beside `replaces`; empty on failure.
std::string name_unnamed_file(int fd, const std::string& folder, const std::string& base) {
  const std::string proc = "/proc/self/fd/" + std::to_string(fd);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = temporary_name(folder, base);
    // Following the /proc link gives the open file itself a name. linkat refuses to replace an
    // existing name, which is why the commit needs this intermediate name and a rename after it.
    if (linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return name;
    if (errno != EEXIST) break;
  }
  return {};
}



// The added constant is the number of seconds from 1601 to 1970, so Unix time 0 becomes
// 116444736000000000 steps, split into a low and a high half.
FILETIME filetime_of(const struct timespec& t) {
  // 100-nanosecond steps since 1601-01-01.
  const uint64_t v = (uint64_t(t.tv_sec) + 11644473600ull) * 10000000ull + uint64_t(t.tv_nsec) / 100;
  return FILETIME{DWORD(v), DWORD(v >> 32)};
}

template <typename Data>
void fill_common(Data& data, const FoundEntry& e) {
  data.dwFileAttributes = AttributesOf(e.info);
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
  // Leaves room for the final zero. If the cut falls inside a UTF-8 character, the loop below
  // steps back over its continuation bytes, so a two-byte character split in the middle is dropped
  // entirely.
  size_t n = std::min(e.name.size(), sizeof data.cFileName - 1);
  while (n < e.name.size() && n > 0 && (uint8_t(e.name[n]) & 0xC0) == 0x80) --n;  // whole characters
  memcpy(data.cFileName, e.name.data(), n);
}

void fill(WIN32_FIND_DATAW& data, const FoundEntry& e) {
  fill_common(data, e);
  memset(data.cFileName, 0, sizeof data.cFileName);
  memset(data.cAlternateFileName, 0, sizeof data.cAlternateFileName);
  // The length is passed explicitly, so n counts no terminator; the zeroed buffer supplies it,
  // which is why n must stay below MAX_PATH.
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
  std::string pattern = NativePath(raw.c_str());
  while (pattern.size() > 1 && pattern.back() == '/') pattern.pop_back();
  const size_t slash = pattern.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : pattern.substr(0, slash);
  std::string name = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
  auto* search = new SearchObject{{}, 0};
  // A plain name needs no folder listing; the entry carries the name as the caller spelled it.
  if (!has_wildcards(name)) {
    struct stat info;
    if (stat(pattern.c_str(), &info) == 0) search->entries.push_back({name, info});
  } else if (DIR* dir = opendir(folder.c_str())) {
    // fnmatch would demand a dot, whereas this pattern is meant to match names without an
    // extension too.
    if (name == "*.*") name = "*";
    while (dirent* d = readdir(dir)) {
      if (!strcmp(d->d_name, ".") || !strcmp(d->d_name, "..")) continue;
      if (fnmatch(name.c_str(), d->d_name, 0) != 0) continue;
      struct stat info;
      // Entries that cannot be examined, such as links whose target is gone, are left out.
      if (stat((folder + "/" + d->d_name).c_str(), &info) == 0) search->entries.push_back({d->d_name, info});
    }
    closedir(dir);
    // readdir has no fixed order; sorting by bytes makes results repeatable.
    std::sort(search->entries.begin(), search->entries.end(),
              [](const FoundEntry& a, const FoundEntry& b) { return a.name < b.name; });
  }
  if (search->entries.empty()) {
    delete search;
    t_last_error = ERROR_FILE_NOT_FOUND;
    return INVALID_HANDLE_VALUE;
  }
  // The first match is delivered here, so the search continues at 1. The object is registered only
  // once complete, and until then no other thread can reach it, so no lock is needed earlier.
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
  // The handle stays valid after the last entry, and further calls give the same error until
  // FindClose.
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

// The unnamed parameters, security and template file, are ignored.
HANDLE CreateFileA(const char* path, DWORD access, DWORD share, void*, DWORD disposition, DWORD attributes, HANDLE) {
  if (!path || !*path) {
    t_last_error = ERROR_PATH_NOT_FOUND;
    return INVALID_HANDLE_VALUE;
  }
  return create_file(NativePath(path), access, share, disposition, attributes);
}

HANDLE CreateFileW(const WCHAR* path, DWORD access, DWORD share, void* security, DWORD disposition,
                   DWORD attributes, HANDLE template_file) {
  const std::string utf8 = Utf8Path(path);
  return CreateFileA(path ? utf8.c_str() : nullptr, access, share, security, disposition, attributes,
                     template_file);
}

// For file handles only; a search handle is in the other set and is refused here. Closing a
// replacement without committing leaves its target as it was.
BOOL CloseHandle(HANDLE handle) {
  std::lock_guard<std::mutex> lock(g_mutex);
  FileObject* file = file_of(handle);
  if (!file) {
    t_last_error = ERROR_INVALID_HANDLE;
    return FALSE;
  }
  close(file->fd);
  if (!file->temporary.empty()) unlink(file->temporary.c_str());  // an uncommitted replacement
  g_files.erase(file);
  delete file;
  return TRUE;
}

// Starts a new version of `path` without touching the present one. The handle can only be written,
// and must end in CommitReplacementFile or CloseHandle.
HANDLE CreateReplacementFileA(const char* path) {
  if (!path || !*path) {
    t_last_error = ERROR_PATH_NOT_FOUND;
    return INVALID_HANDLE_VALUE;
  }
  std::string target = NativePath(path);
  char resolved[PATH_MAX];
  // Resolves links, so that the commit replaces the file a link leads to and not the link. When
  // the target does not exist yet, realpath fails and the path is used as given.
  if (realpath(target.c_str(), resolved)) target = resolved;
  const size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  std::string temporary;
  // The file is made in the target's own folder because neither linkat nor rename can cross file
  // systems. Mode 0600 keeps unfinished contents from other users.
  int fd = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) {
    // No unnamed files here: a hidden name, removed unless committed.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
      temporary = temporary_name(folder, base);
      fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
      t_last_error = ErrorOfErrno(errno);
      return INVALID_HANDLE_VALUE;
    }
  }
  struct stat info;
  fstat(fd, &info);
  std::lock_guard<std::mutex> lock(g_mutex);
  // Registered under its own inode, not the target's, so the target can still be opened while its
  // successor is being written.
  auto* file = new FileObject{fd, GENERIC_WRITE, 0, info.st_dev, info.st_ino, target, temporary};
  g_files.insert(file);
  t_last_error = ERROR_SUCCESS;
  return file;
}

// Uses up a replacement handle whether it succeeds or fails, so it must not be closed afterwards.
// An ordinary file handle is refused and stays open.
BOOL CommitReplacementFile(HANDLE handle) {
  FileObject* file;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    file = file_of(handle);
    if (!file || file->replaces.empty()) {
      t_last_error = ERROR_INVALID_HANDLE;
      return FALSE;
    }
    // Taken out of the set first, so no other thread can find the object while the slow steps
    // below run without the lock.
    g_files.erase(file);
  }
  const std::string& target = file->replaces;
  const size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
  struct stat old;
  // Takes over the permissions of the file being replaced; with no old file, the 0600 from
  // creation remains.
  bool ok = stat(target.c_str(), &old) != 0 || fchmod(file->fd, old.st_mode & 07777) == 0;
  // The data must reach the disk before the rename, or a crash could leave the final name on an
  // incomplete file.
  ok = ok && fsync(file->fd) == 0;
  if (ok && file->temporary.empty())
    file->temporary = name_unnamed_file(file->fd, folder, target.substr(slash == std::string::npos ? 0 : slash + 1));
  ok = ok && !file->temporary.empty();
  // close stands first so that the descriptor is released even when an earlier step failed.
  ok = close(file->fd) == 0 && ok;
  // rename swaps the name in one step: others see either the whole old file or the whole new one.
  ok = ok && rename(file->temporary.c_str(), target.c_str()) == 0;
  if (!ok) {
    t_last_error = ErrorOfErrno(errno);
    if (!file->temporary.empty()) unlink(file->temporary.c_str());
  }
  delete file;
  return ok ? TRUE : FALSE;
}

DWORD GetFileType(HANDLE handle) {
  int fd;
  struct stat info;
  if (!descriptor_of(handle, &fd) || fstat(fd, &info) != 0) return FILE_TYPE_UNKNOWN;
  if (S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)) return FILE_TYPE_DISK;
  if (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)) return FILE_TYPE_PIPE;
  return FILE_TYPE_CHAR;
}

BOOL GetFileInformationByHandle(HANDLE handle, BY_HANDLE_FILE_INFORMATION* out) {
  int fd;
  struct stat info;
  if (!out || !descriptor_of(handle, &fd) || fstat(fd, &info) != 0) return FALSE;
  out->dwFileAttributes = AttributesOf(info);
  // The birth time where the file system keeps one, else the last write.
  struct statx birth{};
  const bool born = statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &birth) == 0 && (birth.stx_mask & STATX_BTIME);
  out->ftCreationTime = born ? filetime_of(timespec{birth.stx_btime.tv_sec, birth.stx_btime.tv_nsec})
                             : filetime_of(info.st_mtim);
  out->ftLastAccessTime = filetime_of(info.st_atim);
  out->ftLastWriteTime = filetime_of(info.st_mtim);
  // Together with the file index below, this lets callers tell whether two handles refer to the
  // same file.
  out->dwVolumeSerialNumber = DWORD(info.st_dev);
  const uint64_t size = S_ISREG(info.st_mode) ? uint64_t(info.st_size) : 0;
  out->nFileSizeHigh = DWORD(size >> 32);
  out->nFileSizeLow = DWORD(size);
  out->nNumberOfLinks = DWORD(info.st_nlink);
  out->nFileIndexHigh = DWORD(uint64_t(info.st_ino) >> 32);
  out->nFileIndexLow = DWORD(info.st_ino);
  return TRUE;
}

// The creation time, the unnamed parameter, is ignored. A null access or write time leaves that
// time unchanged through UTIME_OMIT.
BOOL SetFileTime(HANDLE handle, const FILETIME*, const FILETIME* access, const FILETIME* write) {
  int fd;
  if (!descriptor_of(handle, &fd)) return FALSE;
  const auto to_timespec = [](const FILETIME* t) {
    if (!t) return timespec{0, UTIME_OMIT};
    const uint64_t ticks = uint64_t(t->dwHighDateTime) << 32 | t->dwLowDateTime;
    // Reverses filetime_of: 116444736000000005 ticks become second 0 and 500 nanoseconds. The
    // signed cast lets times before 1970 come out as negative seconds.
    return timespec{time_t(int64_t(ticks / 10000000) - 11644473600LL), long(ticks % 10000000) * 100};
  };
  const timespec times[2] = {to_timespec(access), to_timespec(write)};
  if (futimens(fd, times) != 0) {
    t_last_error = ErrorOfErrno(errno);
    return FALSE;
  }
  return TRUE;
}

BOOL ReadFile(HANDLE handle, void* buffer, DWORD bytes, DWORD* read_count, void*) {
  int fd;
  FailureHook fired;
  bool scripted;
  if (!begin_transfer(handle, GENERIC_READ, FileCall::kRead, bytes, read_count, fd, fired, scripted)) return FALSE;
  // A scripted short transfer looks like success: with partial 10, a request for 100 bytes moves
  // up to 10 and returns TRUE.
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
    // End of file is no error: the call returns TRUE with the bytes got so far, 0 if already at
    // the end.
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
    // A write that moves nothing counts as a failure, or the loop would never end. errno is looked
    // at only for negative results, since it is not set otherwise.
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
  if (!descriptor_of(handle, &fd)) return INVALID_SET_FILE_POINTER;
  // With `high` the two halves form one signed 64-bit distance: high -1 and low -10 give -10.
  // Without it the low half alone is signed.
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
  // Tested before seeking, so a refused move leaves the position where it was.
  if (target < 0) {
    t_last_error = ERROR_NEGATIVE_SEEK;
    return INVALID_SET_FILE_POINTER;
  }
  lseek(fd, off_t(target), SEEK_SET);
  if (high) *high = LONG(target >> 32);
  // The low half of a valid position can equal INVALID_SET_FILE_POINTER, for example at
  // 0x1FFFFFFFF, so callers need a cleared last error to tell success from failure.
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

// A null pattern becomes an empty one, which find_first answers with ERROR_FILE_NOT_FOUND.
HANDLE FindFirstFileA(const char* pattern, WIN32_FIND_DATAA* data) {
  return find_first(pattern ? std::string(pattern) : std::string(), data);
}

HANDLE FindFirstFileW(const WCHAR* pattern, WIN32_FIND_DATAW* data) { return find_first(Utf8Path(pattern), data); }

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

// An `nth` of 1 hits the next call and 0 turns the hook off. Setting it again replaces a hook
// still counting.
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

// An index out of range gives 0, just like a logged write of no bytes; WriteLogSize tells them
// apart.
DWORD WriteLogEntry(int i) {
  std::lock_guard<std::mutex> lock(g_mutex);
  return i >= 0 && size_t(i) < g_write_log.size() ? g_write_log[size_t(i)] : 0;
}

// Counts replacement files still pending too, but not searches.
int OpenFileCount() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return int(g_files.size());
}

namespace files_internal {

std::string NativePath(const char* path) {
  std::string p(path ? path : "");
  std::replace(p.begin(), p.end(), '\\', '/');
  return p;
}

std::string Utf8Path(const WCHAR* path) {
  if (!path) return {};
  // The length -1 makes the count include the terminator: "ab" gives 3, and the resize below trims
  // it to 2. A failed conversion gives an empty string.
  const int n = WideCharToMultiByte(CP_UTF8, 0, path, -1, nullptr, 0, nullptr, nullptr);
  std::string out(size_t(n > 0 ? n : 1), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, path, -1, out.data(), n, nullptr, nullptr);
  out.resize(strlen(out.c_str()));
  return out;
}

DWORD ErrorOfErrno(int error) {
  switch (error) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ELOOP: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_FILE_EXISTS;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    // Codes not listed are reported as a refusal, so a failure does not come out as ERROR_SUCCESS.
    default: return ERROR_ACCESS_DENIED;
  }
}

DWORD AttributesOf(const struct stat& info) {
  DWORD attributes = S_ISDIR(info.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
  // Judged by the owner's write bit alone, not by whether this process could write: mode 0444 is
  // read-only even for root.
  if (!(info.st_mode & S_IWUSR)) attributes |= FILE_ATTRIBUTE_READONLY;
  return attributes;
}

}  // namespace files_internal

}  // namespace platform
