/*
 * Reads the environment to decide whether GL tests can run, and sets up GLUT on first use. An
 * empty variable counts as unset, and CI=0 as not under CI.
 */
#include "gl_test_support.h"

#include <GL/glut.h>

#include <cstdlib>
#include <string>

bool have_display()
{
    const char* display = std::getenv("DISPLAY");
    return display && *display;
}

bool running_under_ci()
{
    const char* ci = std::getenv("CI");
    return ci && *ci && std::string(ci) != "0";
}

bool gl_available()
{
    if (!have_display())
        return false;
    static bool initialised = false;
    if (!initialised) {
        int argc = 1;
        char name[] = "gl_test";
        char* argv[] = {name, nullptr};
        glutInit(&argc, argv);
        initialised = true;
    }
    return true;
}
