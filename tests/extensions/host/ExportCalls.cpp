/*
 * Pipes a module's dynamic symbols through nm and grep, keeping the last word of each line as the
 * name of a defined global function.
 */
#include "ExportCalls.h"

#include <cstdio>

std::set<std::string> ExportedFunctions(const std::string& modulePath) {
  std::set<std::string> names;
  FILE* pipe = popen(("nm -D --defined-only '" + modulePath + "' | grep ' T '").c_str(), "r");
  if (pipe == nullptr) return names;
  char line[512];
  while (fgets(line, sizeof line, pipe)) {
    std::string text(line);
    text.erase(text.find_last_not_of('\n') + 1);
    names.insert(text.substr(text.find_last_of(' ') + 1));
  }
  pclose(pipe);
  return names;
}
