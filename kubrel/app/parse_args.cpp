#include "app/parse_args.h"

#include "app/driver_settings.h"
#include "voxel/VoxelFile.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace {

// atoi, but a value beyond the int range saturates instead of wrapping.
int read_int(const char* text)
{
    long long value = std::strtoll(text, nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return int(value);
}

void note_ignored_by_exact(const char* option, const char* ignored_line)
{
    std::cout << "  NOTE: you also specified " << option
              << ", but the exact method does not use the graphics card" << std::endl;
    std::cout << ignored_line << std::endl;
}

const char* const kPbufferIgnored = "    -pb (use pbuffers) will be ignored";
const char* const kCarvingIgnored = "    -c (carving only) will be ignored";
const char* const kVotingIgnored = "    -v (parity voting only) will be ignored";

// An option's handler gets the values that follow it; false stops parsing.
using OptionHandler = bool (*)(char** values);

struct Option {
    const char* name;
    int nr_values;
    OptionHandler handle;
};

bool set_type(char** values)
{
    voxel_file_type_name = values[0];
    std::string lookup = voxel_file_type_name;
    voxel_file_type = VoxelFile::filetype_index(lookup);
    if (voxel_file_type == -1) {
        std::cout << "Error: unknown voxel file type [" << voxel_file_type_name << "]"
                  << std::endl;
        return false;
    }
    return true;
}

bool set_voting_only(char**)
{
    voting_only = 1;
    std::cout << "  using parity voting method only" << std::endl;
    if (exact_method)
        note_ignored_by_exact("-e", kVotingIgnored);
    return true;
}

bool set_carving_only(char**)
{
    carving_only = 1;
    std::cout << "  using carving method only" << std::endl;
    if (exact_method)
        note_ignored_by_exact("-e", kCarvingIgnored);
    return true;
}

bool set_exact(char**)
{
    exact_method = 1;
    std::cout << "  using exact voxelization method" << std::endl;
    if (use_pbuffer)
        note_ignored_by_exact("-pb", kPbufferIgnored);
    if (carving_only)
        note_ignored_by_exact("-c (carving only)", kCarvingIgnored);
    if (voting_only)
        note_ignored_by_exact("-v (voting only)", kVotingIgnored);
    return true;
}

bool set_dilated_carving(char**)
{
    dilated_carving = 1;
    std::cout << "  using dilated carving" << std::endl;
    return true;
}

bool set_dilations(char** values)
{
    nr_dilations = read_int(values[0]);
    std::cout << "  will dilate voxel model " << nr_dilations << " times" << std::endl;
    return true;
}

bool add_ignored_node(char** values)
{
    int index = read_int(values[0]);
    ignore_top_nodes.push_back(index);
    std::cout << "  will not render geometry from VRML top node " << index << std::endl;
    return true;
}

bool set_bounding_box(char** values)
{
    forced_bmin = Vector(std::atof(values[0]), std::atof(values[1]), std::atof(values[2]));
    forced_bmax = Vector(std::atof(values[3]), std::atof(values[4]), std::atof(values[5]));
    force_bbox = 1;
    std::cout << "  will force bounding box to be " << forced_bmin << " - " << forced_bmax
              << std::endl;
    return true;
}

bool set_center_model(char**)
{
    center_model = true;
    std::cout << "  centering model inside unit cube" << std::endl;
    return true;
}

bool set_remove_internal(char**)
{
    remove_internal = true;
    std::cout << "  will remove interal voxels" << std::endl;
    return true;
}

bool set_dim(char** values)
{
    voxel_dim = read_int(values[0]);
    if (voxel_dim < kMinWindowDim)
        small_dim = true;
    return true;
}

bool set_print_versions(char**)
{
    print_versions = 1;
    return true;
}

bool set_pbuffer(char**)
{
    use_pbuffer = true;
    std::cout << "  will use offscreen pbuffer instead of onscreen window" << std::endl;
    if (exact_method)
        note_ignored_by_exact("-e", kPbufferIgnored);
    return true;
}

bool add_downsampling(char**)
{
    nr_downsamplings++;
    std::cout << "  will downsample by a factor of 2" << std::endl;
    return true;
}

bool set_down_min(char** values)
{
    down_min = read_int(values[0]);
    std::cout << "  when downsampling, destination voxel is on for >= " << down_min
              << " source voxels" << std::endl;
    if (down_min < 1 || down_min > 8)
        std::cout << "  warning: useful range is [1, 8]" << std::endl;
    return true;
}

bool add_rotx(char**)
{
    nr_rotx++;
    std::cout << "  will rotate 90 degrees ccw around the x-axis" << std::endl;
    return true;
}

bool add_rotz(char**)
{
    nr_rotz++;
    std::cout << "  will rotate 90 degrees ccw around the z-axis" << std::endl;
    return true;
}

bool set_rot_y(char** values)
{
    rot_y_degrees = float(std::atof(values[0]));
    std::cout << "  will rotate " << rot_y_degrees << " degrees ccw around the y-axis"
              << std::endl;
    return true;
}

bool set_also_wireframe(char**)
{
    also_wireframe = true;
    std::cout << "  will also do wireframe rendering" << std::endl;
    return true;
}

bool set_step_mode(char**)
{
    step_mode = 1;
    std::cout << "  will do carve voxelization step by step (enter a character after each)"
              << std::endl;
    return true;
}

bool set_fit(char**)
{
    fit_to_bbox = true;
    std::cout << "  will only write the voxels in the bounding box" << std::endl;
    return true;
}

bool set_block_id(char** values)
{
    schematic_block_id = (unsigned char)(read_int(values[0]) & 0xff);
    std::cout << "  if converting to schematic, block ID = " << int(schematic_block_id)
              << std::endl;
    return true;
}

const Option kOptions[] = {
    {"-t", 1, set_type},           {"-v", 0, set_voting_only},
    {"-c", 0, set_carving_only},   {"-e", 0, set_exact},
    {"-dc", 0, set_dilated_carving}, {"-dilate", 1, set_dilations},
    {"-ignore", 1, add_ignored_node}, {"-bb", 6, set_bounding_box},
    {"-cb", 0, set_center_model},  {"-ri", 0, set_remove_internal},
    {"-d", 1, set_dim},            {"-pv", 0, set_print_versions},
    {"-pb", 0, set_pbuffer},       {"-down", 0, add_downsampling},
    {"-dmin", 1, set_down_min},    {"-rotx", 0, add_rotx},
    {"-rotz", 0, add_rotz},        {"-ary", 1, set_rot_y},
    {"-aw", 0, set_also_wireframe}, {"-step", 0, set_step_mode},
    {"-fit", 0, set_fit},          {"-bi", 1, set_block_id},
};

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
    std::string path = argv0 ? argv0 : "";
    std::string::size_type slash = path.rfind('\\');
    if (slash != std::string::npos)
        program_dir = path.substr(0, slash);
}

int parse_args(int argc, char** argv)
{
    for (int i = 1; i < argc; i++) {
        const char* argument = argv[i];
        if (argument[0] != '-') {
            model_filespec = argument;
            continue;
        }
        const Option* option = find_option(argument);
        if (!option) {
            std::cout << "Error: invalid program argument: [" << argument << "]" << std::endl;
            return 0;
        }
        // Values are taken whatever they look like, but never past the end.
        if (option->nr_values > argc - 1 - i) {
            std::cout << "Error: missing value for option [" << argument << "]" << std::endl;
            return 0;
        }
        if (!option->handle(argv + i + 1))
            return 0;
        i += option->nr_values;
    }

    if (model_filespec.empty()) {
        std::cout << "Error: missing model filename" << std::endl;
        return 0;
    }
    if (voting_only && carving_only) {
        std::cout << "you specified both carving and voting method (which is the default)"
                  << std::endl;
        return 1;
    }
    return 1;
}
