#pragma once

#include "process/heap.h"
#include "vrml/fields/field_values.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

namespace vrml_fields {

// What the MF fields of both languages share over their language's Field:
// the owned elements, their text, copies and clearing, and the parse. A
// value is "[ v v ... ]" (commas are blanks), a single value without
// brackets, or, where Reading (the language's SFClasses::Reading) has IS
// references, "IS <interface name>". Every parse empties the list first; a
// list cut off by the end of the input keeps the elements read so far.
template <class Field, class Reading>
class FieldList : public Field
{
public:
    using FieldType = Field;
    using ReadingType = Reading;
    using ListBase = FieldList;

    // Owned, in text order. Lists of numbers and vectors keep their values
    // packed instead (MFFieldOf) and make these only when an element is
    // asked for as a field of its own (element, at).
    mutable std::vector<Field*> elements;

    FieldList() = default;
    FieldList(const FieldList&) = delete;
    FieldList& operator=(const FieldList&) = delete;
    ~FieldList() override { delete_elements(elements); }

    // " [ " each element's text " ] ".
    void to_string(std::string& out) const override { write_elements(out, elements); }
    void clear() override { delete_elements(elements); }
    void parse() override
    {
        auto& file = Reading::token_file();
        clear();
        int c = file.skip_separators_and_comments();
        if (!read_is_list(c))
            read_elements(file, c, elements, [this] { return new_element(); });
    }

    // Replaces the elements with copies of the source's.
    virtual void assign_copies(const FieldList* source)
    {
        if (source == this)
            return;
        source->unpack();
        copy_elements(elements, source->elements);
    }
    virtual int size() const { return static_cast<int>(elements.size()); }
    // The element at i as a field of its own, which the list keeps.
    Field* element(int i) const
    {
        unpack();
        return elements[i];
    }
    // Makes packed values into elements; the list keeps them as such.
    virtual void unpack() const {}

protected:
    // A new element with its starting value.
    virtual Field* new_element() const { return nullptr; }

    // Where the value ahead (c its first character) is "IS <name>": reads
    // it, copies the interface field when it has this type (MFFloat and
    // MFTime accept each other; the list stays empty otherwise) and returns
    // true. Otherwise, and always in a language without IS, false.
    bool read_is_list(int c)
    {
        if constexpr (!Reading::kIsReferences) {
            return false;
        } else {
            if (!Reading::starts_with_is(c))
                return false;
            if (Field* source = Reading::read_is_reference(this->type_id()))
                assign_copies(static_cast<const FieldList*>(source));
            return true;
        }
    }
};

// Whether an element class's lists keep their values packed, and as what:
// the classes of numbers, vectors, colors, rotations and strings name their
// value type PackedValue. An element's packed value is its member value, or
// what packed_value gives and set_packed_value takes where it has several.
template <class Element, class = void>
struct PackedValueOf {
    static constexpr bool kPacked = false;
    using Value = char;
};

template <class Element>
struct PackedValueOf<Element, std::void_t<typename Element::PackedValue>> {
    static constexpr bool kPacked = true;
    using Value = typename Element::PackedValue;
    static Value get(const Element& element)
    {
        if constexpr (requires { element.packed_value(); })
            return element.packed_value();
        else
            return element.value;
    }
    static void set(Element& element, const Value& value)
    {
        if constexpr (requires { element.set_packed_value(value); })
            element.set_packed_value(value);
        else
            element.value = value;
    }
};

// Values of plain bytes in one block that grows through realloc: a block
// the heap maps on its own grows and shrinks by remapping its pages, so a
// list of millions of values is neither copied nor written twice as it is
// read, as a doubling vector's would be.
template <class Value>
class ReallocArray
{
    static_assert(std::is_trivially_copyable_v<Value>);

public:
    ReallocArray() = default;
    ReallocArray(const ReallocArray&) = delete;
    ReallocArray& operator=(const ReallocArray&) = delete;
    ~ReallocArray() { std::free(data_); }

