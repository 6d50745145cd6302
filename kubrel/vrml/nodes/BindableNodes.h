#pragma once

#include "vrml/nodes/VrmlNode.h"

#include <memory>

// Bindable and environment nodes, and the sound nodes. Their event handling
// is the default: an event is stored in the field it names.

class Viewpoint : public VrmlNode
{
public:
    Viewpoint();  // description defaults to "(no name)"
    int category() const override { return 3; }
};

class NavigationInfo : public VrmlNode
{
public:
    NavigationInfo();  // type defaults to the one string "WALK"
    int category() const override { return 3; }
};

class Background : public VrmlNode
{
public:
    Background();  // skyColor defaults to one colour, 0 0 0
    int category() const override { return 3; }
};

class Fog : public VrmlNode
{
public:
    Fog();
};

class WorldInfo : public VrmlNode
{
public:
    WorldInfo();
    int category() const override { return 3; }
};

class Sound : public VrmlNode
{
public:
    Sound();
    int category() const override { return 3; }
};

class AudioClip : public VrmlNode
{
public:
    // Sample data; nothing loads any.
    std::unique_ptr<unsigned char[]> samples;
    int sample_count = 0;

    AudioClip();
    int category() const override { return 3; }
};
