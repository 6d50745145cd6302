/*
 * Runs each file download on a thread of its own and reports its progress to the instance's
 * window. StartDownload links a new record at the head of a list held in the run data, and the
 * thread works only on that record: its callback posts progress messages and watches the cancel
 * flag. Finished records are freed when the next download starts, the rest in CancelDownloads.
 * That call must come before the container window is destroyed, because the threads post to it.
 */
#include "halvane2/Downloads.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <system_error>
#include <thread>

#include "platform/browser/BrowserInterfaces.h"
#include "platform/windows/Window.h"

namespace halvane2 {

using namespace platform;

namespace {

constexpr UINT kMsgDownloadProgress = WM_USER + 19;
constexpr uint32_t kStillActive = 259;

struct DownloadRecord {
  uint32_t threadId = 0;
  int32_t started = 0;
  WindowHandle window = nullptr;
  char16_t message[256] = {};
  char16_t url[kDownloadUrlUnits] = {};
  char16_t path[kDownloadPathUnits] = {};
  // The instance's earlier records, newest first.
  DownloadRecord* previous = nullptr;
  std::thread thread;
  // Written by the download thread and polled by FreeFinished on the starting thread, hence
  // atomic; 259 means the thread is still at work.
  std::atomic<uint32_t> exitCode{kStillActive};
  std::atomic<bool> cancel{false};
};

// Lives on the download thread's stack; no reference counting.
class DownloadCallback final : public IBindStatusCallback {
 public:
  explicit DownloadCallback(DownloadRecord* record) : record_(record) {}
  HRESULT QueryInterface(const IID&, void**) override { return E_NOTIMPL; }
  ULONG AddRef() override { return 0; }
  ULONG Release() override { return 0; }
  HRESULT OnStartBinding(DWORD, IUnknown*) override { return E_NOTIMPL; }
  HRESULT GetPriority(LONG*) override { return E_NOTIMPL; }
  HRESULT OnLowResource(DWORD) override { return E_NOTIMPL; }
  HRESULT OnProgress(ULONG progress, ULONG maximum, ULONG status, const char16_t*) override {
    // The instance is going away: stop rather than post to it.
    if (record_->cancel.load()) return E_ABORT;
    if (status == 0) return S_OK;  // an idle question, nothing new to tell
    // Progress travels in hundredths of a percent: 512 of 2048 bytes gives 2500. An unknown total
    // arrives as maximum 0 and is sent as 0, which avoids the division.
    const LPARAM value = maximum == 0 ? 0 : static_cast<LPARAM>(static_cast<uint32_t>(progress * 10000.0 / maximum));
    PostMessageW(static_cast<HWND>(record_->window), kMsgDownloadProgress, 0, value);
    return S_OK;
  }
  HRESULT OnStopBinding(HRESULT, const char16_t*) override { return E_NOTIMPL; }
  HRESULT GetBindInfo(DWORD*, void*) override { return E_NOTIMPL; }
  HRESULT OnDataAvailable(DWORD, DWORD, void*, void*) override { return E_NOTIMPL; }
  HRESULT OnObjectAvailable(const IID&, IUnknown*) override { return E_NOTIMPL; }

 private:
  DownloadRecord* record_;
};

void DownloadThread(DownloadRecord* record) {
  DownloadCallback callback(record);
  URLDownloadToFileW(nullptr, record->url, record->path, 0, &callback);  // failures are not reported
  // The thread's last use of the record; from here on FreeFinished may join it and delete the
  // record.
  record->exitCode.store(0);
}

size_t Length(const char16_t* text) { return text ? std::char_traits<char16_t>::length(text) : 0; }

void Free(DownloadRecord* record) {
  // Joining comes first because the thread uses the record until it ends, and destroying a
  // joinable std::thread terminates the process.
  if (record->thread.joinable()) record->thread.join();
  delete record;
}

// Frees the finished records behind the newest one; running ones stay.
void FreeFinished(DownloadRecord* newest) {
  for (DownloadRecord* r = newest; r && r->previous;) {
    DownloadRecord* older = r->previous;
    if (older->exitCode.load() != kStillActive) {
      r->previous = older->previous;
      // r stays where it is, so the record that just moved up behind it is examined next.
      Free(older);
    } else {
      r = older;
    }
  }
}

}  // namespace

void StartDownload(HalvaneRunData* data, const char16_t* url, const char16_t* directory, const char16_t* name) {
  data->errorValue = 0;
  const size_t urlLength = Length(url), directoryLength = Length(directory), nameLength = Length(name);
  // Refused rather than cut: a shortened URL or path would fetch or write the wrong thing.
  if (urlLength >= kDownloadUrlUnits || directoryLength + 1 + nameLength >= kDownloadPathUnits) {
    data->errorValue = kDownloadRefused;
    return;
  }
  auto* record = new DownloadRecord;
  record->started = 1;
  // The record's buffers start zeroed and the lengths were checked above, so each text stays
  // terminated without writing a terminator. A null text has length 0 and copies nothing.
  std::copy_n(url, urlLength, record->url);
  std::copy_n(directory, directoryLength, record->path);
  record->path[directoryLength] = u'\\';
  std::copy_n(name, nameLength, record->path + directoryLength + 1);
  record->window = data->container;
  try {
    record->thread = std::thread(DownloadThread, record);
  } catch (const std::system_error&) {
    // No thread exists here and the record is not linked yet, so it is deleted directly.
    delete record;
    data->errorValue = kDownloadRefused;
    return;
  }
  record->threadId = static_cast<uint32_t>(std::hash<std::thread::id>{}(record->thread.get_id()));
  record->previous = static_cast<DownloadRecord*>(data->downloadRecord);
  data->downloadRecord = record;
  // Points into the newest record, which stays valid because FreeFinished never frees the head of
  // the list.
  data->downloadThread = &record->thread;
  FreeFinished(record);
  const uint32_t code = record->exitCode.load();
  if (code != 0 && code != kStillActive) data->errorValue = static_cast<int32_t>(code);
}

void CancelDownloads(HalvaneRunData* data) {
  auto* record = static_cast<DownloadRecord*>(data->downloadRecord);
  // Flags every download before waiting for the first, so that they wind down side by side rather
  // than one after another.
  for (DownloadRecord* r = record; r; r = r->previous) r->cancel.store(true);
  while (record) {
    DownloadRecord* older = record->previous;
    Free(record);
    record = older;
  }
  data->downloadRecord = nullptr;
  data->downloadThread = nullptr;
}

}  // namespace halvane2
