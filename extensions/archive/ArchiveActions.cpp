// The archive object's actions. Each first looks at the instance's busy flag:
// while a worker of the instance runs, an action does nothing at all (it
// fetches no parameter). Parameters come in order through GetNextActionParam;
// texts are copied into the state before anything else happens. The long
// actions hand their job (ArchiveJobs.h) to a worker when the instance's
// multi-threading option is set.

#include <initializer_list>
#include <string>
#include <vector>

#include "archive/ArchiveGlobals.h"
#include "archive/ArchiveJobs.h"
#include "archive/ArchiveRoutines.h"
#include "archive/ArchiveRunData.h"
#include "archive/ArchiveWorker.h"
#include "archive/zipread/UnzipHandle.h"
#include "archive/zipwrite/ZipWriter.h"
#include "platform/files/FileMove.h"
#include "platform/files/Files.h"

namespace {

using Lock = std::lock_guard<std::mutex>;

constexpr int32_t kMaxCompressionLevel = 8;
constexpr int32_t kLevelStore = 1;  // the fastest deflate level: "Store" still deflates
constexpr int32_t kLevelFast = 2;
constexpr int32_t kLevelGood = 4;
constexpr int32_t kLevelBest = 8;

// A list line ends in a carriage return and a line feed, whatever the system.
constexpr char kListLineEnd[] = "\r\n";

intptr_t NextParam(RunObjectHeader* run, intptr_t type) { return run->runHeader->GetNextActionParam(run, type, 0); }

std::string NextText(RunObjectHeader* run) {
  const auto* text = reinterpret_cast<const char*>(NextParam(run, kActionParamAny));
  return text != nullptr ? text : "";
}

// A long action's job: on a worker when the instance asks for one, else here.
// A worker that cannot be started is reported with the action's own error.
void RunJob(RunObjectHeader* run, ArchiveJob job, const char* startFailure) {
  if (ArchiveRun(run)->multiThreading == 0) {
    job(run, JobThread::kCaller);
    return;
  }
  if (!StartWorker(run, job)) ReportError(run, startFailure);
}

using TextField = std::string ArchiveGlobals::*;

// A long action: its text parameters go, in order, into `fields` of the state
// (and `alsoSet` runs under the same lock), then its job runs.
int32_t LongAction(RunObjectHeader* run, std::initializer_list<TextField> fields, ArchiveJob job,
                   const char* startFailure, void (*alsoSet)(ArchiveGlobals&) = nullptr) {
  if (InstanceBusy(run)) return 0;
  std::vector<std::string> values;
  for (size_t i = 0; i < fields.size(); ++i) values.push_back(NextText(run));
  ArchiveGlobals& globals = Globals();
  {
    Lock lock(globals.mutex);
    auto value = values.begin();
    for (TextField field : fields) globals.*field = std::move(*value++);
    if (alsoSet != nullptr) alsoSet(globals);
  }
  RunJob(run, job, startFailure);
  return 0;
}

int32_t SetCompressionLevel(RunObjectHeader* run, int32_t level) {
  if (InstanceBusy(run)) return 0;
  ArchiveGlobals& globals = Globals();
  Lock lock(globals.mutex);
  globals.compressionLevel = level;
  return 0;
}

// The text after the last "." of `text`, or all of it when it has none.
std::string Extension(const std::string& text) {
  const size_t dot = text.rfind('.');
  return dot == std::string::npos ? text : text.substr(dot + 1);
}

// How often a name with `extension` is taken under `wildcard`: once when the
// wildcard equals the extension (case counts), once more when it is empty.
int WildcardTakes(const std::string& wildcard, const std::string& extension) {
  return (wildcard == extension ? 1 : 0) + (wildcard.empty() ? 1 : 0);
}

}  // namespace

// Encrypt and Decrypt Archive with Password: both set the password.
int32_t ActSetPassword(RunObjectHeader* run, intptr_t, intptr_t) {
  if (InstanceBusy(run)) return 0;
  SetText(&ArchiveGlobals::password, NextText(run));
  return 0;
}

int32_t ActSetCompressionStore(RunObjectHeader* run, intptr_t, intptr_t) { return SetCompressionLevel(run, kLevelStore); }

