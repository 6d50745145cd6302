/*
 * Turns a pending GL error into one line on standard error, with the caller's tag to show where it
 * was noticed.
 */
#include "ui/check_gl_error.h"

#include <GL/gl.h>

#include <iostream>

namespace {

const char* error_line(GLenum code)
{
    switch (code) {
    case GL_INVALID_ENUM: return "GL Error: Invalid enum";
    case GL_INVALID_VALUE: return "GL Error: Invalid value";
    case GL_INVALID_OPERATION: return "GL Error: Invalid operation";
    case GL_STACK_OVERFLOW: return "GL Error: Stack overflow";
    case GL_STACK_UNDERFLOW: return "GL Error: Stack underflow";
    case GL_OUT_OF_MEMORY: return "GL Error: Out of memory";
    default: return "GL Error: unknown error code";
    }
}

}  // namespace

int check_gl_error(const char* tag)
{
    // Reading the flag also clears it, so a later call does not report this error again.
    GLenum code = glGetError();
    if (code == GL_NO_ERROR)
        return 0;
    if (tag)
        std::cerr << tag << " ";
    std::cerr << error_line(code) << std::endl;
    return 1;
}
