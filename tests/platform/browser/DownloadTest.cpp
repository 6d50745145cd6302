// URL downloads to files from a loopback server and file URLs: the bytes, the
// progress told, and what a failure or a stop leaves behind.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "InTempDir.h"
#include "LoopbackServer.h"
#include "platform/browser/BrowserInterfaces.h"
#include "platform/browser/Text.h"
#include "test_files.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

// Downloads URLs with URLDownloadToFileW and checks three things: the result code, the bytes at
// the destination, and the names left in the output folder. A callback object records the progress
// calls it is told and can end a transfer by answering E_ABORT. One served folder and one loopback
// server are shared by the suite, while SetUp makes the "out" folder anew for each test. The cases
// cover full copies, failures that must keep an existing file, and stops in the middle of or
// before an answer.
struct Call {
  ULONG progress, maximum, status;
};

class RecordingCallback final : public IBindStatusCallback {
 public:
  std::vector<Call> calls;
  size_t stopAfter = SIZE_MAX;  // E_ABORT once this many calls were told
  HRESULT QueryInterface(const IID&, void**) override { return E_NOTIMPL; }
  // No references are counted: the object lives on a test's stack, so it must outlast the download
  // it is passed to.
  ULONG AddRef() override { return 0; }
  ULONG Release() override { return 0; }
  HRESULT OnStartBinding(DWORD, IUnknown*) override { return E_NOTIMPL; }
  HRESULT GetPriority(LONG*) override { return E_NOTIMPL; }
  HRESULT OnLowResource(DWORD) override { return E_NOTIMPL; }
  HRESULT OnProgress(ULONG progress, ULONG maximum, ULONG status, const char16_t*) override {
    // Tested before recording, so a refused call is not counted: with stopAfter 2, two calls are
    // stored and the next one gets E_ABORT. With 0 the first call is refused, whatever its status.
    if (calls.size() >= stopAfter) return E_ABORT;
    // Calls with status 0 are left out of the record, though they too can be answered with
    // E_ABORT.
    if (status != 0) calls.push_back({progress, maximum, status});
    return S_OK;
  }
  HRESULT OnStopBinding(HRESULT, const char16_t*) override { return E_NOTIMPL; }
  HRESULT GetBindInfo(DWORD*, void*) override { return E_NOTIMPL; }
  HRESULT OnDataAvailable(DWORD, DWORD, void*, void*) override { return E_NOTIMPL; }
  HRESULT OnObjectAvailable(const IID&, IUnknown*) override { return E_NOTIMPL; }
};

std::string RandomBytes(size_t size) {
  // The fixed seed gives the same bytes in each run, so a mismatch can be repeated.
  std::mt19937 random(7);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

class Download : public InTempDir {
 protected:
  // One server for the suite: starting python takes a while.
  static void SetUpTestSuite() {
    // The process id keeps test processes running at the same time out of each other's folder.
    served_ = new fs::path(fs::temp_directory_path() / ("download-test-" + std::to_string(getpid())));
    fs::create_directories(*served_);
    write_file((*served_ / "data.bin").string(), Payload());
    server_ = new LoopbackServer(served_->string());
  }
  static void TearDownTestSuite() {
    // The server goes before the folder it serves, and the path is freed last because remove_all
    // still reads it.
    delete server_;
    fs::remove_all(*served_);
    delete served_;
  }
  void SetUp() override {
    InTempDir::SetUp();
    ASSERT_TRUE(server_->running());
    fs::create_directory("out");
  }
  // Built on first use, so the static suite setup can write it before a fixture object exists.
  static const std::string& Payload() {
    static const std::string bytes = RandomBytes(300000);
    return bytes;
  }
  HRESULT Get(const std::string& url, const std::string& path, IBindStatusCallback* callback = nullptr) {
    // The UTF-16 temporaries live until the call returns, which keeps both c_str() pointers valid
    // throughout it.
    return URLDownloadToFileW(nullptr, browser::Utf16(url).c_str(), browser::Utf16(path).c_str(), 0, callback);
  }
  // Only the destination: no temporary file left over.
  std::vector<std::string> OutFiles() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator("out")) names.push_back(entry.path().filename().string());
    return names;
  }

  static inline fs::path* served_ = nullptr;
  static inline LoopbackServer* server_ = nullptr;
  const std::string& payload_ = Payload();
};

