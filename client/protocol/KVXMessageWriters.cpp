// The buffer writers the archives encode into: a byte vector or a ZqDynBuffer.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "client/foundation/ZqBuffer.h"
#include "client/protocol/KVXMessageArchive.h"
#include "client/protocol/KVXWireFormat.h"

namespace ZqL::KVX {

using wire::kU32Max;

namespace {

std::uint32_t SizeOf(const std::vector<char>& v) {
    return static_cast<std::uint32_t>(std::min<std::size_t>(v.size(), kU32Max));
}
std::uint32_t SizeOf(const ZqDynBuffer& b) {
    return b.size;
}

// A zero-length append adds nothing to a vector and is refused by a buffer.
bool AppendTo(std::vector<char>& v, const void* data, std::uint32_t n) {
    if (n == 0) return true;
    if (data == nullptr || n > kU32Max - SizeOf(v)) return false;
    const auto* bytes = static_cast<const char*>(data);
    v.insert(v.end(), bytes, bytes + n);
    return true;
}

bool AppendTo(ZqDynBuffer& b, const void* data, std::uint32_t n) {
    if (n == 0 || data == nullptr || n > kU32Max - b.size || !b.Reserve(b.size + n)) return false;
    ZqMemCopy(b.data + b.size, data, n);
    b.size += n;
    return true;
}

// Overwrites n bytes at offset (not beyond the current end), growing the
// target when the patch reaches past it; never cuts it.
bool PatchIn(std::vector<char>& v, const void* data, std::uint32_t n, std::uint32_t offset) {
    if (v.size() < offset || n > kU32Max - offset || (n != 0 && data == nullptr)) return false;
    if (v.size() < std::size_t{offset} + n) v.resize(std::size_t{offset} + n);
    if (n != 0) std::memcpy(v.data() + offset, data, n);
    return true;
}

bool PatchIn(ZqDynBuffer& b, const void* data, std::uint32_t n, std::uint32_t offset) {
    if (b.size < offset || n > kU32Max - offset || (n != 0 && data == nullptr) ||
        !b.Reserve(offset + n)) {
        return false;
    }
    if (n != 0) std::memcpy(b.data + offset, data, n);
    if (b.size < offset + n) b.size = offset + n;
    return true;
}

void ClearIn(std::vector<char>& v) {
    v.clear();
}
void ClearIn(ZqDynBuffer& b) {
    b.size = 0;
}

void CutBack(std::vector<char>& v, std::uint32_t size) {
    v.resize(size);
}
void CutBack(ZqDynBuffer& b, std::uint32_t size) {
    // Not above the capacity the buffer had at the start, so this cannot fail.
    b.Reserve(size);
    b.size = size;
}

}  // namespace

template <typename Container>
KVXBufferWriterT<Container>::KVXBufferWriterT(Container* target)
    : m_target(target), m_startSize(target != nullptr ? SizeOf(*target) : 0) {}

template <typename Container>
KVXBufferWriterT<Container>::~KVXBufferWriterT() {
    if (!m_ok && m_target != nullptr) CutBack(*m_target, m_startSize);
}

template <typename Container>
std::uint32_t KVXBufferWriterT<Container>::GetDataSize() const {
    return m_target != nullptr ? SizeOf(*m_target) : 0;
}

template <typename Container>
bool KVXBufferWriterT<Container>::Append(const void* data, std::uint32_t n) {
    if (!m_ok) return false;
    if (m_target == nullptr || !AppendTo(*m_target, data, n)) m_ok = false;
    return m_ok;
}

template <typename Container>
bool KVXBufferWriterT<Container>::Patch(const void* data, std::uint32_t n, std::uint32_t offset) {
    if (!m_ok) return false;
    if (m_target == nullptr || !PatchIn(*m_target, data, n, offset)) m_ok = false;
    return m_ok;
}

template <typename Container>
void KVXBufferWriterT<Container>::Clear() {
    if (m_target != nullptr) ClearIn(*m_target);
}

template <typename Container>
bool KVXBufferWriterT<Container>::IsEmpty() const {
    return m_target == nullptr || SizeOf(*m_target) == 0;
}

template class KVXBufferWriterT<std::vector<char>>;
template class KVXBufferWriterT<ZqDynBuffer>;

}  // namespace ZqL::KVX
