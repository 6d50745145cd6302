#pragma once

#include <gtest/gtest.h>

#include <filesystem>

// Skips the current test when there is no X display; otherwise makes sure
// GLUT is initialised (once per process).
bool gl_available();

#define SKIP_WITHOUT_DISPLAY()                                                             \
    do {                                                                                   \
        if (!gl_available())                                                               \
            GTEST_SKIP() << "needs an X display with OpenGL: run under xvfb-run "          \
                            "(scripts/test.sh does)";                                      \
    } while (0)

// Runs the test body in a fresh empty folder, removed afterwards.
class InTempDir : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::filesystem::path old_dir;
    std::filesystem::path dir;
};
