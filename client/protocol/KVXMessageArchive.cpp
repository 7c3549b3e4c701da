#include "client/protocol/KVXMessageArchive.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "client/foundation/ZqBuffer.h"
#include "client/protocol/KVXMessage.h"
#include "platform/TextCodec.h"

namespace ZqL::KVX {

// Values are copied as raw memory images; the wire is little-endian.
static_assert(std::endian::native == std::endian::little, "the KVX wire format is little-endian");

namespace {

constexpr std::uint32_t kU32Max = std::numeric_limits<std::uint32_t>::max();

// ---- UTF-16 on the wire --------------------------------------------------------
// The codec stops at a NUL, while a value may hold NULs: convert piece by piece.
// Unconvertible characters become U+FFFD.

template <typename From, typename To, typename Convert>
void ConvertKeepingNuls(const From* text, std::uint32_t n, std::basic_string<To>& out,
                        Convert convert) {
    out.clear();
    out.reserve(n);
    std::basic_string<To> piece;
    std::uint32_t start = 0;
    for (;;) {
        std::uint32_t end = start;
        while (end < n && text[end] != From{}) ++end;
        convert(std::basic_string_view<From>(text + start, end - start), piece);
        out += piece;
        if (end == n) break;
        out += To{};
        start = end + 1;
    }
}

void WideToWire(const wchar_t* text, std::uint32_t n, std::u16string& out) {
    ConvertKeepingNuls(text, n, out, [](std::wstring_view in, std::u16string& piece) {
        vexa::platform::WideToUtf16(in, piece);
    });
}

void WireToWide(const char16_t* units, std::uint32_t n, std::wstring& out) {
    ConvertKeepingNuls(units, n, out, [](std::u16string_view in, std::wstring& piece) {
        vexa::platform::Utf16ToWide(in, piece);
    });
}

// The fewest bytes one value of the type takes on the wire; bounds the
// element count a stream may announce.
std::uint32_t MinWireSize(const KVXFieldType* type) {
    switch (type->GetTypeIndex()) {
        case kKVXBool:
        case kKVXChar:
            return 1;
        case kKVXShort:
            return 2;
        case kKVXInt:
        case kKVXFloat:
        case kKVXString:
        case kKVXWString:
        case kKVXBytes:
        case kKVXStream:
            return 4;
        case kKVXInt64:
        case kKVXDouble:
            return 8;
        case kKVXArray:
            return type->GetSize();
        case kKVXStruct: {
            const auto* map = static_cast<const KVXMapFieldType*>(type);
            std::uint64_t total = 0;
            for (std::uint32_t i = 0; i < map->GetFieldCount() && total < kU32Max; ++i) {
                total += MinWireSize(map->GetFieldType(i));
            }
            return static_cast<std::uint32_t>(std::min<std::uint64_t>(total, kU32Max));
        }
        default:
            return 0;
    }
}

// count values of `width` bytes each, as one length; false on overflow.
bool TotalWidth(std::uint32_t count, std::uint32_t width, std::uint32_t& bytes) {
    const std::uint64_t total = std::uint64_t{count} * width;
    if (total > kU32Max) return false;
    bytes = static_cast<std::uint32_t>(total);
    return true;
}

// Marks the writer failed: both targets refuse an append without bytes.
void FailWriter(KVXBufferWriterBase* writer) {
    writer->Append(nullptr, 1);
}

void AppendFixed(const KVXWriteContext& c, std::uint32_t width) {
    std::uint32_t bytes = 0;
    if (!TotalWidth(c.count, width, bytes)) {
        FailWriter(c.writer);
        return;
    }
    c.writer->Append(c.address, bytes);
}

bool TakeFixed(const KVXReadContext& c, std::uint32_t width) {
    std::uint32_t bytes = 0;
    if (!TotalWidth(c.count, width, bytes)) return false;
    const char* p = c.input->Allocate(bytes);
    if (p == nullptr) return false;
    ZqMemCopy(c.address, p, bytes);
    return true;
}

// ---- the binary encoding --------------------------------------------------------

// Collects encoded bytes, so that a frame reaches its target in one append.
class ByteSink {
public:
    ByteSink() = default;
    ByteSink(const ByteSink&) = delete;
    ByteSink& operator=(const ByteSink&) = delete;
    ~ByteSink() {
        if (m_data != m_local) std::free(m_data);
    }

