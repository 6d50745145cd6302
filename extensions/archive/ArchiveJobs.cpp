#include "archive/ArchiveJobs.h"

#include <optional>
#include <string>

#include "archive/ArchiveGlobals.h"
#include "archive/RewriteArchive.h"
#include "archive/zipread/UnzipHandle.h"
#include "archive/zipwrite/ZipWriter.h"
#include "platform/files/FileMove.h"

// A job works one step at a time (one entry, one queued file): it holds the
// current archive's lock for the step and the state's lock only to read or
// write fields, and reports after releasing both.

namespace {

using Lock = std::lock_guard<std::mutex>;

// With the archive lock held. Extracts entry `index` of the current archive to
// the file `target` under its base directory. When the extraction path was
// refused (`baseDir`), nothing is extracted: the entries must not land elsewhere.
ZipResult ExtractLocked(ArchiveGlobals& globals, ZipResult baseDir, int32_t index, const char* target) {
  if (baseDir != kZipOk) return baseDir;
  return ReaderExtract(globals.currentArchive, index, const_cast<char*>(target), 0, kZipDataFile);
}

// With the archive lock held, the work of the extraction failure steps:
// removes the file that the failed extraction created (nothing when it failed
// before creating one), closes the current archive and sets the error text.
void ExtractionFailedLocked(ArchiveGlobals& globals, const char* message) {
  const char* created = ReaderCreatedFile(globals.currentArchive);
  if (created[0] != '\0') platform::DeleteFileA(created);
  CloseCurrentArchive(globals);
  SetText(&ArchiveGlobals::lastError, message);
}

// The reports of the extraction failure steps.
void ReportExtractionFailed(RunObjectHeader* run) {
  ReportArchiveOpen(run, false);
  Latch(run, kOnError);
}

// With the archive lock held, a reader on the archive name into the current
// archive, based at the extraction path; returns the base directory's result.
ZipResult OpenForExtraction(ArchiveGlobals& globals) {
  OpenCurrentReader(globals);
  return ReaderSetBaseDir(globals.currentArchive, CopyText(&ArchiveGlobals::extractionPath).c_str());
}

// With the archive lock held: the entry called `name` (case ignored) of a
// fresh reader on the archive name, extracted to a file of that name. A
// failure runs the failure steps' work; the text names the open failure (it
// replaces the failure steps' own text at once).
ZipResult ExtractNamedLocked(ArchiveGlobals& globals, const std::string& name) {
  const ZipResult baseDir = OpenForExtraction(globals);
  int32_t index = -1;
  ZipEntry entry{};
  ReaderFind(globals.currentArchive, name.c_str(), true, &index, &entry);
  const ZipResult result = ExtractLocked(globals, baseDir, index, name.c_str());
  if (result != kZipOk) ExtractionFailedLocked(globals, kOpenFromExistingError);
  return result;
}

void ReportNamedExtraction(RunObjectHeader* run, ZipResult result) {
  if (result == kZipOk) {
    Globals().conditionFlags[kArchiveIsOpen] = 1;
    return;
  }
  ReportExtractionFailed(run);
  Latch(run, kOnError);
}

// Takes the back of the file queue, which becomes the last file; false when empty.
bool PopQueuedFile(ArchiveGlobals& globals, QueuedFile* file) {
  Lock lock(globals.mutex);
  if (globals.fileQueue.empty()) return false;
  *file = std::move(globals.fileQueue.back());
  globals.fileQueue.pop_back();
  globals.lastFile = file->name;
  return true;
}

int32_t CompressionLevel(ArchiveGlobals& globals) {
  Lock lock(globals.mutex);
  return globals.compressionLevel;
}

// The loop of the add and remove actions: `step` takes the next queued item
// and returns its result, or nothing once the queue is empty. Each result is
// the last result and is reported with `done`, a failure also with `error`;
// the end of the queue with "All Progress Finished?".
template <typename Step>
void ForEachQueued(RunObjectHeader* run, Step step, ArchiveCondition done, const char* error) {
  ArchiveGlobals& globals = Globals();
  while (const std::optional<ZipResult> result = step(globals)) {
    {
      Lock lock(globals.mutex);
      globals.lastResult = *result;
    }
    Latch(run, done);
    if (*result != kZipOk) ReportError(run, error);
  }
  Latch(run, kAllProgressFinished);
}

// Adds (`adding`) or removes each queued file through RewriteArchive.
void RewriteQueuedFiles(RunObjectHeader* run, bool adding) {
  auto step = [adding](ArchiveGlobals& globals) -> std::optional<ZipResult> {
    QueuedFile file;
    if (!PopQueuedFile(globals, &file)) return std::nullopt;
    const std::string archive = CopyText(adding ? &ArchiveGlobals::archiveForAdding : &ArchiveGlobals::archiveForRemoving);
    return RewriteArchive(archive, file.name, adding ? file.path.c_str() : nullptr, CompressionLevel(globals));
  };
  ForEachQueued(run, step, adding ? kFileAddedToArchive : kFileRemovedFromArchive,
                adding ? kAddToExistingError : kRemoveFromExistingError);
}

void CloseCurrentArchiveNow() {
  ArchiveGlobals& globals = Globals();
  Lock lock(globals.archiveMutex);
  CloseCurrentArchive(globals);
}

}  // namespace