int32_t ActSetCompressionFast(RunObjectHeader* run, intptr_t, intptr_t) { return SetCompressionLevel(run, kLevelFast); }

int32_t ActSetCompressionGood(RunObjectHeader* run, intptr_t, intptr_t) { return SetCompressionLevel(run, kLevelGood); }

int32_t ActSetCompressionBest(RunObjectHeader* run, intptr_t, intptr_t) { return SetCompressionLevel(run, kLevelBest); }

// Values above 8 become 8; 0 and below are kept, and every later deflated add fails.
int32_t ActSetCompressionCustom(RunObjectHeader* run, intptr_t, intptr_t) {
  if (InstanceBusy(run)) return 0;
  const auto custom = static_cast<int32_t>(NextParam(run, kActionParamInt));
  ArchiveGlobals& globals = Globals();
  Lock lock(globals.mutex);
  globals.customLevel = custom;
  globals.compressionLevel = custom > kMaxCompressionLevel ? kMaxCompressionLevel : custom;
  return 0;
}

// The archive held before is closed first (a writer is finished). Reports the
// archive as open even when the file cannot be created.
int32_t ActCreateNewArchive(RunObjectHeader* run, intptr_t, intptr_t) {
  if (InstanceBusy(run)) return 0;
  const std::string name = NextText(run);
  ArchiveGlobals& globals = Globals();
  {
    Lock archive(globals.archiveMutex);
    std::string password;
    {
      Lock lock(globals.mutex);
      globals.archiveName = name;
      password = globals.password;
    }
    CloseCurrentArchive(globals);
    globals.currentArchive = CreateWriterHandle(name.c_str(), 0, password.empty() ? nullptr : password.c_str(), kZipDataFile);
  }
  ReportArchiveOpen(run, true);
  return 0;
}

int32_t ActExtractArchive(RunObjectHeader* run, intptr_t, intptr_t) {
  return LongAction(run, {&ArchiveGlobals::archiveName, &ArchiveGlobals::extractionPath}, ExtractArchiveJob,
                    kOpenFromExistingError);
}

// The entry name is the path after its last separator ("\" or "/"). The path
// is queued once when the wildcard equals its extension and once when the
// wildcard is empty, each time with its own report.
int32_t ActQueueFile(RunObjectHeader* run, intptr_t, intptr_t) {
  if (InstanceBusy(run)) return 0;
  std::string path = NextText(run);
  const std::string wildcard = NextText(run);
  const size_t separator = path.find_last_of("\\/");
  const std::string name = separator == std::string::npos ? path : path.substr(separator + 1);
  const int takes = WildcardTakes(wildcard, Extension(path));
  ArchiveGlobals& globals = Globals();
  {
    Lock lock(globals.mutex);
    for (int i = 0; i < takes; ++i) globals.fileQueue.push_back({name, path});
    globals.lastQueuedFile = std::move(path);
  }
  for (int i = 0; i < takes; ++i) Latch(run, kFileAddedToQueue);
  return 0;
}

int32_t ActQueueFolder(RunObjectHeader* run, intptr_t, intptr_t) {
  if (InstanceBusy(run)) return 0;
  std::string path = NextText(run);
  ArchiveGlobals& globals = Globals();
  {
    Lock lock(globals.mutex);
    globals.folderQueue.push_back(path);
    globals.lastQueuedFolder = std::move(path);
  }
  Latch(run, kFolderAddedToQueue);
  return 0;
}

// Empties the file queue only; queued folders stay.
int32_t ActClearQueue(RunObjectHeader* run, intptr_t, intptr_t) {
  if (InstanceBusy(run)) return 0;
  ArchiveGlobals& globals = Globals();
  {
    Lock lock(globals.mutex);
    globals.fileQueue.clear();
  }
  Latch(run, kQueueCleared);
  return 0;
}

int32_t ActAddQueuedFilesToNewArchive(RunObjectHeader* run, intptr_t, intptr_t) {
  return LongAction(run, {}, AddQueuedFilesJob, kAddFileError);
}

int32_t ActAddQueuedFoldersToNewArchive(RunObjectHeader* run, intptr_t, intptr_t) {
  return LongAction(run, {}, AddQueuedFoldersJob, kAddFolderError);
}

