/*
 * Stores strings and object pointers in order. Both lists share one node template, whose
 * insertions and removals all pass through Link and Unlink, the two places that keep head, tail
 * and count in step. Callers walk a list by handing a position to GetNext or GetPrev until it
 * turns null. The string array wraps a vector instead and is addressed by int index, so its items
 * move when others are inserted or removed before them.
 */
#pragma once
// The toolkit's collections: doubly linked lists addressed by an opaque
// POSITION (null past either end) and a growable string array.

#include <utility>
#include <vector>

#include "toolkit/cobject.h"
#include "toolkit/cstring.h"

// An empty base of the nodes, so a node's address converts to a POSITION and back without showing
// the node type to callers.
struct __POSITION {};
using POSITION = __POSITION*;

namespace toolkit_detail {

// Node list shared by CStringList and CObList. A POSITION is a node address.
template <class T> class NodeList {
public:
    NodeList() = default;
    // A copied list would point to the same nodes, and both destructors would delete them.
    NodeList(const NodeList&) = delete;
    NodeList& operator=(const NodeList&) = delete;
    ~NodeList() { RemoveAll(); }

    int GetCount() const { return m_count; }
    int GetSize() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }

    // The list must not be empty here or in GetTail, as the end pointer is followed unchecked.
    T& GetHead() { return m_head->value; }
    const T& GetHead() const { return m_head->value; }
    T& GetTail() { return m_tail->value; }
    const T& GetTail() const { return m_tail->value; }

    POSITION GetHeadPosition() const { return ToPos(m_head); }
    POSITION GetTailPosition() const { return ToPos(m_tail); }

    // Returns the element at pos and moves pos on, leaving null after the last element. pos must
    // not be null on entry. To remove the element just returned, keep a copy of pos from before
    // the call, since pos already names the next one.
    T& GetNext(POSITION& pos)
    {
        Node* node = ToNode(pos);
        pos = ToPos(node->next);
        return node->value;
    }
    const T& GetNext(POSITION& pos) const
    {
        Node* node = ToNode(pos);
        pos = ToPos(node->next);
        return node->value;
    }
    T& GetPrev(POSITION& pos)
    {
        Node* node = ToNode(pos);
        pos = ToPos(node->prev);
        return node->value;
    }
    T& GetAt(POSITION pos) { return ToNode(pos)->value; }
    const T& GetAt(POSITION pos) const { return ToNode(pos)->value; }
    void SetAt(POSITION pos, T value) { ToNode(pos)->value = std::move(value); }

    POSITION AddHead(T value) { return Link(nullptr, m_head, std::move(value)); }
    POSITION AddTail(T value) { return Link(m_tail, nullptr, std::move(value)); }

    // A null position inserts at the head (before) or the tail (after).
    POSITION InsertBefore(POSITION pos, T value)
    {
        Node* next = ToNode(pos);
        return next ? Link(next->prev, next, std::move(value)) : AddHead(std::move(value));
    }
    POSITION InsertAfter(POSITION pos, T value)
    {
        Node* prev = ToNode(pos);
        return prev ? Link(prev, prev->next, std::move(value)) : AddTail(std::move(value));
    }

    // Needs a non-empty list, because Unlink reads the node it is given.
    T RemoveHead() { return Unlink(m_head); }
    T RemoveTail() { return Unlink(m_tail); }
    void RemoveAt(POSITION pos) { Unlink(ToNode(pos)); }
    void RemoveAll()
    {
        while (m_head)
            Unlink(m_head);
    }

    // Position of the index-th element from the head, or null.
    POSITION FindIndex(int index) const
    {
        if (index < 0)
            return nullptr;
        // Index 2 takes two steps from the head; an index past the end runs out of nodes and gives
        // null.
        Node* node = m_head;
        while (node && index-- > 0)
            node = node->next;
        return ToPos(node);
    }

    POSITION Find(const T& value, POSITION startAfter = nullptr) const
    {
        // The search begins behind startAfter, so passing the last match finds the next one.
        Node* node = startAfter ? ToNode(startAfter)->next : m_head;
        for (; node; node = node->next) {
            if (node->value == value)
                return ToPos(node);
        }
        return nullptr;
    }

private:
    struct Node : __POSITION {
        Node* prev;
        Node* next;
        T value;
    };

    static POSITION ToPos(Node* node) { return node; }
    static Node* ToNode(POSITION pos) { return static_cast<Node*>(pos); }

    // Puts a new node between two neighbours. A null neighbour means that end of the list, so
    // m_head or m_tail is set in its place; in an empty list both are null and both ends become
    // the new node.
    POSITION Link(Node* prev, Node* next, T value)
    {
        Node* node = new Node{{}, prev, next, std::move(value)};
        (prev ? prev->next : m_head) = node;
        (next ? next->prev : m_tail) = node;
        ++m_count;
        return node;
    }

    // Takes the value out before the node is deleted. The node's own POSITION is dead afterwards,
    // while positions of other elements stay valid.
    T Unlink(Node* node)
    {
        (node->prev ? node->prev->next : m_head) = node->next;
        (node->next ? node->next->prev : m_tail) = node->prev;
        T value = std::move(node->value);
        delete node;
        --m_count;
        return value;
    }

    Node* m_head = nullptr;
    Node* m_tail = nullptr;
    int m_count = 0;
};

} // namespace toolkit_detail

class CStringList : public CObject, public toolkit_detail::NodeList<CString> {
    DECLARE_DYNAMIC(CStringList)
public:
    CStringList() = default;
    ~CStringList() override;
};

// A list of object pointers; the list never owns what it points to.
class CObList : public CObject, public toolkit_detail::NodeList<CObject*> {
    DECLARE_DYNAMIC(CObList)
public:
    CObList() = default;
    ~CObList() override;
};

class CStringArray : public CObject {
    DECLARE_DYNAMIC(CStringArray)
public:
    CStringArray() = default;
    ~CStringArray() override;

    int GetSize() const { return static_cast<int>(m_items.size()); }
    int GetCount() const { return GetSize(); }
    // Gives -1 for an empty array.
    int GetUpperBound() const { return GetSize() - 1; }
    bool IsEmpty() const { return m_items.empty(); }

    // A negative index becomes a huge size_t, so at() throws std::out_of_range for it just as for
    // an index past the end.
    const CString& GetAt(int index) const { return m_items.at(static_cast<size_t>(index)); }
    CString& ElementAt(int index) { return m_items.at(static_cast<size_t>(index)); }
    const CString& operator[](int index) const { return GetAt(index); }
    CString& operator[](int index) { return ElementAt(index); }
    void SetAt(int index, const CString& value) { ElementAt(index) = value; }

    int Add(const CString& value)
    {
        m_items.push_back(value);
        return GetUpperBound();
    }
    void InsertAt(int index, const CString& value);
    void RemoveAt(int index, int count = 1);
    void RemoveAll() { m_items.clear(); }

private:
    std::vector<CString> m_items;
};
