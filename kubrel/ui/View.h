#pragma once

class MyDrawable;

// Root of the things drawn into a drawable. Holds the colour the caller
// wants the drawing in; a view never sets GL colour or material itself.
class View {
public:
    View() = default;

    virtual void draw() {}

    // Redraws the drawable the view is shown in; nothing when there is none.
    void redraw();

    // Stores the colour as given, components in [0, 1].
    void set_colour(float r, float g, float b);
    // Stores each byte divided by 255.
    void set_colour(unsigned char r, unsigned char g, unsigned char b);

    MyDrawable* drawable = nullptr;  // not owned
    float colour[3] = {1, 1, 1};
};
