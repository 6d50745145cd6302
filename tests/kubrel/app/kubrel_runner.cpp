/*
 * Starts the kubrel binary as a child process and gives tests the means to build its inputs and
 * judge its outputs. A test writes a model into its folder, calls run for the exit status and
 * captured streams, then fetches the voxel file with read. The expected bytes come from
 * kubrel_file, fed by predicates that block and any_of build. kubrel_difference decodes both byte
 * strings and words the mismatch, so an empty result means they are equal.
 */
#include "kubrel_runner.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

KubrelRun KubrelTest::run(const std::vector<std::string>& args,
                          const std::vector<std::string>& prefix) const
{
    const std::string out_file = (dir / ".stdout").string();
    const std::string err_file = (dir / ".stderr").string();
    std::vector<char*> argv;
    std::vector<std::string> copies = prefix;
    copies.push_back(KUBREL_BINARY);
    copies.insert(copies.end(), args.begin(), args.end());
    // The pointers lead into the strings of copies, so they are taken only once that vector is
    // complete; a later push_back could move the strings and leave them dangling.
    for (std::string& arg : copies)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    pid_t pid = fork();
    if (pid == 0) {
        int in = open("/dev/null", O_RDONLY);
        int out = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // The output files are opened before chdir, so a relative dir still resolves. _exit skips
        // the exit handlers and buffered output inherited from the test process, which would
        // otherwise run or appear twice.
        if (in < 0 || out < 0 || err < 0 || chdir(dir.c_str()) != 0)
            _exit(126);
        // Under AddressSanitizer a failed allocation must fail, not abort,
        // so that the program's own report of it can be seen. A sanitizer
        // report exits with a status of its own, never one kubrel gives.
        const char* asan = std::getenv("ASAN_OPTIONS");
        // Added after the inherited options, because a later setting overrides an earlier one.
        std::string options = std::string(asan ? asan : "") +
                              ":allocator_may_return_null=1:exitcode=" +
                              std::to_string(kSanitizerStatus);
        setenv("ASAN_OPTIONS", options.c_str(), 1);
        const char* ubsan = std::getenv("UBSAN_OPTIONS");
        options = std::string(ubsan ? ubsan : "") + ":halt_on_error=1:exitcode=" +
                  std::to_string(kSanitizerStatus);
        setenv("UBSAN_OPTIONS", options.c_str(), 1);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        execvp(argv[0], argv.data());
        // Reached only when execvp fails, so 127 means the program could not be started and 126
        // that the setup before it failed.
        _exit(127);
    }
    KubrelRun result;
    int wstatus = 0;
    // A failed fork or a death by signal leaves the status at -1.
    if (pid > 0 && waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus))
        result.status = WEXITSTATUS(wstatus);
    result.out = read(".stdout");
    result.err = read(".stderr");
    // Removed once read, so the folder keeps no trace of the capture.
    fs::remove(out_file);
    fs::remove(err_file);
    return result;
}

