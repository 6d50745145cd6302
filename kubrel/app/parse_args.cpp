/*
 * Turns the command line into the global driver settings. parse_args walks argv once, takes an
 * argument without a leading dash as the model name and looks the others up in kOptions, whose
 * rows pair an option with the number of values it takes and an effect that stores them. Effects
 * run at once and in order, so settings made before an error stay changed. An option that -e
 * overrides is noted whichever of the two comes first.
 */
#include "app/parse_args.h"
#include "file/printable_text.h"

#include "app/driver_settings.h"
#include "voxel/VoxelFile.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace {

// atoi, but a value beyond the int range saturates instead of wrapping.
int read_int(const char* text)
{
    // strtoll stops at the first character that is no digit and gives 0 when there is no number,
    // so "12abc" reads as 12. "3000000000" fits a long long and is clamped to INT_MAX below.
    long long value = std::strtoll(text, nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return int(value);
}

// Each of these lines is printed from two places: set_exact and the effect of the option it names.
const char* const kPbufferIgnored = "    -pb (use pbuffers) will be ignored";
const char* const kCarvingIgnored = "    -c (carving only) will be ignored";
const char* const kVotingIgnored = "    -v (parity voting only) will be ignored";

// Only prints: the flag of the ignored option stays set. For -c and -v the precedence comes from
// voxelize, which tests exact_method first.
void note_ignored_by_exact(const char* option, const char* ignored_line)
{
    std::cout << "  NOTE: you also specified " << option
              << ", but the exact method does not use the graphics card" << std::endl;
    std::cout << ignored_line << std::endl;
}

// An option's effect gets the values that follow it and may print more
// lines; false stops parsing.
using OptionEffect = bool (*)(char** values);

// One row of kOptions. parse_args makes sure that nr_values arguments follow before it calls
// effect, so an effect may read values[0] to values[nr_values - 1] without checking.
struct Option {
    const char* name;
    int nr_values;
    const char* line;  // printed before the effect, or null
    OptionEffect effect;
};

bool set_type(char** values)
{
    voxel_file_type_name = values[0];
    std::string lookup = voxel_file_type_name;
    voxel_file_type = VoxelFile::filetype_index(lookup);
    if (voxel_file_type != -1)
        return true;
    std::cout << "Error: unknown voxel file type [" << printable_text(voxel_file_type_name) << "]"
              << std::endl;
    return false;
}

// Covers the options given before -e; one given after it finds exact_method set and prints the
// note itself.
bool set_exact(char**)
{
    exact_method = 1;
    if (use_pbuffer)
        note_ignored_by_exact("-pb", kPbufferIgnored);
    if (carving_only)
        note_ignored_by_exact("-c (carving only)", kCarvingIgnored);
    if (voting_only)
        note_ignored_by_exact("-v (voting only)", kVotingIgnored);
    return true;
}

bool set_bounding_box(char** values)
{
    // All six are checked before the first is stored, so a refused box leaves the corners and
    // force_bbox as they were. atof accepts "nan" and "inf", hence the test; it gives 0 for text
    // that is no number.
    for (int k = 0; k < 6; k++)
        if (!std::isfinite(std::atof(values[k]))) {
            std::cout << "Error: the corners of -bb must be finite numbers, not ["
                      << printable_text(values[k])
                      << "]" << std::endl;
            return false;
        }
    forced_bmin = Vector(std::atof(values[0]), std::atof(values[1]), std::atof(values[2]));
    forced_bmax = Vector(std::atof(values[3]), std::atof(values[4]), std::atof(values[5]));
    force_bbox = 1;
    std::cout << "  will force bounding box to be " << forced_bmin << " - " << forced_bmax
              << std::endl;
    return true;
}

bool set_down_min(char** values)
{
    // A count outside 1 to 8 is stored all the same and only draws the warning. Halving each
    // dimension maps 2 x 2 x 2 = 8 source voxels to one.
    down_min = read_int(values[0]);
    std::cout << "  when downsampling, destination voxel is on for >= " << down_min
              << " source voxels" << std::endl;
    if (down_min < 1 || down_min > 8)
        std::cout << "  warning: useful range is [1, 8]" << std::endl;
    return true;
}

// Compared in this order; the first exact match wins.
const Option kOptions[] = {
    {"-t", 1, nullptr, set_type},
    {"-v", 0, "  using parity voting method only",
     [](char**) {
         voting_only = 1;
         if (exact_method)
             note_ignored_by_exact("-e", kVotingIgnored);
         return true;
     }},
    {"-c", 0, "  using carving method only",
     [](char**) {
         carving_only = 1;
         if (exact_method)
             note_ignored_by_exact("-e", kCarvingIgnored);
         return true;
     }},
    {"-e", 0, "  using exact voxelization method", set_exact},
    {"-dc", 0, "  using dilated carving", [](char**) { dilated_carving = 1; return true; }},
    {"-dilate", 1, nullptr,
     [](char** values) {
         // With 0 or a negative count post_process makes no pass, because its loop runs from 1 up
         // to this number.
         nr_dilations = read_int(values[0]);
         std::cout << "  will dilate voxel model " << nr_dilations << " times" << std::endl;
         return true;
     }},
    {"-ignore", 1, nullptr,
     [](char** values) {
         // Appended, so -ignore can be repeated, once for each node to leave out.
         ignore_top_nodes.push_back(read_int(values[0]));
         std::cout << "  will not render geometry from VRML top node " << ignore_top_nodes.back()
                   << std::endl;
         return true;
     }},
    {"-bb", 6, nullptr, set_bounding_box},
    {"-cb", 0, "  centering model inside unit cube",
     [](char**) { center_model = true; return true; }},
    {"-ri", 0, "  will remove interal voxels", [](char**) { remove_internal = true; return true; }},
    {"-d", 1, nullptr,
     [](char** values) {
         // No range is enforced here; voxelize_and_write turns a negative size away before it
         // allocates the grid.
         voxel_dim = read_int(values[0]);
         if (voxel_dim < kMinWindowDim)
             small_dim = true;
         return true;
     }},
    {"-pv", 0, nullptr, [](char**) { print_versions = 1; return true; }},
    {"-pb", 0, "  will use offscreen pbuffer instead of onscreen window",
     [](char**) {
         use_pbuffer = true;
         if (exact_method)
             note_ignored_by_exact("-e", kPbufferIgnored);
         return true;
     }},
    {"-down", 0, "  will downsample by a factor of 2",
     [](char**) { nr_downsamplings++; return true; }},
    {"-dmin", 1, nullptr, set_down_min},
    {"-rotx", 0, "  will rotate 90 degrees ccw around the x-axis",
     [](char**) { nr_rotx++; return true; }},
    {"-rotz", 0, "  will rotate 90 degrees ccw around the z-axis",
     [](char**) { nr_rotz++; return true; }},
    {"-ary", 1, nullptr,
     [](char** values) {
         // The test below comes after the narrowing to float, so 1e39, finite as a double but too
         // large for a float, is refused too.
         rot_y_degrees = float(std::atof(values[0]));
         if (!std::isfinite(rot_y_degrees)) {
             std::cout << "Error: the angle of -ary must be a finite number, not ["
                       << printable_text(values[0])
                       << "]" << std::endl;
             return false;
         }
         std::cout << "  will rotate " << rot_y_degrees << " degrees ccw around the y-axis"
                   << std::endl;
         return true;
     }},
    {"-aw", 0, "  will also do wireframe rendering",
     [](char**) { also_wireframe = true; return true; }},
    {"-step", 0, "  will do carve voxelization step by step (enter a character after each)",
     [](char**) { step_mode = 1; return true; }},
    {"-fit", 0, "  will only write the voxels in the bounding box",
     [](char**) { fit_to_bbox = true; return true; }},
    {"-bi", 1, nullptr,
     [](char** values) {
         // Keeps the low 8 bits: 300 becomes 44 and -1 becomes 255. The message prints the stored
         // value, not the one typed.
         schematic_block_id = (unsigned char)(read_int(values[0]) & 0xff);
         std::cout << "  if converting to schematic, block ID = " << int(schematic_block_id)
                   << std::endl;
         return true;
     }},
};

// Compares whole names, so "-d" does not catch "-dc", and "-d64" matches nothing. The result
// points into kOptions, or is null for an unknown option.
const Option* find_option(const char* argument)
{
    for (const Option& option : kOptions)
        if (std::strcmp(option.name, argument) == 0)
            return &option;
    return nullptr;
}

}  // namespace

