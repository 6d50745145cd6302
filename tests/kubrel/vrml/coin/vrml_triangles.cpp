// Test helper built on an independent scene reader.
//   vrml_triangles count FILE        prints the number of triangles the
//                                    reader makes of the scene
//   vrml_triangles convert IN OUT    writes the scene of IN as VRML 2.0
// Exit status 0 on success, 2 when a file cannot be read or written.

#include <Inventor/SoDB.h>
#include <Inventor/SoInput.h>
#include <Inventor/SoOutput.h>
#include <Inventor/SoPrimitiveVertex.h>
#include <Inventor/VRMLnodes/SoVRMLGroup.h>
#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoToVRML2Action.h>
#include <Inventor/actions/SoWriteAction.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoShape.h>

#include <cstdio>
#include <cstring>

namespace {

void count_triangle(void* data, SoCallbackAction*, const SoPrimitiveVertex*, const SoPrimitiveVertex*,
                    const SoPrimitiveVertex*)
{
    ++*static_cast<long*>(data);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    SoDB::init();
    SoInput in;
    if (!in.openFile(argv[2]))
        return 2;
    SoSeparator* root = SoDB::readAll(&in);
    if (!root)
        return 2;
    root->ref();
    int status = 0;
    if (std::strcmp(argv[1], "count") == 0) {
        long triangles = 0;
        SoCallbackAction action;
        action.addTriangleCallback(SoShape::getClassTypeId(), count_triangle, &triangles);
        action.apply(root);
        std::printf("%ld\n", triangles);
    } else if (std::strcmp(argv[1], "convert") == 0 && argc > 3) {
        SoToVRML2Action to_vrml2;
        to_vrml2.apply(root);
        SoVRMLGroup* scene = to_vrml2.getVRML2SceneGraph();
        scene->ref();
        SoOutput out;
        if (out.openFile(argv[3])) {
            out.setHeaderString("#VRML V2.0 utf8");
            SoWriteAction write(&out);
            write.apply(scene);
            out.closeFile();
        } else {
            status = 2;
        }
        scene->unref();
    } else {
        status = 2;
    }
    root->unref();
    return status;
}
