#pragma once

// Root of everything the UI library can make current, redraw and ask for its
// lighting. The base bodies only say that nobody overrode them.
class MyDrawable {
public:
    virtual void make_current();
    virtual void redraw();
    virtual int get_lighting();

    // Clears the colour and depth buffers of the current GL context.
    void clear();

protected:
    ~MyDrawable() = default;
};
