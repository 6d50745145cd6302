/*
 * Stores a drawing colour from float or byte components and passes redraw requests on to the
 * drawable.
 */
#include "ui/View.h"

#include "ui/MyDrawable.h"

void View::redraw()
{
    if (drawable)
        drawable->redraw();
}

void View::set_colour(float r, float g, float b)
{
    colour[0] = r;
    colour[1] = g;
    colour[2] = b;
}

void View::set_colour(unsigned char r, unsigned char g, unsigned char b)
{
    // The float divisor keeps the fraction: 51 gives 0.2.
    colour[0] = r / 255.0f;
    colour[1] = g / 255.0f;
    colour[2] = b / 255.0f;
}
