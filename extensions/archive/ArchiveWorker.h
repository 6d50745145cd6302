#pragma once
// Worker threads of the archive object's instances. An instance whose
// multi-threading option is set runs its long actions on a worker thread, one
// at a time: the instance's busy flag (run data) is 1 from the moment an action
// starts a worker until the worker's job is done, and while it is set every
// action of the instance does nothing.

#include "interface/ExtensionInterface.h"

// Where a job runs; some jobs report in another order on a worker.
enum class JobThread { kCaller, kWorker };

using ArchiveJob = void (*)(RunObjectHeader* run, JobThread thread);

// True while a worker of the instance runs.
bool InstanceBusy(RunObjectHeader* run);

// Sets the busy flag and runs `job` on a new thread, which clears the flag
// when the job is done. When the thread cannot be started the flag is cleared
// again and the result is false.
bool StartWorker(RunObjectHeader* run, ArchiveJob job);

// Returns once the instance's worker, if any, has finished and its thread has
// ended. Called before the host frees the run data.
void WaitForWorker(RunObjectHeader* run);

// Makes every later StartWorker fail as if no thread could be made (tests).
void FailWorkerStartsForTesting(bool fail);
