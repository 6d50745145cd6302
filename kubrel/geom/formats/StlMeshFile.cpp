#include "geom/formats/StlMeshFile.h"
#include "file/printable_text.h"

#include "file/Tokenfile.h"
#include "file/number_text.h"
#include "process/work_meter.h"
#include "geom/Mesh.h"
#include "geom/formats/MeshFileSettings.h"
#include "geom/formats/VertexNumbering.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kHeaderSize = 80;
constexpr int kCountSize = 4;
constexpr int kRecordSize = 50;  // normal, three corners, attribute word
constexpr int kAttributeOffset = 48;
static_assert(kAttributeOffset + 2 == kRecordSize, "a record ends with its attribute word");

uint32_t uint32_le(const unsigned char* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

float float_le(const unsigned char* bytes)
{
    uint32_t bits = uint32_le(bytes);
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

void put_uint32_le(std::ostream& out, uint32_t value)
{
    const char bytes[4] = {static_cast<char>(value), static_cast<char>(value >> 8),
                           static_cast<char>(value >> 16), static_cast<char>(value >> 24)};
    out.write(bytes, 4);
}

void put_float_le(std::ostream& out, double value)
{
    float f = static_cast<float>(value);
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    put_uint32_le(out, bits);
}

// The "  read vertex " lines of binary records, one per corner with the
// vertex's printed form "[x, y, z, 1]". A file has millions of them: they are
// gathered and written a block at a time, with no stream formatting, and a
// mesh repeats each corner in about six triangles, so the text of recent
// corners is kept by their bytes and not formatted again. The table is
// larger than the caches, so the reader asks for a corner's slot
// (prefetch) some records before it adds the corner.
class CornerLines {
public:
    ~CornerLines() { flush(); }

    void prefetch(const unsigned char* xyz) const { __builtin_prefetch(&entries[slot_of(xyz)]); }

    // Adds the line of the corner whose three float32 are at xyz; position
    // holds them widened, with w = 1.
    void add(const unsigned char* xyz, const Vector& position)
    {
        Entry& entry = entries[slot_of(xyz)];
        if (entry.length == 0 || std::memcmp(entry.corner, xyz, sizeof entry.corner) != 0) {
            std::memcpy(entry.corner, xyz, sizeof entry.corner);
            char text[kVectorTextSize];
            const char* end = print_default(text, position);
            assert(std::memcmp(end - kTailSize, kTail, kTailSize) == 0);
            // "[" x ", " y ", " z ", 1]": the entry keeps x to z.
            entry.length = static_cast<uint8_t>(end - text - 1 - kTailSize);
            std::memcpy(entry.text, text + 1, entry.length);
        }
        if (used + kLongestLine > sizeof pending)
            flush();
        char* at = pending + used;
        std::memcpy(at, kLead, kLeadSize);
        std::memcpy(at + kLeadSize, entry.text, entry.length);
        std::memcpy(at + kLeadSize + entry.length, kTail, kTailSize);
        std::memcpy(at + kLeadSize + entry.length + kTailSize, "]\n", 2);
        used += kLeadSize + entry.length + kTailSize + 2;
    }

    // Writes the lines gathered so far; before anything else is printed.
    void flush()
    {
        std::cout.write(pending, static_cast<std::streamsize>(used));
        used = 0;
    }

private:
    static constexpr char kLead[] = "  read vertex V[[";
    static constexpr size_t kLeadSize = sizeof kLead - 1;
    static constexpr char kTail[] = ", 1]";
    static constexpr size_t kTailSize = sizeof kTail - 1;
    // Three numbers of at most 13 characters and their two separators.
    static constexpr size_t kLongestText = 3 * 13 + 2 * 2;
    static_assert(kLongestText == kVectorTextSize - 2 - 13 - 2, "print_default less its brackets and w");
    static constexpr size_t kLongestLine = kLeadSize + kLongestText + kTailSize + 2;
    static constexpr size_t kEntries = 16384;  // a power of two
    // One cache line: a lookup costs one miss.
    struct alignas(64) Entry {
        unsigned char corner[12];
        uint8_t length = 0;  // 0: empty
        char text[kLongestText];
    };
    static_assert(sizeof(Entry) == 64, "an entry fills one cache line");

    static size_t slot_of(const unsigned char* xyz)
    {
        uint32_t bits[3];
        std::memcpy(bits, xyz, sizeof bits);
        const uint32_t hash = (bits[0] * 0x9e3779b1u) ^ (bits[1] * 0x85ebca77u) ^ (bits[2] * 0xc2b2ae3du);
        return (hash ^ hash >> 15) & (kEntries - 1);
    }

    std::vector<Entry> entries = std::vector<Entry>(kEntries);
    char pending[64 << 10];
    size_t used = 0;
};

bool is_finite(const Vector& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The corners of the facets, numbered in file order as faces refer to them;
// a refused corner (not finite) makes no vertex. While none is refused and
// the mesh had no vertices, a corner's number is its mesh index, so the
// millions of corners of a large file need no map from one to the other.
class Corners {
public:
    explicit Corners(Mesh& mesh) : mesh(mesh), base(static_cast<int>(mesh.vertices.size())) {}

    // Adds the corner's vertex unless refused; returns its number.
    int add(const Vector& position)
    {
        const int number = next_number++;
        if (is_finite(position)) {
            mesh.add_vertex(Vertex(position));
        } else {
            report_refused_vertex(number, position.x, position.y, position.z);
            refused.push_back(number);
        }
        return number;
    }

    bool numbers_are_indices() const { return base == 0 && refused.empty(); }

    // Number -> mesh index, -1 for a refused corner.
    std::vector<int> index_map() const
    {
        std::vector<int> map(static_cast<size_t>(next_number));
        int kept = base;
        auto next_refused = refused.begin();
        for (int number = 0; number < next_number; number++) {
            if (next_refused != refused.end() && *next_refused == number) {
                map[number] = -1;
                ++next_refused;
            } else {
                map[number] = kept++;
            }
        }
        return map;
    }

private:
    Mesh& mesh;
    const int base;
    int next_number = 0;
    std::vector<int> refused;  // ascending
};

// Reads up to count records into faces of the mesh; returns how many were read.
uint32_t read_records(std::istream& in, uint32_t count, Mesh& mesh, Corners& corners)
{
    // Read a block at a time, so a count beyond the file's end costs
    // nothing; a record cut short adds nothing.
    constexpr uint32_t kBlockRecords = 1024;
    // Records ahead whose corners are prefetched.
    constexpr uint32_t kAhead = 8;
    std::vector<unsigned char> block(size_t(kBlockRecords) * kRecordSize);
    auto lines = std::make_unique<CornerLines>();
    uint32_t nr_read = 0;
    while (nr_read < count && in) {
        const uint32_t wanted = std::min(count - nr_read, kBlockRecords);
        in.read(reinterpret_cast<char*>(block.data()), std::streamsize(wanted) * kRecordSize);
        meter_bytes_read(in.gcount());
        const auto records = static_cast<uint32_t>(in.gcount() / kRecordSize);
        for (uint32_t r = 0; r < records; r++) {
            const unsigned char* record = block.data() + size_t(r) * kRecordSize;
            if (r + kAhead < records)
                for (int corner = 0; corner < 3; corner++)
                    lines->prefetch(record + kAhead * kRecordSize + 12 + 12 * corner);
            Face face;
            for (int corner = 0; corner < 3; corner++) {
                const unsigned char* xyz = record + 12 + 12 * corner;
                const Vector position(float_le(xyz), float_le(xyz + 4), float_le(xyz + 8));
                lines->add(xyz, position);
                // A refused vertex is reported right after its line.
                if (!is_finite(position))
                    lines->flush();
                face.vertex_indices.push_back(corners.add(position));
            }
            mesh.add_face(std::move(face));
        }
        nr_read += records;
    }
    return nr_read;
}

// Makes room for needed more records in a list of an ASCII file, projected
// from the share of its text read so far (0 to 1), so that a list of
// millions of records is copied once or twice as it grows and not at every
// doubling.
template <typename List>
void make_room(List& list, size_t needed, double share_read)
{
    const size_t size = list.size();
    if (size + needed <= list.capacity())
        return;
    // Doubling until the share read says enough of the whole; then the
    // projection, which a file of even facets meets in one step. Its 2%
    // margin is reserved but faulted in only if the file needs it.
    constexpr size_t kProjectFrom = 65536;
    const size_t projected = share_read > 0 ? size_t(double(size) / share_read) : 0;
    if (size < kProjectFrom) {
        reserve_and_populate(list, 2 * size + needed + 1024);
        return;
    }
    reserve_and_populate(list, std::max(projected + projected / 50, size + size / 16 + needed),
                         std::max(projected, size + needed));
}

// Tokenfile with in-place fast paths for the text nearly every ASCII STL
// file holds: plain separators, keywords and decimal numbers, each ending
// before the next refill. A fast path either leaves the file as its
// Tokenfile twin would, or takes nothing and leaves the token to the twin
// (comments, the end of the text, a token across a refill, long or unusual
// tokens), so both read the same tokens with the same lines and messages.
//
// Scans may look past the refill point, never past the buffer: the buffer
// holds buffer_size / 2 characters beyond it or a 0 that ends the text,
// which stops every scan, and no scan past it runs for longer than a token.
class StlText : public Tokenfile {
public:
    // The characters to take for a token, separators before it included,
    // and the '\n' among them; count 0: no fast path, the twin must read it.
    struct Ahead {
        int count = 0;
        int newlines = 0;
    };

    // The word get_token(token, 0) would read next, in place: an identifier
    // word after plain separators.
    Ahead word_ahead(std::string_view& word) const
    {
        const char* text = unread_text();
        const int room = characters_before_refill();
        Ahead ahead;
        const int start = separators_ahead(text, room, ahead.newlines);
        if (start == room || !is_identifier_char(text[start]) || is_special_char(text[start]))
            return {};
        int n = start + 1;
        while (is_identifier_char(text[n]) && n - start < token_size)
            n++;
        // The character after the word is read too, so it must lie before the refill.
        if (n >= room || n - start >= token_size)
            return {};
        word = std::string_view(text + start, static_cast<size_t>(n - start));
        ahead.count = n;
        return ahead;
    }

    // What read_number then atof_value give for the next number, when it is
    // plain decimal text, [+-]digits[.digits][(e|E)[+-]digits] with at least
    // one digit before the exponent, ending before the refill.
    Ahead number_ahead(double& value) const
    {
        const char* text = unread_text();
        const int room = characters_before_refill();
        Ahead ahead;
        const int start = separators_ahead(text, room, ahead.newlines);
        const char* end = plain_decimal(text + start, value);
        // read_number takes the whole run of number characters.
        if (!end || end - text >= room || (*end != 0 && is_number_char(*end)))
            return {};
        ahead.count = static_cast<int>(end - text);
        return ahead;
    }

    // Takes what word_ahead or number_ahead counted, leaving the file as
    // get_token or read_number would: the character after the token is the
    // current one, unread.
    void take(Ahead ahead)
    {
        take_characters(ahead.count, ahead.newlines);
        current_char = peek_char();
        error = 0;
    }

private:
    // The run of separators skip_separators_and_comments would pass over in place.
    int separators_ahead(const char* text, int room, int& newlines) const
    {
        int n = 0;
        while (n < room && text[n] != 0 && is_separator(text[n])) {
            newlines += text[n] == '\n';
            n++;
        }
        return n;
    }

    // The end of the plain decimal at p and its value, when it converts
    // exactly the cheap way: at most 19 digits making at most 2^53, scaled
    // by at most 10^22. Both factors are then exact doubles and one division
    // or product is correctly rounded, as from_chars and the C library
    // round. Else null.
    static const char* plain_decimal(const char* p, double& value)
    {
        static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                             1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                             1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        constexpr int kMaxPower = 22;
        constexpr int kMaxDigits = 19;  // 10^19 - 1 fits 64 bits
        constexpr int kMaxExponentDigits = 3;
        const bool negative = *p == '-';
        if (*p == '+' || *p == '-')
            p++;
        uint64_t mantissa = 0;
        int digits = 0;
        int exponent = 0;
        for (; is_digit(*p) && digits <= kMaxDigits; p++, digits++)
            mantissa = mantissa * 10 + uint64_t(*p - '0');
        if (*p == '.') {
            for (p++; is_digit(*p) && digits <= kMaxDigits; p++, digits++, exponent--)
                mantissa = mantissa * 10 + uint64_t(*p - '0');
        }
        if (digits == 0 || digits > kMaxDigits || mantissa > uint64_t(1) << 53)
            return nullptr;
        if (*p == 'e' || *p == 'E') {
            p++;
            const bool negative_exponent = *p == '-';
            if (*p == '+' || *p == '-')
                p++;
            int written = 0;
            int exponent_digits = 0;
            for (; is_digit(*p) && exponent_digits <= kMaxExponentDigits; p++, exponent_digits++)
                written = written * 10 + (*p - '0');
            if (exponent_digits == 0 || exponent_digits > kMaxExponentDigits)
                return nullptr;
            exponent += negative_exponent ? -written : written;
        }
        if (exponent < -kMaxPower || exponent > kMaxPower)
            return nullptr;
        const double magnitude =
            exponent < 0 ? double(mantissa) / kPowers[-exponent] : double(mantissa) * kPowers[exponent];
        value = negative ? -magnitude : magnitude;
        return p;
    }

    static bool is_digit(char c) { return c >= '0' && c <= '9'; }
};

// A number of an ASCII file, through single precision.
double read_float(StlText& file)
{
    double value;
    if (const StlText::Ahead ahead = file.number_ahead(value); ahead.count) {
        file.take(ahead);
        return static_cast<float>(value);
    }
    char text[Tokenfile::token_size] = "";
    file.read_number(text);
    return static_cast<float>(atof_value(text));
}

// Tokenfile::get_token(token, 0); the token read, valid until the next read.
std::string_view read_token(StlText& file, char* token)
{
    std::string_view word;
    if (const StlText::Ahead ahead = file.word_ahead(word); ahead.count) {
        file.take(ahead);
        return word;
    }
    file.get_token(token, 0);
    return token;
}

// Tokenfile::expect_token(keyword): any other token is reported.
void expect_keyword(StlText& file, const char* keyword)
{
    std::string_view word;
    const StlText::Ahead ahead = file.word_ahead(word);
    if (ahead.count && word == keyword)
        file.take(ahead);
    else
        file.expect_token(keyword);
}

// The composed name of a split file, with every '/' made '_'.
std::string split_file_name(const std::string& base, int index, int level, int counter,
                            const std::string& name)
{
    std::string composed = base + "_" + std::to_string(index) + "_L" + std::to_string(level) + "_" +
                           std::to_string(counter) + "_" + name + ".stl";
    std::replace(composed.begin(), composed.end(), '/', '_');
    return composed;
}

}  // namespace

StlMeshFile::StlMeshFile(Mesh* mesh, const std::string& file_name) : MeshFile(mesh, file_name) {}

int StlMeshFile::load()
{
    std::cout << "StlMeshFile::load(" << printable_text(file_name) << ")" << std::endl;
    // The model is only read: a read-only file must load.
    std::ifstream probe(file_name, std::ios::in | std::ios::binary);
    if (!probe) {
        std::cout << "  could not open file" << std::endl;
        return 0;
    }
    char header[6] = {};
    probe.read(header, 5);
    probe.close();
    std::cout << "read from header [" << header << "]" << std::endl;
    std::cout << "type_was_set [" << (type_was_set ? 1 : 0) << "]" << std::endl;
    if (!type_was_set) {
        if (std::memcmp(header, "solid", 5) == 0) {
            std::cout << "  setting type to ASCII" << std::endl;
            is_binary = 0;
        } else {
            std::cout << "  setting type to BINARY" << std::endl;
            is_binary = 1;
        }
    }
    return is_binary ? load_binary(file_name) : load_ascii(file_name);
}

int StlMeshFile::load_ascii(const std::string& name)
{
    std::cout << "StlMeshFile::load_ascii(" << printable_text(name) << ")" << std::endl;
    StlText file;
    if (!file.open(name)) {
        std::cout << "Error opening [" << printable_text(name) << "]" << std::endl;
        return 0;
    }
    mesh->clear();
    file.start_reading();
    const size_t first_face = mesh->faces.size();
    Corners corners(*mesh);
    std::error_code error;
    uintmax_t file_size = std::filesystem::file_size(name, error);
    if (error)
        file_size = 0;
    char token[Tokenfile::token_size];
    while (file.current_char != 0) {
        if (read_token(file, token) != "facet" || read_token(file, token) != "normal")
            continue;
        for (int k = 0; k < 3; k++)
            read_float(file);  // the face keeps the normal its constructor gives
        expect_keyword(file, "outer");
        expect_keyword(file, "loop");
        const double share_read = file_size ? double(file.text_bytes) / double(file_size) : 0.0;
        make_room(mesh->faces, 1, share_read);
        Face face;
        for (;;) {
            const std::string_view word = read_token(file, token);
            if (word == "endloop" || (word.empty() && file.current_char == 0))
                break;
            double x = read_float(file);
            double y = read_float(file);
            double z = read_float(file);
            make_room(mesh->vertices, 1, share_read);
            face.vertex_indices.push_back(corners.add(Vector(x, y, z)));
        }
        mesh->add_face(std::move(face));
        expect_keyword(file, "endfacet");
    }
    file.close();
    if (!corners.numbers_are_indices())
        resolve_vertex_indices(corners.index_map(), static_cast<int>(first_face));
    return 1;
}

int StlMeshFile::load_binary(const std::string& name)
{
    std::cout << "StlMeshFile::load_binary(" << printable_text(name) << ")" << std::endl;
    std::ifstream in(name, std::ios::in | std::ios::binary);
    unsigned char head[kHeaderSize + kCountSize];
    bool have_count = in && in.read(reinterpret_cast<char*>(head), sizeof head);
    uint32_t count = have_count ? uint32_le(head + kHeaderSize) : 0;
    std::cout << "  will read " << count << " triangles" << std::endl;

    const size_t first_face = mesh->faces.size();
    // Room for the records the file holds, never for more than its count.
    std::error_code error;
    const uintmax_t file_size = std::filesystem::file_size(name, error);
    if (have_count && !error && file_size > kHeaderSize + kCountSize) {
        const size_t records =
            std::min<uintmax_t>(count, (file_size - kHeaderSize - kCountSize) / kRecordSize);
        reserve_and_populate(mesh->vertices, mesh->vertices.size() + 3 * records);
        reserve_and_populate(mesh->faces, first_face + records);
    }
    Corners corners(*mesh);
    const uint32_t nr_read = have_count ? read_records(in, count, *mesh, corners) : 0;
    if (nr_read < count)
        std::cout << "  error: the file ends after " << nr_read << " of " << count << " triangles"
                  << std::endl;
    std::cout << "read " << nr_read << " triangles" << std::endl;
    in.close();
    if (!corners.numbers_are_indices())
        resolve_vertex_indices(corners.index_map(), static_cast<int>(first_face));
    return 1;
}

void StlMeshFile::save()
{
    std::cout << "StlMeshFile::save(" << printable_text(file_name) << ")" << std::endl;
    size_t dot = file_name.rfind('.');
    std::string base = dot == std::string::npos ? file_name : file_name.substr(0, dot);
    std::cout << "  filename [" << base << "]" << std::endl;
    if (is_binary) {
        std::cout << "  STL file type: BINARY" << std::endl;
        save_binary(base);
    } else {
        std::cout << "  STL file type: ASCII" << std::endl;
        save_ascii(base);
    }
}

void StlMeshFile::save_binary(const std::string& base)
{
    std::cout << "StlMeshFile::save_binary" << std::endl;
    std::ofstream out(base + ".stl", std::ios::out | std::ios::binary | std::ios::trunc);
    if (!out) {
        std::cout << "  could not create file" << std::endl;
        return;
    }
    const char zeros[kHeaderSize] = {};
    out.write(zeros, kHeaderSize);
    mesh->triangulate();

    uint32_t count = 0;
    for (const Face& face : mesh->faces)
        if (!face.removed && face.nr_vertices() == 3)
            count++;
    put_uint32_le(out, count);

    int written = 0;
    for (const Face& face : mesh->faces) {
        if (face.removed)
            continue;
        if (face.nr_vertices() != 3) {
            std::cout << "  skipping face with " << face.nr_vertices() << " vertices" << std::endl;
            continue;
        }
        for (double c : {face.normal.x, face.normal.y, face.normal.z})
            put_float_le(out, c);
        for (int index : face.vertex_indices) {
            const Vector& p = mesh->vertices[index].position;
            for (double c : {p.x, p.y, p.z})
                put_float_le(out, c);
        }
        out.write("\0\0", 2);
        written++;
    }
    std::cout << "wrote " << written << " faces" << std::endl;
    out.close();
}

void StlMeshFile::save_ascii(const std::string& base)
{
    std::cout << "StlMeshFile::save_ascii" << std::endl;
    // One running number per level for the names of split files; a level
    // that no face has starts from 0 like any other.
    std::map<int, int> counters;

    if (split_levels) {
        std::cout << "  writing to " << mesh->def_name_groups.size() << " separate files"
                  << std::endl;
        for (size_t i = 0; i < mesh->def_name_groups.size(); i++) {
            const DefNameGroup& group = mesh->def_name_groups[i];
            if (group.depth < min_level) {
                std::cout << ">>> skipping [" << group.name << "] because its level is "
                          << group.depth << " < " << min_level << std::endl;
                continue;
            }
            std::string name = split_file_name(base, static_cast<int>(i), group.depth,
                                               counters[group.depth]++, group.name);
            std::unique_ptr<std::ofstream> out = create_file(name);
            if (!out)
                return;
            *out << std::fixed;
            write_group(*out, group.first_face, group.last_face);
            out->close();
        }
    } else if (split_groups) {
        int count = mesh->count_def_groups();
        std::cout << "  writing to up to " << count << " separate files" << std::endl;
        for (int i = 0; i < count; i++) {
            int level = -1;
            for (const Face& face : mesh->faces)
                if (face.def_group == i) {
                    level = face.depth;
                    break;
                }
            std::string group_name =
                i < static_cast<int>(mesh->def_names.size()) ? mesh->def_names[i] : "no_name";
            std::string name = split_file_name(base, i, level, counters[level]++, group_name);
            std::unique_ptr<std::ofstream> out = create_file(name);
            if (!out)
                return;
            *out << std::fixed;
            write_group(*out, i);
            out->close();
        }
    } else {
        std::unique_ptr<std::ofstream> out = create_file(file_name);
        if (!out)
            return;
        *out << std::fixed;
        write_group(*out, -1);
        out->close();
    }
}

void StlMeshFile::write_facet(std::ostream& out, const Face& face)
{
    out << "facet normal " << face.normal.x << " " << face.normal.y << " " << face.normal.z << "\n";
    out << "  outer loop\n";
    for (int index : face.vertex_indices) {
        const Vector& p = mesh->vertices[index].position;
        out << "    vertex " << p.x << " " << p.y << " " << p.z << "\n";
    }
    out << "  endloop\n";
    out << "endfacet\n";
}

void StlMeshFile::write_group(std::ostream& out, int group)
{
    std::string name = "no_name";
    if (static_cast<unsigned>(group) < mesh->def_names.size()) {
        name = mesh->def_names[group];
        if (static_cast<size_t>(group) < mesh->def_name_flags.size())
            mesh->def_name_flags[group] = 1;
    }
    std::cout << "StlMeshFile::write_group(out, " << group << "), name [" << printable_text(name) << "]"
              << std::endl;
    out << "solid " << mesh->name << "\n";
    int written = 0;
    for (const Face& face : mesh->faces) {
        if (face.removed || (group != -1 && face.def_group != group) || face.depth < min_level)
            continue;
        write_facet(out, face);
        written++;
    }
    out << "endsolid " << mesh->name << "\n";
    std::cout << "wrote " << written << " faces" << std::endl;
}

void StlMeshFile::write_group(std::ostream& out, int first, int last)
{
    std::cout << "StlMeshFile::write_group(out, " << first << ", " << last << ")" << std::endl;
    out << "solid " << mesh->name << "\n";
    int written = 0;
    const int nr_faces = static_cast<int>(mesh->faces.size());
    for (int i = std::max(first, 0); i <= last && i < nr_faces; i++) {
        if (mesh->faces[i].removed)
            continue;
        write_facet(out, mesh->faces[i]);
        written++;
    }
    out << "endsolid " << mesh->name << "\n";
    std::cout << "wrote " << written << " faces" << std::endl;
}
