/*
 * Collects debug text as UTF-8 in one string while capturing is on and drops it otherwise, with
 * one mutex guarding both the switch and the text; turning capture off or on keeps what was
 * collected.
 */
#include "platform/debug/DebugOutput.h"

#include <mutex>

#include "platform/codepage/CodePage.h"

namespace platform {

namespace {

std::mutex mutex;
bool capturing = false;
std::string captured;

}  // namespace

void OutputDebugStringW(const char16_t* text) {
  if (!text) return;
  std::lock_guard lock(mutex);
  if (!capturing) return;
  int units = static_cast<int>(std::char_traits<char16_t>::length(text));
  // The first call measures and the second writes. An empty text measures 0, which makes the
  // second a harmless size query.
  int bytes = WideCharToMultiByte(CP_UTF8, 0, text, units, nullptr, 0, nullptr, nullptr);
  size_t at = captured.size();
  captured.resize(at + static_cast<size_t>(bytes));
  WideCharToMultiByte(CP_UTF8, 0, text, units, captured.data() + at, bytes, nullptr, nullptr);
}

void OutputDebugStringA(const char* text) {
  if (!text) return;
  std::lock_guard lock(mutex);
  if (capturing) captured += text;
}

void CaptureDebugOutput(bool on) {
  std::lock_guard lock(mutex);
  capturing = on;
}

std::string CapturedDebugOutput() {
  std::lock_guard lock(mutex);
  return captured;
}

void ClearDebugOutput() {
  std::lock_guard lock(mutex);
  captured.clear();
}

}  // namespace platform
