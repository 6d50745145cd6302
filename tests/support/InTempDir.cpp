/*
 * Creates a uniquely named temporary folder, makes it the working directory for one test, then
 * restores the old directory and deletes the folder.
 */
#include "InTempDir.h"

#include <cstdlib>
#include <string>

namespace fs = std::filesystem;

TempFolder::TempFolder()
{
    std::string pattern = (fs::temp_directory_path() / "kubrel-test-XXXXXX").string();
    // mkdtemp overwrites the six X's in place, so pattern then holds the real name.
    if (mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "cannot make a folder from " << pattern;
        return;
    }
    path_ = pattern;
}

TempFolder::~TempFolder()
{
    if (path_.empty())
        return;
    std::error_code ignored;
    // Folders a test made read-only would keep their entries alive.
    for (const auto& entry : fs::recursive_directory_iterator(path_, ignored))
        if (entry.is_directory(ignored) && !entry.is_symlink(ignored))
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
}

void InTempDir::SetUp()
{
    old_dir = fs::current_path();
    folder_.emplace();
    // A failure returns here with dir still empty, which makes TearDown skip the directory change.
    ASSERT_FALSE(folder_->path().empty());
    dir = folder_->path();
    fs::current_path(dir);
}

void InTempDir::TearDown()
{
    if (dir.empty())  // skipped before the folder was made
        return;
    // Leave before deleting, since some systems refuse to remove the current directory.
    fs::current_path(old_dir);
    folder_.reset();
}
