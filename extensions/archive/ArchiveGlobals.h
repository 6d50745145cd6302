#pragma once
// The archive object's process-wide state. Every instance in the process
// shares one password, one compression level, one current archive, one set of
// queues, one set of condition flags and one set of last-file texts; only the
// multi-threading option and the busy flag belong to an instance.
//
// The host's thread and the instances' worker threads all reach it, under two
// locks taken in this order:
// - `archiveMutex` guards the current archive: the slot and every operation
//   on the handle in it. It is held for one zip step (one entry), which may
//   take long, so only what works on the current archive waits for it.
// - `mutex` guards every other field and is held only briefly, never across
//   file work: texts, counts and queues never wait for a zip step.
// The condition flags are atomic. Host services (PushEvent) are never called
// with a lock held.

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "archive/ZipHandle.h"
#include "interface/ExtensionInterface.h"

// Condition codes: the positions of the conditions in their registry.
enum ArchiveCondition : int32_t {
  kOnError = 0,
  kArchiveIsOpen = 1,  // a state, not a latch
  kAllProgressFinished = 2,
  kFileAddedToArchive = 3,
  kFolderAddedToArchive = 4,
  kFileRemovedFromArchive = 5,
  kFileExtractedFromArchive = 6,
  kFileDeletedFromDisk = 7,
  kFileNameListGenerated = 8,
  kFileAddedToQueue = 9,
  kFolderAddedToQueue = 10,
  kQueueCleared = 11,
  kArchiveConditionCount = 12,
};

// The last-error texts, byte for byte as the user sees them.
inline constexpr const char kNoErrors[] = "No Errors.";
inline constexpr const char kAddFileError[] = "An error occured while trying to add a file.";
inline constexpr const char kAddFolderError[] = "An error occured while trying to add a folder.";
inline constexpr const char kAddToExistingError[] =
    "An error occured while trying to add a file to an existing archive.";
inline constexpr const char kRemoveFromExistingError[] =
    "An error occured while trying to remove a file from an existing archive.";
inline constexpr const char kOpenFromExistingError[] =
    "An error occured while trying to open a file from an existing archive.";
inline constexpr const char kDeleteFileError[] = "An error occured while trying to delete a file from disk.";
inline constexpr const char kFileNameListError[] = "An error occured while trying to create a filename generated list.";
inline constexpr const char kInvalidPasswordError[] = "Invalid Archive Password.";
inline constexpr const char kNoArchivesOpen[] = "No Archives Open.";

// One queued file: its entry name (the path after its last separator) and its path.
struct QueuedFile {
  std::string name;
  std::string path;
};

struct ArchiveGlobals {
  ArchiveGlobals() = default;
  ArchiveGlobals(const ArchiveGlobals&) = delete;
  ArchiveGlobals& operator=(const ArchiveGlobals&) = delete;
  // Closes the current archive (a writer is finished) when the library goes.
  ~ArchiveGlobals();

  std::mutex archiveMutex;
  ZipHandle* currentArchive = nullptr;  // CurrentArchive: a reader, a writer or none

  std::mutex mutex;
  std::string password;  // "" means none
  std::string lastError{kNoErrors};
  std::string archiveName{kNoArchivesOpen};
  std::string extractionPath;
  std::string fileToExtract;
  std::string archiveForAdding;
  std::string archiveForRemoving;
  int32_t compressionLevel = 1;  // deflate level of every add; below 1 every deflated add fails
  int32_t customLevel = 0;       // the last Set Compression: Custom value, as given
  uint32_t lastResult = 0;              // ZipResult of the last add or removal
  std::string lastQueuedFile;
  std::string lastQueuedFolder;
  std::string lastFile;  // last file added, removed or extracted
  std::string lastFolderAdded;
  std::string lastFileDeleted;
  std::vector<QueuedFile> fileQueue;      // FileQueue: taken from the back
  std::vector<std::string> folderQueue;   // FolderQueue: taken from the back

  // One per condition code. kArchiveIsOpen is 1 while an archive is taken to
  // be open; the others are latches that the condition routines clear.
  std::array<std::atomic<int32_t>, kArchiveConditionCount> conditionFlags{};
};

// The one state of the process, made at its first use.
ArchiveGlobals& Globals();

// A copy of a text field, taken with `mutex` held.
std::string CopyText(std::string ArchiveGlobals::*field);
// Sets a text field with `mutex` held.
void SetText(std::string ArchiveGlobals::*field, std::string value);

// Queues `condition` for the host (PushEvent), leaving its flag alone.
void QueueCondition(RunObjectHeader* run, ArchiveCondition condition);
// Sets the latch of `condition` and queues the condition for the host.
void Latch(RunObjectHeader* run, ArchiveCondition condition);
// Sets the "Archive Is Open?" state to `open` and queues condition 1.
void ReportArchiveOpen(RunObjectHeader* run, bool open);
// Last error = `message`, then the latch of "On Error".
void ReportError(RunObjectHeader* run, const char* message);

// With `archiveMutex` held. Closes the current archive: a reader as a reader,
// a writer with its central directory and end record. An empty slot stays empty.
void CloseCurrentArchive(ArchiveGlobals& globals);
// With `archiveMutex` held (takes `mutex` for the name and password). Closes
// the current archive, then opens a reader on the archive name with the
// password (none when empty) into the slot; the slot stays empty when the
// archive cannot be opened.
void OpenCurrentReader(ArchiveGlobals& globals);
