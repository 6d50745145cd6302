/*
 * Prints a line from each base body, so a missing override shows on standard output, and gives
 * derived classes a shared buffer clear.
 */
#include "ui/MyDrawable.h"

#include <GL/gl.h>

#include <iostream>

void MyDrawable::make_current()
{
    std::cout << "MyDrawable::make_current" << std::endl;
}

void MyDrawable::redraw()
{
    std::cout << "MyDrawable::redraw" << std::endl;
}

int MyDrawable::get_lighting()
{
    std::cout << "MyDrawable::get_lighting" << std::endl;
    return 0;
}

void MyDrawable::clear()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}
