#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

// A fresh empty folder of its own under the system's temporary folder, made
// by the constructor and removed with everything in it (read-only entries
// too) by the destructor. path() is empty when the folder could not be made.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Runs the test body in a fresh empty folder of its own, removed afterwards,
// so that files of tests running in parallel never meet.
class InTempDir : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::filesystem::path old_dir;
    std::filesystem::path dir;

private:
    std::optional<TempFolder> folder_;
};