TEST_F(Download, CopiesTheBytesAndTellsProgressToTheEnd) {
  const struct {
    const char* path;
    bool length;
  } cases[] = {{"data.bin", true}, {"nolength/data.bin", false}};
  for (const auto& c : cases) {
    RecordingCallback callback;
    // A backslash separates folders as in the object's paths.
    ASSERT_EQ(Get(server_->Url(c.path), (dir / "out").string() + "\\copy.bin", &callback), S_OK) << c.path;
    EXPECT_TRUE(read_file("out/copy.bin") == payload_) << c.path;
    // Fatal, because front() and back() below are undefined on an empty vector.
    ASSERT_FALSE(callback.calls.empty());
    EXPECT_EQ(callback.calls.front().status, BINDSTATUS_BEGINDOWNLOADDATA);
    EXPECT_EQ(callback.calls.back().progress, payload_.size()) << c.path;
    // With a length known, even the first call must carry 300000 as its maximum; without one it
    // stays 0 to the end.
    for (const Call& call : callback.calls) EXPECT_EQ(call.maximum, c.length ? payload_.size() : 0u) << c.path;
    EXPECT_EQ(OutFiles(), std::vector<std::string>{"copy.bin"});
  }
}

TEST_F(Download, FileUrlsAndTheSessionUserAgent) {
  ASSERT_EQ(Get("file://" + (*served_ / "data.bin").string(), "out/copy.bin"), S_OK);
  EXPECT_TRUE(read_file("out/copy.bin") == payload_);

  const std::u16string agent = u"DownloadTest/1.0";
  // The size is counted in UTF-16 units without the terminator, here 16.
  UrlMkSetSessionOption(URLMON_OPTION_USERAGENT, agent.data(), static_cast<DWORD>(agent.size()), 0);
  ASSERT_EQ(Get(server_->Url("user-agent"), "out/agent.html"), S_OK);
  EXPECT_NE(read_file("out/agent.html").find("DownloadTest/1.0"), std::string::npos);
}

TEST_F(Download, FailuresLeaveTheDestinationAsItWas) {
  const struct {
    std::string url;
  } cases[] = {{server_->Url("missing.bin")},
               {"file://" + (*served_ / "missing.bin").string()},
               {"ftp://127.0.0.1/data.bin"},
               {"http://127.0.0.1:1/data.bin"}};
  for (const auto& c : cases) {
    // Written again for each case, so one that damaged the file cannot affect the next.
    write_file("out/copy.bin", "old");
    EXPECT_EQ(Get(c.url, "out/copy.bin"), INET_E_DOWNLOAD_FAILURE) << c.url;
    EXPECT_EQ(read_file("out/copy.bin"), "old") << c.url;
    EXPECT_EQ(OutFiles(), std::vector<std::string>{"copy.bin"}) << c.url;
  }
  // The source is good here, so the failure comes from the destination's folder not existing.
  EXPECT_EQ(Get(server_->Url("data.bin"), "no/such/folder/copy.bin"), INET_E_DOWNLOAD_FAILURE);
}

TEST_F(Download, AStopFromTheCallbackEndsAStalledTransferPromptly) {
  const struct {
    const char* path;
    size_t stopAfter;  // told calls before the stop
  } cases[] = {{"slow/data.bin", 2},  // mid-transfer, while the server pauses
               {"stall", 0}};         // before any answer
  for (const auto& c : cases) {
    RecordingCallback callback;
    callback.stopAfter = c.stopAfter;
    write_file("out/copy.bin", "old");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Get(server_->Url(c.path), "out/copy.bin", &callback), E_ABORT) << c.path;
    // The slow file takes the server some fifteen minutes and the stall five:
    // a stop that waited for either would take that long on any machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::minutes(1)) << c.path;
    // Equality also shows that the slow transfer had told two calls before it was stopped, and
    // that the stalled one recorded none.
    EXPECT_EQ(callback.calls.size(), c.stopAfter) << c.path;
    EXPECT_EQ(read_file("out/copy.bin"), "old") << c.path;
    EXPECT_EQ(OutFiles(), std::vector<std::string>{"copy.bin"}) << c.path;
  }
}

}  // namespace
