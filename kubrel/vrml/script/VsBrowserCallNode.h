#pragma once

#include "vrml/script/VsExprNodes.h"
#include "vrml/fields/SFFields.h"

class VsParser;

// "Browser.<method>(...)": only getName and getVersion answer; the
// arguments are kept and never evaluated.
class VsBrowserCallNode : public VsFunctionCallNode
{
public:
    int method = -1;  // index in the method table, -1 for an unknown name
    SFString browser_name{"Vesk VRML2 Browser"};
    SFString browser_version{"version 0.9"};

    void parse(VsParser& parser);
    Field* evaluate() override;
    int kind() const override { return kVsExprBrowserCall; }
};
