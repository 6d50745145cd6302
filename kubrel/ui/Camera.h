#pragma once

#include "math/Vector.h"

#include <iosfwd>
#include <string>

// A named viewpoint: eye position, look-at point and up direction, loaded
// into the GL modelview matrix with gluLookAt. Camera files live under
// "./camera/" as <name>.camera.
class Camera {
public:
    // Looks from (1, 0, 0) at the origin with z up.
    Camera();
    Camera(const Vector& position, const Vector& lookat, const Vector& up);
    Camera(const Camera& other) = default;
    Camera& operator=(const Camera& other) = default;

    // Assigns all four components of the three vectors.
    void set(const Vector& position, const Vector& lookat, const Vector& up);
    void set_position(const Vector& position);

    // Modelview = the look-at transform; light 0 sits at the eye.
    void apply() const;
    void print() const;

    // Writes the camera to ./camera/<name>.camera; reports a file it cannot create.
    void store(const std::string& name) const;
    // Reads ./camera/<name>.camera as three bracketed vectors; ignores a missing file.
    // The camera is not applied.
    void restore(const std::string& name);

    // Standard views of a box: types 0, 1 and 2; other types only print.
    void set_std_camera(int type, const Vector& bmin, const Vector& bmax);
    // Looks at the box centre from one of the 13 corner directions.
    void set_corner_camera(int index, const Vector& bmin, const Vector& bmax);
    // Sets the GL matrices for an orthographic view along axis 0, 1 or 2 of
    // the unit cube; the camera's members stay as they are.
    void set_ortho_camera(int axis, int from_high_side);
    // Moves the eye along the view direction until the box just fits the
    // current viewport. Needs a current GL context.
    void adjust_camera(const Vector& bmin, const Vector& bmax);
    void convert_camera_model() const;

    std::string name;
    Vector position;
    Vector lookat;
    Vector up;
};

// Nine numbers: position, lookat - position, up; no line end.
std::ostream& operator<<(std::ostream& out, const Camera& camera);
// Reads position, lookat and up with the bracketed Vector reader.
std::istream& operator>>(std::istream& in, Camera& camera);

// Directions (not normalised) from the box centre used by set_corner_camera.
extern const Vector corner_directions[13];
