#pragma once

#include <gtest/gtest.h>

#include <filesystem>

// Runs the test body in a fresh empty folder of its own, removed afterwards,
// so that files of tests running in parallel never meet.
class InTempDir : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::filesystem::path old_dir;
    std::filesystem::path dir;
};
