#pragma once

#include "InTempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

// Test support for code that needs an X display (GLUT windows, or the
// graphics-card paths of kubrel). scripts/test.sh provides one.

// True when DISPLAY names an X display.
bool have_display();
// True when there is a display; GLUT is then initialised (once per process).
bool gl_available();

#define SKIP_WITHOUT_DISPLAY()                                                             \
    do {                                                                                   \
        if (!have_display())                                                               \
            GTEST_SKIP() << "needs an X display with OpenGL: run under xvfb-run "          \
                            "(scripts/test.sh does)";                                      \
    } while (0)

// As SKIP_WITHOUT_DISPLAY, and initialises GLUT for windows of the test itself.
#define SKIP_WITHOUT_GL()                                                                  \
    do {                                                                                   \
        SKIP_WITHOUT_DISPLAY();                                                            \
        gl_available();                                                                    \
    } while (0)

