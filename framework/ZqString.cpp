// String and array objects.
#include <cstdarg>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "framework/ZqPlatform.h"
#include "framework/ZqValueObjects.h"

namespace qmx {

// Append reads a length of 0 as "measure the text", so callers that know a length of 0 have to
// deal with it themselves, as AppendString does.
class ZqStringImpl : public ZqSharedObjectImplT<IZqString> {
public:
    int Append(const char* data, std::uint32_t length) override {
        if (data == nullptr) return length == 0 ? 0 : kZqErrInvalidArg;
        try {
            // With length 0 the text is measured up to its terminating zero: Append("abc", 0) adds
            // three bytes, while Append("abc", 2) adds "ab". A non-zero length is taken as it
            // stands and carries zero bytes along.
            m_text.append(data, length == 0 ? std::strlen(data) : length);
        } catch (const std::bad_alloc&) {
            return kZqErrOutOfMemory;
        }
        return 0;
    }

    int AppendString(IZqString* other) override {
        if (other == nullptr) return kZqErrInvalidArg;
        std::int32_t length = 0;
        other->GetLength(&length);
        // An empty source has to stop here, because a length of 0 would tell Append to measure the
        // text instead.
        if (length == 0) return 0;
        return Append(other->CStr(), static_cast<std::uint32_t>(length));
    }

    const char* CStr() override { return m_text.c_str(); }

    int GetLength(std::int32_t* length) override {
        *length = static_cast<std::int32_t>(m_text.size());
        return 0;
    }

    int IsEmpty(bool* empty) override {
        *empty = m_text.empty();
        return 0;
    }

    int Clear() override {
        m_text.clear();
        return 0;
    }

private:
    std::string m_text;
};

class ZqArrayImpl : public ZqSharedObjectImplT<IZqArray> {
public:
    ~ZqArrayImpl() override { Clear(); }

    std::uint32_t GetCount() override { return static_cast<std::uint32_t>(m_items.size()); }

    // Releases in index order.
    void Clear() override {
        // Emptying the pointers one by one fixes the order of release; m_items.clear() alone would
        // leave that order to the library.
        for (ZqSharedPtrT<ISharedObject>& item : m_items) item = ZqSharedPtrT<ISharedObject>();
        m_items.clear();
    }

    int Append(ISharedObject* item) override {
        try {
            m_items.emplace_back(item);
        } catch (const std::bad_alloc&) {
            return kZqErrOutOfMemory;
        }
        return 0;
    }

    int GetAt(std::uint32_t index, ISharedObject** item) override {
        // A bad index returns before the caller's pointer is touched.
        if (index >= m_items.size()) return kZqErrPastEnd;
        return m_items[index].CopyTo(item);
    }

    int Remove(ISharedObject* item) override {
        for (auto it = m_items.begin(); it != m_items.end(); ++it) {
            if (it->Get() == item) {
                // Matching is by address and takes out the first entry alone: with A, B, A stored,
                // Remove(A) leaves B, A. The return must follow at once, since erase makes the
                // iterator invalid.
                m_items.erase(it);
                return 0;
            }
        }
        return kZqErrNotFound;
    }

private:
    std::vector<ZqSharedPtrT<ISharedObject>> m_items;
};

int CreateStringObject(IZqString** out) {
    return ZqCreateObject<ZqStringImpl>(out);
}

int CreateArrayObject(IZqArray** out) {
    return ZqCreateObject<ZqArrayImpl>(out);
}

ZqSharedPtrT<IZqString> ZqMakeString(const char* text, std::uint32_t length) {
    ZqSharedPtrT<IZqString> string;
    if (CreateStringObject(&string) != 0) return {};
    if (text != nullptr && string->Append(text, length) != 0) string->Clear();
    return string;
}

ZqSharedPtrT<IZqString> ZqFormatString(const char* format, ...) {
    char buffer[4096] = {};
    va_list args;
    va_start(args, format);
    const bool fit = zq_vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (!fit) return {};
    // Formatted text of no characters passes length 0; the terminated buffer is then measured as 0
    // again, so the text is still empty.
    return ZqMakeString(buffer, static_cast<std::uint32_t>(std::strlen(buffer)));
}

}  // namespace qmx
