#pragma once

#include "ui/CameraList.h"
#include "ui/MyDrawable.h"

#include <string>
#include <vector>

class Vector;

// A double-buffered GLUT window with a depth buffer, a camera list, a
// perspective or orthographic projection, lights and image capture. The
// GLUT window and the entry in window_list outlive the object. Needs
// glutInit before construction.
class GLwindow : public MyDrawable {
public:
    // title is stored as a pointer, not copied: it must outlive the window.
    GLwindow(const char* title, int x, int y, int width, int height);
    virtual ~GLwindow();
    GLwindow(const GLwindow&) = delete;
    GLwindow& operator=(const GLwindow&) = delete;

    void make_current() override;
    void redraw() override;
    int get_lighting() override;
    virtual void reshape(int new_width, int new_height);
    virtual void user_hook1() {}
    virtual void user_hook2() {}

    void init(const char* title, int x, int y, int width, int height);
    void init_lights();
    void print_gl_info();

    void swap_buffers();
    void set_perspective(double fovy, double aspect, double z_near, double z_far);
    void set_ortho_box(double left, double bottom, double right, double top);
    void set_camera(const Vector& position, const Vector& lookat, const Vector& up);
    void set_title(const char* new_title);
    void set_position(int x, int y);
    void set_size(int new_width, int new_height);
    void set_idle_function(void (*idle)());
    void get_clear_colour(float& r, float& g, float& b);
    void set_clear_colour(float r, float g, float b);
    void set_raster_position(double x, double y, double z);

    void draw_ellipse(double x, double y, double rx, double ry);
    void draw_circle(double x, double y, double r);

    // Writes the front buffer to ./capture/<name without directories>[_NNNN]
    // .ppm (type 1), .pgm (type 2) or .jpg (type 0); number -1 adds no number.
    void capture_image(const std::string& name, const std::string& comment, int number, int type,
                       int boundary);
    // Keeps only the boundary pixels of a width x height image: 255 in all
    // bytes_per_pixel bytes, every other byte 0.
    void find_boundary(unsigned char* pixels, int bytes_per_pixel);
    void redraw_and_capture(const std::string& tag, int number);

    // The window made by this class whose id GLUT reports current, or null.
    static GLwindow* find_current_window();
    static void display_callback();
    static void reshape_callback(int w, int h);
    static void draw_text(const char* text);
    static void draw_text(const std::string& text);
    // 1 when the point projects into the current viewport with the current
    // modelview and projection matrices, else 0.
    static int is_visible(const Vector& point);

    CameraList cameras;
    int width = 0, height = 0;  // pixels; updated by reshape
    int window_id = 0;
    int no_swap = 0;  // 1 = redraw neither swaps nor flushes
    double fovy = 45, aspect = 1, z_near = 0.1, z_far = 50;
    double ortho_left = -0.8, ortho_bottom = -0.8, ortho_right = 0.8, ortho_top = 0.8;
    const char* title = nullptr;  // not owned
    int redraw_before_capture = 1;
    int capture = 0;

    // Every constructed window, in order of construction; never shrinks.
    static std::vector<GLwindow*> window_list;
    static int lighting_on;
    static int use_ortho;
    static int capture_counter;
};
