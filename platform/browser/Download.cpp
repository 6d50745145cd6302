// URL downloads to files: curl into a private temporary file beside the
// destination, renamed over it only once the whole body arrived.

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <random>
#include <string>

#include "platform/browser/BrowserInterfaces.h"
#include "platform/browser/net/Fetch.h"
#include "platform/browser/Text.h"

namespace platform {

namespace {

// The state of one download, shared by the two curl callbacks and read by URLDownloadToFileW once
// curl_easy_perform returns.
struct Transfer {
  int fd = -1;
  bool writeFailed = false;
  IBindStatusCallback* callback = nullptr;
  bool aborted = false;
  bool started = false;
  curl_off_t lastNow = -1, lastTotal = -1;
};

size_t WriteToFile(char* data, size_t size, size_t count, void* out) {
  auto* t = static_cast<Transfer*>(out);
  size_t left = size * count;
  // write may take fewer bytes than asked, so the rest is offered again. Returning 0 for a
  // non-empty block makes curl end the transfer with a write error.
  while (left > 0) {
    ssize_t n = write(t->fd, data, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      t->writeFailed = true;
      return 0;
    }
    data += n;
    left -= static_cast<size_t>(n);
  }
  return size * count;
}

ULONG Clamp(curl_off_t value) {
  // Counts are 64-bit in curl but reported in 32 bits: 5000000000 is told as 4294967295, and an
  // unknown length of -1 as 0.
  return static_cast<ULONG>(std::clamp<curl_off_t>(value, 0, UINT32_MAX));
}

// Told on every change of the counts; asked also while idle so that a stop
// reaches a stalled transfer.
int OnTransfer(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  if (!t->callback) return 0;
  const bool changed = now != t->lastNow || total != t->lastTotal;
  t->lastNow = now;
  t->lastTotal = total;
  ULONG status = BINDSTATUS_DOWNLOADINGDATA;
  // For calls with (now, total) of (0, 0), (0, 1000), (500, 1000) and (500, 1000) again, the
  // callback gets status 0, BEGINDOWNLOADDATA, DOWNLOADINGDATA and 0.
  if (now == 0 && total == 0 && !t->started) {
    status = 0;  // nothing known yet (connecting, waiting for the answer)
  } else if (!t->started) {
    t->started = true;
    status = BINDSTATUS_BEGINDOWNLOADDATA;
  } else if (!changed) {
    status = 0;  // idle: a question only
  }
  if (t->callback->OnProgress(Clamp(now), Clamp(total), status, nullptr) == E_ABORT) {
    t->aborted = true;
    // A non-zero answer makes curl stop; the flag lets the caller tell this from a network
    // failure.
    return 1;
  }
  return 0;
}

// O_EXCL under a random name in the destination's folder, owner-only.
int OpenTemporary(const std::string& path, std::string* name) {
  static std::mutex m;
  static std::mt19937_64 random{std::random_device{}()};
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[32];
    {
      // The generator is shared by all downloads of the process, and drawing from it changes its
      // state.
      std::lock_guard lock(m);
      std::snprintf(suffix, sizeof suffix, ".%016llx.part", static_cast<unsigned long long>(random()));
    }
    *name = path + suffix;
    int fd = open(name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // Only a name already taken is worth another try; any other error, such as a missing folder,
    // would repeat.
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

HRESULT URLDownloadToFileW(IUnknown*, const char16_t* url, const char16_t* path, DWORD,
                           IBindStatusCallback* callback) {
  if (!url || !path || !*url || !*path) return E_INVALIDARG;
  browser::PrepareTransfers();
  std::string destination = browser::Utf8(path);
  std::replace(destination.begin(), destination.end(), '\\', '/');
  const std::string target = browser::NormalizeUrl(browser::Utf8(url));
  const std::string scheme = browser::UrlScheme(target);
  // Refused before the temporary file is made, so there is nothing to remove on this path.
  if (scheme != "http" && scheme != "https" && scheme != "file") return INET_E_DOWNLOAD_FAILURE;

  Transfer transfer;
  transfer.callback = callback;
  std::string temporary;
  transfer.fd = OpenTemporary(destination, &temporary);
  if (transfer.fd < 0) return INET_E_DOWNLOAD_FAILURE;
  CURL* curl = curl_easy_init();
  if (!curl) {
    close(transfer.fd);
    unlink(temporary.c_str());
    return INET_E_DOWNLOAD_FAILURE;
  }
  const std::string agent = browser::Utf8(browser::UserAgent());
  browser::SetTransferOptions(curl, target, agent);
  curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteToFile);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  // curl calls the progress function only with NOPROGRESS off; without this line the callback
  // could neither follow nor stop the download.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnTransfer);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
  const CURLcode code = curl_easy_perform(curl);
  long status = 0;
  // The figures belong to the handle and must be read before curl_easy_cleanup.
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_off_t expected = -1, received = 0;
  curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &expected);
  curl_easy_getinfo(curl, CURLINFO_SIZE_DOWNLOAD_T, &received);
  curl_easy_cleanup(curl);

  // File transfers have no HTTP status. For the others a 3xx left as the final answer also counts
  // as failure, which FAILONERROR (400 and up) would let pass.
  const bool statusOk = scheme == "file" || (status >= 200 && status < 300);
  // A negative length means that none was announced; otherwise 900 bytes received of 1000 fail.
  const bool complete = expected < 0 || expected == received;
  bool ok = code == CURLE_OK && !transfer.writeFailed && statusOk && complete;
  // close can report a write error that came late, so it has to succeed before the rename replaces
  // the destination.
  if (close(transfer.fd) != 0) ok = false;
  if (ok && rename(temporary.c_str(), destination.c_str()) != 0) ok = false;
  // The last word: everything arrived (also for an empty body, which told nothing).
  if (ok && callback) callback->OnProgress(Clamp(received), Clamp(std::max<curl_off_t>(expected, 0)),
                                           BINDSTATUS_ENDDOWNLOADDATA, nullptr);
  // After a successful rename the temporary name is gone, so only failures have a file to remove.
  if (!ok) unlink(temporary.c_str());
  if (transfer.aborted) return E_ABORT;
  return ok ? S_OK : INET_E_DOWNLOAD_FAILURE;
}

}  // namespace platform
