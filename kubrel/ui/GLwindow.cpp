/*
 * Creates a GLUT window, sets up its GL state and then redraws, resizes and captures it. GLUT
 * callbacks carry no object, so the static callbacks find the window in window_list by GLUT's
 * current id and call its virtual redraw or reshape. redraw clears the buffers, loads the
 * projection and applies the current camera, but draws no geometry itself. Lighting, the choice of
 * projection and the capture counter are static, so every window shares them.
 */
#include "ui/GLwindow.h"

#include "img/Image.h"
#include "math/Vector.h"
#include "ui/check_gl_error.h"

#include <GL/glut.h>
#include <GL/glu.h>

#include <cmath>
#include <cstdio>
#include <iostream>

std::vector<GLwindow*> GLwindow::window_list;
int GLwindow::lighting_on = 1;
int GLwindow::use_ortho = 0;
int GLwindow::capture_counter = 0;

namespace {

struct LightSetting {
    GLfloat diffuse[4];
    GLfloat specular[4];
    GLfloat position[4];  // positional lights
};

const LightSetting kLights[3] = {
    {{0.8f, 0.8f, 0.8f, 1}, {1, 1, 1, 1}, {1, 0.75f, 0.2f, 1}},
    {{0.6f, 0.6f, 0.6f, 1}, {0.2f, 0.2f, 0.2f, 1}, {0.5f, 1, 0.5f, 1}},
    {{0.2f, 0.2f, 0.2f, 1}, {0.2f, 0.2f, 0.2f, 1}, {0.75f, 1.5f, 0.5f, 1}},
};

// glGetString returns null on failure, for instance without a current context, and streaming a
// null char pointer is undefined.
const char* gl_string(GLenum which)
{
    const GLubyte* text = glGetString(which);
    return text ? reinterpret_cast<const char*>(text) : "";
}

// "./capture/" + the name without its directories + an optional number.
std::string capture_file_name(const std::string& name, int number)
{
    // Without a slash, rfind gives npos, and npos + 1 wraps to 0, so the whole name is kept. "a/b"
    // with number 7 becomes "./capture/b_0007".
    std::string file = "./capture/" + name.substr(name.rfind('/') + 1);
    if (number != -1) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "_%04d", number);
        file += digits;
    }
    return file;
}

}  // namespace

GLwindow::GLwindow(const char* new_title, int x, int y, int new_width, int new_height)
{
    window_list.push_back(this);
    init(new_title, x, y, new_width, new_height);
    // Has to follow init, which creates the context that the GL strings are read from.
    print_gl_info();
}

GLwindow::~GLwindow() = default;

void GLwindow::init(const char* new_title, int x, int y, int new_width, int new_height)
{
    no_swap = 0;
    title = new_title;
    width = new_width;
    height = new_height;
    redraw_before_capture = 1;
    capture = 0;
    // The list already holds its own default camera, so this one becomes entry 1 and entry 0 stays
    // current.
    cameras.add_camera(new Camera());

    // Display mode, position and size apply to windows created afterwards, so they precede
    // glutCreateWindow. That call makes the new window current, which the callback registrations
    // and GL calls below rely on.
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_DEPTH | GLUT_RGBA);
    glutInitWindowPosition(x, y);
    glutInitWindowSize(width, height);
    window_id = glutCreateWindow(title);
    glutReshapeFunc(reshape_callback);
    glutDisplayFunc(display_callback);

    // The cast avoids integer division: 800 x 600 gives 1.333, not 1.
    set_perspective(45, double(width) / height, 0.1, 50);
    set_camera(Vector(1, 1, 0.25), Vector(0, 0, 0), Vector(0, 0, 1));
    set_ortho_box(-0.8, -0.8, 0.8, 0.8);

    glViewport(0, 0, width, height);
    glDrawBuffer(GL_BACK);
    // Set before clear, which fills the back buffer with this colour; the swap then shows it.
    glClearColor(0, 0, 0, 0);
    clear();
    glutSwapBuffers();

    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glDisable(GL_CULL_FACE);
    glShadeModel(GL_FLAT);
    glEnable(GL_DEPTH_TEST);
    glFrontFace(GL_CCW);
    // Rows of 3-byte pixels need not be a multiple of GL's default alignment of 4, so padding is
    // turned off in both directions.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

    init_lights();
}

void GLwindow::init_lights()
{
    for (int i = 0; i < 3; i++) {
        GLenum light = GL_LIGHT0 + i;
        glLightfv(light, GL_DIFFUSE, kLights[i].diffuse);
        glLightfv(light, GL_SPECULAR, kLights[i].specular);
        // GL transforms the position by the modelview matrix in force at this call, so init sets
        // the camera before the lights.
        glLightfv(light, GL_POSITION, kLights[i].position);
        glLightf(light, GL_CONSTANT_ATTENUATION, 1.5f);
    }
    glEnable(GL_LIGHT0);
    glDisable(GL_LIGHT1);
    glDisable(GL_LIGHT2);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
    glEnable(GL_LIGHTING);
}

