#include "geom/MyExtrusion.h"

#include "math/Matrix.h"

#include <iostream>

// ALGORITHM: per spine point an orthonormal frame (X, Y, Z) is found: Y along
// the spine, Z normal to the plane of the spine's bend. Points where the spine
// does not bend take the Z of the previous point, leading straight points the
// Z of the first bend, and a straight spine a frame turned from the world axes
// onto its direction. Z is flipped to stay on the side of the previous Z.

namespace {

const Vector kZero(0, 0, 0);

bool closed(const std::vector<Vector>& points)
{
    return points.front() == points.back();
}

}  // namespace

MyExtrusion::Axes MyExtrusion::compute_axes() const
{
    const size_t n = spine.size();
    const bool closed_spine = closed(spine);
    Axes a;
    a.x.assign(n, kZero);
    a.y.assign(n, kZero);
    a.z.assign(n, kZero);
    for (size_t i = 0; i < n; i++) {
        Vector& y = a.y[i];
        Vector& z = a.z[i];
        if (i > 0 && i < n - 1) {
            y = spine[i + 1] - spine[i - 1];
            z = (spine[i + 1] - spine[i]).cross(spine[i - 1] - spine[i]);
        } else if (closed_spine) {
            y = spine[1] - spine[n - 2];
            z = (spine[1] - spine[0]).cross(spine[n - 2] - spine[0]);
        } else if (i == 0) {
            y = spine[1] - spine[0];
            z = n >= 3 ? (spine[2] - spine[1]).cross(spine[0] - spine[1]) : kZero;
        } else {
            y = spine[n - 1] - spine[n - 2];
            z = a.z[n - 2];
        }
        y.normalize();
        if (z == kZero && i > 0)
            z = a.z[i - 1];
        z.normalize();
        if (i > 0 && z.dot(a.z[i - 1]) < 0)
            z = -z;
        a.x[i] = y.cross(z);
    }
    if (a.z[0] != kZero)
        return a;

    size_t k = 1;
    while (k < n && a.z[k] == kZero)
        k++;
    if (k < n) {
        for (size_t i = 0; i < k; i++) {
            a.z[i] = a.z[k];
            a.x[i] = a.y[i].cross(a.z[i]);
        }
        return a;
    }
    // A straight spine: turn the world axes onto its direction.
    Matrix m(4);
    Vector d = a.y[0];
    d.swap_yz();
    m.set_z_alignment(d, 1);
    Vector xc = m * Vector(1, 0, 0);
    Vector zc = m * Vector(0, 1, 0);
    xc.swap_yz();
    zc.swap_yz();
    for (size_t i = 0; i < n; i++) {
        a.x[i] = xc;
        a.z[i] = zc;
    }
    return a;
}

void MyExtrusion::add_layer(size_t i, const Axes& axes, std::vector<int>& layer)
{
    Vector s(1, 1, 0);
    if (scale.size() == 1)
        s = scale[0];
    else if (i < scale.size())
        s = scale[i];
    else if (!scale.empty())
        s = scale.back();

    Vector axis(0, 1, 0);
    double angle = 0;
    const size_t nr_angles = orientation_angles.size();
    if (orientation_axes.size() == 1) {
        axis = orientation_axes[0];
        angle = nr_angles ? orientation_angles[0] : 0;
    } else if (i < orientation_axes.size()) {
        axis = orientation_axes[i];
        angle = i < nr_angles ? orientation_angles[i] : 0;
    } else if (!orientation_axes.empty()) {
        axis = orientation_axes.back();
        angle = nr_angles ? orientation_angles.back() : 0;
    }

    Matrix frame(4);
    frame.set_columns(axes.x[i], axes.y[i], axes.z[i]);
    layer.clear();
    for (const Vector& p : cross_section) {
        Vector q = frame * Vector(p.x * s.x, 0, p.y * s.y);
        q.rotate(axis, angle);
        layer.push_back(add_vertex(q + spine[i]));
    }
}

void MyExtrusion::triangulate(int)
{
    const size_t n = spine.size(), m = cross_section.size();
    if (n == 0 || m == 0) {
        std::cout << "MyExtrusion::triangulate: empty spine or crossSection, returning" << std::endl;
        return;
    }
    if (n < 2 || m < 2) {
        std::cout << "MyExtrusion::triangulate error: a spine of " << n << " and a crossSection of " << m
                  << " points, at least 2 of each are needed, returning" << std::endl;
        return;
    }
    const Axes axes = compute_axes();
    // A closed section repeats its first point: its fan stops one short.
    const size_t cap_end = closed(cross_section) ? m - 2 : m - 1;
    std::vector<int> prev, cur;
    for (size_t i = 0; i < n; i++) {
        prev.swap(cur);
        add_layer(i, axes, cur);
        if (i > 0)
            for (size_t k = 0; k + 1 < m; k++) {
                add_face(prev[k], cur[k + 1], cur[k]);
                add_face(prev[k], prev[k + 1], cur[k + 1]);
            }
        if (i == 0 || i == n - 1)
            for (size_t k = 1; k <= cap_end; k++) {
                int a = cur[0], b = cur[k], e = cur[(k + 1) % m];
                if (i == 0)
                    add_face(e, b, a);
                else
                    add_face(a, b, e);
            }
    }
}
