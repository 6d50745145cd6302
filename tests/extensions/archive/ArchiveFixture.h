#pragma once
// The Archive module driven through the test host, in a fresh folder per test.
// The object's state is process-wide, so SetUp brings it back to a known state
// (no archive open, empty queues, no password, level 1, latches clear) through
// the routines themselves.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "InTempDir.h"
#include "TestHost.h"

// Action codes.
enum ArchiveActionCode : int {
  kActEncrypt = 0,
  kActDecrypt = 1,
  kActStore = 2,
  kActFast = 3,
  kActGood = 4,
  kActBest = 5,
  kActCustom = 6,
  kActCreate = 7,
  kActExtractArchive = 8,
  kActQueueFile = 9,
  kActQueueFolder = 10,
  kActClearQueue = 11,
  kActAddFilesToNew = 12,
  kActAddFoldersToNew = 13,
  kActAddFilesToExisting = 14,
  kActRemoveFiles = 15,
  kActExtractQueued = 16,
  kActQuickExtract = 17,
  kActDeleteFile = 18,
  kActNameList = 19,
  kActClose = 20,
};

// Expression codes.
enum ArchiveExpressionCode : int {
  kExpLastError = 0,
  kExpPassword = 1,
  kExpLastFileQueued = 2,
  kExpLastQueuedFolder = 3,
  kExpLastFileAdded = 4,
  kExpLastFolderAdded = 5,
  kExpLastFileRemoved = 6,
  kExpLastFileExtracted = 7,
  kExpLastFileDeleted = 8,
  kExpFileNameFromIndex = 9,
  kExpArchiveSize = 10,
  kExpFilesInQueue = 11,
  kExpFoldersInQueue = 12,
  kExpFilesInArchive = 13,
};

inline HostParam T(std::string text) { return HostParam::Text(std::move(text)); }
inline HostParam I(intptr_t value) { return HostParam::Int(value); }

// An entry as our reader sees it: name and extracted content.
struct ArchivedFile {
  std::string name;
  std::string content;
  bool operator==(const ArchivedFile&) const = default;
  friend void PrintTo(const ArchivedFile& file, std::ostream* os) { *os << file.name << "=" << file.content; }
};

class ArchiveFixture : public InTempDir {
 protected:
  void SetUp() override;
  void TearDown() override;

  // An instance whose edit data asks for worker threads or not.
  HostInstance* MakeInstance(bool threaded);
  // Calls action `code` and waits until the worker it may have started is done.
  void Act(int code, std::vector<HostParam> params = {}, HostInstance* instance = nullptr);
  void WaitIdle(HostInstance* instance = nullptr);
  bool Busy(HostInstance* instance = nullptr);
  // The conditions the instance queued since the last call, evaluated now in
  // order: "code+" when the condition answered true, "code-" when false.
  std::string Events(HostInstance* instance = nullptr);
  // A text expression's result; fails the test when the text flag is missing.
  std::string Text(int code, std::vector<HostParam> params = {}, HostInstance* instance = nullptr);
  intptr_t Number(int code, std::vector<HostParam> params = {}, HostInstance* instance = nullptr);
  bool Condition(int code, HostInstance* instance = nullptr);

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  void WriteFile(const std::string& name, const std::string& content) const;
  static std::string ReadFile(const std::string& path);
  bool Exists(const std::string& name) const { return std::filesystem::exists(dir_ / name); }
  // Runs Python 3 code in the test folder with zipfile imported.
  void Python(const std::string& code) const;
  // Queues the test-folder files `names` with an empty wildcard.
  void QueueFiles(const std::vector<std::string>& names, HostInstance* instance = nullptr);
  // Every entry of the archive, in order, read with our zip reader.
  static std::vector<ArchivedFile> Entries(const std::string& archive, const char* password = nullptr);
  // Names of the files in the test folder.
  std::vector<std::string> FolderListing(const std::string& folder = ".") const;

  TestHost host{ARCHIVE_MODULE};
  HostInstance* object_ = nullptr;  // unthreaded, made by SetUp
  std::filesystem::path dir_;  // the test's folder (InTempDir's)
};

// The same tests with an instance that runs the long actions on the host's
// thread (false) and one that runs them on worker threads (true).
class ArchiveModesTest : public ArchiveFixture, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override;
  void TearDown() override;
  bool threaded() const { return GetParam(); }
  // The report expected in this mode.
  const char* ForMode(const char* caller, const char* worker) const { return threaded() ? worker : caller; }

  HostInstance* instance_ = nullptr;
};

std::string ModeName(const ::testing::TestParamInfo<bool>& info);

// Text of `count` numbered lines, compressible.
std::string SampleText(int count, const std::string& tag = "line");