    // n bytes at the end to be written, or null once the sink has failed.
    char* Extend(std::uint64_t n) {
        if (n > m_capacity - m_size && !Grow(n)) return nullptr;
        char* p = m_data + m_size;
        m_size += n;
        return p;
    }
    void Put(const void* bytes, std::uint64_t n) {
        if (n == 0) return;
        if (char* p = Extend(n)) std::memcpy(p, bytes, n);
    }
    void PutU32(std::uint32_t value) { Put(&value, sizeof(value)); }
    void Fail() { m_failed = true; }

    bool Failed() const { return m_failed; }
    char* Data() { return m_data; }
    std::uint64_t Size() const { return m_size; }

private:
    bool Grow(std::uint64_t n) {
        const std::uint64_t need = m_size + n;
        if (m_failed || need > kU32Max) {
            m_failed = true;
            return false;
        }
        const std::uint64_t capacity =
            std::min<std::uint64_t>(std::max(need, 2 * m_capacity), kU32Max);
        auto* block = static_cast<char*>(std::malloc(capacity));
        if (block == nullptr) {
            m_failed = true;
            return false;
        }
        std::memcpy(block, m_data, m_size);
        if (m_data != m_local) std::free(m_data);
        m_data = block;
        m_capacity = capacity;
        return true;
    }

