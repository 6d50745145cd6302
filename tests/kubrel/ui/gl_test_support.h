#pragma once

#include "InTempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

// Test support for code that needs an X display (GLUT windows, or the
// graphics-card paths of kubrel). scripts/test.sh provides one.

// True when DISPLAY names an X display.
bool have_display();
// True under CI (the test command sets CI=1): what a test needs must be
// there, and a test that would skip fails instead.
bool running_under_ci();
// True when there is a display; GLUT is then initialised (once per process).
bool gl_available();

#define SKIP_WITHOUT_DISPLAY() SKIP_UNLESS(have_display(), "an X display with OpenGL")

// Skips the test when the condition fails, naming what it needs; under CI
// that is a failure.
#define SKIP_UNLESS(condition, needs)                                                      \
    do {                                                                                   \
        if (!(condition)) {                                                                \
            if (running_under_ci())                                                        \
                GTEST_FAIL() << "needs " needs ", which CI must provide";                  \
            GTEST_SKIP() << "needs " needs ": run under xvfb-run (scripts/test.sh does)";  \
        }                                                                                  \
    } while (0)

// As SKIP_WITHOUT_DISPLAY, and initialises GLUT for windows of the test itself.
#define SKIP_WITHOUT_GL()                                                                  \
    do {                                                                                   \
        SKIP_WITHOUT_DISPLAY();                                                            \
        gl_available();                                                                    \
    } while (0)

