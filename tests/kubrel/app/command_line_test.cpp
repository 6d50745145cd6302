// The command line: argv in, exit status and the key printed lines out.
// None of these runs reaches a graphics card.
#include "kubrel_runner.h"
#include "case_names.h"

#include <gtest/gtest.h>

namespace {

// Only the first line of the usage text, enough to tell that a run printed it. The same words are
// part of the full text in the last test, so a change to the usage line has to be made in both
// places.
const char* const kUsageLine =
    "Usage: kubrel [-d <voxel dimension>] [-t <voxel file type>] [-c] [-v] <model filespec>";

// One run of the program and what it must print. The line lists are searched one entry at a time,
// so a row does not pin the order of its lines or rule out others; an empty list checks nothing.
struct CommandLineCase {
    const char* name;
    // The arguments in the order given, which matters. An option takes the next argument as its
    // value whatever it looks like: in "-d -e" the "-e" is the size, which becomes 128, and the
    // exact method stays off. The order also picks the wording of a conflict: "-v -e" prints that
    // -v was also specified, "-e -v" that -e was.
    std::vector<std::string> args;
    // Every row expects 1, because each run ends early: on a refused option, a model that cannot
    // be loaded or fitted, or a grid that cannot be allocated.
    int status;
    // Some of these lines carry computed numbers. With -e, size 2000000 cubed is 8e18 voxels,
    // printed as 8000000000000 million, and -200 cubed is -8 million. Block ID 257 is reported as
    // 1, which is 257 modulo 256. A -dmin of 9 draws a warning because halving three dimensions
    // merges only 2 x 2 x 2 = 8 source voxels.
    std::vector<std::string> lines;  // each printed as a whole line
    // Shows how far a run got: without "loading model file..." it was refused before any model was
    // read, and without "done" it did not finish.
    std::vector<std::string> absent; // none of these printed

