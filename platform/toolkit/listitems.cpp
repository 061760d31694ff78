#include "toolkit/listitems.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <utility>

namespace {

// The text with letters folded as CompareNoCase folds them, hashed: texts
// equal but for case have equal keys.
std::uint64_t FoldedKey(const CString& text)
{
    std::uint64_t key = 14695981039346656037ull;
    for (const char ch : text.str())
        key = (key ^ static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(ch)))) * 1099511628211ull;
    return key;
}

} // namespace

// The links a place is found by come first, so that a walk up the tree
// touches one cache line a node.
struct ListItems::Node {
    Node* parent = nullptr;
    Node* left = nullptr;
    Node* right = nullptr;
    size_t count = 1;  // the items of the subtree this node heads
    size_t before = 0; // the items of its left subtree: a walk up need not visit the sibling
    std::uint32_t priority;
    std::uint64_t key;
    CString text;
};

ListItems::~ListItems() { Destroy(m_root); }

size_t ListItems::CountOf(const Node* node) { return node ? node->count : 0; }

// Recounts node's subtree after its children changed, and tells the
// children who holds them: a place is found by walking up from a node.
void ListItems::Adopt(Node* node)
{
    node->before = CountOf(node->left);
    node->count = 1 + node->before + CountOf(node->right);
    if (node->left)
        node->left->parent = node;
    if (node->right)
        node->right->parent = node;
}

// Lifts node above its parent, keeping the order of places: the parent
// becomes its child on the other side.
void ListItems::RotateUp(Node* node)
{
    Node* const parent = node->parent;
    Node* const grandparent = parent->parent;
    if (parent->left == node) {
        parent->left = node->right;
        node->right = parent;
    } else {
        parent->right = node->left;
        node->left = parent;
    }
    Adopt(parent);
    Adopt(node);
    node->parent = grandparent;
    if (!grandparent)
        m_root = node;
    else if (grandparent->left == parent)
        grandparent->left = node;
    else
        grandparent->right = node;
}

void ListItems::Destroy(Node* tree)
{
    if (!tree)
        return;
    Destroy(tree->left);
    Destroy(tree->right);
    delete tree;
}

ListItems::Node* ListItems::NodeAt(size_t index) const
{
    Node* node = m_root;
    while (node) {
        const size_t before = node->before;
        if (index == before)
            return node;
        if (index < before) {
            node = node->left;
        } else {
            index -= before + 1;
            node = node->right;
        }
    }
    return nullptr;
}

size_t ListItems::PlaceOf(const Node* node) const
{
    size_t place = node->before;
    for (; node->parent; node = node->parent) {
        if (node->parent->right == node)
            place += node->parent->before + 1;
    }
    return place;
}

std::uint32_t ListItems::NextPriority()
{
    // xorshift64: fixed seed, so that a list's shape is the same every run.
    m_random ^= m_random << 13;
    m_random ^= m_random >> 7;
    m_random ^= m_random << 17;
    return static_cast<std::uint32_t>(m_random >> 32);
}

size_t ListItems::HomeOf(std::uint64_t key) const
{
    // The key's high bits folded in: the low bits of similar names alone
    // would crowd a few slots.
    const std::uint64_t mixed = (key ^ (key >> 29) ^ (key >> 47)) * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(mixed >> 32) & (m_slots.size() - 1);
}

void ListItems::Link(Node* node)
{
    // At most half the slots in use keeps the runs short.
    if (m_slots.size() < 2 * (m_used + 1))
        Rehash(std::max<size_t>(16, m_slots.size() * 2));
    size_t at = HomeOf(node->key);
    while (m_slots[at].node)
        at = (at + 1) & (m_slots.size() - 1);
    m_slots[at] = {node->key, node};
    ++m_used;
}

void ListItems::Unlink(const Node* node)
{
    const size_t mask = m_slots.size() - 1;
    size_t hole = HomeOf(node->key);
    while (m_slots[hole].node != node)
        hole = (hole + 1) & mask;
    // Moves back each later slot of the run that may sit in the hole, so
    // that every key stays reachable from its home without markers.
    for (size_t next = (hole + 1) & mask; m_slots[next].node; next = (next + 1) & mask) {
        const size_t home = HomeOf(m_slots[next].key);
        if (((next - home) & mask) >= ((next - hole) & mask)) {
            m_slots[hole] = m_slots[next];
            hole = next;
        }
    }
    m_slots[hole] = {};
    --m_used;
}

void ListItems::Rehash(size_t slots)
{
    std::vector<Slot> old = std::exchange(m_slots, std::vector<Slot>(slots));
    for (const Slot& slot : old) {
        if (!slot.node)
            continue;
        size_t at = HomeOf(slot.key);
        while (m_slots[at].node)
            at = (at + 1) & (m_slots.size() - 1);
        m_slots[at] = slot;
    }
}

size_t ListItems::Size() const { return CountOf(m_root); }

const CString& ListItems::At(size_t index) const { return NodeAt(index)->text; }

void ListItems::Insert(size_t index, const CString& text)
{
    auto owned = std::make_unique<Node>(Node{.priority = NextPriority(), .key = FoldedKey(text), .text = text});
    Link(owned.get());
    Node* const node = owned.release();
    if (!m_root) {
        m_root = node;
        return;
    }
    // Down to the leaf where the place is, counting the new item on the way,
    // then up for as long as its priority outranks its parent's.
    for (Node* at = m_root;;) {
        ++at->count;
        Node** below = nullptr;
        if (index <= at->before) {
            ++at->before;
            below = &at->left;
        } else {
            index -= at->before + 1;
            below = &at->right;
        }
        if (!*below) {
            *below = node;
            node->parent = at;
            break;
        }
        at = *below;
    }
    while (node->parent && node->priority > node->parent->priority)
        RotateUp(node);
}

void ListItems::Erase(size_t index)
{
    Node* const node = NodeAt(index);
    Unlink(node);
    // Down until it has one child at most, the child of higher priority
    // taking its place each time, then out, its place given to that child.
    while (node->left && node->right)
        RotateUp(node->left->priority > node->right->priority ? node->left : node->right);
    Node* const child = node->left ? node->left : node->right;
    Node* const parent = node->parent;
    if (child)
        child->parent = parent;
    bool fromLeft = false;
    if (!parent) {
        m_root = child;
    } else if (parent->left == node) {
        parent->left = child;
        fromLeft = true;
    } else {
        parent->right = child;
    }
    for (Node *at = parent, *below = nullptr; at; below = at, at = at->parent) {
        if (below ? at->left == below : fromLeft)
            --at->before;
        --at->count;
    }
    delete node;
}

void ListItems::Clear()
{
    Destroy(std::exchange(m_root, nullptr));
    m_slots.clear();
    m_used = 0;
}

size_t ListItems::SortedPlace(const CString& text) const
{
    size_t place = 0;
    for (const Node* node = m_root; node;) {
        if (text.CompareNoCase(node->text) < 0) {
            node = node->left;
        } else {
            place += node->before + 1;
            node = node->right;
        }
    }
    return place;
}

std::vector<size_t> ListItems::PlacesOf(const CString& text) const
{
    std::vector<size_t> places;
    if (m_slots.empty())
        return places;
    const std::uint64_t key = FoldedKey(text);
    for (size_t at = HomeOf(key); m_slots[at].node; at = (at + 1) & (m_slots.size() - 1)) {
        if (m_slots[at].key == key && m_slots[at].node->text.CompareNoCase(text) == 0)
            places.push_back(PlaceOf(m_slots[at].node));
    }
    std::sort(places.begin(), places.end());
    return places;
}
