#pragma once

#include "ui/Camera.h"

#include <vector>

class Matrix;

// The cameras of one window, owned, with the index of the current one.
// Stepping and setting need a non-empty list.
class CameraList {
public:
    // One default camera, current.
    CameraList();
    ~CameraList();
    CameraList(const CameraList&) = delete;
    CameraList& operator=(const CameraList&) = delete;

    // Takes ownership; returns the number of cameras.
    int add_camera(Camera* camera);
    // Deletes every camera; cur_index becomes -1.
    void clear();
    void set_next_cam();
    void set_prev_cam();
    // The caller passes a valid index.
    void set_cur_camera(int i);
    // Moves every position and look-at point by the matrix; up stays.
    void transform(const Matrix& m);

    Camera* current() const { return entries[cur_index]; }

    std::vector<Camera*> entries;
    int cur_index = 0;  // -1 after clear
};
