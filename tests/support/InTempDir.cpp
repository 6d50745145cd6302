#include "InTempDir.h"

#include <cstdlib>
#include <string>

void InTempDir::SetUp()
{
    old_dir = std::filesystem::current_path();
    std::string pattern = (std::filesystem::temp_directory_path() / "kubrel-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr) << "cannot make a folder from " << pattern;
    dir = pattern;
    std::filesystem::current_path(dir);
}

void InTempDir::TearDown()
{
    if (dir.empty())  // skipped before the folder was made
        return;
    std::filesystem::current_path(old_dir);
    std::filesystem::remove_all(dir);
}
