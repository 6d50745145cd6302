#include "platform/debug/DebugOutput.h"

#include <mutex>

namespace platform {

namespace {

std::mutex mutex;
bool capturing = false;
std::string captured;

void AppendUtf8(std::string& out, const char16_t* text) {
  for (const char16_t* p = text; *p; ++p) {
    uint32_t c = *p;
    if (c >= 0xD800 && c < 0xDC00 && p[1] >= 0xDC00 && p[1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
      ++p;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
}

}  // namespace

void OutputDebugStringW(const char16_t* text) {
  if (!text) return;
  std::lock_guard lock(mutex);
  if (capturing) AppendUtf8(captured, text);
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
