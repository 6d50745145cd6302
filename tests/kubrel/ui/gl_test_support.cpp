#include "gl_test_support.h"

#include <GL/glut.h>

#include <cstdlib>
#include <string>

bool have_display()
{
    const char* display = std::getenv("DISPLAY");
    return display && *display;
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

void InTempDir::SetUp()
{
    old_dir = std::filesystem::current_path();
    std::string pattern = (std::filesystem::temp_directory_path() / "kubrel-test-XXXXXX").string();
    dir = mkdtemp(pattern.data());
    std::filesystem::current_path(dir);
}

void InTempDir::TearDown()
{
    if (dir.empty())  // skipped before the folder was made
        return;
    std::filesystem::current_path(old_dir);
    std::filesystem::remove_all(dir);
}
