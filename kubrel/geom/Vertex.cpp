#include "geom/Vertex.h"

Vertex::Vertex() : position(0, 0, 0), normal(0, 0, 0), flag(0) {}

Vertex::Vertex(const Vector& p) : position(p), normal(0, 0, 0), flag(0) {}

Vertex::Vertex(double x, double y, double z) : position(x, y, z), normal(0, 0, 0), flag(0) {}

void Vertex::translate(const Vector& v)
{
    position.x += v.x;
    position.y += v.y;
    position.z += v.z;
}

Vertex& Vertex::clear_flag()
{
    flag = 0;
    return *this;
}

std::ostream& operator<<(std::ostream& out, const Vertex& v)
{
    return out << "V[" << v.position << "]";
}
