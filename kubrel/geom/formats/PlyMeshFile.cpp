#include "geom/formats/PlyMeshFile.h"

#include "process/work_meter.h"
#include "file/printable_text.h"

#include "geom/Mesh.h"
#include "geom/RecordAllocator.h"
#include "geom/formats/MeshFileSettings.h"
#include "geom/formats/VertexNumbering.h"
#include "math/Matrix.h"
#include "math/Timer.h"
#include "process/exit_program.h"
#include "ply/ply_trallo.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <vector>

namespace {

// Records exchanged with the PLY library, with the descriptions that map a
// property onto a field.

struct VertexRecord {
    float x, y, z, s, t;
    uint8_t red, green, blue;
};

const PlyPropertyDesc kVertexProps[] = {
    {"x", PLY_FLOAT32, PLY_FLOAT32, offsetof(VertexRecord, x), PLY_SCALAR, 0, 0, 0},
    {"y", PLY_FLOAT32, PLY_FLOAT32, offsetof(VertexRecord, y), PLY_SCALAR, 0, 0, 0},
    {"z", PLY_FLOAT32, PLY_FLOAT32, offsetof(VertexRecord, z), PLY_SCALAR, 0, 0, 0},
    {"s", PLY_FLOAT32, PLY_FLOAT32, offsetof(VertexRecord, s), PLY_SCALAR, 0, 0, 0},
    {"t", PLY_FLOAT32, PLY_FLOAT32, offsetof(VertexRecord, t), PLY_SCALAR, 0, 0, 0},
    {"red", PLY_UINT8, PLY_UINT8, offsetof(VertexRecord, red), PLY_SCALAR, 0, 0, 0},
    {"green", PLY_UINT8, PLY_UINT8, offsetof(VertexRecord, green), PLY_SCALAR, 0, 0, 0},
    {"blue", PLY_UINT8, PLY_UINT8, offsetof(VertexRecord, blue), PLY_SCALAR, 0, 0, 0},
};

// The count is held in 32 bits, so faces of more than 255 vertices keep all
// of them; the count type in a written file fits the largest face.
struct FaceRecord {
    int32_t nr_vertices;
    int32_t* vertex_indices;
    int32_t segment_id, material_id, texture_id;
};

const PlyPropertyDesc kFaceProps[] = {
    {"vertex_indices", PLY_INT32, PLY_INT32, offsetof(FaceRecord, vertex_indices), PLY_LIST,
     PLY_UINT8, PLY_INT32, offsetof(FaceRecord, nr_vertices)},
    {"segment_id", PLY_INT32, PLY_INT32, offsetof(FaceRecord, segment_id), PLY_SCALAR, 0, 0, 0},
    {"material_id", PLY_INT32, PLY_INT32, offsetof(FaceRecord, material_id), PLY_SCALAR, 0, 0, 0},
    {"texture_id", PLY_INT32, PLY_INT32, offsetof(FaceRecord, texture_id), PLY_SCALAR, 0, 0, 0},
};

// The face scalars, for reading: the list goes by one of several names.
const PlyPropertyDesc kFaceScalarProps[] = {kFaceProps[1], kFaceProps[2], kFaceProps[3]};

// Each colour list keeps its own count, so a list shorter than four values is
// known as such and never read past its end.
struct MaterialRecord {
    int8_t ambient_count;
    float* ambient;
    int8_t diffuse_count;
    float* diffuse;
    int8_t emissive_count;
    float* emissive;
    float shininess;
    int8_t specular_count;
    float* specular;
    float transparency;
};

const PlyPropertyDesc kMaterialProps[] = {
    {"ambient", PLY_FLOAT32, PLY_FLOAT32, offsetof(MaterialRecord, ambient), PLY_LIST, PLY_INT8,
     PLY_INT8, offsetof(MaterialRecord, ambient_count)},
    {"diffuse", PLY_FLOAT32, PLY_FLOAT32, offsetof(MaterialRecord, diffuse), PLY_LIST, PLY_INT8,
     PLY_INT8, offsetof(MaterialRecord, diffuse_count)},
    {"emissive", PLY_FLOAT32, PLY_FLOAT32, offsetof(MaterialRecord, emissive), PLY_LIST, PLY_INT8,
     PLY_INT8, offsetof(MaterialRecord, emissive_count)},
    {"shininess", PLY_FLOAT32, PLY_FLOAT32, offsetof(MaterialRecord, shininess), PLY_SCALAR, 0, 0,
     0},
    {"specular", PLY_FLOAT32, PLY_FLOAT32, offsetof(MaterialRecord, specular), PLY_LIST, PLY_INT8,
     PLY_INT8, offsetof(MaterialRecord, specular_count)},
    {"transparency", PLY_FLOAT32, PLY_FLOAT32, offsetof(MaterialRecord, transparency), PLY_SCALAR,
     0, 0, 0},
};

struct TextureTransformRecord {
    int8_t count;
    float* values;
};

const PlyPropertyDesc kTextureTransformProps[] = {
    {"elements", PLY_FLOAT32, PLY_FLOAT32, offsetof(TextureTransformRecord, values), PLY_LIST,
     PLY_INT8, PLY_INT8, offsetof(TextureTransformRecord, count)},
};

struct SegmentRecord {
    int32_t parent_id;
    uint8_t name_length;
    uint8_t* name;
};

const PlyPropertyDesc kSegmentProps[] = {
    {"parent_id", PLY_INT32, PLY_INT32, offsetof(SegmentRecord, parent_id), PLY_SCALAR, 0, 0, 0},
    {"name", PLY_UINT8, PLY_UINT8, offsetof(SegmentRecord, name), PLY_LIST, PLY_UINT8, PLY_UINT8,
     offsetof(SegmentRecord, name_length)},
};

// Segment ids that the segment table can hold.
constexpr int kMaxSegments = 100000;

// Number of values a list surely holds when its count came back in an int8:
// the true count is not negative and has the stored value as its low byte,
// so a negative stored value means at least 128.
int values_held(int8_t stored_count, int wanted)
{
    return stored_count < 0 ? wanted : std::min<int>(stored_count, wanted);
}

float clamped_colour(float c)
{
    return std::isnan(c) ? 0.0f : std::clamp(c, 0.0f, 1.0f);
}

// The first values of a list into four colour components; components the list
// lacks keep their defaults.
void take_colour(float (&colour)[4], const float* values, int8_t count)
{
    int n = values ? values_held(count, 4) : 0;
    for (int k = 0; k < n; k++)
        colour[k] = values[k];
    for (float& c : colour)
        c = clamped_colour(c);
}

// Requests every property of the current element whose name one of the
// descriptions has. A property of that name but of another kind (a scalar
// where a list is wanted, say) is reported and left to be read and dropped:
// its values do not fit the record's field.
template <size_t N>
void request_known_properties(PlyHandle* ply, const char* element_name, PlyPropertyDesc** props,
                              int nr_props, const PlyPropertyDesc (&known)[N])
{
    const int nr_known = static_cast<int>(N);
    static const char* const kKindNames[] = {"scalar", "list", "string"};
    for (int i = 0; i < nr_props; i++)
        for (int k = 0; k < nr_known; k++) {
            if (std::strcmp(props[i]->name, known[k].name) != 0)
                continue;
            if (props[i]->kind == known[k].kind)
                request_property_ply(ply, &known[k]);
            else
                std::cout << "  error: property [" << printable_text(props[i]->name) << "] of element ["
                          << printable_text(element_name) << "] is not a " << kKindNames[known[k].kind]
                          << ", skipping it" << std::endl;
        }
}

int count_named(PlyPropertyDesc** props, int nr_props, std::initializer_list<const char*> names)
{
    int count = 0;
    for (int i = 0; i < nr_props; i++)
        for (const char* name : names)
            if (std::strcmp(props[i]->name, name) == 0)
                count++;
    return count;
}

// Frees the copies of an element's descriptions.
struct DescriptionsGuard {
    PlyPropertyDesc** props = nullptr;
    int count = 0;
    ~DescriptionsGuard()
    {
        if (!props)
            return;
        for (int i = 0; i < count; i++) {
            release_memory_ply(const_cast<char*>(props[i]->name));
            release_memory_ply(props[i]);
        }
        release_memory_ply(props);
    }
};

// The name with its first ".ply" replaced, or with the replacement appended
// when it has none.
std::string replace_ply_extension(const std::string& name, const std::string& replacement)
{
    std::string result = name;
    size_t at = result.find(".ply");
    if (at == std::string::npos)
        return result + replacement;
    return result.replace(at, 4, replacement);
}

// Names under which files store the face lists; the first one an element
// has is read.
const char* const kFaceListNames[] = {"vertex_indices", "vertex_index"};

// Closes the stream and frees the handle when load leaves, also early or
// when the program stops inside the library by an exception (the fuzz
// targets do that).
struct PlyGuard {
    FILE* stream;
    PlyHandle* ply = nullptr;
    ~PlyGuard()
    {
        if (ply)
            close_ply(ply);
        else if (stream)
            std::fclose(stream);
    }
};

// Runs its function when the scope ends, also when a stop unwinds it (the
// fuzz targets stop by exception), so lists read into a record are freed.
template <typename F>
struct AtScopeEnd {
    F f;
    ~AtScopeEnd() { f(); }
};
template <typename F>
AtScopeEnd(F) -> AtScopeEnd<F>;

// What the elements of one file share while it is read.
struct LoadState {
    PlyHandle* ply = nullptr;
    Mesh* mesh = nullptr;
    VertexNumbering numbering;
    int nr_materials = 0;
    int last_segment = -1;
    std::vector<char> segment_flags;
};

// One element of the file as the library describes it.
struct ElementInfo {
    const char* name;
    int count;
    PlyPropertyDesc** props;
    int nr_props;
};

// How many instances of the element the rest of the file can hold, each
// taking at least a byte per property value (binary: its size; ASCII: a
// digit and a separator): room made for them is never more than the file
// can fill, whatever count the header gives.
size_t instances_that_fit(const PlyHandle* ply, const ElementInfo& element)
{
    size_t least = 0;
    for (int i = 0; i < element.nr_props; i++) {
        const PlyPropertyDesc* prop = element.props[i];
        const int type = prop->kind == PLY_SCALAR ? prop->external_type : prop->count_external_type;
        least += ply->file_type == PLY_ASCII ? 2 : size_t(std::max(size_of_type_ply(type), 1));
    }
    struct stat status;
    const long at = std::ftell(ply->stream);
    if (least == 0 || at < 0 || fstat(fileno(ply->stream), &status) != 0 || status.st_size < at)
        return 0;
    return std::min(size_t(std::max(element.count, 0)), size_t(status.st_size - at) / least);
}

void load_vertices(LoadState& state, const ElementInfo& element)
{
    // Room in one step: lists of millions of records are not copied as they grow.
    const size_t fit = instances_that_fit(state.ply, element);
    reserve_and_populate(state.mesh->vertices, state.mesh->vertices.size() + fit);
    state.numbering.map.reserve(state.numbering.map.size() + fit);
    int nr_colours = count_named(element.props, element.nr_props, {"red", "green", "blue"});
    request_known_properties(state.ply, element.name, element.props, element.nr_props, kVertexProps);
    std::cout << "load_vcg_colours: " << nr_colours << std::endl;
    if (nr_colours != 0 && nr_colours != 3)
        std::cout << "  error: encountered only " << nr_colours << " fields of (red, green, blue)"
                  << std::endl;
    // Texture coordinates and colours are read with the vertex and dropped:
    // the mesh has no place for them.
    for (int j = 0; j < element.count; j++) {
        VertexRecord record{};
        ply_get_element(state.ply, &record);
        state.numbering.add(*state.mesh, record.x, record.y, record.z);
    }
}

// Requests the first list among the face-list names; false when the element
// has none. A scalar or string of such a name is reported and left to be
// read and dropped.
bool request_face_list(PlyHandle* ply, const ElementInfo& element)
{
    bool found = false;
    for (int i = 0; i < element.nr_props; i++) {
        const PlyPropertyDesc* prop = element.props[i];
        for (const char* name : kFaceListNames) {
            if (std::strcmp(prop->name, name) != 0)
                continue;
            if (prop->kind != PLY_LIST) {
                std::cout << "  error: property [" << printable_text(prop->name) << "] of element ["
                          << printable_text(element.name) << "] is not a list, skipping it" << std::endl;
            } else if (!found) {
                PlyPropertyDesc desc = kFaceProps[0];
                desc.name = name;
                request_property_ply(ply, &desc);
                found = true;
            }
        }
    }
    return found;
}

void load_faces(LoadState& state, const ElementInfo& element)
{
    if (!request_face_list(state.ply, element))
        std::cout << "  warning: element [" << printable_text(element.name) << "] has no list named "
                  << kFaceListNames[0] << " or " << kFaceListNames[1]
                  << ", its faces get no vertices" << std::endl;
    request_known_properties(state.ply, element.name, element.props, element.nr_props,
                             kFaceScalarProps);
    reserve_and_populate(state.mesh->faces, state.mesh->faces.size() + instances_that_fit(state.ply, element));
    for (int j = 0; j < element.count; j++) {
        FaceRecord record{};
        AtScopeEnd release{[&] { release_memory_ply(record.vertex_indices); }};
        ply_get_element(state.ply, &record);
        Face face;
        if (record.vertex_indices)
            face.vertex_indices.assign(record.vertex_indices,
                                        record.vertex_indices + std::max(record.nr_vertices, 0));
        if (segment_mode) {
            if (record.segment_id != state.last_segment)
                std::cout << "  found segment id " << record.segment_id << std::endl;
            face.def_group = record.segment_id;
            if (record.segment_id >= 0 && record.segment_id < kMaxSegments)
                state.segment_flags[record.segment_id] = 1;
            state.last_segment = record.segment_id;
        }
        if (material_mode && (record.material_id < 0 || record.material_id >= state.nr_materials))
            std::cout << "Error, material id for face " << j << " out of range: "
                      << record.material_id << " (" << state.nr_materials << " materials)"
                      << std::endl;
        state.mesh->add_face(std::move(face));
    }
}

void load_materials(LoadState& state, const ElementInfo& element)
{
    state.nr_materials = element.count;
    if (element.count == 0)
        return;
    request_known_properties(state.ply, element.name, element.props, element.nr_props,
                             kMaterialProps);
    for (int j = 0; j < element.count; j++) {
        MaterialRecord record{};
        AtScopeEnd release{[&] {
            for (float* values : {record.ambient, record.diffuse, record.emissive, record.specular})
                release_memory_ply(values);
        }};
        auto material = std::make_unique<MeshMaterial>();
        record.shininess = material->shininess;
        record.transparency = material->transparency;
        ply_get_element(state.ply, &record);
        std::cout << "reading material " << j << std::endl;
        take_colour(material->ambient, record.ambient, record.ambient_count);
        take_colour(material->diffuse, record.diffuse, record.diffuse_count);
        take_colour(material->emissive, record.emissive, record.emissive_count);
        take_colour(material->specular, record.specular, record.specular_count);
        material->shininess = record.shininess;
        material->transparency = record.transparency;
        state.mesh->add_material(material.release());
    }
    std::cout << "read " << state.mesh->materials.size() << " materials" << std::endl;
}

void load_texture_transforms(LoadState& state, const ElementInfo& element)
{
    request_known_properties(state.ply, element.name, element.props, element.nr_props,
                             kTextureTransformProps);
    for (int j = 0; j < element.count; j++) {
        TextureTransformRecord record{};
        AtScopeEnd release{[&] { release_memory_ply(record.values); }};
        ply_get_element(state.ply, &record);
        std::cout << "reading texture transform " << j << std::endl;
        Matrix* transform = new Matrix(4);
        int values = record.values ? values_held(record.count, 16) : 0;
        for (int k = 0; k < values; k++)
            transform->m[k] = record.values[k];
        state.mesh->add_texture_transform(transform);
    }
    std::cout << "read " << element.count << " texture transforms" << std::endl;
}

// Reads and drops every instance of an element of scalars; an element with a
// list or a string cannot be stepped over and ends the program.
void skip_element(LoadState& state, const ElementInfo& element)
{
    std::cout << "skipping " << element.count << " instances of element " << printable_text(element.name)
              << std::endl;
    int size = 0;
    for (int k = 0; k < element.nr_props; k++) {
        if (element.props[k]->kind != PLY_SCALAR) {
            std::cout << "  error: one of the properties is a list, no code here yet to "
                         "properly skip this element"
                      << std::endl;
            exit_program(1);
        }
        size += size_of_type_ply(element.props[k]->external_type);
    }
    std::cout << "  single element size: " << size << " bytes" << std::endl;
    std::vector<char> buffer(static_cast<size_t>(size) + 1);
    for (int j = 0; j < element.count; j++)
        ply_get_element(state.ply, buffer.data());
}

// Reads element i; false when its description cannot be had.
bool load_element(LoadState& state, int i, int file_type)
{
    ElementInfo element{};
    element.name = element_by_index_ply(state.ply, i, &element.count);
    std::cout << "  reading element [" << printable_text(element.name) << "], count " << element.count
              << std::endl;
    element.props =
        copy_element_description_ply(state.ply, element.name, &element.count, &element.nr_props);
    if (!element.props)
        return false;
    DescriptionsGuard props_guard{element.props, element.nr_props};
    std::cout << "  number of element properties: " << element.nr_props << std::endl;

    // A binary instance without properties takes no byte of the file, so
    // nothing bounds such a count: its instances are not made.
    if (file_type != PLY_ASCII && element.nr_props == 0 && element.count > 0) {
        std::cout << "  error: element [" << printable_text(element.name) << "] has no properties, its "
                  << element.count << " instances hold nothing" << std::endl;
        return true;
    }
    static const struct {
        const char* name;
        void (*load)(LoadState&, const ElementInfo&);
    } kReaders[] = {
        {"vertex", load_vertices},
        {"face", load_faces},
        {"material", load_materials},
        {"texture_transform", load_texture_transforms},
    };
    for (const auto& reader : kReaders)
        if (std::strcmp(element.name, reader.name) == 0) {
            reader.load(state, element);
            return true;
        }
    skip_element(state, element);
    return true;
}

// ---------------------------------------------------------------- writing

// The smallest unsigned count type that holds the longest written list.
int count_type_for(size_t longest)
{
    if (longest <= UINT8_MAX)
        return PLY_UINT8;
    if (longest <= UINT16_MAX)
        return PLY_UINT16;
    return PLY_INT32;
}

void write_texture_transforms(PlyHandle* ply, const Mesh& mesh)
{
    put_element_setup_ply(ply, "texture_transform");
    std::cout << "  writing " << mesh.texture_transforms.size() << " texture transform(s)"
              << std::endl;
    for (const Matrix* transform : mesh.texture_transforms) {
        Matrix identity(4);
        const Matrix& m = transform ? *transform : identity;
        float values[16];
        for (int k = 0; k < 16; k++)
            values[k] = static_cast<float>(m.m[k]);
        TextureTransformRecord record{16, values};
        write_element_ply(ply, &record);
    }
}

void write_vertices(PlyHandle* ply, const Mesh& mesh, const std::vector<int>& used)
{
    put_element_setup_ply(ply, "vertex");
    for (size_t v = 0; v < mesh.vertices.size(); v++) {
        if (!used[v])
            continue;
        const Vector& p = mesh.vertices[v].position;
        VertexRecord record{};
        record.x = static_cast<float>(p.x);
        record.y = static_cast<float>(p.y);
        record.z = static_cast<float>(p.z);
        write_element_ply(ply, &record);
    }
}

void write_materials(PlyHandle* ply, const Mesh& mesh)
{
    put_element_setup_ply(ply, "material");
    for (MeshMaterial* material : mesh.materials) {
        MaterialRecord record{4, material->ambient, 4, material->diffuse,
                              4, material->emissive, material->shininess,
                              4, material->specular, material->transparency};
        write_element_ply(ply, &record);
    }
}

template <typename Written>
void write_faces(PlyHandle* ply, const Mesh& mesh, const std::vector<int>& map, Written written)
{
    put_element_setup_ply(ply, "face");
    std::vector<int32_t> indices;
    for (const Face& face : mesh.faces) {
        if (!written(face))
            continue;
        indices.clear();
        for (int index : face.vertex_indices)
            indices.push_back(map[index]);
        FaceRecord record{};
        record.nr_vertices = static_cast<int32_t>(indices.size());
        record.vertex_indices = indices.data();
        record.segment_id = face.def_group;
        record.material_id = -1;
        record.texture_id = 0;
        write_element_ply(ply, &record);
    }
}

void write_segments(PlyHandle* ply, const Mesh& mesh)
{
    put_element_setup_ply(ply, "segment");
    for (const FaceGroup* group : mesh.face_groups) {
        SegmentRecord record{};
        record.parent_id = group->parent;
        record.name_length = static_cast<uint8_t>(group->name.size());
        record.name = reinterpret_cast<uint8_t*>(const_cast<char*>(group->name.data()));
        write_element_ply(ply, &record);
    }
}

// Describes the face element: the list with a count type that fits the
// longest written face, then the scalars the settings ask for.
void describe_faces(PlyHandle* ply, int nr_faces, size_t longest)
{
    describe_element_ply(ply, "face", nr_faces);
    PlyPropertyDesc list = kFaceProps[0];
    list.count_external_type = count_type_for(longest);
    describe_current_property_ply(ply, &list);
    if (segment_mode)
        describe_current_property_ply(ply, &kFaceProps[1]);
    if (material_mode)
        describe_current_property_ply(ply, &kFaceProps[2]);
    if (ply_texture_mode)
        describe_current_property_ply(ply, &kFaceProps[3]);
}

}  // namespace

