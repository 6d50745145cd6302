#pragma once

#include <memory>
#include <vector>

class ImageTexture;

// The library's list of image textures: empty from start to exit, as nothing
// adds to it; entries are not owned.
std::vector<ImageTexture*>& texture_list();

// The index of the first listed ImageTexture whose first url string equals
// the name (case-sensitive), searching from index 0; -1 when none does.
int find_texture(const char* name);

const int kGreyPixelBytes = 12;

// A new block of kGreyPixelBytes bytes, each 128.
std::unique_ptr<unsigned char[]> make_grey_pixels();