void GLwindow::print_gl_info()
{
    std::cout << "Graphics card and driver information:" << std::endl;
    std::cout << "Vendor:   " << gl_string(GL_VENDOR) << std::endl;
    std::cout << "Renderer: " << gl_string(GL_RENDERER) << std::endl;
    std::cout << "Version:  " << gl_string(GL_VERSION) << std::endl;
}

void GLwindow::make_current()
{
    glutSetWindow(window_id);
}

int GLwindow::get_lighting()
{
    return lighting_on;
}

void GLwindow::reshape(int new_width, int new_height)
{
    width = new_width;
    height = new_height;
}

void GLwindow::redraw()
{
    // Another window may be current, and the GL calls below would then go to its context.
    make_current();
    if (lighting_on)
        glEnable(GL_LIGHTING);
    else
        glDisable(GL_LIGHTING);
    clear();

    // The projection is rebuilt on each redraw, so a changed use_ortho, ortho box or perspective
    // value shows at the next one.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (use_ortho)
        glOrtho(ortho_left, ortho_right, ortho_bottom, ortho_top, 0, 3);
    else
        gluPerspective(fovy, aspect, z_near, z_far);

    check_gl_error("GLwindow redraw 0 ");
    cameras.current()->apply();
    check_gl_error("GLwindow redraw 1 ");

    if (!no_swap) {
        swap_buffers();
        glFlush();
    }
}

void GLwindow::swap_buffers()
{
    glutSwapBuffers();
}

void GLwindow::set_perspective(double new_fovy, double new_aspect, double new_near, double new_far)
{
    fovy = new_fovy;
    aspect = new_aspect;
    z_near = new_near;
    z_far = new_far;
}

void GLwindow::set_ortho_box(double left, double bottom, double right, double top)
{
    ortho_left = left;
    ortho_bottom = bottom;
    ortho_right = right;
    ortho_top = top;
}

// Overwrites the current list entry instead of adding one, and loads it into whichever GL context
// is current.
void GLwindow::set_camera(const Vector& position, const Vector& lookat, const Vector& up)
{
    Camera* camera = cameras.current();
    camera->set(position, lookat, up);
    camera->apply();
}

void GLwindow::set_title(const char* new_title)
{
    make_current();
    glutSetWindowTitle(new_title);
}

// Moves GLUT's current window, so this one must be made current first.
void GLwindow::set_position(int x, int y)
{
    glutPositionWindow(x, y);
}

// Acts on GLUT's current window and is only a request: width and height change later, when the
// reshape callback runs.
void GLwindow::set_size(int new_width, int new_height)
{
    glutReshapeWindow(new_width, new_height);
}

// GLUT keeps one idle function for the whole program, so this replaces that of any other window;
// null turns it off.
void GLwindow::set_idle_function(void (*idle)())
{
    glutIdleFunc(idle);
}

void GLwindow::get_clear_colour(float& r, float& g, float& b)
{
    // GL writes four components, so the buffer needs room for alpha although it is dropped.
    GLfloat colour[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, colour);
    r = colour[0];
    g = colour[1];
    b = colour[2];
}

void GLwindow::set_clear_colour(float r, float g, float b)
{
    glClearColor(r, g, b, 0);
}

// The point goes through the current modelview and projection matrices. If it is clipped, the
// raster position becomes invalid and text drawn there does not appear.
void GLwindow::set_raster_position(double x, double y, double z)
{
    glRasterPos3d(x, y, z);
}

GLwindow* GLwindow::find_current_window()
{
    int id = glutGetWindow();
    for (GLwindow* window : window_list)
        if (window->window_id == id)
            return window;
    return nullptr;
}

void GLwindow::display_callback()
{
    if (GLwindow* window = find_current_window())
        window->redraw();
}

void GLwindow::reshape_callback(int w, int h)
{
    if (GLwindow* window = find_current_window())
        window->reshape(w, h);
    glViewport(0, 0, w, h);
}

// Starts at the current raster position, which each character advances; the closing blank leaves a
// gap before the next text.
void GLwindow::draw_text(const char* text)
{
    for (const char* c = text; *c; c++)
        glutBitmapCharacter(GLUT_BITMAP_HELVETICA_18, *c);
    glutBitmapCharacter(GLUT_BITMAP_HELVETICA_18, ' ');
}

void GLwindow::draw_text(const std::string& text)
{
    draw_text(text.c_str());
}

