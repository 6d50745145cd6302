#include "platform/debug/DebugOutput.h"

#include <mutex>

#include "platform/unicode/Unicode.h"

namespace platform {

namespace {

std::mutex mutex;
bool capturing = false;
std::string captured;

}  // namespace

void OutputDebugStringW(const char16_t* text) {
  if (!text) return;
  std::lock_guard lock(mutex);
  if (capturing) captured += Utf8FromUtf16(text, std::char_traits<char16_t>::length(text));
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
