/*
 * Gives each zip reader test a folder to work in, fills it with input files, and builds archives
 * there by running shell commands and Python scripts, with Python going through Run. SetTimeZone
 * changes TZ for the whole process, and TearDown puts the first saved value back. UtcFileTime
 * supplies expected times that do not depend on that zone.
 */
#include "ZipTestFixture.h"

#include <stdlib.h>

#include <ctime>
#include <fstream>
#include <sstream>

#include "archive/zipread/ZipTime.h"

void ZipTestFixture::SetUp() {
  InTempDir::SetUp();
  dir_ = dir;
}

void ZipTestFixture::TearDown() {
  if (tzChanged_) {
    if (savedTz_.empty())
      unsetenv("TZ");
    else
      setenv("TZ", savedTz_.c_str(), 1);
    // The C library keeps the zone it parsed, so a change of TZ needs tzset to take effect
    // reliably.
    tzset();
  }
  InTempDir::TearDown();
}

void ZipTestFixture::WriteFile(const std::string& name, const std::string& content) const {
  std::filesystem::create_directories((dir_ / name).parent_path());
  // The temporary stream closes at the end of the statement, so a command run next sees the full
  // content.
  std::ofstream(dir_ / name, std::ios::binary) << content;
}

std::string ZipTestFixture::ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void ZipTestFixture::Run(const std::string& command) const {
  const std::string line = "cd '" + dir_.string() + "' && " + command;
  // ASSERT_EQ leaves just this function; the calling test goes on after a failed command.
  ASSERT_EQ(std::system(line.c_str()), 0) << line;
}

void ZipTestFixture::Python(const std::string& code) const {
  std::ofstream(dir_ / "make.py") << "import zipfile, struct\n" << code;
  Run("python3 make.py");
}

void ZipTestFixture::SetTimeZone(const char* tz) {
  // Saves TZ on the first call alone, or a second call would save the test's own zone as the
  // original.
  if (!tzChanged_) {
    const char* old = getenv("TZ");
    savedTz_ = old ? old : "";
    tzChanged_ = true;
  }
  setenv("TZ", tz, 1);
  tzset();
}

FileTime UtcFileTime(int year, int month, int day, int hour, int minute, int second) {
  tm utc{};
  utc.tm_year = year - 1900;
  utc.tm_mon = month - 1;
  utc.tm_mday = day;
  utc.tm_hour = hour;
  utc.tm_min = minute;
  utc.tm_sec = second;
  // timegm reads the fields as UTC, whatever SetTimeZone has set.
  return UnixSecondsToFileTime(timegm(&utc));
}
