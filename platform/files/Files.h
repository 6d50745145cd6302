// Files over descriptors: access and share modes (enforced among this
// process's handles), dispositions, Win32-style error codes, and sorted
// find-first/next over a folder. Paths are UTF-8 ("A") or UTF-16 ("W");
// backslashes are taken as folder separators.
#pragma once

#include "platform/base/Types.h"

namespace platform {

inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(intptr_t(-1));

constexpr DWORD GENERIC_READ = 0x80000000u;
constexpr DWORD GENERIC_WRITE = 0x40000000u;
constexpr DWORD FILE_SHARE_READ = 1;
constexpr DWORD FILE_SHARE_WRITE = 2;
constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;
constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x01;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD FILE_ATTRIBUTE_REPARSE_POINT = 0x400;  // a symbolic link
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;
// CreateFile: a symbolic link at the path is neither followed nor opened (the
// call fails with ERROR_ACCESS_DENIED).
constexpr DWORD FILE_FLAG_OPEN_REPARSE_POINT = 0x00200000;
constexpr DWORD FILE_BEGIN = 0;
constexpr DWORD FILE_CURRENT = 1;
constexpr DWORD FILE_END = 2;
constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFFu;
constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFFu;

constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NO_MORE_FILES = 18;
constexpr DWORD ERROR_WRITE_FAULT = 29;
constexpr DWORD ERROR_READ_FAULT = 30;
constexpr DWORD ERROR_SHARING_VIOLATION = 32;
constexpr DWORD ERROR_HANDLE_EOF = 38;
constexpr DWORD ERROR_FILE_EXISTS = 80;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_DISK_FULL = 112;
constexpr DWORD ERROR_NEGATIVE_SEEK = 131;
constexpr DWORD ERROR_ALREADY_EXISTS = 183;

// The calling thread's last error.
DWORD GetLastError();
void SetLastError(DWORD error);

// security and template are ignored. INVALID_HANDLE_VALUE on failure. A new
// file with FILE_ATTRIBUTE_READONLY is read-only; CREATE_ALWAYS makes an
// existing file read-only too (after opening it for writing).
HANDLE CreateFileA(const char* path, DWORD access, DWORD share, void* security, DWORD disposition,
                   DWORD attributes, HANDLE template_file);
HANDLE CreateFileW(const WCHAR* path, DWORD access, DWORD share, void* security, DWORD disposition,
                   DWORD attributes, HANDLE template_file);
BOOL CloseHandle(HANDLE handle);
// Reads up to `bytes`; TRUE with fewer (0 at the end) when the file ends.
BOOL ReadFile(HANDLE handle, void* buffer, DWORD bytes, DWORD* read, void* overlapped);
// Writes `bytes`; a full disk gives FALSE with ERROR_DISK_FULL.
BOOL WriteFile(HANDLE handle, const void* data, DWORD bytes, DWORD* written, void* overlapped);
// Moves by a signed distance (64 bits when `high` is given); the new
// position's low word, INVALID_SET_FILE_POINTER on failure.
DWORD SetFilePointer(HANDLE handle, LONG distance, LONG* high, DWORD method);
DWORD GetFileSize(HANDLE handle, DWORD* high);
// The folder holding `path` (up to the last separator, "." when none) gets a
// new unnamed file, open for writing, that replaces `path` (a symbolic link
// there: its target) only through CommitReplacementFile. A process that ends
// before leaves `path` as it was and nothing else.
HANDLE CreateReplacementFileA(const char* path);
// Makes the file durable, gives it the permissions of the file it replaces
// (when there is one) and puts it in its place; closes the handle, also on
// failure (then nothing is replaced). CloseHandle instead drops the file.
BOOL CommitReplacementFile(HANDLE file);

// FILE_TYPE_DISK for regular files (they can be positioned), FILE_TYPE_PIPE
// for pipes and FILE_TYPE_CHAR for devices, FILE_TYPE_UNKNOWN for a bad handle.
constexpr DWORD FILE_TYPE_UNKNOWN = 0;
constexpr DWORD FILE_TYPE_DISK = 1;
constexpr DWORD FILE_TYPE_CHAR = 2;
constexpr DWORD FILE_TYPE_PIPE = 3;
DWORD GetFileType(HANDLE handle);

struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};

constexpr int MAX_PATH = 260;

// Regular files read as FILE_ATTRIBUTE_ARCHIVE, folders as
// FILE_ATTRIBUTE_DIRECTORY, each with FILE_ATTRIBUTE_READONLY when the owner
// may not write (the same in the find data below). The creation time is the
// birth time where the file system keeps one, else the last write; the find
// data's is the last status change.
struct BY_HANDLE_FILE_INFORMATION {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD dwVolumeSerialNumber;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD nNumberOfLinks;
  DWORD nFileIndexHigh;
  DWORD nFileIndexLow;
};
static_assert(sizeof(BY_HANDLE_FILE_INFORMATION) == 52);
BOOL GetFileInformationByHandle(HANDLE handle, BY_HANDLE_FILE_INFORMATION* info);
// Sets the access and modification times given (null: unchanged); a
// creation time is accepted and not kept.
BOOL SetFileTime(HANDLE handle, const FILETIME* creation, const FILETIME* access, const FILETIME* write);

struct WIN32_FIND_DATAA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  char cFileName[MAX_PATH];
  char cAlternateFileName[14];
};
struct WIN32_FIND_DATAW {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  WCHAR cFileName[MAX_PATH];
  WCHAR cAlternateFileName[14];
};
static_assert(sizeof(FILETIME) == 8);
static_assert(offsetof(WIN32_FIND_DATAA, nFileSizeHigh) == 28 && offsetof(WIN32_FIND_DATAA, cFileName) == 44);
static_assert(sizeof(WIN32_FIND_DATAA) == 320 && offsetof(WIN32_FIND_DATAA, cAlternateFileName) == 304);
static_assert(sizeof(WIN32_FIND_DATAW) == 592 && offsetof(WIN32_FIND_DATAW, cAlternateFileName) == 564);

// Matches of the last path part (wildcards * and ?; "*.*" is every name) in
// the folder the rest names, in name order; "." and ".." are left out. A path
// without wildcards matches itself, folders too. The alternate name is
// empty. INVALID_HANDLE_VALUE with ERROR_FILE_NOT_FOUND when nothing matches.
HANDLE FindFirstFileA(const char* pattern, WIN32_FIND_DATAA* data);
HANDLE FindFirstFileW(const WCHAR* pattern, WIN32_FIND_DATAW* data);
// FALSE with ERROR_NO_MORE_FILES after the last match.
BOOL FindNextFileA(HANDLE search, WIN32_FIND_DATAA* data);
BOOL FindNextFileW(HANDLE search, WIN32_FIND_DATAW* data);
BOOL FindClose(HANDLE search);

// Test seam. The nth ReadFile or WriteFile from now (1 = the next) fails with
// `error` having moved no bytes; with `partial` it succeeds instead but moves
// only that many bytes. Every WriteFile's size is logged.
enum class FileCall { kRead, kWrite };
void SetFileFailure(FileCall call, uint32_t nth, DWORD error, DWORD partial = 0xFFFFFFFFu);
void ResetFileHooks();
int WriteLogSize();
DWORD WriteLogEntry(int i);
// Handles of files (not searches) currently open.
int OpenFileCount();

}  // namespace platform
