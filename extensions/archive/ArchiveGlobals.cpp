/*
 * Keeps the one shared state and the helpers through which actions, expressions and conditions
 * reach it. Texts pass in and out as copies under `mutex`, so no caller keeps a reference into the
 * state. The slot owns its handle, and opening a reader first closes the one held before.
 */
#include "archive/ArchiveGlobals.h"

#include "archive/zipread/UnzipHandle.h"
#include "archive/zipwrite/ZipWriter.h"

ArchiveGlobals::~ArchiveGlobals() {
  std::lock_guard lock(archiveMutex);
  CloseCurrentArchive(*this);
}

ArchiveGlobals& Globals() {
  static ArchiveGlobals globals;
  return globals;
}

std::string CopyText(std::string ArchiveGlobals::*field) {
  ArchiveGlobals& globals = Globals();
  std::lock_guard lock(globals.mutex);
  return globals.*field;
}

void SetText(std::string ArchiveGlobals::*field, std::string value) {
  ArchiveGlobals& globals = Globals();
  std::lock_guard lock(globals.mutex);
  globals.*field = std::move(value);
}

void QueueCondition(RunObjectHeader* run, ArchiveCondition condition) {
  run->runHeader->PushEvent(run, condition, 0);
}

void Latch(RunObjectHeader* run, ArchiveCondition condition) {
  // The flag is set before the event is pushed, so a condition evaluated for that event finds its
  // latch.
  Globals().conditionFlags[condition] = 1;
  QueueCondition(run, condition);
}

void ReportArchiveOpen(RunObjectHeader* run, bool open) {
  Globals().conditionFlags[kArchiveIsOpen] = open ? 1 : 0;
  QueueCondition(run, kArchiveIsOpen);
}

void ReportError(RunObjectHeader* run, const char* message) {
  SetText(&ArchiveGlobals::lastError, message);
  Latch(run, kOnError);
}

void CloseCurrentArchive(ArchiveGlobals& globals) {
  ZipHandle* handle = globals.currentArchive;
  if (handle == nullptr) return;
  ArchiveClose(handle);
  globals.currentArchive = nullptr;
}

void OpenCurrentReader(ArchiveGlobals& globals) {
  CloseCurrentArchive(globals);
  std::string name, password;
  {
    // Name and password are copied under one lock, which is released before the file is opened.
    std::lock_guard lock(globals.mutex);
    name = globals.archiveName;
    password = globals.password;
  }
  globals.currentArchive = OpenReaderHandle(name.c_str(), password.empty() ? nullptr : password.c_str());
}
