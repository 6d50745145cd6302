#include "archive/ArchiveGlobals.h"

#include "archive/zipread/UnzipHandle.h"
#include "archive/zipwrite/ZipWriter.h"

ArchiveGlobals::~ArchiveGlobals() { CloseCurrentArchive(*this); }

ArchiveGlobals& Globals() {
  static ArchiveGlobals globals;
  return globals;
}

void QueueCondition(RunObjectHeader* run, ArchiveCondition condition) {
  run->runHeader->PushEvent(run, condition, 0);
}

void Latch(RunObjectHeader* run, ArchiveCondition condition) {
  Globals().conditionFlags[condition] = 1;
  QueueCondition(run, condition);
}

void ReportArchiveOpen(RunObjectHeader* run, bool open) {
  Globals().conditionFlags[kArchiveIsOpen] = open ? 1 : 0;
  QueueCondition(run, kArchiveIsOpen);
}

void ReportError(RunObjectHeader* run, const char* message) {
  ArchiveGlobals& globals = Globals();
  {
    std::lock_guard lock(globals.mutex);
    globals.lastError = message;
  }
  Latch(run, kOnError);
}

void CloseCurrentArchive(ArchiveGlobals& globals) {
  ZipHandle* handle = globals.currentArchive;
  if (handle == nullptr) return;
  if (handle->kind == kZipHandleReader)
    ReaderClose(handle);
  else
    WriterClose(handle);
  globals.currentArchive = nullptr;
}

void OpenCurrentReader(ArchiveGlobals& globals) {
  CloseCurrentArchive(globals);
  const char* password = globals.password.empty() ? nullptr : globals.password.c_str();
  globals.currentArchive = ReaderOpen(globals.archiveName.c_str(), password);
}