    char m_local[512];
    char* m_data = m_local;
    std::uint64_t m_size = 0;
    std::uint64_t m_capacity = sizeof(m_local);
    bool m_failed = false;
};

// The sink's bytes to the writer; a failed sink fails the writer.
void Flush(ByteSink& sink, KVXBufferWriterBase* writer) {
    if (sink.Failed()) {
        FailWriter(writer);
    } else if (sink.Size() != 0) {
        writer->Append(sink.Data(), static_cast<std::uint32_t>(sink.Size()));
    }
}

// Count, then the text and one zero byte (nothing more for an empty text).
void EncodeText(ByteSink& sink, const char* address) {
    const auto* field = reinterpret_cast<const KVXTextField*>(address);
    const std::uint32_t n = field->Length();
    if (n != 0 && field->text == nullptr) return sink.Fail();
    char* p = sink.Extend(sizeof(n) + (n != 0 ? std::uint64_t{n} + 1 : 0));
    if (p == nullptr) return;
    std::memcpy(p, &n, sizeof(n));
    if (n == 0) return;
    std::memcpy(p + sizeof(n), field->text, n);
    p[sizeof(n) + n] = '\0';
}

// Count of UTF-16 units, the units and one zero unit.
void EncodeWText(ByteSink& sink, const char* address) {
    const auto* field = reinterpret_cast<const KVXWTextField*>(address);
    const std::uint32_t n = field->Length();
    if (n == 0 || field->text == nullptr) {
        if (n != 0) return sink.Fail();
        return sink.PutU32(0);
    }
    std::u16string units;
    WideToWire(field->text, n, units);
    if (units.size() > KVXWTextField::kMaxLength) return sink.Fail();
    sink.PutU32(static_cast<std::uint32_t>(units.size()));
    units.push_back(u'\0');
    sink.Put(units.data(), units.size() * sizeof(char16_t));
}

// Count and the bytes, no terminator.
void EncodeBytes(ByteSink& sink, const char* address) {
    const auto* field = reinterpret_cast<const KVXBytesField*>(address);
    const std::uint32_t n = field->Length();
    if (n != 0 && field->data == nullptr) return sink.Fail();
    sink.PutU32(n);
    sink.Put(field->data, n);
}

void EncodeValue(ByteSink& sink, const KVXFieldType* type, int typeIndex, const char* address);

void EncodeStruct(ByteSink& sink, const KVXMapFieldType* type, const char* address) {
    for (const KVXFieldSpan& span : type->GetSpans()) {
        const char* at = address + span.offset;
        if (span.typeIndex == KVXFieldSpan::kScalarRun) {
            sink.Put(at, span.size);  // the block holds the little-endian wire image
        } else {
            EncodeValue(sink, type->GetFieldType(span.field), span.typeIndex, at);
        }
    }
}

void EncodeStream(ByteSink& sink, const KVXStreamFieldType* type, const char* address) {
    auto* stream = reinterpret_cast<KVXStreamValue*>(const_cast<char*>(address));
    const KVXFieldType* element = type->GetElementType();
    const std::uint32_t n = element != nullptr ? stream->count : 0;
    sink.PutU32(n);
    if (n == 0) return;
    const int elementIndex = element->GetTypeIndex();
    for (KVXStreamIterator it{0, stream, stream->first}; it.IsValid(); ++it) {
        EncodeValue(sink, element, elementIndex, it.Address());
    }
}

void EncodeValue(ByteSink& sink, const KVXFieldType* type, int typeIndex, const char* address) {
    switch (typeIndex) {
        case kKVXBool:
        case kKVXChar:
        case kKVXShort:
        case kKVXInt:
        case kKVXInt64:
        case kKVXFloat:
        case kKVXDouble:
        case kKVXArray:
            sink.Put(address, type->GetSize());
            break;
        case kKVXString:
            EncodeText(sink, address);
            break;
        case kKVXWString:
            EncodeWText(sink, address);
            break;
        case kKVXBytes:
            EncodeBytes(sink, address);
            break;
        case kKVXStruct:
            EncodeStruct(sink, static_cast<const KVXMapFieldType*>(type), address);
            break;
        case kKVXStream:
            EncodeStream(sink, static_cast<const KVXStreamFieldType*>(type), address);
            break;
        default:
            break;  // no encoding: nothing is written
    }
}

// ---- the binary decoding --------------------------------------------------------
// A count the frame cannot hold is an error, never an empty value.

bool DecodeText(KVXDataBlock* input, char* address) {
    auto* field = reinterpret_cast<KVXTextField*>(address);
    const char* p = input->Allocate(sizeof(std::uint32_t));
    if (p == nullptr) return false;
    std::uint32_t n;
    std::memcpy(&n, p, sizeof(n));
    if (n == 0) return true;
    if (n > KVXTextField::kMaxLength || std::uint64_t{n} + 1 > input->Remaining()) return false;
    p = input->Allocate(n + 1);  // the wire's own zero byte is not examined
    char* copy = new char[std::size_t{n} + 1];
    std::memcpy(copy, p, n);
    copy[n] = '\0';
    field->Adopt(copy, n);
    return true;
}

bool DecodeWText(KVXDataBlock* input, char* address) {
    auto* field = reinterpret_cast<KVXWTextField*>(address);
    const char* p = input->Allocate(sizeof(std::uint32_t));
    if (p == nullptr) return false;
    std::uint32_t n;
    std::memcpy(&n, p, sizeof(n));
    if (n == 0) return true;
    const std::uint64_t bytes = 2 * (std::uint64_t{n} + 1);
    if (n > KVXWTextField::kMaxLength || bytes > input->Remaining()) return false;
    p = input->Allocate(static_cast<std::uint32_t>(bytes));
    std::u16string units(n, u'\0');
    std::memcpy(units.data(), p, std::size_t{n} * sizeof(char16_t));
    std::wstring text;
    WireToWide(units.data(), n, text);
    auto* copy = new wchar_t[text.size() + 1];
    std::memcpy(copy, text.data(), text.size() * sizeof(wchar_t));
    copy[text.size()] = L'\0';
    field->Adopt(copy, static_cast<std::uint32_t>(text.size()));
    return true;
}

bool DecodeBytes(KVXDataBlock* input, char* address) {
    auto* field = reinterpret_cast<KVXBytesField*>(address);
    const char* p = input->Allocate(sizeof(std::uint32_t));
    if (p == nullptr) return false;
    std::uint32_t n;
    std::memcpy(&n, p, sizeof(n));
    if (n == 0) return true;
    if (n > KVXTextField::kMaxLength || n > input->Remaining()) return false;
    p = input->Allocate(n);
    char* copy = new char[n];
    std::memcpy(copy, p, n);
    field->Adopt(copy, n);
    return true;
}

}  // namespace

// ---- buffer writers -----------------------------------------------------------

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

// ---- the typical archive -------------------------------------------------------

KVXTypicalMessageArchive::KVXTypicalMessageArchive() {
    for (Writer& w : m_writers) w = &KVXTypicalMessageArchive::WriteUnknown;
    for (Reader& r : m_readers) r = &KVXTypicalMessageArchive::ReadUnknown;
    m_writers[kKVXBool] = &KVXTypicalMessageArchive::WriteBool;
    m_writers[kKVXChar] = &KVXTypicalMessageArchive::WriteChar;
    m_writers[kKVXShort] = &KVXTypicalMessageArchive::WriteShort;
    m_writers[kKVXInt] = &KVXTypicalMessageArchive::WriteInt;
    m_writers[kKVXInt64] = &KVXTypicalMessageArchive::WriteInt64;
    m_writers[kKVXFloat] = &KVXTypicalMessageArchive::WriteFloat;
    m_writers[kKVXDouble] = &KVXTypicalMessageArchive::WriteDouble;
    m_writers[kKVXString] = &KVXTypicalMessageArchive::WriteString;
    m_writers[kKVXWString] = &KVXTypicalMessageArchive::WriteWString;
    m_writers[kKVXBytes] = &KVXTypicalMessageArchive::WriteBytes;
    m_writers[kKVXArray] = &KVXTypicalMessageArchive::WriteArray;
    m_writers[kKVXStruct] = &KVXTypicalMessageArchive::WriteStruct;
    m_writers[kKVXStream] = &KVXTypicalMessageArchive::WriteStream;
    m_readers[kKVXBool] = &KVXTypicalMessageArchive::ReadBool;
    m_readers[kKVXChar] = &KVXTypicalMessageArchive::ReadChar;
    m_readers[kKVXShort] = &KVXTypicalMessageArchive::ReadShort;
    m_readers[kKVXInt] = &KVXTypicalMessageArchive::ReadInt;
    m_readers[kKVXInt64] = &KVXTypicalMessageArchive::ReadInt64;
    m_readers[kKVXFloat] = &KVXTypicalMessageArchive::ReadFloat;
    m_readers[kKVXDouble] = &KVXTypicalMessageArchive::ReadDouble;
    m_readers[kKVXString] = &KVXTypicalMessageArchive::ReadString;
    m_readers[kKVXWString] = &KVXTypicalMessageArchive::ReadWString;
    m_readers[kKVXBytes] = &KVXTypicalMessageArchive::ReadBytes;
    m_readers[kKVXArray] = &KVXTypicalMessageArchive::ReadArray;
    m_readers[kKVXStruct] = &KVXTypicalMessageArchive::ReadStruct;
    m_readers[kKVXStream] = &KVXTypicalMessageArchive::ReadStream;
}

bool KVXTypicalMessageArchive::WriteMessage(const ZqSharedPtrT<KVXMessage>& message,
                                            KVXBufferWriterBase* writer) {
    return message && WriteFrame(*message, writer);
}

bool KVXTypicalMessageArchive::WriteFrame(const KVXMessage& message, KVXBufferWriterBase* writer) {
    KVXMessageType* type = message.GetType();
    // A frame needs a head and a body struct; nothing is written without them.
    if (writer == nullptr || !type->HasStructHeadBody() || message.GetRoot().GetData() == nullptr) {
        return false;
    }
    const std::uint32_t header[2] = {kKVXFrameMarker, 0};  // the length is patched below
    writer->Append(header, sizeof(header));
    const std::uint32_t start = writer->GetDataSize();
    WriteTypeID(type, writer);
    const KVXStructRef& root = message.GetRoot();
    WriteValue({type->GetHeadType(), root.FieldAddress(0), 1, writer});
    WriteValue({type->GetBodyType(), root.FieldAddress(1), 1, writer});
    const std::uint32_t length = writer->GetDataSize() - start;
    return writer->Patch(&length, sizeof(length), start - sizeof(length));
}

int KVXTypicalMessageArchive::ExtractMessage(ZqSharedPtrT<KVXMessage>& out,
                                             KVXFieldTypeManager* manager, KVXDataBlock* input,
                                             KVXRawFrameObserver* observer) {
    out.reset();
    // Marker search: garbage is skipped one byte at a time.
    std::uint32_t markerAt = 0;
    for (;;) {
        if (input->Remaining() < sizeof(std::uint32_t)) return kKVXExtractIncomplete;
        markerAt = input->used;
        std::uint32_t word = 0;
        ReadUInt32(word, input);
        if (word == kKVXFrameMarker) break;
        input->used = markerAt + 1;
    }
    std::uint32_t length = 0;
    if (input->Remaining() < sizeof(length)) {
        input->used = markerAt;
        return kKVXExtractIncomplete;
    }
    ReadUInt32(length, input);
    // Refused before any byte of it is awaited or allocated.
    if (length > GetMaxFrameLength()) return kKVXExtractBroken;
    if (input->Remaining() < length) {
        input->used = markerAt;
        return kKVXExtractIncomplete;
    }
    // Decoding never reads past the length the frame announces, and the frame
    // is consumed as a whole: bytes it announces are never searched for
    // another marker, whether its fields used them or not.
    KVXDataBlock frame{input->base, input->used + length, input->used};
    input->used = frame.capacity;

    KVXFieldType* found = ReadTypeID(manager, &frame);
    if (found == nullptr || found->GetTypeIndex() != kKVXMessage) return kKVXExtractBroken;
    auto* type = static_cast<KVXMessageType*>(found);
    if (!type->HasStructHeadBody()) return kKVXExtractBroken;

    ZqSharedPtrT<KVXMessage> message = type->CreateMessage();
    const KVXStructRef& root = message->GetRoot();
    if (!ReadValue({type->GetHeadType(), root.FieldAddress(0), 1, &frame})) {
        return kKVXExtractBroken;
    }
    if (observer != nullptr) {
        const char* begin = input->base + markerAt;
        std::vector<char> bytes(begin, begin + kKVXFrameHeaderSize + length);
        bool proceed = true;
        observer->OnFrame(message, bytes, proceed);
        if (!proceed) return kKVXExtractObserved;
    }
    if (!ReadValue({type->GetBodyType(), root.FieldAddress(1), 1, &frame})) {
        return kKVXExtractBroken;
    }
    out = std::move(message);
    return kKVXExtractMessage;
}

KVXFieldType* KVXTypicalMessageArchive::ReadTypeID(KVXFieldTypeManager* manager,
                                                   KVXDataBlock* input) {
    std::uint32_t kind = 0;
    std::uint32_t index = 0;
    std::uint32_t version = 0;
    if (manager == nullptr || input->Remaining() < 3 * sizeof(std::uint32_t)) return nullptr;
    ReadUInt32(kind, input);
    ReadUInt32(index, input);
    ReadUInt32(version, input);
    return manager->FindType(KVXFieldTypeID(kind, version, index), true);
}

void KVXTypicalMessageArchive::WriteTypeID(const KVXFieldType* type, KVXBufferWriterBase* writer) {
    const KVXFieldTypeID& id = type->GetTypeID();
    WriteUInt32(id.kind, writer);
    WriteUInt32(id.index, writer);
    WriteUInt32(id.version, writer);
}

void KVXTypicalMessageArchive::WriteUnknown(const KVXWriteContext&) {}
void KVXTypicalMessageArchive::WriteBool(const KVXWriteContext& c) {
    WriteUnknown(c);
}
void KVXTypicalMessageArchive::WriteChar(const KVXWriteContext& c) {
    WriteUnknown(c);
}
void KVXTypicalMessageArchive::WriteShort(const KVXWriteContext& c) {
    WriteUnknown(c);
}
void KVXTypicalMessageArchive::WriteUInt32(std::uint32_t, KVXBufferWriterBase*) {}
void KVXTypicalMessageArchive::WriteInt(const KVXWriteContext& c) {
    WriteUnknown(c);
}
void KVXTypicalMessageArchive::WriteInt64(const KVXWriteContext& c) {
    WriteUnknown(c);
}
void KVXTypicalMessageArchive::WriteFloat(const KVXWriteContext& c) {
    WriteUnknown(c);
}
void KVXTypicalMessageArchive::WriteDouble(const KVXWriteContext& c) {
    WriteUnknown(c);
}
void KVXTypicalMessageArchive::WriteBytes(const KVXWriteContext& c) {
    WriteUnknown(c);
}
void KVXTypicalMessageArchive::WriteString(const KVXWriteContext& c) {
    WriteUnknown(c);
}
void KVXTypicalMessageArchive::WriteWString(const KVXWriteContext& c) {
    WriteUnknown(c);
}

void KVXTypicalMessageArchive::WriteStream(const KVXWriteContext& c) {
    const auto* type = static_cast<const KVXStreamFieldType*>(c.type);
    KVXFieldType* element = type->GetElementType();
    for (std::uint32_t k = 0; k < c.count; ++k) {
        auto* stream = reinterpret_cast<KVXStreamValue*>(const_cast<char*>(c.address) +
                                                         std::size_t{k} * sizeof(KVXStreamValue));
        const std::uint32_t n = element != nullptr ? stream->count : 0;
        WriteUInt32(n, c.writer);
        if (n == 0) continue;
        for (KVXStreamIterator it{0, stream, stream->first}; it.IsValid(); ++it) {
            WriteValue({element, it.Address(), 1, c.writer});
        }
    }
}

void KVXTypicalMessageArchive::WriteArray(const KVXWriteContext& c) {
    const std::uint32_t size = c.type->GetSize();
    for (std::uint32_t k = 0; k < c.count; ++k) {
        c.writer->Append(c.address + std::size_t{k} * size, size);
    }
}

void KVXTypicalMessageArchive::WriteStruct(const KVXWriteContext& c) {
    const auto* type = static_cast<const KVXMapFieldType*>(c.type);
    const std::uint32_t fields = type->GetFieldCount();
    for (std::uint32_t k = 0; k < c.count; ++k) {
        const char* base = c.address + std::size_t{k} * type->GetSize();
        for (std::uint32_t i = 0; i < fields; ++i) {
            WriteValue({type->GetFieldType(i), base + type->GetFieldOffset(i), 1, c.writer});
        }
    }
}

bool KVXTypicalMessageArchive::ReadUnknown(const KVXReadContext&) {
    return false;
}
bool KVXTypicalMessageArchive::ReadBool(const KVXReadContext& c) {
    return ReadUnknown(c);
}
bool KVXTypicalMessageArchive::ReadChar(const KVXReadContext& c) {
    return ReadUnknown(c);
}
bool KVXTypicalMessageArchive::ReadShort(const KVXReadContext& c) {
    return ReadUnknown(c);
}
bool KVXTypicalMessageArchive::ReadUInt32(std::uint32_t&, KVXDataBlock*) {
    return false;
}
bool KVXTypicalMessageArchive::ReadInt(const KVXReadContext& c) {
    return ReadUnknown(c);
}
bool KVXTypicalMessageArchive::ReadInt64(const KVXReadContext& c) {
    return ReadUnknown(c);
}
bool KVXTypicalMessageArchive::ReadFloat(const KVXReadContext& c) {
    return ReadUnknown(c);
}
bool KVXTypicalMessageArchive::ReadDouble(const KVXReadContext& c) {
    return ReadUnknown(c);
}
bool KVXTypicalMessageArchive::ReadBytes(const KVXReadContext& c) {
    return ReadUnknown(c);
}
bool KVXTypicalMessageArchive::ReadString(const KVXReadContext& c) {
    return ReadUnknown(c);
}
bool KVXTypicalMessageArchive::ReadWString(const KVXReadContext& c) {
    return ReadUnknown(c);
}

bool KVXTypicalMessageArchive::ReadStream(const KVXReadContext& c) {
    auto* type = static_cast<KVXStreamFieldType*>(c.type);
    KVXFieldType* element = type->GetElementType();
    for (std::uint32_t k = 0; k < c.count; ++k) {
        auto* stream =
            reinterpret_cast<KVXStreamValue*>(c.address + std::size_t{k} * sizeof(KVXStreamValue));
        std::uint32_t n = 0;
        if (!ReadUInt32(n, c.input)) return false;
        if (n == 0) continue;
        // Every element takes bytes of this frame (at least one each), so a
        // count the rest of the frame cannot hold is refused before anything
        // is allocated for it.
        if (element == nullptr ||
            n > c.input->Remaining() / std::max<std::uint32_t>(MinWireSize(element), 1)) {
            return false;
        }
        KVXStreamIterator it = KVXStreamRef(type, stream).Append(n);
        for (std::uint32_t i = 0; i < n; ++i, ++it) {
            if (!it.IsValid() || !ReadValue({element, it.Address(), 1, c.input})) return false;
        }
    }
    return true;
}

bool KVXTypicalMessageArchive::ReadArray(const KVXReadContext& c) {
    const auto* type = static_cast<const KVXArrayFieldType*>(c.type);
    const std::uint32_t size = type->GetSize();
    for (std::uint32_t k = 0; k < c.count; ++k) {
        char* value = c.address + std::size_t{k} * size;
        const char* p = c.input->Allocate(size);
        if (p == nullptr) return false;
        // The image carries its own count; it must be the type's.
        std::uint32_t count = 0;
        std::memcpy(&count, p, sizeof(count));
        if (count != type->GetCount()) return false;
        ZqMemCopy(value, p, size);
    }
    return true;
}

bool KVXTypicalMessageArchive::ReadStruct(const KVXReadContext& c) {
    const auto* type = static_cast<const KVXMapFieldType*>(c.type);
    const std::uint32_t fields = type->GetFieldCount();
    for (std::uint32_t k = 0; k < c.count; ++k) {
        char* base = c.address + std::size_t{k} * type->GetSize();
        for (std::uint32_t i = 0; i < fields; ++i) {
            if (!ReadValue({type->GetFieldType(i), base + type->GetFieldOffset(i), 1, c.input})) {
                return false;
            }
        }
    }
    return true;
}

int KVXTypicalMessageArchive::ExtractMessages(KVXFieldTypeManager* manager, KVXDataBlock* input,
                                              KVXRawFrameObserver* observer,
                                              std::list<ZqSharedPtrT<KVXMessage>>& messages) {
    messages.clear();
    int result = kKVXExtractIncomplete;
    while (input->Remaining() != 0) {
        ZqSharedPtrT<KVXMessage> message;
        result = ExtractMessage(message, manager, input, observer);
        if (result == kKVXExtractMessage) {
            messages.push_back(std::move(message));
        } else if (result != kKVXExtractObserved) {
            break;
        }
    }
    return result;
}

bool KVXTypicalMessageArchive::WriteMessages(std::list<ZqSharedPtrT<KVXMessage>>& pending,
                                             std::list<ZqSharedPtrT<KVXMessage>>& written,
                                             KVXBufferWriterBase* writer) {
    written.clear();
    bool ok = true;
    for (const auto& message : pending) ok = WriteMessage(message, writer) && ok;
    pending.swap(written);
    return ok;
}

// ---- the binary archive ---------------------------------------------------------

void KVXBinaryMessageArchive::WriteBool(const KVXWriteContext& c) {
    AppendFixed(c, 1);
}
void KVXBinaryMessageArchive::WriteChar(const KVXWriteContext& c) {
    AppendFixed(c, 1);
}
void KVXBinaryMessageArchive::WriteShort(const KVXWriteContext& c) {
    AppendFixed(c, 2);
}
void KVXBinaryMessageArchive::WriteInt(const KVXWriteContext& c) {
    AppendFixed(c, 4);
}
void KVXBinaryMessageArchive::WriteInt64(const KVXWriteContext& c) {
    AppendFixed(c, 8);
}
void KVXBinaryMessageArchive::WriteFloat(const KVXWriteContext& c) {
    AppendFixed(c, 4);
}
void KVXBinaryMessageArchive::WriteDouble(const KVXWriteContext& c) {
    AppendFixed(c, 8);
}

void KVXBinaryMessageArchive::WriteUInt32(std::uint32_t value, KVXBufferWriterBase* writer) {
    writer->Append(&value, sizeof(value));
}

namespace {

template <typename Encode>
void WriteEach(const KVXWriteContext& c, std::size_t recordSize, Encode encode) {
    ByteSink sink;
    for (std::uint32_t k = 0; k < c.count; ++k)
        encode(sink, c.address + std::size_t{k} * recordSize);
    Flush(sink, c.writer);
}

}  // namespace

void KVXBinaryMessageArchive::WriteBytes(const KVXWriteContext& c) {
    WriteEach(c, sizeof(KVXBytesField), EncodeBytes);
}

void KVXBinaryMessageArchive::WriteString(const KVXWriteContext& c) {
    WriteEach(c, sizeof(KVXTextField), EncodeText);
}

void KVXBinaryMessageArchive::WriteWString(const KVXWriteContext& c) {
    WriteEach(c, sizeof(KVXWTextField), EncodeWText);
}

bool KVXBinaryMessageArchive::ReadBool(const KVXReadContext& c) {
    return TakeFixed(c, 1);
}
bool KVXBinaryMessageArchive::ReadChar(const KVXReadContext& c) {
    return TakeFixed(c, 1);
}
bool KVXBinaryMessageArchive::ReadShort(const KVXReadContext& c) {
    return TakeFixed(c, 2);
}
bool KVXBinaryMessageArchive::ReadInt(const KVXReadContext& c) {
    return TakeFixed(c, 4);
}
bool KVXBinaryMessageArchive::ReadInt64(const KVXReadContext& c) {
    return TakeFixed(c, 8);
}
bool KVXBinaryMessageArchive::ReadFloat(const KVXReadContext& c) {
    return TakeFixed(c, 4);
}
bool KVXBinaryMessageArchive::ReadDouble(const KVXReadContext& c) {
    return TakeFixed(c, 8);
}

bool KVXBinaryMessageArchive::ReadUInt32(std::uint32_t& value, KVXDataBlock* input) {
    const char* p = input->Allocate(sizeof(value));
    if (p == nullptr) return false;
    std::memcpy(&value, p, sizeof(value));
    return true;
}

namespace {

template <typename Decode>
bool ReadEach(const KVXReadContext& c, std::size_t recordSize, Decode decode) {
    for (std::uint32_t k = 0; k < c.count; ++k) {
        if (!decode(c.input, c.address + std::size_t{k} * recordSize)) return false;
    }
    return true;
}

}  // namespace

bool KVXBinaryMessageArchive::ReadBytes(const KVXReadContext& c) {
    return ReadEach(c, sizeof(KVXBytesField), DecodeBytes);
}

bool KVXBinaryMessageArchive::ReadString(const KVXReadContext& c) {
    return ReadEach(c, sizeof(KVXTextField), DecodeText);
}

bool KVXBinaryMessageArchive::ReadWString(const KVXReadContext& c) {
    return ReadEach(c, sizeof(KVXWTextField), DecodeWText);
}

// The struct's layout runs: fixed-size fields come in one piece, texts are
// decoded in place, everything else goes through the reader table.
bool KVXBinaryMessageArchive::ReadStruct(const KVXReadContext& c) {
    const auto* type = static_cast<const KVXMapFieldType*>(c.type);
    const std::vector<KVXFieldSpan>& spans = type->GetSpans();
    for (std::uint32_t k = 0; k < c.count; ++k) {
        char* base = c.address + std::size_t{k} * type->GetSize();
        for (const KVXFieldSpan& span : spans) {
            char* at = base + span.offset;
            bool ok;
            switch (span.typeIndex) {
                case KVXFieldSpan::kScalarRun: {
                    const char* p = c.input->Allocate(span.size);
                    ok = p != nullptr;
                    if (ok) ZqMemCopy(at, p, span.size);
                    break;
                }
                case kKVXString:
                    ok = DecodeText(c.input, at);
                    break;
                case kKVXWString:
                    ok = DecodeWText(c.input, at);
                    break;
                case kKVXBytes:
                    ok = DecodeBytes(c.input, at);
                    break;
                default:
                    ok = ReadValue({type->GetFieldType(span.field), at, 1, c.input});
                    break;
            }
            if (!ok) return false;
        }
    }
    return true;
}

bool KVXBinaryMessageArchive::WriteMessage(const ZqSharedPtrT<KVXMessage>& message,
                                           KVXBufferWriterBase* writer) {
    return message && EncodeFrame(*message, writer);
}

bool KVXBinaryMessageArchive::EncodeFrame(const KVXMessage& message, KVXBufferWriterBase* writer) {
    KVXMessageType* type = message.GetType();
    const KVXStructRef& root = message.GetRoot();
    if (writer == nullptr || !type->HasStructHeadBody() || root.GetData() == nullptr) return false;
    ByteSink sink;
    const KVXFieldTypeID& id = type->GetTypeID();
    const std::uint32_t header[5] = {kKVXFrameMarker, 0, id.kind, id.index, id.version};
    sink.Put(header, sizeof(header));
    EncodeStruct(sink, static_cast<const KVXMapFieldType*>(type->GetHeadType()),
                 root.FieldAddress(0));
    EncodeStruct(sink, static_cast<const KVXMapFieldType*>(type->GetBodyType()),
                 root.FieldAddress(1));
    if (sink.Failed()) {
        FailWriter(writer);
        return false;
    }
    const auto length = static_cast<std::uint32_t>(sink.Size() - kKVXFrameHeaderSize);
    std::memcpy(sink.Data() + sizeof(std::uint32_t), &length, sizeof(length));
    return writer->Append(sink.Data(), static_cast<std::uint32_t>(sink.Size()));
}

}  // namespace ZqL::KVX