    size_t size() const { return size_; }
    const Value& operator[](size_t i) const { return data_[i]; }
    const Value* begin() const { return data_; }
    const Value* end() const { return data_ + size_; }
    void push_back(const Value& value)
    {
        if (size_ == capacity_)
            resize_block(capacity_ ? 2 * capacity_ : 16);
        data_[size_++] = value;
    }
    void shrink_to_fit()
    {
        if (size_ < capacity_)
            resize_block(size_);
    }
    // The values before count are read no more: the whole pages they fill
    // go back to the system, and read as zero from then on.
    void release_front(size_t count) { release_pages(data_, (count < size_ ? count : size_) * sizeof(Value)); }

private:
    void resize_block(size_t capacity)
    {
        if (capacity > SIZE_MAX / sizeof(Value))
            throw std::bad_alloc();
        if (capacity == 0) {
            std::free(data_);
            data_ = nullptr;
        } else if (void* block = std::realloc(data_, capacity * sizeof(Value))) {
            data_ = static_cast<Value*>(block);
        } else {
            throw std::bad_alloc();
        }
        capacity_ = capacity;
    }

    Value* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

// Packed values, shared by the copies of a list: a prototype's default
// handed to every instance is kept once. Never changed once made; a new
// value replaces them.
template <class Value>
struct PackedValues {
    using Array = std::conditional_t<std::is_trivially_copyable_v<Value>, ReallocArray<Value>, std::vector<Value>>;
    std::shared_ptr<const Array> values;
};

struct NoPackedValues {};

// The MF classes differ only in their element class, id and name. List is
// the language's MFField (a FieldList that names its types by id with
// type_name_of); Access the class elements are read as (SFFloat for MFTime,
// whose list may hold SFFloat elements copied from an MFFloat). Lists of
// numbers and vectors keep their values packed, an element object each
// would take ten times the memory of the value.
template <class List, class Derived, class Element, int Id, class Access = Element>
class MFFieldOf : public List
{
public:
    using typename List::FieldType;
    static constexpr bool kPacked = std::is_same_v<Access, Element> && PackedValueOf<Element>::kPacked;
    using Value = typename PackedValueOf<Element>::Value;
    using Packing = PackedValueOf<Element>;

    static constexpr int kTypeId = Id;
    int type_id() const override { return kTypeId; }
    const char* type_name() const override { return List::type_name_of(Id); }
    FieldType* create_copy() const override
    {
        // Owned until whole: copying a node element may refuse the scene.
        std::unique_ptr<Derived> copy(new Derived);
        if constexpr (kPacked) {
            if (packed_.values) {
                copy->packed_.values = packed_.values;
                return copy.release();
            }
        }
        for (const FieldType* element : this->elements)
            copy->elements.push_back(element->create_copy());
        return copy.release();
    }
    Access* at(int i) const
    {
        unpack();
        return static_cast<Access*>(this->elements[i]);
    }
    void append(Element* element)
    {
        unpack();
        this->elements.push_back(element);
    }

