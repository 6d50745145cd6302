/*
 * Provides functions for the condition, action and expression tables whose answers do not depend
 * on the instance, the parameters or earlier calls. Conditions, actions and number expressions
 * return 0 and touch nothing. Text expressions share one helper, which marks the result as text on
 * the run object and returns the address of a constant string. That flag is the only thing written
 * here, so the calls need no particular order.
 */
#include "archive/ArchiveRoutines.h"

// Placeholders until the object's state and its routines exist: conditions are
// false, actions do nothing, number expressions give 0, text expressions an
// empty text of the object's own. Each is its own routine.

namespace {

// Static storage keeps the address valid after the routine returns; a local buffer would leave the
// host with a dangling pointer.
const char kEmptyText[] = "";

// Shared by the text expressions, so that none of them returns a text address without also setting
// the flag that marks it as one.
intptr_t EmptyText(RunObjectHeader* run) {
  // Or-ed in, so that other bits already in resultFlags survive. Text and number expressions share
  // one return type, so without this bit the address could be taken for a number.
  run->resultFlags |= kResultText;
  return reinterpret_cast<intptr_t>(kEmptyText);
}

}  // namespace

// The parameters are unnamed because the answer, 0 for false, does not depend on them.
int32_t CndOnError(RunObjectHeader*, intptr_t, intptr_t) { return 0; }

int32_t CndArchiveIsOpen(RunObjectHeader*, intptr_t, intptr_t) { return 0; }

int32_t CndAllProgressFinished(RunObjectHeader*, intptr_t, intptr_t) { return 0; }

int32_t CndFileAddedToArchive(RunObjectHeader*, intptr_t, intptr_t) { return 0; }

int32_t CndFolderAddedToArchive(RunObjectHeader*, intptr_t, intptr_t) { return 0; }

int32_t CndFileRemovedFromArchive(RunObjectHeader*, intptr_t, intptr_t) { return 0; }

int32_t CndFileExtractedFromArchive(RunObjectHeader*, intptr_t, intptr_t) { return 0; }

int32_t CndFileDeletedFromDisk(RunObjectHeader*, intptr_t, intptr_t) { return 0; }

int32_t CndFileNameListGenerated(RunObjectHeader*, intptr_t, intptr_t) { return 0; }

int32_t CndFileAddedToQueue(RunObjectHeader*, intptr_t, intptr_t) { return 0; }

int32_t CndFolderAddedToQueue(RunObjectHeader*, intptr_t, intptr_t) { return 0; }

int32_t CndQueueCleared(RunObjectHeader*, intptr_t, intptr_t) { return 0; }

int32_t ActSetPassword(RunObjectHeader*, intptr_t, intptr_t) { return 0; }

int32_t ActSetCompressionStore(RunObjectHeader*, intptr_t, intptr_t) { return 0; }

int32_t ActSetCompressionFast(RunObjectHeader*, intptr_t, intptr_t) { return 0; }

int32_t ActSetCompressionGood(RunObjectHeader*, intptr_t, intptr_t) { return 0; }

int32_t ActSetCompressionBest(RunObjectHeader*, intptr_t, intptr_t) { return 0; }

int32_t ActSetCompressionCustom(RunObjectHeader*, intptr_t, intptr_t) { return 0; }

int32_t ActCreateNewArchive(RunObjectHeader*, intptr_t, intptr_t) { return 0; }

int32_t ActExtractArchive(RunObjectHeader*, intptr_t, intptr_t) { return 0; }

int32_t ActQueueFile(RunObjectHeader*, intptr_t, intptr_t) { return 0; }

int32_t ActQueueFolder(RunObjectHeader*, intptr_t, intptr_t) { return 0; }

int32_t ActClearQueue(RunObjectHeader*, intptr_t, intptr_t) { return 0; }

int32_t ActAddQueuedFilesToNewArchive(RunObjectHeader*, intptr_t, intptr_t) { return 0; }

int32_t ActAddQueuedFoldersToNewArchive(RunObjectHeader*, intptr_t, intptr_t) { return 0; }

int32_t ActAddQueuedFilesToExistingArchive(RunObjectHeader*, intptr_t, intptr_t) { return 0; }

int32_t ActRemoveQueuedFilesFromExistingArchive(RunObjectHeader*, intptr_t, intptr_t) { return 0; }

int32_t ActExtractQueuedFiles(RunObjectHeader*, intptr_t, intptr_t) { return 0; }

int32_t ActQuickExtractFile(RunObjectHeader*, intptr_t, intptr_t) { return 0; }

int32_t ActDeleteFileFromDisk(RunObjectHeader*, intptr_t, intptr_t) { return 0; }

int32_t ActGenerateFileNameList(RunObjectHeader*, intptr_t, intptr_t) { return 0; }

int32_t ActCloseArchive(RunObjectHeader*, intptr_t, intptr_t) { return 0; }

// The run object is named here, unlike in the conditions and actions, because the helper sets the
// text flag on it.
intptr_t ExpLastError(RunObjectHeader* run, intptr_t) { return EmptyText(run); }

intptr_t ExpGetCurrentPassword(RunObjectHeader* run, intptr_t) { return EmptyText(run); }

intptr_t ExpLastFileQueued(RunObjectHeader* run, intptr_t) { return EmptyText(run); }

intptr_t ExpLastQueuedFolder(RunObjectHeader* run, intptr_t) { return EmptyText(run); }

intptr_t ExpLastFile(RunObjectHeader* run, intptr_t) { return EmptyText(run); }

intptr_t ExpLastFolderAdded(RunObjectHeader* run, intptr_t) { return EmptyText(run); }

intptr_t ExpLastFileDeleted(RunObjectHeader* run, intptr_t) { return EmptyText(run); }

// The index is not read, so a negative or too large one gives the same text as any other.
intptr_t ExpFileNameFromIndex(RunObjectHeader* run, intptr_t) { return EmptyText(run); }

// Leaves resultFlags alone: the returned value is itself the number, not an address.
intptr_t ExpGetArchiveSize(RunObjectHeader*, intptr_t) { return 0; }

intptr_t ExpNumberOfFilesInQueue(RunObjectHeader*, intptr_t) { return 0; }

intptr_t ExpNumberOfFoldersInQueue(RunObjectHeader*, intptr_t) { return 0; }

intptr_t ExpNumberOfFilesInArchive(RunObjectHeader*, intptr_t) { return 0; }
