/*
 * Keeps one camera current while the list is extended, stepped through or moved. Stepping and
 * selecting change cur_index first and then apply that camera to GL, so they need a current GL
 * context; adding, clearing and transforming touch only the stored data.
 */
#include "ui/CameraList.h"

#include "math/Matrix.h"

#include <iostream>

CameraList::CameraList()
{
    entries.push_back(new Camera());
}

CameraList::~CameraList()
{
    clear();
}

int CameraList::add_camera(Camera* camera)
{
    entries.push_back(camera);
    // After clear, cur_index is -1, so the first camera added has to become current again.
    if (entries.size() == 1)
        cur_index = 0;
    return int(entries.size());
}

void CameraList::clear()
{
    for (Camera* camera : entries)
        delete camera;
    entries.clear();
    cur_index = -1;
}

void CameraList::set_next_cam()
{
    int n = int(entries.size());
    cur_index = (cur_index + 1) % n;
    std::cout << "CameraList::set_next_cam, cur_index now is " << cur_index << "/" << n
              << std::endl;
    current()->apply();
}

void CameraList::set_prev_cam()
{
    int n = int(entries.size());
    // A plain (cur_index - 1) % n would give -1 at index 0.
    cur_index = cur_index == 0 ? n - 1 : cur_index - 1;
    std::cout << "CameraList::set_prev_cam, cur_index now is " << cur_index << "/" << n
              << std::endl;
    current()->apply();
}

void CameraList::set_cur_camera(int i)
{
    std::cout << "CameraList::set_cur_camera(" << i << ")" << std::endl;
    cur_index = i;
    current()->apply();
}

void CameraList::transform(const Matrix& m)
{
    for (Camera* camera : entries) {
        camera->position = m * camera->position;
        camera->lookat = m * camera->lookat;
    }
}
