/*
 * Keeps vertices as separate columns to save memory. Positions are stored as three floats while
 * that loses nothing, and as full vectors once widen has run; normals and flags get a column only
 * when some vertex needs one. An empty column stands for default values, so a filled one must have
 * an entry for each position. Transforms on compact positions are kept aside, and widen applies
 * them when it converts.
 */
#include "geom/Vertex.h"

#include <cfloat>
#include <cmath>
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

bool same_bits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A double that survives the trip through float unchanged (a NaN only with
// the payload it comes back with).
bool float_exact(double d)
{
    // A finite value beyond float's range has no defined conversion, so it is refused before the
    // cast; infinities convert and go on to the comparison.
    if (std::fabs(d) > FLT_MAX && !std::isinf(d))
        return false;
    // The float is widened again to compare: 0.5 comes back unchanged, 0.1 does not.
    return same_bits(static_cast<float>(d), d);
}

// Makes column hold one value per position, the missing ones fill.
template <typename Column, typename T>
void fill_column(Column& column, size_t size, size_t room, const T& fill)
{
    // Taking the positions' capacity lets the column accept as many further entries as they can
    // before it reallocates.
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
    // A zero flag needs no column, as a missing one already reads as 0. The first non-zero flag
    // creates it, with zeros for the other vertices.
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
    if (compact_)
        compact_positions_.reserve(count);
    else
        positions_.reserve(count);
    // A column not in use gets no room here; fill_column sizes it from the capacity if it is ever
    // created.
    if (!normals_.empty())
        normals_.reserve(count);
    if (!flags_.empty())
        flags_.reserve(count);
}

void VertexList::reserve_and_populate(size_t count, size_t populate)
{
    reserve(count);
    // The leading colons reach the free template, which this member's name would otherwise hide.
    // Only the positions are faulted in ahead of use.
    if (compact_)
        ::reserve_and_populate(compact_positions_, count, populate);
    else
        ::reserve_and_populate(positions_, count, populate);
}

// Positions keep their capacity while the two optional columns free theirs. compact_ is left
// alone, so a widened list goes on storing full vectors.
void VertexList::clear()
{
    compact_positions_.clear();
    positions_.clear();
    transforms_.clear();
    Column<Vector>().swap(normals_);
    Column<int>().swap(flags_);
}

void VertexList::push_back(const Vertex& v)
{
    // A column is kept when it holds entries or this vertex needs one.
    const bool keep_normal = !normals_.empty() || !same_bits(v.normal, kNoNormal);
    const bool keep_flag = !flags_.empty() || v.flag != 0;
    // Done before the position is appended, while size() still counts only the earlier vertices:
    // if the fourth vertex brings the first normal, three defaults go in here and the push below
    // adds the fourth entry.
    if (keep_normal)
        fill_column(normals_, size(), capacity(), kNoNormal);
    if (keep_flag)
        fill_column(flags_, size(), capacity(), 0);
    if (compact_ && !fits_compact(v.position))
        widen();
    const Vector& p = v.position;
    if (compact_)
        compact_positions_.push_back({float(p.x), float(p.y), float(p.z)});
    else
        positions_.push_back(p);
    if (keep_normal)
        normals_.push_back(v.normal);
    if (keep_flag)
        flags_.push_back(v.flag);
}

void VertexList::emplace_back(const Vector& position)
{
    push_back(Vertex(position));
}

void VertexList::set_position(size_t i, const Vector& p)
{
    if (compact_ && !fits_compact(p))
        widen();
    if (compact_)
        compact_positions_[i] = {float(p.x), float(p.y), float(p.z)};
    else
        positions_[i] = p;
}

void VertexList::transform(const Matrix& m)
{
    // A few kept transforms cost little at each read; beyond that the
    // positions are worth widening once.
    constexpr size_t kMostTransforms = 4;
    // The fifth transform finds four kept, so widen applies those first and the loop below then
    // applies the new one, preserving their order.
    if (compact_ && transforms_.size() == kMostTransforms)
        widen();
    if (compact_) {
        transforms_.push_back(m);
        return;
    }
    for (Vector& p : positions_)
        p = m * p;
}

bool VertexList::fits_compact(const Vector& p) const
{
    // With transforms pending, a stored position would be read through them, though a new one is
    // already final. w must be exactly 1 because the compact form holds only x, y and z.
    return transforms_.empty() && float_exact(p.x) && float_exact(p.y) && float_exact(p.z) &&
           same_bits(p.w, 1.0);
}

void VertexList::widen()
{
    Column<Vector> wide;
    wide.reserve(compact_positions_.capacity());
    // Read through position(i) while the compact data and its transforms are still in place;
    // clearing either before this copy would lose the transformed values.
    for (size_t i = 0; i < compact_positions_.size(); i++)
        wide.push_back(position(i));
    positions_.swap(wide);
    Column<Compact>().swap(compact_positions_);
    transforms_.clear();
    compact_ = false;
}

// The pointer holds only until the normals column reallocates or is cleared, so it should not be
// kept across an append.
Vector* VertexList::normals_for_writing()
{
    if (normals_.empty())
        fill_column(normals_, size(), capacity(), kNoNormal);
    return normals_.data();
}
