// A Shape's appearance into a mesh material, the current texture and the
// texture transforms.

#include "vrml/scene/VrmlMeshFile.h"

#include "geom/Mesh.h"
#include "geom/MeshMaterial.h"
#include "img/Image.h"
#include "ui/clamp_colour.h"
#include "vrml/fields/MFFields.h"
#include "vrml/nodes/PROTONodes.h"
#include "vrml/nodes/VrmlNode.h"

#include <cctype>
#include <fstream>
#include <iostream>

namespace {

// These must equal the type_code values the parser gives its nodes, and each one stays below
// kNrNodeCounts, so it can index node_counts.
const int kAppearance = 39;
const int kImageTexture = 41;
const int kMaterial = 42;
const int kTextureTransform = 45;

// Copies the colour before clamping, because clamp_colour works on the target in place and the
// scene's own field stays as parsed.
void set_colour(float* target, const SFColor* colour)
{
    target[0] = colour->r;
    target[1] = colour->g;
    target[2] = colour->b;
    clamp_colour(target, 0, 1);
}

Matrix translation(const Vector& t)
{
    Matrix m(4);
    m.set_translation(t);
    return m;
}

// T * C * R * S * C^-1 of a TextureTransform, transposed.
Matrix texture_transform_matrix(const VrmlNode* node)
{
    // Fields are read by position: 0 center, 1 rotation, 2 scale, 3 translation. Reading the
    // product from right to left, a point is moved by -center, scaled, rotated, moved back and
    // then translated. With center (0.5, 0.5), scale 2 and nothing else, (1, 0.5) becomes (0.5,
    // 0), then (1, 0), then (1.5, 0.5).
    const Vector& center = node->field_at<SFVec2f>(0)->value;
    Matrix rotation(4);
    rotation.set_rotation(0, 0, node->field_at<SFFloat>(1)->value);
    Matrix scale(4);
    scale.set_scale(node->field_at<SFVec2f>(2)->value);
    Matrix m = Matrix(4) * translation(node->field_at<SFVec2f>(3)->value) * translation(center) * rotation *
               scale * translation(-center);
    m.transpose();
    return m;
}

std::string lower(std::string text)
{
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which a plain char can hold for non-ASCII bytes.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

// Fills the material in place and leaves the current texture in texture_index, which
// add_shape_faces later hands to the faces. traverse_shape therefore calls it before converting
// the geometry. Without a Material node the material keeps its constructor values.
void VrmlMeshFile::convert_appearance(VrmlNode* appearance, MeshMaterial* material)
{
    if (!appearance || appearance->type_code != kAppearance) {
        texture_index = -1;
        return;
    }
    VrmlNode* source = appearance->node_at(0);
    // A prototype instance stands for the node in its body, so it is resolved before the type is
    // tested. The result can be null, which is why source is checked again below.
    if (source && (source->type_code == kPrototypeType || source->type_code == kExternPrototypeType)) {
        std::cout << "material node pointed to PROTO [" << source->type_name << "]" << std::endl;
        source = prototype_target(source);
        std::cout << "  material_p adjusted to " << static_cast<const void*>(source) << std::endl;
    }
    if (source && source->type_code == kMaterial) {
        // The scene gives one ambient intensity, while the mesh material holds three channels, so
        // each gets the same number.
        float ambient = static_cast<float>(source->field_at<SFFloat>(0)->value);
        material->ambient[0] = material->ambient[1] = material->ambient[2] = ambient;
        set_colour(material->diffuse, source->field_at<SFColor>(1));
        set_colour(material->emissive, source->field_at<SFColor>(2));
        material->shininess = static_cast<float>(source->field_at<SFFloat>(3)->value);
        set_colour(material->specular, source->field_at<SFColor>(4));
        material->transparency = static_cast<float>(source->field_at<SFFloat>(5)->value);
    }
    // With textures skipped, texture_index and the list of texture transforms stay as they were.
    if (skip_textures)
        return;

    VrmlNode* texture = appearance->node_at(1);
    // Reset first, so that a shape without a texture does not inherit the one of the shape before
    // it.
    texture_index = -1;
    if (texture) {
        // A type code outside 0 to 59 has no counter, hence the range test before indexing.
        if (texture->type_code >= 0 && texture->type_code < kNrNodeCounts)
            node_counts[texture->type_code]++;
        if (texture->type_code == kImageTexture)
            convert_image_texture(texture);
    }
    // A TextureTransform adds its matrix even when no texture was loaded. A texture without one
    // adds a null entry, and an appearance with neither adds nothing.
    VrmlNode* transform = appearance->node_at(2);
    if (transform && transform->type_code == kTextureTransform)
        mesh->add_texture_transform(new Matrix(texture_transform_matrix(transform)));
    else if (texture_index != -1)
        mesh->add_texture_transform(nullptr);
}

// Sets texture_index to the mesh texture for the first url, or to -1 when no image could be
// loaded. The other urls of the list are not tried.
void VrmlMeshFile::convert_image_texture(VrmlNode* texture)
{
    int repeat_s = texture->field_at<SFBool>(0)->value ? 1 : 0;
    int repeat_t = texture->field_at<SFBool>(1)->value ? 1 : 0;
    if (!repeat_s || !repeat_t)
        std::cout << " warning: repeat_s: " << repeat_s << ", repeat_t: " << repeat_t << std::endl;
    const MFString* url = texture->field_at<MFString>(2);
    std::string name = "(none)";
    if (url->size() > 0) {
        name = url->at(0)->value;
        file_names.push_back(name);
    }
    if (name.compare(0, 4, ".jpg") == 0) {
        std::cout << "ImageTexture error: could not find [.jpg] in filename" << std::endl;
        texture_index = -1;
        return;
    }
    // A name met before reuses its loaded image and the index of its first entry, so the file is
    // not read again. The comparison uses the full url, before the directory is cut off.
    for (size_t i = 0; i < mesh->textures.size(); i++) {
        if (mesh->textures[i]->name == name) {
            texture_index = static_cast<int>(i);
            mesh->add_texture(mesh->textures[i]);
            return;
        }
    }
    Image* image = new Image(3);
    image->name = name;

    std::string copy = name;
    size_t slash = copy.rfind('/');
    if (slash != std::string::npos)
        copy.erase(0, slash + 1);
    // local_name keeps the spelling of the url while copy is turned into the name of a .jpg file.
    // For "maps/Wood.TGA", local_name is "Wood.TGA" and copy becomes "wood.jpg".
    std::string local_name = copy;
    size_t dot = copy.rfind('.');
    if (dot == std::string::npos) {
        std::cout << "ImageTexture error: no dot in filename" << std::endl;
        local_name.clear();
    } else if (dot + 1 == copy.size()) {
        std::cout << "ImageTexture error: zero length extension" << std::endl;
    } else {
        std::string base = lower(copy.substr(0, dot));
        std::string extension = lower(copy.substr(dot + 1));
        if (extension == "jpg") {
            copy = lower(copy);
        } else if (extension == "tga" || extension == "gif" || extension == "bmp" || extension == "rgb" ||
                   extension == "png" || extension == "tif" || extension == "tiff") {
            copy = base + ".jpg";
        } else {
            std::cout << "ImageTexture error: only support for tga, gif, bmp, rgb, png, tif, tiff"
                      << std::endl;
            texture_index = -1;
        }
    }
    // A file of the original name in the working directory takes precedence over the converted
    // name. An empty local_name, left by a url without a dot, skips this test.
    if (!local_name.empty() && std::ifstream(local_name).is_open()) {
        copy = local_name;
        mesh->add_texture_filespec(copy);
    }

    // The name is tried as it stands first, then under texture_directory if one is set.
    int loaded = image->load_jpg_file(copy);
    if (!loaded && !texture_directory.empty()) {
        loaded = image->load_jpg_file(texture_directory + "/" + copy);
        if (!loaded)
            std::cout << "Error: could not load [" << copy << "]" << std::endl;
    }
    if (loaded) {
        // The index is taken before the image is added, so it is the position the new entry gets.
        texture_index = static_cast<int>(mesh->textures.size());
        mesh->add_texture(image);
    } else {
        texture_index = -1;
        // The mesh never received this image, so it has to be freed here.
        delete image;
    }
}

// Makes a grey of 0.4 per channel the current material. Faces converted from here on carry it
// until a Shape sets material_index to its own.
void VrmlMeshFile::add_dummy_material()
{
    std::cout << "VrmlMeshFile::add_dummy_material" << std::endl;
    MeshMaterial* material = new MeshMaterial;
    material->diffuse[0] = material->diffuse[1] = material->diffuse[2] = 0.4f;
    material_index = mesh->add_material(material);
}