int32_t ActAddQueuedFilesToExistingArchive(RunObjectHeader* run, intptr_t, intptr_t) {
  return LongAction(run, {&ArchiveGlobals::archiveForAdding}, AddToExistingArchiveJob, kAddToExistingError);
}

int32_t ActRemoveQueuedFilesFromExistingArchive(RunObjectHeader* run, intptr_t, intptr_t) {
  return LongAction(run, {&ArchiveGlobals::archiveForRemoving}, RemoveFromExistingArchiveJob,
                    kRemoveFromExistingError);
}

int32_t ActExtractQueuedFiles(RunObjectHeader* run, intptr_t, intptr_t) {
  return LongAction(run, {&ArchiveGlobals::archiveName, &ArchiveGlobals::extractionPath}, ExtractQueuedFilesJob,
                    kOpenFromExistingError);
}

int32_t ActQuickExtractFile(RunObjectHeader* run, intptr_t, intptr_t) {
  return LongAction(
      run, {&ArchiveGlobals::archiveName, &ArchiveGlobals::fileToExtract, &ArchiveGlobals::extractionPath},
      QuickExtractJob, kOpenFromExistingError, [](ArchiveGlobals& globals) { globals.lastFile = globals.fileToExtract; });
}

int32_t ActDeleteFileFromDisk(RunObjectHeader* run, intptr_t, intptr_t) {
  if (InstanceBusy(run)) return 0;
  std::string path = NextText(run);
  const bool deleted = platform::DeleteFileA(path.c_str()) != 0;
  SetText(&ArchiveGlobals::lastFileDeleted, std::move(path));
  if (deleted)
    Latch(run, kFileDeletedFromDisk);
  else
    ReportError(run, kDeleteFileError);
  return 0;
}

// Writes `text` to the list; false once a write failed.
bool WriteLine(platform::HANDLE list, const std::string& text) {
  const std::string line = text + kListLineEnd;
  platform::DWORD written = 0;
  return platform::WriteFile(list, line.data(), static_cast<platform::DWORD>(line.size()), &written, nullptr) &&
         written == line.size();
}

// One line per entry whose name passes the wildcard (twice for a name that
// passes both of its tests); the archive is opened into the current archive
// and closed again. A list that cannot be written whole is reported like one
// that cannot be created.
int32_t ActGenerateFileNameList(RunObjectHeader* run, intptr_t, intptr_t) {
  if (InstanceBusy(run)) return 0;
  std::string archive = NextText(run);
  const std::string listPath = NextText(run);
  const std::string wildcard = NextText(run);
  SetText(&ArchiveGlobals::archiveName, std::move(archive));
  platform::HANDLE list = platform::CreateFileA(listPath.c_str(), platform::GENERIC_WRITE, 0, nullptr,
                                                platform::CREATE_ALWAYS, platform::FILE_ATTRIBUTE_NORMAL, nullptr);
  if (list == platform::INVALID_HANDLE_VALUE) {
    ReportError(run, kFileNameListError);
    return 0;
  }
  bool written = true;
  ArchiveGlobals& globals = Globals();
  {
    Lock lock(globals.archiveMutex);
    OpenCurrentReader(globals);
    ZipEntry entry{};
    ReaderItem(globals.currentArchive, -1, &entry);
    for (int32_t i = 0, count = entry.index; i < count && written; ++i) {
      entry = ZipEntry{};
      ReaderItem(globals.currentArchive, i, &entry);
      for (int n = WildcardTakes(wildcard, Extension(entry.name)); n > 0 && written; --n)
        written = WriteLine(list, entry.name);
    }
    platform::CloseHandle(list);
    CloseCurrentArchive(globals);
  }
  if (written)
    Latch(run, kFileNameListGenerated);
  else
    ReportError(run, kFileNameListError);
  return 0;
}

int32_t ActCloseArchive(RunObjectHeader* run, intptr_t, intptr_t) {
  if (InstanceBusy(run)) return 0;
  ArchiveGlobals& globals = Globals();
  {
    Lock lock(globals.archiveMutex);
    CloseCurrentArchive(globals);
  }
  SetText(&ArchiveGlobals::archiveName, kNoArchivesOpen);
  ReportArchiveOpen(run, false);
  return 0;
}
