#pragma once
// Script nodes for the VrmlScript tests: declarations read from text, the
// script text in the url, and what compiling and events print.

#include "vrml/fields/MFFields.h"
#include "vrml/script/Script.h"
#include "vrml/script/VsProgram.h"
#include "vrml/script/VsStatements.h"
#include "vrml_test_support.h"

#include <memory>
#include <string>

class ScriptTest : public VrmlTest
{
protected:
    // A Script of "scene.wrl" line 7 with the declarations ("eventIn SFFloat
    // set_x field SFInt32 n 3 ...") and url element 0 set to the text.
    Script& make_script(const std::string& declarations, const std::string& url)
    {
        script_.reset(new Script);
        script_->file_name = "scene.wrl";
        script_->line = 7;
        {
            TextInput input(declarations);
            while (!input.file().at_end()) {
                std::string kind = input.next_token();
                script_->parse_field(kind.c_str());
            }
        }
        script_->field_at<MFString>(0)->append(new SFString(url.c_str()));
        return *script_;
    }
    // Compiles "vrmlscript:" and the code; returns standard output, with
    // standard error in err_.
    std::string compile(const std::string& declarations, const std::string& code)
    {
        Script& script = make_script(declarations, "vrmlscript:" + code);
        CapturedOutput output;
        script.compile();
        output.finish();
        err_ = output.err;
        return output.out;
    }
    // What "debug <expression>" prints from initialize, without the prefix
    // of the debug line; messages before it stay in front.
    std::string debug(const std::string& expression, const std::string& declarations = "")
    {
        std::string out = compile(declarations, "function initialize() { debug " + expression + " }");
        const std::string prefix = "VrmlScript Debug: ";
        size_t at = out.rfind(prefix);
        if (at == std::string::npos)
            return "(no debug line) " + out;
        return out.substr(0, at) + out.substr(at + prefix.size());
    }
    // Sends the value to the field and returns standard output.
    std::string send(int field_index, Field* value)
    {
        CapturedOutput output;
        script_->event_in(field_index, value);
        output.finish();
        err_ = output.err;
        return output.out;
    }

    std::unique_ptr<Script> script_;
    std::string err_;
};

// The location line the compiler writes in front of a message about line n
// of the script text.
inline std::string script_location(int n)
{
    return "  Error in scene.wrl at line 7, in script at line " + std::to_string(n) + ":\n    ";
}