    // GoogleTest finds this by argument-dependent lookup and prints the row's name in its messages
    // instead of a dump of the struct's bytes.
    friend void PrintTo(const CommandLineCase& c, std::ostream* out) { *out << c.name; }
};

// Rows that only look at option messages name missing.off, which the test does not create, so the
// run prints its option lines and then stops at loading. Without -e a size below 116 is doubled
// until it is large enough: 100 becomes 200, with -dmin set to 1. A size of zero or less becomes
// 128, and one above 1024 is refused. With -e the size is taken as given, so 50 stays 50. The
// adjustment is remembered: "-d 100 -d 300" still prints it, now with 300.
const CommandLineCase kCases[] = {
    {"NoArguments", {}, 1, {"Error: missing model filename", kUsageLine}, {"--- version info:"}},
    {"VersionsAlone",
     {"-pv"},
     1,
     {"Error: missing model filename", kUsageLine, "--- version info:",
      "   Qel library version 1.0, build #666, timestamp 2012/10/28 15:36:16",
      "   UI library version 0.5, build #420, timestamp 2012/05/13 19:19:22",
      " GEOM library version 1.0, build #917, timestamp 2012/10/28 15:36:57",
      " VRML library version 1.0, build #566, timestamp 2012/10/28 15:36:17",
      "VOXEL library version 0.8, build #838, timestamp 2012/11/11 18:46:09"},
     {}},
    {"SmallSizeIsDoubled",
     {"-d", "100", "missing.off"},
     1,
     {"Windows does not allow widths below 116, increasing dimension to 200 and performing -down "
      "as needed",
      "  Note: setting -dmin to 1", "loading model file..."},
     {}},
    {"LaterLargeSizeStillPrintsTheAdjustment",
     {"-d", "100", "-d", "300", "missing.off"},
     1,
     {"Windows does not allow widths below 116, increasing dimension to 300 and performing -down "
      "as needed",
      "  Note: setting -dmin to 1"},
     {}},
    {"NonPositiveSizeBecomes128",
     {"-d", "-3", "missing.off"},
     1,
     {"Windows does not allow widths below 116, increasing dimension to 128 and performing -down "
      "as needed"},
     {}},
    {"ExactSizeIsNotDoubled",
     {"-e", "-d", "50", "missing.off"},
     1,
     {"  using exact voxelization method", "loading model file..."},
     {"  Note: setting -dmin to 1"}},
    {"SizeAbove1024",
     {"-d", "1025", "cube.off"},
     1,
     {"Error: max voxel grid size is 1024, or 1024 when using pbuffers"},
     {"loading model file...", kUsageLine}},
    {"OptionsAreCaseSensitive",
     {"-T", "cube.off"},
     1,
     {"Error: invalid program argument: [-T]", kUsageLine},
     {}},
    {"UnknownType",
     {"-t", "vox2", "cube.off"},
     1,
     {"Error: unknown voxel file type [vox2]", kUsageLine},
     {}},
    // Bytes of an argument reach the terminal escaped.
    {"UnknownTypeOfControlBytes",
     {"-t", "\x1b[31m\xff", "cube.off"},
     1,
     {"Error: unknown voxel file type [\\x1b[31m\\xff]", kUsageLine},
     {}},
    {"InvalidArgumentOfControlBytes",
     {"-\x1b[2J", "cube.off"},
     1,
     {"Error: invalid program argument: [-\\x1b[2J]", kUsageLine},
     {}},
    {"CarvingAndVoting",
     {"-c", "-v", "missing.off"},
     1,
     {"  using carving method only", "  using parity voting method only",
      "you specified both carving and voting method (which is the default)"},
     {}},
    {"VotingBeforeExact",
     {"-v", "-e", "missing.off"},
     1,
     {"  using parity voting method only", "  using exact voxelization method",
      "  NOTE: you also specified -v (voting only), but the exact method does not use the "
      "graphics card",
      "    -v (parity voting only) will be ignored"},
     {}},
    {"ExactBeforeVotingAndCarving",
     {"-e", "-v", "-c", "missing.off"},
     1,
     {"  NOTE: you also specified -e, but the exact method does not use the graphics card",
      "    -v (parity voting only) will be ignored", "    -c (carving only) will be ignored"},
     {}},
    {"PbufferBeforeExact",
     {"-pb", "-e", "missing.off"},
     1,
     {"  will use offscreen pbuffer instead of onscreen window",
      "  NOTE: you also specified -pb, but the exact method does not use the graphics card",
      "    -pb (use pbuffers) will be ignored"},
     {}},
    {"OptionLines",
     {"-dc", "-dilate", "2", "-ignore", "3", "-cb", "-ri", "-down", "-dmin", "9", "-rotx",
      "-rotz", "-ary", "12.5", "-aw", "-step", "-fit", "-bi", "257", "-bb", "0", "0.5", "1",
      "2", "3", "4", "missing.off"},
     1,
     {"  using dilated carving", "  will dilate voxel model 2 times",
      "  will not render geometry from VRML top node 3", "  centering model inside unit cube",
      "  will remove interal voxels", "  will downsample by a factor of 2",
      "  when downsampling, destination voxel is on for >= 9 source voxels",
      "  warning: useful range is [1, 8]", "  will rotate 90 degrees ccw around the x-axis",
      "  will rotate 90 degrees ccw around the z-axis",
      "  will rotate 12.5 degrees ccw around the y-axis", "  will also do wireframe rendering",
      "  will do carve voxelization step by step (enter a character after each)",
      "  will only write the voxels in the bounding box",
      "  if converting to schematic, block ID = 1",
      "  will force bounding box to be [0, 0.5, 1, 1] - [2, 3, 4, 1]"},
     {}},
    {"ValuesAreTakenWhateverTheyLookLike",
     {"-d", "-e", "missing.off"},
     1,
     {"Windows does not allow widths below 116, increasing dimension to 128 and performing -down "
      "as needed"},
     {"  using exact voxelization method"}},
    {"MissingSizeValue",
     {"cube.off", "-d"},
     1,
     {"Error: missing value for option [-d]", kUsageLine},
     {"loading model file..."}},
    {"MissingBoxValues",
     {"cube.off", "-bb", "0", "0", "0", "1", "1"},
     1,
     {"Error: missing value for option [-bb]", kUsageLine},
     {}},
    {"NoExtension",
     {"-e", "cube"},
     1,
     {"load_model_file error: missing extension in [cube]"},
     {}},
    {"MissingModelGetsAHint",
     {"-e", "missing.off"},
     1,
     {"  Is the model file in the same directory as kubrel?"},
     {"done"}},
    {"MissingModelInAFolderGetsNone",
     {"-e", "sub/missing.off"},
     1,
     {},
     {"  Is the model file in the same directory as kubrel?"}},
    {"ExactGridTooLarge",
     {"-e", "-d", "2000000", "cube.off"},
     1,
     {"  Error: could not allocate memory for 8000000000000 million voxels"},
     {"done"}},
    {"NanRotation",
     {"-e", "-ary", "nan", "cube.off"},
     1,
     {"Error: the angle of -ary must be a finite number, not [nan]", kUsageLine},
     {"loading model file...", "done"}},
    {"RotationBeyondDouble",
     {"-e", "-ary", "1e309", "cube.off"},
     1,
     {"Error: the angle of -ary must be a finite number, not [1e309]", kUsageLine},
     {"loading model file...", "done"}},
    {"RotationBeyondFloat",
     {"-e", "-ary", "1e39", "cube.off"},
     1,
     {"Error: the angle of -ary must be a finite number, not [1e39]", kUsageLine},
     {"done"}},
    {"InfiniteBoxCorner",
     {"-e", "-bb", "0", "0", "0", "1", "inf", "1", "cube.off"},
     1,
     {"Error: the corners of -bb must be finite numbers, not [inf]", kUsageLine},
     {"loading model file...", "done"}},
    {"BoxBeyondTheDoubleRangeCannotBeNormalised",
     {"-e", "-bb", "1e308", "0", "0", "-1e308", "1", "1", "cube.off"},
     1,
     {"Error: the model cannot be fitted into the unit cube (scale -inf, bounding box [1e+308, "
      "0, 0, 1] - [-1e+308, 1, 1, 1])",
      kUsageLine},
     {"done"}},
    {"ExactNegativeSize",
     {"-e", "-d", "-200", "cube.off"},
     1,
     {"  Error: could not allocate memory for -8 million voxels"},
     {"done"}},
};

// KubrelTest is already a GoogleTest fixture, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class CommandLineTest : public KubrelTest, public ::testing::WithParamInterface<CommandLineCase> {};

TEST_P(CommandLineTest, StatusAndLines)
{
    const CommandLineCase& c = GetParam();
    // Written for every row, so a row chooses between a model that exists and one that does not by
    // naming cube.off or missing.off.
    write_boxes("cube.off", {{{0, 0, 0}, {1, 1, 1}}});
    KubrelRun result = run(c.args);
    // A wrong status does not end the test, so the line checks below still run and one failure
    // report shows everything that differs, each time with the full output.
    EXPECT_EQ(result.status, c.status) << result.out;
    for (const std::string& line : c.lines)
        EXPECT_TRUE(has_line(result.out, line)) << "missing: " << line << "\n" << result.out;
    // These checks catch a run that went further than it should, which the status alone would not
    // show.
    for (const std::string& line : c.absent)
        EXPECT_FALSE(has_line(result.out, line)) << "unexpected: " << line << "\n" << result.out;
    // With a start position of 0, rfind can match only at the very beginning, so this is a prefix
    // test. The banner must come first in every run, including refused ones, before any error
    // line.
    EXPECT_EQ(result.out.rfind("\n--- [kubrel] mesh voxelizer, version 1.17, build #586 on "
                               "2012/11/11 18:48:05\n\n",
                               0),
              0u)
        << result.out;
}

// The last argument generates the suffix of each test's name. GoogleTest requires these suffixes
// to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Kubrel, CommandLineTest, ::testing::ValuesIn(kCases), CaseName());

// Unlike the table above, this compares the entire output, so the order of the lines, the blank
// lines and the absence of anything after the usage text are pinned too.
TEST_F(KubrelTest, UsageTextEndsTheOutputOfARefusedCommandLine)
{
    // No model is needed: the unknown option is refused while the arguments are being read.
    KubrelRun result = run({"-x"});
    EXPECT_EQ(result.status, 1);
    // Adjacent literals are joined by the compiler, so a break in the source is a break in the
    // output only where there is a \n. The text starts with the error line and a blank line, and
    // ends with a blank line that must also be the end of the output.
    const std::string usage =
        "Error: invalid program argument: [-x]\n"
        "\n"
        "Usage: kubrel [-d <voxel dimension>] [-t <voxel file type>] [-c] [-v] <model filespec>\n"
        "  -d: specify voxel grid size (default 256, max 1024)(no max when using -e)\n"
        "  -t: specify voxel file type (default kubrel, also supported: hips, mira, vtk, raw, "
        "schematic, msh)\n"
        "  -c: z-buffer based carving method only\n"
        "  -dc: dilated carving, stop carving 1 voxel before intersection\n"
        "  -v: z-buffer based parity voting method only (default is both -c and -v)\n"
        "  -e: exact voxelization (any voxel with part of a triangle gets set)(does not use "
        "graphics card)\n"
        "Additional parameters:\n"
        "  -bb <minx> <miny> <minz> <maxx> <maxy> <maxz>: force a different input model bounding "
        "box\n"
        "  -ri: remove internal voxels\n"
        "  -cb: center model inside unit cube\n"
        "  -rotx: rotate object 90 degrees ccw around x-axis before voxelizing\n"
        "  -rotz: rotate object 90 degrees cw around z-axis before voxelizing\n"
        "    both -rotx and -rotz can be used multiple times\n"
        "  -aw: _also_ render the model in wireframe (helps with thin parts)\n"
        "  -fit: only write the voxels in the voxel bounding box\n"
        "  -bi <id>: when converting to schematic, use block ID <id>\n"
        "  -down: downsample voxels by a factor of 2 in each dimension (can be used multiple "
        "times)\n"
        "  -dmin <nr>: when downsampling, destination voxel is on if >= <nr> source voxels are "
        "(default 4)\n"
        "Supported 3D model file formats:\n"
        "  VRML V2.0: almost fully supported\n"
        "  UG, OBJ, OFF, DXF, XGL, POV, BREP, PLY, JOT: only polygons supported\n"
        "Example:\n"
        "kubrel -c -d 200 -t mira plane.wrl\n"
        "\n";
    // The banner here repeats the one checked as a prefix in StatusAndLines, so a new version or
    // build number has to be entered in both.
    EXPECT_EQ(result.out,
              "\n--- [kubrel] mesh voxelizer, version 1.17, build #586 on 2012/11/11 18:48:05\n\n" +
                  usage);
}

}  // namespace
