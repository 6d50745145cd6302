// The archive object's expressions. Each first sets its ParamReader back to
// the first parameter. A text result is a copy taken with the state locked,
// handed over in a buffer of the host's (AllocResultString): a worker that
// changes the text later cannot touch what the host reads. It always carries
// the text flag, also when there is nothing to return.

#include <cstring>
#include <string>

#include "archive/ArchiveGlobals.h"
#include "archive/ArchiveRoutines.h"
#include "archive/ArchiveRunData.h"
#include "archive/zipread/UnzipHandle.h"
#include "platform/files/Files.h"

namespace {

using Lock = std::lock_guard<std::mutex>;

const char kEmptyText[] = "";

ParamReader& ResetParams(RunObjectHeader* run) {
  ParamReader& params = *ArchiveRun(run)->paramReader;
  params.Reset();
  return params;
}

std::string NextText(ParamReader& params, intptr_t expressionParam) {
  const auto* text = reinterpret_cast<const char*>(params.Next(expressionParam, kExpParamText));
  return text != nullptr ? text : "";
}

intptr_t ReturnText(RunObjectHeader* run, const std::string& text) {
  run->resultFlags |= kResultText;
  const auto size = static_cast<intptr_t>(text.size() + 1);
  auto* buffer = reinterpret_cast<char*>(run->runHeader->AllocResultString(run, 0, size));
  if (buffer == nullptr) return reinterpret_cast<intptr_t>(kEmptyText);
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return reinterpret_cast<intptr_t>(buffer);
}

// An expression without parameters returning one text of the state.
intptr_t ReturnField(RunObjectHeader* run, std::string ArchiveGlobals::*field) {
  ResetParams(run);
  return ReturnText(run, CopyText(field));
}

}  // namespace

intptr_t ExpLastError(RunObjectHeader* run, intptr_t) { return ReturnField(run, &ArchiveGlobals::lastError); }

intptr_t ExpGetCurrentPassword(RunObjectHeader* run, intptr_t) { return ReturnField(run, &ArchiveGlobals::password); }

intptr_t ExpLastFileQueued(RunObjectHeader* run, intptr_t) { return ReturnField(run, &ArchiveGlobals::lastQueuedFile); }

intptr_t ExpLastQueuedFolder(RunObjectHeader* run, intptr_t) {
  return ReturnField(run, &ArchiveGlobals::lastQueuedFolder);
}

intptr_t ExpLastFile(RunObjectHeader* run, intptr_t) { return ReturnField(run, &ArchiveGlobals::lastFile); }

intptr_t ExpLastFolderAdded(RunObjectHeader* run, intptr_t) {
  return ReturnField(run, &ArchiveGlobals::lastFolderAdded);
}

intptr_t ExpLastFileDeleted(RunObjectHeader* run, intptr_t) {
  return ReturnField(run, &ArchiveGlobals::lastFileDeleted);
}

// The name of entry `index` of the archive, which stays open as the current
// archive; an empty text for an index out of range. An archive that cannot be
// opened or holds no entries is closed, and the text is empty.
intptr_t ExpFileNameFromIndex(RunObjectHeader* run, intptr_t param) {
  ParamReader& params = ResetParams(run);
  std::string file = NextText(params, param);
  const auto index = static_cast<int32_t>(params.Next(param, kExpParamInt));
  ArchiveGlobals& globals = Globals();
  std::string name;
  {
    Lock lock(globals.archiveMutex);
    SetText(&ArchiveGlobals::archiveName, std::move(file));
    OpenCurrentReader(globals);
    ZipEntry entry{};
    ReaderItem(globals.currentArchive, -1, &entry);
    if (entry.index >= 1) {
      ReaderItem(globals.currentArchive, 0, &entry);
      ReaderItem(globals.currentArchive, index, &entry);
      name = entry.name;
    } else {
      CloseCurrentArchive(globals);
    }
  }
  return ReturnText(run, name);
}

// The low 32 bits of the size of the first file the search for the path
// (wildcards allowed) finds; 0 when none.
intptr_t ExpGetArchiveSize(RunObjectHeader* run, intptr_t param) {
  const std::string pattern = NextText(ResetParams(run), param);
  platform::WIN32_FIND_DATAA found{};
  platform::HANDLE search = platform::FindFirstFileA(pattern.c_str(), &found);
  if (search == platform::INVALID_HANDLE_VALUE) return 0;
  platform::FindClose(search);
  return static_cast<intptr_t>(found.nFileSizeLow);
}

intptr_t ExpNumberOfFilesInQueue(RunObjectHeader* run, intptr_t) {
  ResetParams(run);
  ArchiveGlobals& globals = Globals();
  Lock lock(globals.mutex);
  return static_cast<intptr_t>(globals.fileQueue.size());
}

intptr_t ExpNumberOfFoldersInQueue(RunObjectHeader* run, intptr_t) {
  ResetParams(run);
  ArchiveGlobals& globals = Globals();
  Lock lock(globals.mutex);
  return static_cast<intptr_t>(globals.folderQueue.size());
}

// Counts with a reader of its own, without a password; 0 when the archive
// cannot be opened. The current archive is not touched.
intptr_t ExpNumberOfFilesInArchive(RunObjectHeader* run, intptr_t param) {
  const std::string file = NextText(ResetParams(run), param);
  SetText(&ArchiveGlobals::archiveName, file);
  UnzipHandle* reader = ReaderOpen(file.c_str(), nullptr);
  if (reader == nullptr) return 0;
  ZipEntry entry{};
  ReaderItem(reader, -1, &entry);
  const int32_t count = entry.index;
  for (int32_t i = 0; i < count; ++i) ReaderItem(reader, i, &entry);
  ReaderClose(reader);
  return count;
}
