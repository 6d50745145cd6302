/*
 * Holds an eye position, a point looked at and an up vector, and turns them into OpenGL's
 * model-view matrix. The setters and the standard and corner views only change these members;
 * apply() must follow before drawing shows them. set_ortho_camera works the other way: it loads
 * the matrices directly and leaves the members alone. adjust_camera moves the eye and applies each
 * step, as its visibility test depends on the view in force.
 */
#include "ui/Camera.h"

#include "ui/GLwindow.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <fstream>
#include <iostream>

// Directions from the eye towards the centre of the box, so (0, 1, 0) looks up from below. They
// are not of unit length, and their order matters: set_corner_camera chooses the up vector by
// index.
const Vector corner_directions[13] = {
    Vector(-1, 1, -1), Vector(-1, 1, 1), Vector(1, 1, 1),  Vector(1, 1, -1), Vector(1, 0, 0),
    Vector(0, 0, 1),   Vector(0, 1, 0),  Vector(1, 0, 1),  Vector(1, 0, -1), Vector(0, 1, 1),
    Vector(0, 1, -1),  Vector(1, 1, 0),  Vector(-1, 1, 0),
};

namespace {

std::string camera_path(const std::string& name)
{
    return "./camera/" + name + ".camera";
}

}  // namespace

Camera::Camera() : position(1, 0, 0), lookat(0, 0, 0), up(0, 0, 1) {}

Camera::Camera(const Vector& position, const Vector& lookat, const Vector& up)
    : position(position), lookat(lookat), up(up)
{
}

void Camera::set(const Vector& new_position, const Vector& new_lookat, const Vector& new_up)
{
    position = new_position;
    lookat = new_lookat;
    up = new_up;
}

void Camera::set_position(const Vector& new_position)
{
    position = new_position;
}

void Camera::apply() const
{
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The light is positioned in eye coordinates: it sits at the eye.
    const GLfloat light_position[4] = {0, 0, 0, 1};
    // OpenGL transforms a light's position by the model-view matrix current at this call, so it
    // must come after the identity and before gluLookAt; set later, the light would stay at the
    // world origin.
    glLightfv(GL_LIGHT0, GL_POSITION, light_position);
    gluLookAt(position.x, position.y, position.z, lookat.x, lookat.y, lookat.z, up.x, up.y, up.z);
}

void Camera::print() const
{
    std::cout << "Camera name: " << name << std::endl;
    std::cout << "  position: " << position << std::endl;
    std::cout << "  lookat: " << lookat << std::endl;
    std::cout << "  up: " << up << std::endl;
}

std::ostream& operator<<(std::ostream& out, const Camera& camera)
{
    Vector d = camera.lookat - camera.position;
    out << camera.position.x << " " << camera.position.y << " " << camera.position.z << "  "
        << d.x << " " << d.y << " " << d.z << "  "
        << camera.up.x << " " << camera.up.y << " " << camera.up.z;
    return out;
}

std::istream& operator>>(std::istream& in, Camera& camera)
{
    in >> camera.position >> camera.lookat >> camera.up;
    return in;
}

void Camera::store(const std::string& file_name) const
{
    std::string path = camera_path(file_name);
    // Opening the file does not create its directory: ./camera must already exist under the
    // working directory.
    std::ofstream out(path);
    if (!out) {
        std::cout << "Camera::store error opening [" << path << "]" << std::endl;
        return;
    }
    out << *this;
}

void Camera::restore(const std::string& file_name)
{
    std::cout << "Camera::restore(" << file_name << ")" << std::endl;
    std::ifstream in(camera_path(file_name));
    if (!in)
        return;
    in >> *this;
    in.close();
    std::cout << "Camera::restore, set camera to [" << *this << "]" << std::endl;
}

void Camera::set_std_camera(int type, const Vector& bmin, const Vector& bmax)
{
    std::cout << "Camera::set_std_camera(" << type << ", bmin, bmax)" << std::endl;
    Vector c = (bmin + bmax) / 2;
    // For a box from 0 to 1, c is (0.5, 0.5, 0.5) and p0 is (1.55, 0.475, 1.55), just outside a
    // vertical edge and slightly below the middle.
    Vector p0(2 * c.x + 0.55, 0.95 * c.y, 2 * c.z + 0.55);
    switch (type) {
    case 0:
        set(p0, c, Vector(0, 1, 0));
        std::cout << "  setting standard camera: " << position << ", " << lookat << ", " << up
                  << std::endl;
        break;
    case 1:
        set(Vector(-2 * c.x - 0.05, 0.95 * c.y, -0.1 - c.z), c, Vector(0, 1, 0));
        break;
    case 2: {
        Vector p(1.5 * c.x, 1.5, 1.5 * c.z);
        // s is horizontal, at right angles to the view from p0. Crossing it with the new view
        // direction gives an up vector perpendicular to that view: for the unit box, (-1.05,
        // 0.525, -1.05).
        Vector s = (c - p0).cross(Vector(0, 1, 0));
        set(p, c, s.cross(c - p));
        break;
    }
    default:
        break;
    }
}

