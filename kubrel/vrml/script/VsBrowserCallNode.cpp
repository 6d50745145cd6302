/*
 * Turns a call on the Browser object into a method number and an argument list, then answers from
 * strings held in the node itself.
 */
#include "vrml/script/VsBrowserCallNode.h"

#include "file/Tokenfile.h"
#include "vrml/script/VsParser.h"

#include <cstring>
#include <iostream>
#include <string>

namespace {

// A method's position is its number, and evaluate relies on 0 and 1. The empty last row ends the
// search.
const char kMethods[13][32] = {
    "getName",     "getVersion", "getCurrentSpeed", "getCurrentFrameRate", "getWorldURL",
    "replaceWorld", "createVrmlFromString", "createVrmlFromURL", "addRoute", "deleteRoute",
    "loadURL",     "setDescription", "",
};

}  // namespace

void VsBrowserCallNode::parse(VsParser& parser)
{
    parser.expect("Browser");
    parser.expect(".");
    char name[Tokenfile::token_size];
    parser.read(name);
    for (int i = 0; kMethods[i][0]; i++) {
        if (std::strcmp(name, kMethods[i]) == 0) {
            method = i;
            break;
        }
    }
    if (method < 0) {
        std::string message = std::string("Unknown Browser method call [") + name + "]";
        parser.report(message.c_str());
    }
    // Arguments are read even after an unknown name, so the parser moves on past the call.
    parser.parse_argument_list(this);
}

Field* VsBrowserCallNode::evaluate()
{
    // This is a member of the node, so callers must not delete it or hand it to the run state.
    if (method == 0)
        return &browser_name;
    if (method == 1)
        return &browser_version;
    std::cout << "VsBrowserCallNode::evaluate error" << std::endl;
    return nullptr;
}
