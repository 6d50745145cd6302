/*
 * Sets up viewpoint, navigation, background, fog, world information and sound nodes from tables of
 * fields. Each constructor gives its node a type number and name and then adds the rows of its
 * table, whose positions serve as field indices. Defaults are written as they would stand in a
 * VRML file.
 */
#include "vrml/nodes/BindableNodes.h"

#include "vrml/fields/Field.h"

namespace {

// Angles are in radians: 0.785398 is a quarter of pi, or 45 degrees, and the last number of
// orientation is a turn of 0 about the z axis. The description carries its own quotes because the
// string parser reports a value that does not start with one.
const FieldSpec kViewpointFields[] = {
    {"set_bind", kEventIn, kSFBool, "FALSE"},
    {"fieldOfView", kExposedField, kSFFloat, "0.785398"},
    {"jump", kExposedField, kSFBool, "TRUE"},
    {"orientation", kExposedField, kSFRotation, "0 0 1 0"},
    {"position", kExposedField, kSFVec3f, "0 0 10"},
    {"description", kPlainField, kSFString, "\"(no name)\""},
    {"bindTime", kEventOut, kSFTime, nullptr},
    {"isBound", kEventOut, kSFBool, nullptr},
};

// The brackets matter in list defaults: without them read_values takes a single value, so
// avatarSize would get 0.25 alone.
const FieldSpec kNavigationInfoFields[] = {
    {"set_bind", kEventIn, kSFBool, "FALSE"},
    {"avatarSize", kExposedField, kMFFloat, "[0.25, 1.6, 0.75]"},
    {"headlight", kExposedField, kSFBool, "TRUE"},
    {"speed", kExposedField, kSFFloat, "1"},
    {"type", kExposedField, kMFString, "[\"WALK\"]"},
    {"visibilityLimit", kExposedField, kSFFloat, "0"},
    {"isBound", kEventOut, kSFBool, "FALSE"},
};

// The skyColor default is a list of one colour, since three numbers make up one element.
const FieldSpec kBackgroundFields[] = {
    {"set_bind", kEventIn, kSFBool, nullptr},
    {"groundAngle", kExposedField, kMFFloat, nullptr},
    {"groundColor", kExposedField, kMFColor, nullptr},
    {"backUrl", kExposedField, kMFString, nullptr},
    {"bottomUrl", kExposedField, kMFString, nullptr},
    {"frontUrl", kExposedField, kMFString, nullptr},
    {"leftUrl", kExposedField, kMFString, nullptr},
    {"rightUrl", kExposedField, kMFString, nullptr},
    {"topUrl", kExposedField, kMFString, nullptr},
    {"skyAngle", kExposedField, kMFFloat, nullptr},
    {"skyColor", kExposedField, kMFColor, "[0 0 0]"},
    {"isBound", kEventOut, kSFBool, nullptr},
};

// Here set_bind has index 3 and isBound 4, while in the three tables above set_bind comes first.
// Code that binds nodes cannot assume one index for them all.
const FieldSpec kFogFields[] = {
    {"color", kExposedField, kSFColor, "1 1 1"},
    {"fogType", kExposedField, kSFString, "\"LINEAR\""},
    {"visibilityRange", kExposedField, kSFFloat, "0"},
    {"set_bind", kEventIn, kSFBool, nullptr},
    {"isBound", kEventOut, kSFBool, nullptr},
};

const FieldSpec kWorldInfoFields[] = {
    {"info", kPlainField, kMFString, nullptr},
    {"title", kPlainField, kSFString, nullptr},
};

const FieldSpec kSoundFields[] = {
    {"direction", kExposedField, kSFVec3f, "0 0 1"},
    {"intensity", kExposedField, kSFFloat, "1"},
    {"location", kExposedField, kSFVec3f, "0 0 0"},
    {"maxBack", kExposedField, kSFFloat, "10"},
    {"maxFront", kExposedField, kSFFloat, "10"},
    {"minBack", kExposedField, kSFFloat, "1"},
    {"minFront", kExposedField, kSFFloat, "1"},
    {"priority", kExposedField, kSFFloat, "0"},
    {"source", kExposedField, kSFNode, nullptr},
    {"spatialize", kPlainField, kSFBool, "TRUE"},
};

// Several names also occur in MovieTexture but at other positions: loop is 1 here and 0 there, url
// 5 here and 4 there.
const FieldSpec kAudioClipFields[] = {
    {"description", kExposedField, kSFString, nullptr},
    {"loop", kExposedField, kSFBool, "FALSE"},
    {"pitch", kExposedField, kSFFloat, "1"},
    {"startTime", kExposedField, kSFTime, "0"},
    {"stopTime", kExposedField, kSFTime, "0"},
    {"url", kExposedField, kMFString, nullptr},
    {"duration_changed", kEventOut, kSFTime, nullptr},
    {"isActive", kEventOut, kSFBool, "FALSE"},
};

}  // namespace

Viewpoint::Viewpoint()
{
    set_type(55, "Viewpoint");
    add_fields(kViewpointFields);
}

NavigationInfo::NavigationInfo()
{
    set_type(54, "NavigationInfo");
    add_fields(kNavigationInfoFields);
}

Background::Background()
{
    set_type(52, "Background");
    add_fields(kBackgroundFields);
}

Fog::Fog()
{
    set_type(53, "Fog");
    add_fields(kFogFields);
}

WorldInfo::WorldInfo()
{
    set_type(15, "WorldInfo");
    add_fields(kWorldInfoFields);
}

Sound::Sound()
{
    set_type(14, "Sound");
    // No type filter is set on source, unlike on Appearance's material.
    add_fields(kSoundFields);
}

AudioClip::AudioClip()
{
    set_type(11, "AudioClip");
    add_fields(kAudioClipFields);
}