void Camera::set_corner_camera(int index, const Vector& bmin, const Vector& bmax)
{
    std::cout << "Camera::set_corner_camera(" << index << ", " << bmin << ", " << bmax << ")"
              << std::endl;
    lookat = (bmin + bmax) / 2;
    // The index must be 0 to 12. Along an axis the eye stands 1.5 box diagonals away, about 2.6
    // for a unit cube; the longer diagonal directions put it proportionally farther.
    position = lookat - corner_directions[index] * (1.5 * (bmax - bmin).length());
    // Up must not be parallel to the view. Index 6 looks along y, so from there on x is up; none
    // of those directions lies along x.
    up = index <= 5 ? Vector(0, 1, 0) : Vector(1, 0, 0);
}

void Camera::set_ortho_camera(int axis, int from_high_side)
{
    std::cout << "Camera::set_ortho_camera" << std::endl;
    if (axis < 0 || axis > 2) {
        std::cout << "Error: Camera::set_ortho_camera, unknown axis [" << axis << "]" << std::endl;
        return;
    }
    // Eye and centre sit at 0.5 on the two other axes.
    double eye[3] = {0.5, 0.5, 0.5};
    double centre[3] = {0.5, 0.5, 0.5};
    if (from_high_side) {
        eye[axis] = 1;
        // Only the direction from eye to centre matters to gluLookAt, so 0.5 and 0 give the same
        // view from 1.
        centre[axis] = axis == 0 ? 0.5 : 0;
    } else {
        eye[axis] = 0;
        centre[axis] = 1;
    }
    Vector view_up = axis == 2 ? Vector(0, 1, 0) : Vector(0, 0, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(eye[0], eye[1], eye[2], centre[0], centre[1], centre[2], view_up.x, view_up.y,
              view_up.z);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The eye sits on one face of the unit cube, so half a unit to each side and a depth of 1
    // enclose it, less the first 0.01. The projection matrix stays selected afterwards.
    glOrtho(-0.5, 0.5, -0.5, 0.5, 0.01, 1);
}

void Camera::adjust_camera(const Vector& bmin, const Vector& bmax)
{
    std::cout << "Camera::adjust_camera" << std::endl;
    Vector corners[8] = {
        Vector(bmin.x, bmin.y, bmin.z), Vector(bmax.x, bmin.y, bmin.z),
        Vector(bmin.x, bmax.y, bmin.z), Vector(bmax.x, bmax.y, bmin.z),
        Vector(bmin.x, bmin.y, bmax.z), Vector(bmax.x, bmin.y, bmax.z),
        Vector(bmin.x, bmax.y, bmax.z), Vector(bmax.x, bmax.y, bmax.z),
    };
    auto all_visible = [&corners] {
        for (const Vector& corner : corners)
            if (!GLwindow::is_visible(corner))
                return false;
        return true;
    };
    const int max_moves = 10000;
    // Taken once, so each step is a hundredth of the starting distance and does not shrink on
    // approach; 10000 moves cover 100 times that distance.
    Vector d = lookat - position;

    int moves = 0;
    // Moves in until a corner drops out of view, then the second loop backs off until all are
    // visible again, which leaves the box filling the view closely. If a corner is hidden at the
    // start, only the second loop moves.
    while (all_visible()) {
        if (moves++ == max_moves) {
            std::cout << "error: could not adjust camera" << std::endl;
            break;
        }
        position = position + d * 0.01;
        apply();
    }
    moves = 0;
    while (!all_visible()) {
        if (moves++ == max_moves) {
            std::cout << "error: could not adjust camera" << std::endl;
            break;
        }
        position = position - d * 0.01;
        apply();
    }
}

void Camera::convert_camera_model() const
{
    std::cout << "  [disabled Convert_Camera_Model]" << std::endl;
    std::cout << position.x << " " << position.y << " " << position.z << " " << "0 0 0 0";
}