PlyMeshFile::PlyMeshFile(Mesh* mesh, const std::string& file_name) : MeshFile(mesh, file_name) {}

int PlyMeshFile::load()
{
    std::cout << "PlyMeshFile::load(" << printable_text(file_name) << ")" << std::endl;
    Timer timer("load", 1);
    PlyGuard guard{std::fopen(file_name.c_str(), "rb")};
    if (!guard.stream) {
        std::cout << "Error opening [" << printable_text(file_name) << "]" << std::endl;
        return 0;
    }
    PlyHandle* ply = guard.ply = begin_reading_ply(guard.stream);
    if (!ply) {
        std::cout << "Error: [" << printable_text(file_name)
                  << "] is not a PLY file: its header is missing or cannot be read" << std::endl;
        return 0;
    }
    float version;
    int file_type;
    info_of_ply(ply, &version, &file_type);
    std::cout << "  version: " << version << std::endl;
    std::cout << "  file type: " << file_type << std::endl;
    std::cout << "  nr_elems: " << ply->element_count << std::endl;

    const size_t first_face = mesh->faces.size();
    LoadState state;
    state.ply = ply;
    state.mesh = mesh;
    if (segment_mode)
        state.segment_flags.assign(kMaxSegments, 0);
    for (int i = 0; i < ply->element_count; i++)
        if (!load_element(state, i, file_type))
            return 0;

    int nr_comments;
    char** comments = comments_of_ply(ply, &nr_comments);
    for (int i = 0; i < nr_comments; i++)
        std::cout << "  comment " << i << ": " << comments[i] << std::endl;

    int nr_obj_infos;
    char** obj_infos = obj_infos_of_ply(ply, &nr_obj_infos);
    if (nr_obj_infos > 0 && ply_texture_mode) {
        std::cout << "there is object info, interpreting as texture filenames" << std::endl;
        mesh->load_texture_files(std::vector<std::string>(obj_infos, obj_infos + nr_obj_infos));
    }

    // What was read of the file yields work for the rest of the run.
    long read = std::ftell(guard.stream);
    meter_bytes_read(read > 0 ? read : 0);
    close_ply(ply);
    guard.ply = nullptr;
    guard.stream = nullptr;
    resolve_vertex_indices(state.numbering.map, static_cast<int>(first_face));
    std::cout << "Done, read " << mesh->vertices.size() << " vertices, " << mesh->get_nr_faces()
              << " faces, and " << mesh->materials.size() << " materials" << std::endl;
    if (segment_mode)
        std::cout << "  read "
                  << std::count(state.segment_flags.begin(), state.segment_flags.end(), 1)
                  << " segments" << std::endl;
    return 1;
}

