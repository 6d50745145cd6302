#pragma once
// VRML 1.0 text in memory made vrml1::current_token_file while it lives.

#include "vrml/v1/VrmlFile.h"

#include <string>

class Vrml1Text
{
public:
    explicit Vrml1Text(const std::string& text) : text_(text)
    {
        file_.set_file_name("text");
        file_.read_from_string(text_.c_str());
        vrml1::current_token_file = &file_;
    }
    vrml1::VrmlFile& file() { return file_; }
    // The next token, "" at the end of the input.
    std::string next_token()
    {
        char token[Tokenfile::token_size];
        file_.get_token(token, 0);
        return token;
    }

private:
    std::string text_;
    vrml1::CurrentTokenFileGuard guard_;
    vrml1::VrmlFile file_;
};
