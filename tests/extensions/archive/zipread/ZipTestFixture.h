#pragma once
// A fresh folder per test, archives made there by independent tools (Info-ZIP
// zip, 7z, Python's zipfile), and an open reader that closes itself.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "InTempDir.h"
#include "archive/zipread/UnzipHandle.h"

class ZipTestFixture : public InTempDir {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  void WriteFile(const std::string& name, const std::string& content) const;
  static std::string ReadFile(const std::string& path);
  // Runs a shell command in the test folder; a failure fails the test.
  void Run(const std::string& command) const;
  // Runs Python 3 code in the test folder, with zipfile and struct imported.
  void Python(const std::string& code) const;
  // Sets the time zone for the rest of the test (restored afterwards).
  void SetTimeZone(const char* tz);

  std::filesystem::path dir_;  // the test's folder (InTempDir's)

 private:
  std::string savedTz_;
  bool tzChanged_ = false;
};

// A reader that closes itself.
struct OpenReader {
  OpenReader(const std::string& path, const char* password = nullptr) : handle(ReaderOpen(path.c_str(), password)) {}
  ~OpenReader() {
    if (handle != nullptr) ReaderClose(handle);
  }
  OpenReader(const OpenReader&) = delete;
  OpenReader& operator=(const OpenReader&) = delete;
  UnzipHandle* handle;
};

// File time of a UTC calendar time.
FileTime UtcFileTime(int year, int month, int day, int hour, int minute, int second);
