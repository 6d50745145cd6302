/*
 * Drives the module through the test host and turns its behaviour into strings and numbers that
 * tests compare. Act starts an action and polls the busy word in the instance's run data, so a
 * worker has finished when it returns; Events then drains what was queued and renders it as text.
 * The module's state is process-wide, which is why set-up and tear-down clean it through object_
 * even when a test worked with another instance.
 */
#include "ArchiveFixture.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "archive/ArchiveRunData.h"
#include "archive/zipread/UnzipHandle.h"

namespace fs = std::filesystem;

void ArchiveFixture::SetUp() {
  ASSERT_TRUE(host.loaded());
  InTempDir::SetUp();
  dir_ = dir;

  object_ = MakeInstance(false);
  ASSERT_NE(object_, nullptr);
  Act(kActClose);
  Act(kActClearQueue);
  while (Number(kExpFoldersInQueue) > 0) Act(kActAddFoldersToNew);
  Act(kActDecrypt, {T("")});
  Act(kActStore);
  // One call to each condition clears the latches an earlier test may have left set.
  for (int code = 0; code < host.infos().conditionCount; ++code) Condition(code);
  // Discards what the calls above queued, so a test's first report holds its own events.
  Events();
}

void ArchiveFixture::TearDown() {
  // Finish what a test left open before its folder goes.
  WaitIdle(object_);
  Act(kActClose);
  InTempDir::TearDown();
}

HostInstance* ArchiveFixture::MakeInstance(bool threaded) {
  // Edit data has the 24 bytes the module announces; the byte at 20 carries the threading option.
  std::vector<uint8_t> editData(24, 0);
  editData[20] = threaded ? 1 : 0;
  return host.Create(editData);
}

void ArchiveFixture::Act(int code, std::vector<HostParam> params, HostInstance* instance) {
  instance = instance ? instance : object_;
  host.CallAction(instance, code, std::move(params));
  WaitIdle(instance);
}

bool ArchiveFixture::Busy(HostInstance* instance) {
  auto* data = reinterpret_cast<ArchiveRunData*>((instance ? instance : object_)->runData());
  // A worker may change this word while the host's thread polls it, hence the atomic read.
  return std::atomic_ref<uint32_t>(data->busy).load() != 0;
}

void ArchiveFixture::WaitIdle(HostInstance* instance) {
  // However long the worker takes on a loaded machine; the suite's timeout
  // catches one that never finishes.
  while (Busy(instance)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

std::string ArchiveFixture::Events(HostInstance* instance) {
  instance = instance ? instance : object_;
  host.DrainEvents();
  std::string text;
  for (const HostEvent& event : instance->Events()) {
    EXPECT_TRUE(event.queued) << "condition " << event.condition << " raised, not queued";
    if (!text.empty()) text += ' ';
    // Condition 6 answering true and then 1 answering false gives "6+ 1-".
    text += std::to_string(event.condition) + (event.result ? '+' : '-');
  }
  instance->ClearEvents();
  return text;
}

std::string ArchiveFixture::Text(int code, std::vector<HostParam> params, HostInstance* instance) {
  const ExpressionResult result = host.CallExpression(instance ? instance : object_, code, std::move(params));
  EXPECT_TRUE(result.IsText()) << "expression " << code;
  // A zero value reads as "<null>", so it cannot pass for an empty text.
  return result.value != 0 ? result.Text() : "<null>";
}

intptr_t ArchiveFixture::Number(int code, std::vector<HostParam> params, HostInstance* instance) {
  const ExpressionResult result = host.CallExpression(instance ? instance : object_, code, std::move(params));
  EXPECT_EQ(result.flags & (kResultText | kResultFloat), 0) << "expression " << code;
  return result.value;
}

bool ArchiveFixture::Condition(int code, HostInstance* instance) {
  return host.CallCondition(instance ? instance : object_, code) != 0;
}

void ArchiveFixture::WriteFile(const std::string& name, const std::string& content) const {
  fs::create_directories((dir_ / name).parent_path());
  std::ofstream(dir_ / name, std::ios::binary) << content;
}

std::string ArchiveFixture::ReadFile(const std::string& path) {
  // A file that cannot be opened yields an empty string, so comparing with "" does not prove that
  // the file exists.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void ArchiveFixture::Python(const std::string& code) const {
  std::ofstream(dir_ / "make.py") << "import zipfile\n" << code;
  // The script is removed after a successful run, so FolderListing does not show it; when Python
  // fails it stays.
  const std::string line = "cd '" + dir_.string() + "' && python3 make.py && rm make.py";
  ASSERT_EQ(std::system(line.c_str()), 0) << code;
}

void ArchiveFixture::QueueFiles(const std::vector<std::string>& names, HostInstance* instance) {
  for (const std::string& name : names) Act(kActQueueFile, {T(Path(name)), T("")}, instance);
}

std::vector<ArchivedFile> ArchiveFixture::Entries(const std::string& archive, const char* password) {
  std::vector<ArchivedFile> files;
  UnzipHandle* reader = ReaderOpen(archive.c_str(), password);
  EXPECT_NE(reader, nullptr) << archive << " does not open";
  if (reader == nullptr) return files;
  ZipEntry entry{};
  // Index -1 puts the number of entries in entry.index; the loop copies it first because each
  // later call refills entry.
  EXPECT_EQ(ReaderItem(reader, -1, &entry), kZipOk);
  for (int32_t i = 0, count = entry.index; i < count; ++i) {
    EXPECT_EQ(ReaderItem(reader, i, &entry), kZipOk);
    std::string content(static_cast<size_t>(entry.uncompressedSize), '\0');
    EXPECT_EQ(ReaderExtract(reader, i, content.data(), static_cast<uint32_t>(content.size()), kZipDataMemory), kZipOk)
        << entry.name;
    files.push_back({entry.name, content});
  }
  ReaderClose(reader);
  return files;
}

std::vector<std::string> ArchiveFixture::FolderListing(const std::string& folder) const {
  std::vector<std::string> names;
  for (const auto& item : fs::directory_iterator(dir_ / folder)) names.push_back(item.path().filename().string());
  // Directory order is unspecified; sorting by byte puts README.txt before a.txt.
  std::sort(names.begin(), names.end());
  return names;
}

void ArchiveModesTest::SetUp() {
  ArchiveFixture::SetUp();
  instance_ = MakeInstance(threaded());
  ASSERT_NE(instance_, nullptr);
}

void ArchiveModesTest::TearDown() {
  // Tear-down runs even when SetUp failed, so the pointer may be null. The base waits for object_
  // alone, so this instance's worker must finish before the base closes the archive.
  if (instance_ != nullptr) WaitIdle(instance_);
  ArchiveFixture::TearDown();
}

std::string ModeName(const ::testing::TestParamInfo<bool>& info) { return info.param ? "Worker" : "Caller"; }

// SampleText(2, "a") gives the lines "a 0 of the sample text" and "a 1 of the sample text", so a
// test can rebuild the expected content with the same call.
std::string SampleText(int count, const std::string& tag) {
  std::string text;
  for (int i = 0; i < count; ++i) text += tag + " " + std::to_string(i) + " of the sample text\n";
  return text;
}
