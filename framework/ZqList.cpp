// The list and the forward lists: a sequence with stable positions walked by a
// cursor that is either on an element or at the end.
#include <list>
#include <new>

#include "framework/ZqValueObjects.h"

namespace qmx {

// Keeps shared pointers in a linked list and walks them with one cursor stored in the object
// itself, so all users of a list share one position. A walk calls MoveFirst, then GetCurrent and
// MoveNext until IsEnd. Because list nodes do not move, appending leaves the cursor valid, and
// only removing the node under it needs care. ZqListImpl adds removal by object identity, and the
// functions at the end create the concrete lists.
template <typename I, typename T>
class ZqCursorListT : public ZqSharedObjectImplT<I> {
public:
    ~ZqCursorListT() override { Clear(); }

    std::uint32_t GetCount() override { return static_cast<std::uint32_t>(m_items.size()); }

    // Releases first to last.
    void Clear() override {
        while (!m_items.empty()) m_items.pop_front();
        // The node under the cursor is gone by now, so the cursor must be reset before its next
        // use.
        m_cursor = m_items.end();
    }

    int Append(T* item) override {
        try {
            m_items.emplace_back(item);
        } catch (const std::bad_alloc&) {
            return kZqErrOutOfMemory;
        }
        return 0;
    }

    // On an empty list begin() equals end(), so IsEnd is true at once.
    void MoveFirst() override { m_cursor = m_items.begin(); }
    bool IsEnd() override { return m_cursor == m_items.end(); }
    bool HasCurrent() override { return m_cursor != m_items.end(); }

    void MoveNext() override {
        if (m_cursor != m_items.end()) ++m_cursor;
    }

    int GetCurrent(T** item) override {
        if (m_cursor == m_items.end()) return kZqErrPastEnd;
        return m_cursor->CopyTo(item);
    }

    int RemoveCurrent() override {
        // erase returns the following element, so a removal loop must not call MoveNext after this
        // or it skips one.
        if (m_cursor != m_items.end()) m_cursor = m_items.erase(m_cursor);
        return 0;
    }

protected:
    std::list<ZqSharedPtrT<T>> m_items;
    // Starts at the end, so a new list has no current element until MoveFirst, even after Append.
    // It must stay declared after m_items, whose end() initialises it.
    typename std::list<ZqSharedPtrT<T>>::iterator m_cursor = m_items.end();
};

class ZqListImpl : public ZqCursorListT<IZqList, ISharedObject> {
public:
    int Remove(ISharedObject* item) override {
        for (auto it = m_items.begin(); it != m_items.end(); ++it) {
            // Compares addresses, not contents, and removes the first match only.
            if (it->Get() != item) continue;
            // Moves the cursor off the node before erase destroys it, which would leave the
            // iterator dangling.
            if (m_cursor != m_items.end() && m_cursor->Get() == item) ++m_cursor;
            m_items.erase(it);
            return 0;
        }
        return kZqErrNotFound;
    }
};

template <typename T>
class ZqForwardListImpl : public ZqCursorListT<IZqForwardList<T>, T> {};

int CreateListObject(IZqList** out) {
    return ZqCreateObject<ZqListImpl>(out);
}

int CreateStringForwardListObject(IZqForwardList<IZqString>** out) {
    return ZqCreateObject<ZqForwardListImpl<IZqString>>(out);
}

int CreateCollectionForwardListObject(IZqForwardList<IZqStringKeyValueCollection>** out) {
    return ZqCreateObject<ZqForwardListImpl<IZqStringKeyValueCollection>>(out);
}

}  // namespace qmx