int GLwindow::is_visible(const Vector& point)
{
    GLdouble modelview[16], projection[16];
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);

    // GL matrices are column-major: element (row r, column c) is at 4c + r.
    auto times = [](const GLdouble* m, const double in[4], double out[4]) {
        for (int r = 0; r < 4; r++)
            out[r] = m[r] * in[0] + m[4 + r] * in[1] + m[8 + r] * in[2] + m[12 + r] * in[3];
    };
    double p[4] = {point.x, point.y, point.z, 1}, eye[4], clip[4];
    times(modelview, p, eye);
    times(projection, eye, clip);
    double x = clip[0] / clip[3], y = clip[1] / clip[3];
    // Maps [-1, 1] to pixels: with a viewport 800 wide starting at 0, x = 0.5 gives 800 * 1.5 / 2
    // = 600.
    double wx = viewport[0] + viewport[2] * (x + 1) / 2;
    double wy = viewport[1] + viewport[3] * (y + 1) / 2;
    return wx >= 0 && wx < viewport[2] && wy >= 0 && wy < viewport[3];
}

void GLwindow::draw_ellipse(double x, double y, double rx, double ry)
{
    const int kPoints = 50;
    glPushMatrix();
    glTranslated(x, y, 0);
    glBegin(GL_POLYGON);
    for (int i = 0; i < kPoints; i++) {
        // Dividing as double keeps the fraction: i = 25 gives pi, the point (-rx, 0). The first
        // point is not repeated, since GL_POLYGON closes itself.
        double a = double(i) / kPoints * 2 * M_PI;
        glVertex3d(rx * std::cos(a), ry * std::sin(a), 0);
    }
    glEnd();
    glPopMatrix();
}

void GLwindow::draw_circle(double x, double y, double r)
{
    draw_ellipse(x, y, r, r);
}

void GLwindow::capture_image(const std::string& name, const std::string& comment, int number,
                             int type, int boundary)
{
    std::cout << "GLwindow::capture_image(" << name << ", " << comment << ", " << number << ", "
              << type << ", " << boundary << ")" << std::endl;
    Image* image = new Image(width, height, 3);
    // The front buffer holds the last swapped image, so a redraw that skipped the swap is not
    // captured.
    glReadBuffer(GL_FRONT);
    image->read_frame_buffer();
    if (boundary)
        find_boundary(image->pixels, image->bytes_per_pixel);

    std::string file = capture_file_name(name, number);
    switch (type) {
    case 0: file += ".jpg"; break;
    case 1: file += ".ppm"; break;
    case 2: file += ".pgm"; break;
    default:
        std::cout << "  error: unknown filetype [" << type << "]" << std::endl;
        // The type is checked only after the pixels were read, so this exit has to free the image
        // too.
        delete image;
        return;
    }
    std::cout << "Writing image to [" << file << "]" << std::endl;
    if (type == 0)
        image->save_jpg_file(file, 75);
    else
        image->save_ppm_file(file, "", type == 2);
    delete image;
}

// Tests only the first byte of each pixel. A non-zero pixel is boundary when its left, right,
// upper or lower neighbour is zero: a filled 3 x 3 block inside the image keeps 8 pixels and loses
// its centre. The size comes from the window's width and height, which must match the buffer.
void GLwindow::find_boundary(unsigned char* pixels, int bytes_per_pixel)
{
    const int b = bytes_per_pixel;
    std::vector<int> boundary;
    // Leaving out the outermost rows and columns keeps the neighbour reads inside the image; those
    // pixels end up 0.
    for (int row = 1; row < height - 1; row++) {
        for (int col = 1; col < width - 1; col++) {
            int at = (row * width + col) * b;
            if (!pixels[at])
                continue;
            bool inner = pixels[at - b] && pixels[at + b] && pixels[at + width * b] &&
                         pixels[at - width * b];
            if (!inner)
                boundary.push_back(at);
        }
    }
    std::cout << "  found " << boundary.size() << " boundary pixels" << std::endl;
    // Erasing waits until the positions are collected, because the neighbour tests need the
    // original pixels.
    std::fill(pixels, pixels + size_t(width) * height * b, 0);
    for (int at : boundary)
        std::fill(pixels + at, pixels + at + b, 255);
}

void GLwindow::redraw_and_capture(const std::string& tag, int number)
{
    // The shared counter advances even when capture is off.
    if (number == -1)
        number = capture_counter++;
    std::string name = std::string(title) + "_" + tag + "_" + std::to_string(number);
    bool redrawn = false;
    if (redraw_before_capture) {
        redraw();
        redrawn = true;
    }
    if (capture) {
        // Ensures a fresh image without drawing twice when the step above already redrew.
        if (!redrawn)
            redraw();
        // The number is already part of the name, so -1 stops a second one from being added: title
        // "main", tag "a" and number 3 give "./capture/main_a_3.jpg".
        capture_image(name, "", -1, 0, 0);
    }
}
