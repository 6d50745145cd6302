#pragma once
// The work of the archive object's long actions, run on the caller's thread or
// on a worker (ArchiveWorker.h). Each job takes its parameters from the
// process-wide state, where the action stored them, and reports through the
// condition flags, the last-error text and PushEvent.

#include "archive/ArchiveWorker.h"
#include "interface/ExtensionInterface.h"

// Extract Archive: every entry of the archive name under the extraction path.
void ExtractArchiveJob(RunObjectHeader* run, JobThread thread);
// Add Queued Files To New Archive: the whole file queue into the current archive.
void AddQueuedFilesJob(RunObjectHeader* run, JobThread thread);
// Add Queued Folders To New Archive: the whole folder queue as folder entries.
void AddQueuedFoldersJob(RunObjectHeader* run, JobThread thread);
// Add Queued Files To Existing Archive: each queued file into the archive for adding.
void AddToExistingArchiveJob(RunObjectHeader* run, JobThread thread);
// Remove Queued Files From Existing Archive: each queued name out of the archive for removing.
void RemoveFromExistingArchiveJob(RunObjectHeader* run, JobThread thread);
// Extract Queued Files From Existing Archive: each queued name under the extraction path.
void ExtractQueuedFilesJob(RunObjectHeader* run, JobThread thread);
// Quick Extract File: the file to extract under the extraction path.
void QuickExtractJob(RunObjectHeader* run, JobThread thread);
