#include "archive/ArchiveWorker.h"

#include <atomic>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

#include "archive/ArchiveRunData.h"

namespace {

std::atomic<bool> failStarts{false};

// The thread of each instance's latest worker, joined before the next one
// starts and when the instance goes.
struct WorkerThreads {
  std::mutex mutex;
  std::map<RunObjectHeader*, std::thread> threads;
};

WorkerThreads& Workers() {
  static WorkerThreads workers;
  return workers;
}

std::atomic_ref<uint32_t> BusyFlag(RunObjectHeader* run) { return std::atomic_ref<uint32_t>(ArchiveRun(run)->busy); }

void RunWorker(RunObjectHeader* run, ArchiveJob job) {
  job(run, JobThread::kWorker);
  BusyFlag(run).exchange(0);
}

}  // namespace

bool InstanceBusy(RunObjectHeader* run) { return BusyFlag(run).load() != 0; }

bool StartWorker(RunObjectHeader* run, ArchiveJob job) {
  WorkerThreads& workers = Workers();
  std::lock_guard lock(workers.mutex);
  std::thread& thread = workers.threads[run];
  // The previous worker has done its job (the flag was clear); let its thread end.
  if (thread.joinable()) thread.join();
  BusyFlag(run).store(1);
  try {
    if (failStarts) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    thread = std::thread(RunWorker, run, job);
  } catch (const std::system_error&) {
    BusyFlag(run).store(0);
    return false;
  }
  return true;
}

void WaitForWorker(RunObjectHeader* run) {
  WorkerThreads& workers = Workers();
  std::thread thread;
  {
    std::lock_guard lock(workers.mutex);
    auto found = workers.threads.find(run);
    if (found == workers.threads.end()) return;
    thread = std::move(found->second);
    workers.threads.erase(found);
  }
  if (thread.joinable()) thread.join();
}

void FailWorkerStartsForTesting(bool fail) { failStarts = fail; }