void KubrelTest::write_boxes(const std::string& name, const std::vector<Box>& boxes) const
{
    std::ofstream off(dir / name);
    off << "OFF\n" << 8 * boxes.size() << " " << 6 * boxes.size() << " 0\n";
    for (const Box& b : boxes)
        for (int corner = 0; corner < 8; corner++)
            off << (corner & 1 ? b.hi[0] : b.lo[0]) << " " << (corner & 2 ? b.hi[1] : b.lo[1])
                << " " << (corner & 4 ? b.hi[2] : b.lo[2]) << "\n";
    // Corner c has bit 0 for x, bit 1 for y, bit 2 for z; faces wind outwards.
    const int kFaces[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4},
                              {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
    // Box i owns the eight vertices from 8 * i on: the first face of the second box is written as
    // 8 12 14 10.
    for (size_t i = 0; i < boxes.size(); i++)
        for (const auto& face : kFaces)
            off << "4 " << 8 * i + face[0] << " " << 8 * i + face[1] << " " << 8 * i + face[2]
                << " " << 8 * i + face[3] << "\n";
}

std::string KubrelTest::read(const std::string& name) const
{
    std::ifstream in(dir / name, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool KubrelTest::exists(const std::string& name) const
{
    return fs::exists(dir / name);
}

std::string kubrel_file(int d, int h, int w, const VoxelTest& set, const std::string& translate,
                        const std::string& scale)
{
    std::string bytes = "#kubrel 1\ndim " + std::to_string(d) + " " + std::to_string(h) + " " +
                        std::to_string(w) + "\ntranslate " + translate + "\nscale " + scale +
                        "\ndata\n";
    // -1 equals neither voxel value, so the first voxel opens a run, and the flush before it
    // writes nothing as the length is still 0.
    int run_value = -1, run_length = 0;
    auto flush = [&] {
        if (run_length > 0) {
            bytes += char(run_value);
            bytes += char(run_length);
        }
    };
    // y runs fastest, then z, then x; kubrel_difference turns an index back into a position by the
    // same order.
    for (int x = 0; x < d; x++)
        for (int z = 0; z < h; z++)
            for (int y = 0; y < w; y++) {
                int value = set(x, y, z) ? 1 : 0;
                // A run length must fit one byte: 600 equal voxels become runs of 255, 255 and 90.
                if (value != run_value || run_length == 255) {
                    flush();
                    run_value = value;
                    run_length = 0;
                }
                run_length++;
            }
    // The loop writes a run only when the next one begins, so the last is still pending.
    flush();
    return bytes;
}

VoxelTest block(int lo_x, int hi_x, int lo_y, int hi_y, int lo_z, int hi_z)
{
    return [=](int x, int y, int z) {
        // Both ends are inclusive: lo_x 2 and hi_x 4 cover three values of x.
        return x >= lo_x && x <= hi_x && y >= lo_y && y <= hi_y && z >= lo_z && z <= hi_z;
    };
}

VoxelTest any_of(std::vector<VoxelTest> parts)
{
    return [parts](int x, int y, int z) {
        for (const VoxelTest& part : parts)
            if (part(x, y, z))
                return true;
        // An empty list of parts sets no voxel.
        return false;
    };
}

namespace {

struct ParsedFile {
    std::string header;  // up to and including "data\n"
    int d = 0, h = 0, w = 0;
    std::string voxels;  // one byte per voxel, run-length decoded
    std::string error;
};

ParsedFile parse(const std::string& bytes)
{
    ParsedFile file;
    std::string::size_type data = bytes.find("\ndata\n");
    if (data == std::string::npos) {
        file.error = "no data line";
        return file;
    }
    file.header = bytes.substr(0, data + 6);
    std::istringstream header(file.header);
    std::string magic, version, dim;
    header >> magic >> version >> dim >> file.d >> file.h >> file.w;
    // Pairs of value and count; a lone last byte is left undecoded and reported below.
    for (size_t i = data + 6; i + 1 < bytes.size(); i += 2)
        file.voxels.append(size_t((unsigned char)bytes[i + 1]), bytes[i]);
    if ((bytes.size() - data - 6) % 2)
        file.error = "odd number of data bytes";
    return file;
}

}  // namespace

std::string kubrel_difference(const std::string& expected, const std::string& actual)
{
    ParsedFile e = parse(expected), a = parse(actual);
    if (!a.error.empty())
        return "actual file: " + a.error;
    if (e.header != a.header)
        return "header:\n" + a.header + "expected:\n" + e.header;
    // Equal voxels can still be split differently, such as a run of 10 stored as 4 and 6.
    if (e.voxels == a.voxels)
        return expected == actual ? "" : "same voxels, different run bytes";
    auto count = [](const std::string& v) { return std::count(v.begin(), v.end(), '\1'); };
    std::ostringstream report;
    report << "set voxels: " << count(a.voxels) << ", expected " << count(e.voxels);
    // Without equal sizes the loop below could read past the shorter string.
    if (a.voxels.size() != e.voxels.size()) {
        report << "; " << a.voxels.size() << " voxels, expected " << e.voxels.size();
        return report.str();
    }
    for (size_t i = 0; i < e.voxels.size(); i++)
        if (e.voxels[i] != a.voxels[i]) {
            // The index is x * slice + z * w + y. With h 3 and w 4 a slice is 12, so index 17 is x
            // 1, z 1, y 1.
            size_t slice = size_t(e.w) * e.h;
            report << "; first difference at x " << i / slice << ", z " << i % slice / e.w
                   << ", y " << i % e.w << ": " << int(a.voxels[i]) << ", expected "
                   << int(e.voxels[i]);
            break;
        }
    return report.str();
}

bool has_line(const std::string& text, const std::string& line)
{
    std::istringstream lines(text);
    std::string current;
    // getline drops the newline, so a last line without one matches too.
    while (std::getline(lines, current))
        if (current == line)
            return true;
    return false;
}
