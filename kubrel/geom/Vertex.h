#pragma once

#include "geom/RecordAllocator.h"
#include "math/Matrix.h"
#include "math/Vector.h"

#include <cstddef>
#include <ostream>
#include <vector>

// A mesh point. Plain record, stored by value in the mesh's vertex list and
// referred to by its index there.
struct Vertex {
    Vector position;
    // Per-vertex normal, (0, 0, 0) unless a caller sets it; turned with the
    // position by the mesh rotations and flips.
    Vector normal;
    // 1 = left out of the bounding box and of drawing (the vertex belongs to
    // a face dropped as far too large); 0 otherwise.
    int flag;

    Vertex();
    explicit Vertex(const Vector& p);  // position copied with its w
    Vertex(double x, double y, double z);

    // Adds v's x, y and z to the position; w stays.
    void translate(const Vector& v);
    Vertex& clear_flag();
};

static_assert(offsetof(Vertex, normal) == sizeof(Vector) && offsetof(Vertex, flag) == 2 * sizeof(Vector));

// The vertex list every face and edge operation looks positions up in. It
// keeps its vertices as columns: the positions always, the normals and the
// flags only once one of them differs from what Vertex() gives. Nearly every
// mesh leaves them so, and a mesh of a vertex per corner holds millions of
// vertices: the position alone is less than half of a whole record.
// Positions are held as three floats while every one stored is exactly a
// float with w = 1 (most readers take their coordinates through single
// precision), and as whole Vectors for good from the first one that is not;
// a transform of the whole compact list is kept and applied as positions are
// read, so that fitting a model to the grid does not widen it. Either way a
// position reads back bit for bit as it was stored or transformed.
// vertices[i] hands out a reference of the three fields; converted to a
// Vertex it gives a copy.
class VertexList {
    // The normal Vertex() gives.
    static constexpr Vector kNoNormal{0, 0, 0};

    template <typename T>
    using Column = std::vector<T, RecordAllocator<T>>;

    struct Compact {
        float x, y, z;
    };

public:
    // A vertex's position in a list, read and written as a Vector.
    class PositionRef {
    public:
        PositionRef(VertexList& list, size_t i) : list_(list), i_(i) {}
        operator Vector() const { return list_.position(i_); }
        PositionRef& operator=(const Vector& position)
        {
            list_.set_position(i_, position);
            return *this;
        }
        PositionRef& operator=(const PositionRef& other) { return *this = static_cast<Vector>(other); }

    private:
        VertexList& list_;
        size_t i_;
    };

    // A vertex's normal in a list, read and written as a Vector.
    class NormalRef {
    public:
        NormalRef(VertexList& list, size_t i) : list_(list), i_(i) {}
        operator const Vector&() const { return list_.normal(i_); }
        NormalRef& operator=(const Vector& normal);
        NormalRef& operator=(const NormalRef& other) { return *this = static_cast<const Vector&>(other); }
        bool operator==(const Vector& other) const { return static_cast<const Vector&>(*this) == other; }

    private:
        VertexList& list_;
        size_t i_;
    };

    // A vertex's flag in a list, read and written as an int.
    class FlagRef {
    public:
        FlagRef(VertexList& list, size_t i) : list_(list), i_(i) {}
        operator int() const { return list_.flag(i_); }
        FlagRef& operator=(int flag);
        FlagRef& operator=(const FlagRef& other) { return *this = int(other); }

    private:
        VertexList& list_;
        size_t i_;
    };

    struct Ref {
        PositionRef position;
        NormalRef normal;
        FlagRef flag;

        explicit operator Vertex() const;
        Ref& operator=(const Vertex& v);
    };

    struct ConstRef {
        Vector position;
        const Vector& normal;
        int flag;

        explicit operator Vertex() const;
    };

    template <typename List, typename Reference>
    class Iterator {
    public:
        Iterator(List& list, size_t i) : list_(&list), i_(i) {}
        Reference operator*() const { return (*list_)[i_]; }
        Iterator& operator++()
        {
            ++i_;
            return *this;
        }
        bool operator==(const Iterator& other) const { return i_ == other.i_; }
        bool operator!=(const Iterator& other) const { return i_ != other.i_; }

    private:
        List* list_;
        size_t i_;
    };
    using iterator = Iterator<VertexList, Ref>;
    using const_iterator = Iterator<const VertexList, ConstRef>;

    size_t size() const { return compact_ ? compact_positions_.size() : positions_.size(); }
    bool empty() const { return size() == 0; }
    size_t capacity() const { return compact_ ? compact_positions_.capacity() : positions_.capacity(); }
    // Room for count vertices; a normal or flag column already kept grows with it.
    void reserve(size_t count);
    // As reserve, and the room of the positions faulted in at once.
    void reserve_and_populate(size_t count, size_t populate = SIZE_MAX);
    // Keeps the room of the positions; the normal and flag columns go.
    void clear();

    void push_back(const Vertex& v);
    void emplace_back(const Vector& position);

    Vector position(size_t i) const
    {
        if (!compact_)
            return positions_[i];
        const Compact& c = compact_positions_[i];
        Vector p(c.x, c.y, c.z);
        for (const Matrix& m : transforms_)
            p = m * p;
        return p;
    }
    void set_position(size_t i, const Vector& position);
    // Every position becomes m * position.
    void transform(const Matrix& m);

    Ref operator[](size_t i) { return Ref{PositionRef(*this, i), NormalRef(*this, i), FlagRef(*this, i)}; }
    ConstRef operator[](size_t i) const { return ConstRef{position(i), normal(i), flag(i)}; }
    iterator begin() { return iterator(*this, 0); }
    iterator end() { return iterator(*this, size()); }
    const_iterator begin() const { return const_iterator(*this, 0); }
    const_iterator end() const { return const_iterator(*this, size()); }

    // Every normal, as a column one may change in place: made when not kept.
    Vector* normals_for_writing();

private:
    const Vector& normal(size_t i) const { return normals_.empty() ? kNoNormal : normals_[i]; }
    int flag(size_t i) const { return flags_.empty() ? 0 : flags_[i]; }
    // True when the compact column can take position as it is.
    bool fits_compact(const Vector& position) const;
    // Moves to whole Vectors, the kept transforms applied; for good.
    void widen();

    bool compact_ = true;
    Column<Compact> compact_positions_;
    // Applied in order to compact positions as they are read.
    std::vector<Matrix> transforms_;
    Column<Vector> positions_;
    // Empty, or one per position.
    Column<Vector> normals_;
    Column<int> flags_;
};

// For the readers that make room through RecordAllocator.h's template.
inline void reserve_and_populate(VertexList& list, std::size_t count, std::size_t populate = SIZE_MAX)
{
    list.reserve_and_populate(count, populate);
}

// Writes "V[" position "]" without an end of line.
std::ostream& operator<<(std::ostream& out, const Vertex& v);
