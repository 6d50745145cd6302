#pragma once

#include "vrml/v1/VrmlNode.h"

namespace vrml1 {

// The VRML 1.0 geometry, appearance and data nodes. Most carry the field
// table of their VRML 2.0 counterpart under the VRML 1.0 type name; the
// scene conversion reads them by field index.

class AsciiText : public VrmlNode { public: AsciiText(); };  // string fontStyle length maxExtent
class Cone : public VrmlNode { public: Cone(); };            // bottomRadius height side bottom
class Cube : public VrmlNode { public: Cube(); };            // size
class Cylinder : public VrmlNode { public: Cylinder(); };    // bottom height radius side top
// coordIndex materialIndex normalIndex textureCoordIndex, all empty.
class IndexedFaceSet : public VrmlNode { public: IndexedFaceSet(); };
class IndexedLineSet : public VrmlNode { public: IndexedLineSet(); };
class PointSet : public VrmlNode { public: PointSet(); };
class Sphere : public VrmlNode { public: Sphere(); };        // radius
class Coordinate3 : public VrmlNode { public: Coordinate3(); };  // point
class FontStyle : public VrmlNode { public: FontStyle(); };  // family size style
// ambientColor diffuseColor specularColor emissiveColor shininess
// transparency, each a list of one value.
class Material : public VrmlNode { public: Material(); };
class MaterialBinding : public VrmlNode { public: MaterialBinding(); };  // value
class Normal : public VrmlNode { public: Normal(); };        // vector
// repeatS repeatT, and an image that is not in the table.
class Texture : public VrmlNode { public: Texture(); };
class Texture2 : public Texture { public: Texture2(); };     // adds url
class Texture2Transform : public VrmlNode { public: Texture2Transform(); };
class TextureCoordinate2 : public VrmlNode { public: TextureCoordinate2(); };  // point

}  // namespace vrml1
