/*
 * Keeps one list of image textures for the whole program, finds entries by their first url, and
 * makes grey pixel blocks.
 */
#include "vrml/nodes/TextureList.h"

#include "vrml/nodes/AppearanceNodes.h"
#include "vrml/fields/MFFields.h"

#include <cstring>

std::vector<ImageTexture*>& texture_list()
{
    static std::vector<ImageTexture*> list;
    return list;
}

int find_texture(const char* name)
{
    const std::vector<ImageTexture*>& list = texture_list();
    for (size_t i = 0; i < list.size(); i++) {
        // Further urls of a texture are not compared, and a texture without any is passed over.
        // Among equal names the earliest entry wins.
        const MFString* url = list[i]->field_at<MFString>(2);
        if (url->size() > 0 && url->at(0)->value == name)
            return static_cast<int>(i);
    }
    return -1;
}

std::unique_ptr<unsigned char[]> make_grey_pixels()
{
    std::unique_ptr<unsigned char[]> pixels(new unsigned char[kGreyPixelBytes]);
    std::memset(pixels.get(), 128, kGreyPixelBytes);
    return pixels;
}
