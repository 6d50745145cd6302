/*
 * Declares the functions that entry declarations are paired with and that the host reaches through
 * the routine tables. Conditions and actions take two parameters and give a 32-bit result;
 * expressions take one parameter and give a pointer-sized result. A function's code comes from the
 * order in which its EntryDef is constructed, not from its place in this list, so reordering these
 * declarations does not change the tables.
 */
#pragma once
// The routines of the archive object's three tables, named after their entries.
// Cnd<Name>: conditions, Act<Name>: actions, Exp<Name>: expressions.

#include <cstdint>

#include "interface/ExtensionInterface.h"

// Conditions and actions are declared with the same parameters and result, so the signature does
// not show which kind a function is. The AsCondition or AsAction wrapper around it decides which
// registry its entry joins.
int32_t CndOnError(RunObjectHeader* run, intptr_t param1, intptr_t param2);
int32_t CndArchiveIsOpen(RunObjectHeader* run, intptr_t param1, intptr_t param2);
int32_t CndAllProgressFinished(RunObjectHeader* run, intptr_t param1, intptr_t param2);
int32_t CndFileAddedToArchive(RunObjectHeader* run, intptr_t param1, intptr_t param2);
int32_t CndFolderAddedToArchive(RunObjectHeader* run, intptr_t param1, intptr_t param2);
int32_t CndFileRemovedFromArchive(RunObjectHeader* run, intptr_t param1, intptr_t param2);
int32_t CndFileExtractedFromArchive(RunObjectHeader* run, intptr_t param1, intptr_t param2);
int32_t CndFileDeletedFromDisk(RunObjectHeader* run, intptr_t param1, intptr_t param2);
int32_t CndFileNameListGenerated(RunObjectHeader* run, intptr_t param1, intptr_t param2);
int32_t CndFileAddedToQueue(RunObjectHeader* run, intptr_t param1, intptr_t param2);
int32_t CndFolderAddedToQueue(RunObjectHeader* run, intptr_t param1, intptr_t param2);
int32_t CndQueueCleared(RunObjectHeader* run, intptr_t param1, intptr_t param2);

// Encrypt and Decrypt Archive with Password are one routine.
int32_t ActSetPassword(RunObjectHeader* run, intptr_t param1, intptr_t param2);
// Each compression choice is a function of its own, so each can hold its own position in the
// action table, and the position called tells the choices apart.
int32_t ActSetCompressionStore(RunObjectHeader* run, intptr_t param1, intptr_t param2);
int32_t ActSetCompressionFast(RunObjectHeader* run, intptr_t param1, intptr_t param2);
int32_t ActSetCompressionGood(RunObjectHeader* run, intptr_t param1, intptr_t param2);
int32_t ActSetCompressionBest(RunObjectHeader* run, intptr_t param1, intptr_t param2);
int32_t ActSetCompressionCustom(RunObjectHeader* run, intptr_t param1, intptr_t param2);
int32_t ActCreateNewArchive(RunObjectHeader* run, intptr_t param1, intptr_t param2);
int32_t ActExtractArchive(RunObjectHeader* run, intptr_t param1, intptr_t param2);
int32_t ActQueueFile(RunObjectHeader* run, intptr_t param1, intptr_t param2);
int32_t ActQueueFolder(RunObjectHeader* run, intptr_t param1, intptr_t param2);
int32_t ActClearQueue(RunObjectHeader* run, intptr_t param1, intptr_t param2);
int32_t ActAddQueuedFilesToNewArchive(RunObjectHeader* run, intptr_t param1, intptr_t param2);
int32_t ActAddQueuedFoldersToNewArchive(RunObjectHeader* run, intptr_t param1, intptr_t param2);
int32_t ActAddQueuedFilesToExistingArchive(RunObjectHeader* run, intptr_t param1, intptr_t param2);
int32_t ActRemoveQueuedFilesFromExistingArchive(RunObjectHeader* run, intptr_t param1, intptr_t param2);
int32_t ActExtractQueuedFiles(RunObjectHeader* run, intptr_t param1, intptr_t param2);
int32_t ActQuickExtractFile(RunObjectHeader* run, intptr_t param1, intptr_t param2);
int32_t ActDeleteFileFromDisk(RunObjectHeader* run, intptr_t param1, intptr_t param2);
int32_t ActGenerateFileNameList(RunObjectHeader* run, intptr_t param1, intptr_t param2);
int32_t ActCloseArchive(RunObjectHeader* run, intptr_t param1, intptr_t param2);

// The result type is wide enough for a number or a text address. An address counts as text only
// when kResultText is set in the run object's resultFlags; narrowing the type to 32 bits would cut
// addresses on a 64-bit build.
intptr_t ExpLastError(RunObjectHeader* run, intptr_t param);
intptr_t ExpGetCurrentPassword(RunObjectHeader* run, intptr_t param);
intptr_t ExpLastFileQueued(RunObjectHeader* run, intptr_t param);
intptr_t ExpLastQueuedFolder(RunObjectHeader* run, intptr_t param);
// LastFileAdded$, LastFileRemoved$ and LastFileExtracted$ are one routine.
intptr_t ExpLastFile(RunObjectHeader* run, intptr_t param);
intptr_t ExpLastFolderAdded(RunObjectHeader* run, intptr_t param);
intptr_t ExpLastFileDeleted(RunObjectHeader* run, intptr_t param);
intptr_t ExpFileNameFromIndex(RunObjectHeader* run, intptr_t param);
// From here on the results are plain numbers, returned directly and without the text flag.
intptr_t ExpGetArchiveSize(RunObjectHeader* run, intptr_t param);
intptr_t ExpNumberOfFilesInQueue(RunObjectHeader* run, intptr_t param);
intptr_t ExpNumberOfFoldersInQueue(RunObjectHeader* run, intptr_t param);
intptr_t ExpNumberOfFilesInArchive(RunObjectHeader* run, intptr_t param);
