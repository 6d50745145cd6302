// Worker threads: the busy flag, DestroyRunObject, a worker that cannot start,
// the same results with and without workers, and two instances at once.

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ArchiveFixture.h"
#include "archive/ArchiveGlobals.h"
#include "archive/ArchiveRoutines.h"
#include "archive/ArchiveRunData.h"
#include "archive/ArchiveWorker.h"

namespace {

using namespace std::chrono_literals;

// Writes `content` into the pipe `fifo` once its reader has opened it, then
// closes it. A worker adding the pipe waits for this.
void Feed(const std::string& fifo, const std::string& content) {
  // However long the reader takes to come (the suite's timeout catches one
  // that never does).
  int fd;
  while ((fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0) {
    ASSERT_EQ(errno, ENXIO) << "cannot open " << fifo;
    std::this_thread::sleep_for(1ms);
  }
  fcntl(fd, F_SETFL, 0);
  ASSERT_EQ(write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
  close(fd);
}

class WorkerTest : public ArchiveFixture {
 protected:
  void SetUp() override {
    ArchiveFixture::SetUp();
    worker_ = MakeInstance(true);
    ASSERT_NE(worker_, nullptr);
    ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0600), 0);
  }
  void TearDown() override {
    if (worker_ != nullptr) WaitIdle(worker_);
    ArchiveFixture::TearDown();
  }
  // Starts adding the pipe to a new archive; the worker then waits for Feed.
  void StartBlockedWorker() {
    Act(kActCreate, {T(Path("slow.zip"))}, worker_);
    Act(kActQueueFile, {T(Path("pipe")), T("")}, worker_);
    EXPECT_EQ(Events(worker_), "1+ 9+");
    host.CallAction(worker_, kActAddFilesToNew);
  }

  HostInstance* worker_ = nullptr;
};

// While its worker runs, every action of the instance does nothing and fetches
// no parameter; other instances and every expression go on.
TEST_F(WorkerTest, BusyInstanceRefusesItsActions) {
  StartBlockedWorker();
  EXPECT_TRUE(Busy(worker_));
  EXPECT_EQ(Events(worker_), "") << "only the worker reports, after its last file";

  host.CallAction(worker_, kActQueueFolder, {T("refused")}, false);
  host.CallAction(worker_, kActEncrypt, {T("refused")}, false);
  host.CallAction(worker_, kActAddFilesToExisting, {T(Path("x.zip"))}, false);
  host.CallAction(worker_, kActClose, {}, false);
  EXPECT_EQ(Number(kExpFoldersInQueue, {}, worker_), 0);
  EXPECT_EQ(Text(kExpPassword, {}, worker_), "");
  Act(kActQueueFolder, {T("other")});
  EXPECT_EQ(Number(kExpFoldersInQueue), 1);
  // The worker took the file and waits in the middle of adding it.
  while (Number(kExpFilesInQueue) != 0) std::this_thread::yield();
  EXPECT_EQ(Text(kExpLastFileAdded), "pipe");
  EXPECT_EQ(Events(worker_), "");

  Feed(Path("pipe"), "through the pipe");
  WaitIdle(worker_);
  EXPECT_EQ(Events(worker_), "3+ 2+");
  Act(kActClose, {}, worker_);
  EXPECT_EQ(Entries(Path("slow.zip")), (std::vector<ArchivedFile>{{"pipe", "through the pipe"}}));
}

// Whether thread `tid` of this process sleeps in a futex wait (joining a
// thread, taking a lock) rather than running or sleeping elsewhere.
bool WaitsOnFutex(pid_t tid) {
  std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/syscall");
  long number = -1;
  return (in >> number) && number == SYS_futex;
}

// The worker is held on the pipe, a latch the test opens only once the
// destroying thread is seen waiting: Destroy returns after the worker is
// done, and never before the latch opened.
TEST_F(WorkerTest, DestroyWaitsForTheWorker) {
  StartBlockedWorker();
  std::atomic<pid_t> destroyerTid{0};
  std::atomic<bool> destroyed{false};
  std::thread destroyer([&] {
    destroyerTid = gettid();
    host.Destroy(worker_);
    destroyed = true;
  });
  while (destroyerTid == 0 || (!destroyed && !WaitsOnFutex(destroyerTid))) std::this_thread::yield();
  const bool returnedBeforeTheLatchOpened = destroyed;
  Feed(Path("pipe"), "finished");
  destroyer.join();
  worker_ = nullptr;
  EXPECT_FALSE(returnedBeforeTheLatchOpened);
  Act(kActClose);
  EXPECT_EQ(Entries(Path("slow.zip")), (std::vector<ArchivedFile>{{"pipe", "finished"}}));
}

// The same queue through an instance without and one with workers: the same
// archive, byte for byte, and the same reports. Entries keep their files'
// access times, which the first pass's reads move on (by a second or more on
// a loaded machine), so each pass starts from the same fixed times.
TEST_F(WorkerTest, SameArchiveAndReportsWithAndWithoutWorkers) {
  const std::vector<std::string> files = {"a.txt", "b.txt", "c.txt"};
  WriteFile("a.txt", SampleText(300, "a"));
  WriteFile("b.txt", "b");
  WriteFile("c.txt", SampleText(10, "c"));
  std::vector<std::string> reports;
  for (HostInstance* instance : {object_, worker_}) {
    for (const std::string& file : files) {
      const timespec times[2] = {{1600000000, 0}, {1600000000, 0}};  // access, modification
      ASSERT_EQ(utimensat(AT_FDCWD, Path(file).c_str(), times, 0), 0) << file;
    }
    const std::string archive = instance == object_ ? "caller.zip" : "worker.zip";
    Act(kActCreate, {T(Path(archive))}, instance);
    QueueFiles(files, instance);
    Events(instance);
    Act(kActAddFilesToNew, {}, instance);
    reports.push_back(Events(instance));
    Act(kActClose, {}, instance);
  }
  EXPECT_EQ(reports[0], "3+ 3- 3- 2+");
  EXPECT_EQ(reports[1], reports[0]);
  EXPECT_EQ(ReadFile(Path("worker.zip")), ReadFile(Path("caller.zip")));
  EXPECT_EQ(Entries(Path("worker.zip")).size(), 3u);
}

// Opening an archive closes the one held before; nothing keeps a descriptor.
TEST_F(WorkerTest, NoDescriptorIsLeftOpen) {
  auto openDescriptors = [] {
    int count = 0;
    DIR* dir = opendir("/proc/self/fd");
    while (readdir(dir) != nullptr) ++count;
    closedir(dir);
    return count;
  };
  Python(
      "with zipfile.ZipFile('in.zip', 'w') as z:\n"
      "  for name in ['a.txt', 'b.txt']: z.writestr(name, name)\n");
  const int before = openDescriptors();
  for (int i = 0; i < 3; ++i) {
    // On a worker these leave their reader open as the current archive.
    Act(kActQuickExtract, {T(Path("in.zip")), T("a.txt"), T(Path("out"))}, worker_);
    QueueFiles({"a.txt", "b.txt"});
    Act(kActExtractQueued, {T(Path("in.zip")), T(Path("out"))}, worker_);
    Act(kActExtractArchive, {T(Path("in.zip")), T(Path("out"))}, worker_);
    Text(kExpFileNameFromIndex, {T(Path("in.zip")), I(1)});
    Act(kActCreate, {T(Path("new.zip"))});
  }
  Act(kActClose);
  EXPECT_EQ(openDescriptors(), before);
}

// Whether a report holds "On Error".
bool ReportsAnError(const std::string& report) {
  std::istringstream tokens(report);
  std::string token;
  while (tokens >> token)
    if (token == "0+" || token == "0-") return true;
  return false;
}

// Two instances' workers at once, on shared queues and one archive, with the
// host's thread reading the state meanwhile; run under ThreadSanitizer too.
TEST_F(WorkerTest, TwoInstancesWorkAtOnce) {
  HostInstance* second = MakeInstance(true);
  constexpr int kFiles = 24;
  std::vector<ArchivedFile> expected;
  for (int i = 0; i < kFiles; ++i) {
    const std::string name = "f" + std::to_string(i) + ".txt";
    WriteFile("in/" + name, SampleText(20 + i, name));
    expected.push_back({name, SampleText(20 + i, name)});
  }
  Python(
      "with zipfile.ZipFile('shared.zip', 'w') as z: z.writestr('base.txt', 'base')\n"
      "with zipfile.ZipFile('other.zip', 'w') as z:\n"
      "  for i in range(30): z.writestr('o%d.txt' % i, 'other %d' % i * 40)\n");
  for (const ArchivedFile& file : expected) Act(kActQueueFile, {T(Path("in/" + file.name)), T("")});
  Events();

  // Both take files from the one queue into the one archive; every file
  // lands once, whichever worker took it.
  host.CallAction(worker_, kActAddFilesToExisting, {T(Path("shared.zip"))});
  host.CallAction(second, kActAddFilesToExisting, {T(Path("shared.zip"))});
  while (Busy(worker_) || Busy(second)) {
    Text(kExpLastFileAdded);
    Text(kExpLastError);
    Number(kExpFilesInQueue);
    Condition(3);
    Condition(1);
    host.DrainEvents();
  }
  std::vector<ArchivedFile> entries = Entries(Path("shared.zip"));
  std::sort(entries.begin(), entries.end(), [](auto& a, auto& b) { return a.name < b.name; });
  expected.push_back({"base.txt", "base"});
  std::sort(expected.begin(), expected.end(), [](auto& a, auto& b) { return a.name < b.name; });
  EXPECT_EQ(entries, expected);

  // One extracts through the current archive while the other rewrites.
  QueueFiles({"in/f0.txt"});
  host.CallAction(worker_, kActExtractArchive, {T(Path("other.zip")), T(Path("out"))});
  host.CallAction(second, kActRemoveFiles, {T(Path("shared.zip"))});
  while (Busy(worker_) || Busy(second)) {
    Text(kExpLastFileExtracted);
    Number(kExpFilesInQueue);
    Condition(6);
    host.DrainEvents();
  }
  EXPECT_EQ(FolderListing("out").size(), 30u);
  EXPECT_EQ(ReadFile(Path("out/o7.txt")), [] {
    std::string text;
    for (int i = 0; i < 40; ++i) text += "other 7";
    return text;
  }());
  EXPECT_EQ(Entries(Path("shared.zip")).size(), static_cast<size_t>(kFiles));
  EXPECT_FALSE(ReportsAnError(Events(worker_)));
  EXPECT_FALSE(ReportsAnError(Events(second)));
  host.Destroy(second);
}

// A worker thread that cannot be made: the flag is cleared and the action's
// error reported. Driven in this process's own copy of the object, whose
// thread start can be made to fail.
struct FakeHost {
  static intptr_t PushEvent(RunObjectHeader*, intptr_t condition, intptr_t) {
    events.push_back(static_cast<int>(condition));
    return 0;
  }
  static inline std::vector<int> events;
};

TEST(ArchiveWorkerStart, ThreadThatCannotStartReportsAnError) {
  RunHeader header{};
  header.PushEvent = FakeHost::PushEvent;
  auto data = std::make_unique<ArchiveRunData>();
  std::memset(data.get(), 0, sizeof(ArchiveRunData));
  data->header.runHeader = &header;
  data->multiThreading = 1;
  RunObjectHeader* run = &data->header;
  FakeHost::events.clear();

  FailWorkerStartsForTesting(true);
  ActAddQueuedFilesToNewArchive(run, 0, 0);
  FailWorkerStartsForTesting(false);
  EXPECT_EQ(data->busy, 0u);
  EXPECT_EQ(FakeHost::events, std::vector<int>{kOnError});
  EXPECT_EQ(CopyText(&ArchiveGlobals::lastError), kAddFileError);

  // The instance is not left refusing: the next action runs.
  ActClearQueue(run, 0, 0);
  EXPECT_EQ(FakeHost::events, (std::vector<int>{kOnError, kQueueCleared}));
  WaitForWorker(run);
}

}  // namespace
