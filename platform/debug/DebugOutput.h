// Debugger output: texts a program writes for a developer. They go to a sink
// that tests capture; by default they are dropped.
#pragma once

#include <functional>
#include <string>

namespace platform {

void OutputDebugStringW(const char16_t* text);
void OutputDebugStringA(const char* text);

// Test seam: every text written from now on, as UTF-8, until the capture ends.
void CaptureDebugOutput(bool on);
std::string CapturedDebugOutput();  // all texts so far, one after another
void ClearDebugOutput();

}  // namespace platform
