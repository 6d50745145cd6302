#include "geom/Vertex.h"

#include <cstring>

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

namespace {

// Equal in every bit, w and the signs of zeros included: a list drops a
// column only where a kept one would read the same.
bool same_bits(const Vector& a, const Vector& b)
{
    return std::memcmp(&a, &b, sizeof(Vector)) == 0;
}

// Makes column hold one value per position, the missing ones fill.
template <typename Column, typename T>
void fill_column(Column& column, size_t size, size_t room, const T& fill)
{
    column.reserve(room);
    column.resize(size, fill);
}

}  // namespace

VertexList::NormalRef& VertexList::NormalRef::operator=(const Vector& normal)
{
    list_.normals_for_writing()[i_] = normal;
    return *this;
}

VertexList::FlagRef& VertexList::FlagRef::operator=(int flag)
{
    if (list_.flags_.empty() && flag != 0)
        fill_column(list_.flags_, list_.size(), list_.capacity(), 0);
    if (!list_.flags_.empty())
        list_.flags_[i_] = flag;
    return *this;
}

VertexList::Ref::operator Vertex() const
{
    Vertex v(position);
    v.normal = normal;
    v.flag = flag;
    return v;
}

VertexList::Ref& VertexList::Ref::operator=(const Vertex& v)
{
    position = v.position;
    normal = v.normal;
    flag = v.flag;
    return *this;
}

VertexList::ConstRef::operator Vertex() const
{
    Vertex v(position);
    v.normal = normal;
    v.flag = flag;
    return v;
}

void VertexList::reserve(size_t count)
{
    positions_.reserve(count);
    if (!normals_.empty())
        normals_.reserve(count);
    if (!flags_.empty())
        flags_.reserve(count);
}

void VertexList::clear()
{
    positions_.clear();
    Column<Vector>().swap(normals_);
    Column<int>().swap(flags_);
}

void VertexList::push_back(const Vertex& v)
{
    // A column is kept when it holds entries or this vertex needs one.
    const bool keep_normal = !normals_.empty() || !same_bits(v.normal, kNoNormal);
    const bool keep_flag = !flags_.empty() || v.flag != 0;
    if (keep_normal)
        fill_column(normals_, size(), capacity(), kNoNormal);
    if (keep_flag)
        fill_column(flags_, size(), capacity(), 0);
    positions_.push_back(v.position);
    if (keep_normal)
        normals_.push_back(v.normal);
    if (keep_flag)
        flags_.push_back(v.flag);
}

void VertexList::emplace_back(const Vector& position)
{
    push_back(Vertex(position));
}

Vector* VertexList::normals_for_writing()
{
    if (normals_.empty())
        fill_column(normals_, size(), capacity(), kNoNormal);
    return normals_.data();
}