void PlyMeshFile::save()
{
    std::cout << "PlyMeshFile::save(" << printable_text(file_name) << ")" << std::endl;
    const int nr_materials = static_cast<int>(mesh->materials.size());
    if (ply_texture_mode) {
        std::vector<Vector> tex_coords;  // asked for, not written
        mesh->get_vertex_tex_coords(tex_coords);
    }
    int nr_parts = 1;
    if (segment_separate_files) {
        nr_parts = static_cast<int>(mesh->face_groups.size());
        std::cout << "  saving segments into " << nr_parts << " separate file(s)" << std::endl;
    }
    if (write_part_names) {
        std::string names_file = replace_ply_extension(file_name, ".part_names");
        std::cout << "  writing part names to [" << names_file << "]" << std::endl;
        std::unique_ptr<std::ofstream> out = create_file(names_file);
        if (!out)
            return;
        for (int j = 0; j < nr_parts && j < static_cast<int>(mesh->face_groups.size()); j++)
            *out << mesh->face_groups[j]->name << "\n";
        out->close();
    }

    const std::string original_name = file_name;
    for (int j = 0; j < nr_parts; j++) {
        std::vector<int> used = find_used_vertices(-1);
        int nr_used;
        std::vector<int> map = make_vertex_index_map(used, &nr_used);
        if (segment_separate_files) {
            char suffix[32];
            std::snprintf(suffix, sizeof suffix, "_%d.ply", j);
            file_name = replace_ply_extension(original_name, suffix);
        }

        std::vector<const char*> names;
        if (ply_texture_mode)
            names.push_back("texture_transform");
        names.push_back("vertex");
        if (material_mode)
            names.push_back("material");
        names.push_back("face");
        if (segment_mode)
            names.push_back("segment");
        PlyHandle* ply = open_file_for_writing_ply(file_name.c_str(), static_cast<int>(names.size()),
                                                   names.data(), ascii_output ? PLY_ASCII : PLY_BINARY_LE);
        if (!ply)
            return;

        if (ply_texture_mode) {
            std::cout << "  writing " << mesh->texture_filespecs.size() << " texture filename(s)"
                      << std::endl;
            for (const std::string& texture : mesh->texture_filespecs)
                store_obj_info_ply(ply, texture.c_str());
            describe_element_ply(ply, "texture_transform",
                                 static_cast<int>(mesh->texture_transforms.size()));
            describe_current_property_ply(ply, &kTextureTransformProps[0]);
        }
        describe_element_ply(ply, "vertex", nr_used);
        for (int k = 0; k < 3; k++)
            describe_current_property_ply(ply, &kVertexProps[k]);

        auto written = [&](const Face& face) {
            return !face.removed && (!segment_separate_files || face.def_group == j);
        };
        int nr_faces = 0;
        size_t longest = 0;
        for (const Face& face : mesh->faces)
            if (written(face)) {
                nr_faces++;
                longest = std::max(longest, face.vertex_indices.size());
            }
        describe_faces(ply, nr_faces, longest);
        if (material_mode)
            element_layout_ply(ply, "material", nr_materials,
                               static_cast<int>(std::size(kMaterialProps)), kMaterialProps);
        if (segment_mode)
            element_layout_ply(ply, "segment", static_cast<int>(mesh->face_groups.size()),
                               static_cast<int>(std::size(kSegmentProps)), kSegmentProps);
        ply_header_complete(ply);

        if (ply_texture_mode)
            write_texture_transforms(ply, *mesh);
        write_vertices(ply, *mesh, used);
        if (material_mode)
            write_materials(ply, *mesh);
        write_faces(ply, *mesh, map, written);
        if (segment_mode)
            write_segments(ply, *mesh);

        close_ply(ply);
        if (segment_separate_files)
            std::cout << "wrote part " << j << " to [" << printable_text(file_name) << "], ";
        std::cout << "wrote " << nr_faces << " faces, and " << nr_used << " vertices" << std::endl;
    }
}
