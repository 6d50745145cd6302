#pragma once

#include "gl_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// The exit status of a run that a sanitizer stopped.
constexpr int kSanitizerStatus = 86;

// A finished run of the kubrel binary.
struct KubrelRun {
    int status = -1;  // exit status, or -1 when it did not exit normally
    std::string out;  // standard output
    std::string err;  // standard error
};

// An axis-aligned box of a model, in model units.
struct Box {
    double lo[3];
    double hi[3];
};

// Set voxels given by a predicate on (x, y, z).
using VoxelTest = std::function<bool(int x, int y, int z)>;

// Runs each test in a fresh empty folder, removed afterwards.
class KubrelTest : public InTempDir {
protected:
    // Runs kubrel with the arguments in the test's folder; standard input is
    // empty. A prefix names a program (found on PATH) that starts kubrel.
    KubrelRun run(const std::vector<std::string>& args,
                  const std::vector<std::string>& prefix = {}) const;
    // Writes an OFF model of closed boxes (six quads each) into the folder.
    void write_boxes(const std::string& name, const std::vector<Box>& boxes) const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;
};

// The bytes of a "#kubrel 1" file of a d x h x w grid (x below d, z below
// h, y below w) holding the voxels the predicate sets, with the given
// translate and scale texts.
std::string kubrel_file(int d, int h, int w, const VoxelTest& set, const std::string& translate,
                        const std::string& scale);

// Voxels of a cube of side n whose coordinates all lie in [lo, hi].
VoxelTest block(int lo_x, int hi_x, int lo_y, int hi_y, int lo_z, int hi_z);
VoxelTest any_of(std::vector<VoxelTest> parts);

// Describes the first difference of two "#kubrel 1" files: a header line,
// or the first voxel index whose value differs; empty when they are equal.
std::string kubrel_difference(const std::string& expected, const std::string& actual);

#define EXPECT_KUBREL_FILE(expected, actual) EXPECT_EQ(kubrel_difference(expected, actual), "")

// Lines of text that contain the given line as a whole.
bool has_line(const std::string& text, const std::string& line);
