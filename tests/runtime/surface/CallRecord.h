#pragma once
// "owner.Operation(a,b,c)": how the recording surfaces of the tests write a call.

#include <sstream>
#include <string>

template <typename... Args>
std::string CallRecord(const std::string& owner, const char* op, const Args&... args) {
  std::ostringstream line;
  line << owner << '.' << op << '(';
  bool first = true;
  [[maybe_unused]] auto put = [&line, &first](const auto& value) {
    if (!first) line << ',';
    first = false;
    line << value;
  };
  (put(args), ...);
  line << ')';
  return line.str();
}
