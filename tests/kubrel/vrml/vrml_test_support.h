#pragma once
// Shared set-up of the VRML library tests: a fresh folder and library state
// per test, and VRML text in memory made the current token file.

#include "InTempDir.h"
#include "vrml/fields/VrmlFile.h"
#include "vrml/scene/vrml_state.h"

#include <gtest/gtest.h>

#include <string>

class VrmlTest : public InTempDir
{
protected:
    void SetUp() override
    {
        InTempDir::SetUp();
        reset_vrml_state();
    }
    void TearDown() override
    {
        reset_vrml_state();
        InTempDir::TearDown();
    }
};

// VRML text read through a token file of its own, current while it lives.
class TextInput
{
public:
    explicit TextInput(const std::string& text) : text_(text)
    {
        file_.set_file_name("text");
        file_.read_from_string(text_.c_str());
        vrml_state().current_token_file = &file_;
    }
    ~TextInput() { vrml_state().current_token_file = nullptr; }

    VrmlFile& file() { return file_; }
    // The next token, "" at the end of the input.
    std::string next_token()
    {
        char token[Tokenfile::token_size];
        file_.get_token(token, 0);
        return token;
    }

private:
    std::string text_;
    VrmlFile file_;
};

// Standard output and standard error of the code run inside, together.
class CapturedOutput
{
public:
    CapturedOutput()
    {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
    }
    ~CapturedOutput()
    {
        if (!done_)
            finish();
    }
    // Ends the capture; the texts stay in out and err.
    void finish()
    {
        out = testing::internal::GetCapturedStdout();
        err = testing::internal::GetCapturedStderr();
        done_ = true;
    }
    std::string out;
    std::string err;

private:
    bool done_ = false;
};
