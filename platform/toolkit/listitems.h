#pragma once
// The items of a list box: texts in order, each reached by its place, and
// the places of a text found by the text itself. A person's list may hold a
// hundred thousand tablespaces, and a walk over it for every added, removed
// or looked-up entry makes moving all of them quadratic; here each of those
// steps costs about the logarithm of the list's length.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "toolkit/cstring.h"

class ListItems {
public:
    ListItems() = default;
    ~ListItems();
    ListItems(const ListItems&) = delete;
    ListItems& operator=(const ListItems&) = delete;

    size_t Size() const;
    // The text at index, which must be below Size().
    const CString& At(size_t index) const;
    // Puts text at index (at most Size()), moving the items from there down.
    void Insert(size_t index, const CString& text);
    // Removes the item at index, which must be below Size().
    void Erase(size_t index);
    void Clear();

    // Where a sorted list puts text: after every item that does not sort
    // after it, letters compared ignoring case.
    size_t SortedPlace(const CString& text) const;
    // The places of every item equal to the whole text ignoring letter case,
    // from the top. The cost grows with the number of such items, not with
    // the list.
    std::vector<size_t> PlacesOf(const CString& text) const;

private:
    struct Node;

    static size_t CountOf(const Node* node);
    static void Adopt(Node* node);
    void RotateUp(Node* node);
    static void Destroy(Node* tree);
    Node* NodeAt(size_t index) const;
    size_t PlaceOf(const Node* node) const;
    std::uint32_t NextPriority();
    size_t HomeOf(std::uint64_t key) const;
    void Link(Node* node);
    void Unlink(const Node* node);
    void Rehash(size_t slots);

    // A tree ordered by place (a treap: a random priority per node keeps it
    // about as deep as the logarithm of its size, whatever the order of edits).
    Node* m_root = nullptr;
    // The items by the folded key of their texts, open addressed: a look-up
    // reads one run of slots rather than chasing a chain through the nodes.
    struct Slot {
        std::uint64_t key = 0;
        Node* node = nullptr; // none: the slot is free
    };
    std::vector<Slot> m_slots; // a power of two of them, at most half in use
    size_t m_used = 0;
    std::uint64_t m_random = 0x9E3779B97F4A7C15ull;
};