    int size() const override
    {
        if constexpr (kPacked)
            if (packed_.values)
                return static_cast<int>(packed_.values->size());
        return List::size();
    }
    // What packed values copies share, null when none: the same for two
    // lists means the same values.
    const void* packed_identity() const
    {
        if constexpr (kPacked)
            return packed_.values.get();
        else
            return nullptr;
    }
    // The value at i, packed or not, without making an element of it.
    Value value_at(int i) const
        requires kPacked
    {
        if (packed_.values)
            return (*packed_.values)[i];
        return Packing::get(*static_cast<Access*>(this->elements[i]));
    }
    // The values before count are read no more, by this list or a copy:
    // their memory goes back to the system, and they read as zero after.
    // Nothing while copies share them.
    void release_values_before(int count)
        requires kPacked
    {
        if constexpr (std::is_trivially_copyable_v<Value>)
            if (packed_.values && packed_.values.use_count() == 1)
                const_cast<typename PackedValues<Value>::Array&>(*packed_.values).release_front(size_t(count));
    }
    void unpack() const override
    {
        if constexpr (kPacked) {
            if (!packed_.values)
                return;
            for (const Value& value : *packed_.values) {
                Element* element = new Element;
                Packing::set(*element, value);
                this->elements.push_back(element);
            }
            packed_.values.reset();
        }
    }
    void clear() override
    {
        if constexpr (kPacked)
            packed_.values.reset();
        List::clear();
    }
    void to_string(std::string& out) const override
    {
        if constexpr (kPacked) {
            if (packed_.values) {
                out += " [ ";
                Element element;
                for (const Value& value : *packed_.values) {
                    Packing::set(element, value);
                    element.to_string(out);
                }
                out += " ] ";
                return;
            }
        }
        List::to_string(out);
    }
    void parse() override
    {
        if constexpr (!kPacked) {
            List::parse();
        } else {
            auto& file = List::ReadingType::token_file();
            clear();
            int c = file.skip_separators_and_comments();
            if (this->read_is_list(c))
                return;
            // Each value read as an element would be, then kept packed.
            auto values = std::make_shared<typename PackedValues<Value>::Array>();
            read_values(file, c, [&values] {
                Element element;
                element.parse();
                values->push_back(Packing::get(element));
            });
            values->shrink_to_fit();
            packed_.values = std::move(values);
        }
    }
    void assign_copies(const typename List::ListBase* source) override
    {
        if constexpr (kPacked) {
            if (source->type_id() == Id && source != this) {
                const auto* list = static_cast<const MFFieldOf*>(source);
                if (list->packed_.values) {
                    auto shared = list->packed_.values;
                    clear();
                    packed_.values = std::move(shared);
                    return;
                }
            }
        }
        List::assign_copies(source);
    }

protected:
    FieldType* new_element() const override { return new Element; }

private:
    template <class, class, class, int, class>
    friend class MFFieldOf;
    [[no_unique_address]] mutable std::conditional_t<kPacked, PackedValues<Value>, NoPackedValues> packed_;
};

// MFNode of both languages. Element is the language's SFNode, which reads
// the node a type name just read names (read_named), records one node value
// as text (record_text) and holds an empty node (set_empty_node). Reading
// says where the languages part: whether a single value at the end of the
// input still reads a node (kNodeAtEndOfInput), and how a list of node
// texts finds the end of the input (node_texts_end).
template <class List, class Derived, class Element, int Id>
class MFNodeOf : public MFFieldOf<List, Derived, Element, Id>
{
public:
    using Reading = typename List::ReadingType;

    // Elements are node type names (or DEF, USE, NULL) read by Element.
    void parse() override
    {
        auto& file = Reading::token_file();
        this->clear();
        int c = file.skip_separators_and_comments();
        if (this->read_is_list(c))
            return;
        char token[Tokenfile::token_size];
        bool list = c == '[';
        if (list)
            file.get_token(token, 0);
        for (;;) {
            if (list && file.skip_separators_and_comments() == 0)
                break;
            if (!file.get_token(token, 0) && !Reading::kNodeAtEndOfInput)
                break;
            if (list && token[0] == ']')
                break;
            // Listed first: reading the node may refuse the scene.
            Element* element = add_element();
            element->read_named(token);
            if (!list)
                break;
        }
    }

    // Reads the default of an MFNode declaration, recording each element's
    // text; "[ ]" gives one element holding an empty node.
    void record_texts()
    {
        auto& file = Reading::token_file();
        this->clear();
        if (file.skip_separators_and_comments() != '[') {
            add_element()->record_text();
            return;
        }
        char token[Tokenfile::token_size];
        file.get_token(token, 0);
        for (;;) {
            if (Reading::node_texts_end(file))
                break;
            file.peek_token(token);
            if (token[0] == ']')
                break;
            add_element()->record_text();
        }
        file.get_token(token, 0);
        if (this->elements.empty())
            add_element()->set_empty_node();
    }

private:
    Element* add_element()
    {
        Element* element = new Element;
        this->elements.push_back(element);
        return element;
    }
};

// A new field of the class among Classes whose kTypeId is type_id, with its
// starting value; null where none is.
template <class Field, class... Classes>
Field* new_field_of(int type_id)
{
    Field* field = nullptr;
    static_cast<void>(((type_id == Classes::kTypeId && (field = new Classes)) || ...));
    return field;
}

}  // namespace vrml_fields
