// The archive object's conditions. "Archive Is Open?" reports a state each
// time it is evaluated; every other condition reports its latch and clears it.

#include "archive/ArchiveGlobals.h"
#include "archive/ArchiveRoutines.h"

namespace {

// Tests and clears the latch in one atomic step, so a worker that sets it at the same moment is
// either reported now or left for the next check. With the flag at 1 the first call returns 1 and
// leaves 0, and a second call returns 0. The flag is no counter: two reports before a check give
// one true answer.
int32_t TakeLatch(ArchiveCondition condition) {
  int32_t set = 1;
  return Globals().conditionFlags[condition].compare_exchange_strong(set, 0) ? 1 : 0;
}

}  // namespace

// The latches belong to the process, so the instance that checks first takes the report from the
// others.
int32_t CndOnError(RunObjectHeader*, intptr_t, intptr_t) { return TakeLatch(kOnError); }

// Only reads the flag, so repeated checks agree until ReportArchiveOpen changes it.
int32_t CndArchiveIsOpen(RunObjectHeader*, intptr_t, intptr_t) {
  return Globals().conditionFlags[kArchiveIsOpen].load() == 1 ? 1 : 0;
}

int32_t CndAllProgressFinished(RunObjectHeader*, intptr_t, intptr_t) { return TakeLatch(kAllProgressFinished); }

int32_t CndFileAddedToArchive(RunObjectHeader*, intptr_t, intptr_t) { return TakeLatch(kFileAddedToArchive); }

int32_t CndFolderAddedToArchive(RunObjectHeader*, intptr_t, intptr_t) { return TakeLatch(kFolderAddedToArchive); }

int32_t CndFileRemovedFromArchive(RunObjectHeader*, intptr_t, intptr_t) { return TakeLatch(kFileRemovedFromArchive); }

int32_t CndFileExtractedFromArchive(RunObjectHeader*, intptr_t, intptr_t) {
  return TakeLatch(kFileExtractedFromArchive);
}

int32_t CndFileDeletedFromDisk(RunObjectHeader*, intptr_t, intptr_t) { return TakeLatch(kFileDeletedFromDisk); }

int32_t CndFileNameListGenerated(RunObjectHeader*, intptr_t, intptr_t) { return TakeLatch(kFileNameListGenerated); }

int32_t CndFileAddedToQueue(RunObjectHeader*, intptr_t, intptr_t) { return TakeLatch(kFileAddedToQueue); }

int32_t CndFolderAddedToQueue(RunObjectHeader*, intptr_t, intptr_t) { return TakeLatch(kFolderAddedToQueue); }

int32_t CndQueueCleared(RunObjectHeader*, intptr_t, intptr_t) { return TakeLatch(kQueueCleared); }