// On a worker the archive counts as open before anything is read and as not
// open after each extracted entry; on the caller's thread an extracted entry
// marks it open. Only the caller's thread closes the archive at the end.
void ExtractArchiveJob(RunObjectHeader* run, JobThread thread) {
  ArchiveGlobals& globals = Globals();
  const bool worker = thread == JobThread::kWorker;
  if (worker) ReportArchiveOpen(run, true);
  bool opened;
  ZipResult baseDir;
  int32_t count;
  {
    Lock lock(globals.archiveMutex);
    baseDir = OpenForExtraction(globals);
    opened = globals.currentArchive != nullptr;
    ZipEntry entry{};
    ReaderItem(globals.currentArchive, -1, &entry);
    count = entry.index;
  }
  if (!opened) ReportError(run, kOpenFromExistingError);
  for (int32_t i = 0; i < count; ++i) {
    ZipResult result;
    {
      Lock lock(globals.archiveMutex);
      ZipEntry entry{};
      ReaderItem(globals.currentArchive, i, &entry);
      result = ExtractLocked(globals, baseDir, i, entry.name);
      if (result != kZipOk) ExtractionFailedLocked(globals, kInvalidPasswordError);
    }
    if (!worker) Latch(run, kFileExtractedFromArchive);
    if (result != kZipOk) {
      ReportExtractionFailed(run);
      if (worker) QueueCondition(run, kArchiveIsOpen);
    } else if (worker) {
      ReportArchiveOpen(run, false);
    } else {
      globals.conditionFlags[kArchiveIsOpen] = 1;
    }
    if (worker) Latch(run, kFileExtractedFromArchive);
  }
  if (!worker) CloseCurrentArchiveNow();
  Latch(run, kAllProgressFinished);
}

void AddQueuedFilesJob(RunObjectHeader* run, JobThread) {
  auto step = [](ArchiveGlobals& globals) -> std::optional<ZipResult> {
    Lock archive(globals.archiveMutex);
    QueuedFile file;
    if (!PopQueuedFile(globals, &file)) return std::nullopt;
    return ZipWriterAddFile(globals.currentArchive, file.name.c_str(), file.path.c_str(), CompressionLevel(globals));
  };
  ForEachQueued(run, step, kFileAddedToArchive, kAddFileError);
}

void AddQueuedFoldersJob(RunObjectHeader* run, JobThread) {
  auto step = [](ArchiveGlobals& globals) -> std::optional<ZipResult> {
    Lock archive(globals.archiveMutex);
    std::string folder;
    {
      Lock lock(globals.mutex);
      if (globals.folderQueue.empty()) return std::nullopt;
      folder = std::move(globals.folderQueue.back());
      globals.folderQueue.pop_back();
      globals.lastFolderAdded = folder;
    }
    return ZipWriterAddFolder(globals.currentArchive, folder.c_str());
  };
  ForEachQueued(run, step, kFolderAddedToArchive, kAddFolderError);
}

void AddToExistingArchiveJob(RunObjectHeader* run, JobThread) { RewriteQueuedFiles(run, true); }

void RemoveFromExistingArchiveJob(RunObjectHeader* run, JobThread) { RewriteQueuedFiles(run, false); }

// A worker leaves the reader of the last file in the current archive.
void ExtractQueuedFilesJob(RunObjectHeader* run, JobThread thread) {
  ArchiveGlobals& globals = Globals();
  for (;;) {
    ZipResult result;
    {
      Lock archive(globals.archiveMutex);
      QueuedFile file;
      if (!PopQueuedFile(globals, &file)) break;
      result = ExtractNamedLocked(globals, file.name);
    }
    ReportNamedExtraction(run, result);
    Latch(run, kFileExtractedFromArchive);
  }
  if (thread == JobThread::kCaller) CloseCurrentArchiveNow();
  Latch(run, kAllProgressFinished);
}

// A worker reports "All Progress Finished?" before "File Extracted From
// Archive?" and leaves the reader in the current archive.
void QuickExtractJob(RunObjectHeader* run, JobThread thread) {
  ArchiveGlobals& globals = Globals();
  ZipResult result;
  {
    Lock archive(globals.archiveMutex);
    result = ExtractNamedLocked(globals, CopyText(&ArchiveGlobals::fileToExtract));
  }
  ReportNamedExtraction(run, result);
  if (thread == JobThread::kWorker) {
    Latch(run, kAllProgressFinished);
    Latch(run, kFileExtractedFromArchive);
    return;
  }
  Latch(run, kFileExtractedFromArchive);
  CloseCurrentArchiveNow();
  Latch(run, kAllProgressFinished);
}