void store_program_dir(const char* argv0)
{
    // A std::string must not be built from a null pointer, and argv[0] can be null when argc is 0.
    std::string path = argv0 ? argv0 : "";
    std::string::size_type backslash = path.rfind('\\');
    if (backslash != std::string::npos)
        program_dir = path.substr(0, backslash);
}

int parse_args(int argc, char** argv)
{
    for (int i = 1; i < argc; i++) {
        const char* argument = argv[i];
        // The last of several names wins. An empty argument lands here as well and leaves the name
        // empty, which the check after the loop reports.
        if (argument[0] != '-') {
            model_filespec = argument;
            continue;
        }
        const Option* option = find_option(argument);
        if (!option) {
            std::cout << "Error: invalid program argument: [" << printable_text(argument) << "]" << std::endl;
            return 0;
        }
        // Values are taken whatever they look like, but never past the end.
        if (option->nr_values > argc - 1 - i) {
            // With argc 3 and "-d" at index 2, argc - 1 - i is 0, less than the one value needed.
            std::cout << "Error: missing value for option [" << printable_text(argument) << "]" << std::endl;
            return 0;
        }
        if (option->line)
            std::cout << option->line << std::endl;
        if (!option->effect(argv + i + 1))
            return 0;
        // Steps over the values so that they are not read as options or names: "-bb" at index 1
        // moves i to 7, and the loop goes on at 8.
        i += option->nr_values;
    }

    // Tested after the loop because the name may stand anywhere among the options.
    if (model_filespec.empty()) {
        std::cout << "Error: missing model filename" << std::endl;
        return 0;
    }
    if (voting_only && carving_only)
        std::cout << "you specified both carving and voting method (which is the default)"
                  << std::endl;
    return 1;
}
