// The KVX archives' writing side: the frame, the typical archive's value walk and the binary
// archive's single-pass encoder.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "client/protocol/KVXMessage.h"
#include "client/protocol/KVXMessageArchive.h"
#include "client/protocol/KVXWireFormat.h"

namespace ZqL::KVX {

using wire::kU32Max;

namespace {

// Marks the writer failed: both targets refuse an append without bytes.
void FailWriter(KVXBufferWriterBase* writer) {
    // The length must be 1 and not 0, because a vector target accepts an empty append. The failure
    // lasts: the writer refuses later appends and patches, and its destructor cuts the target back
    // to its starting size.
    writer->Append(nullptr, 1);
}

void AppendFixed(const KVXWriteContext& c, std::uint32_t width) {
    std::uint32_t bytes = 0;
    // These methods return nothing, so a total that cannot be formed is reported by failing the
    // writer, which the closing Patch of a frame then shows.
    if (!wire::TotalWidth(c.count, width, bytes)) {
        FailWriter(c.writer);
        return;
    }
    c.writer->Append(c.address, bytes);
}

// ---- the binary encoding --------------------------------------------------------

// Collects encoded bytes, so that a frame reaches its target in one append.
class ByteSink {
public:
    ByteSink() = default;
    // m_data may point into the object's own m_local, so a plain copy would refer to another
    // sink's memory or free the same block twice.
    ByteSink(const ByteSink&) = delete;
    ByteSink& operator=(const ByteSink&) = delete;
    ~ByteSink() {
        if (m_data != m_local) std::free(m_data);
    }

    // n bytes at the end to be written, or null once the sink has failed.
    char* Extend(std::uint64_t n) {
        // m_size never exceeds m_capacity, so the subtraction cannot wrap. The pointer returned
        // holds only until the next Extend, since growing may replace the block.
        if (n > m_capacity - m_size && !Grow(n)) return nullptr;
        char* p = m_data + m_size;
        m_size += n;
        return p;
    }
    void Put(const void* bytes, std::uint64_t n) {
        // Also covers an empty bytes field whose data pointer is null, which must not reach
        // memcpy.
        if (n == 0) return;
        if (char* p = Extend(n)) std::memcpy(p, bytes, n);
    }
    void PutU32(std::uint32_t value) { Put(&value, sizeof(value)); }
    // Only sets the flag. Encoding may run on, and the result is judged once at the end, in Flush
    // or EncodeFrame.
    void Fail() { m_failed = true; }

    bool Failed() const { return m_failed; }
    char* Data() { return m_data; }
    std::uint64_t Size() const { return m_size; }

private:
    bool Grow(std::uint64_t n) {
        const std::uint64_t need = m_size + n;
        // Writers take 32-bit sizes, so a sink that would pass kU32Max fails instead of being cut
        // short.
        if (m_failed || need > kU32Max) {
            m_failed = true;
            return false;
        }
        // Doubling keeps repeated small appends cheap. With 500 of 512 bytes used, 100 more need
        // 600 and give 1024, while 3000 more need 3500 and give just that.
        const std::uint64_t capacity =
            std::min<std::uint64_t>(std::max(need, 2 * m_capacity), kU32Max);
        auto* block = static_cast<char*>(std::malloc(capacity));
        if (block == nullptr) {
            m_failed = true;
            return false;
        }
        // Copied before the old block is freed, and only the m_size bytes in use.
        std::memcpy(block, m_data, m_size);
        if (m_data != m_local) std::free(m_data);
        m_data = block;
        m_capacity = capacity;
        return true;
    }

    // Encodings of up to 512 bytes stay in here and need no heap block.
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
        // An empty sink is skipped because a ZqDynBuffer target refuses a zero-length append,
        // which would fail the writer for no reason.
        writer->Append(sink.Data(), static_cast<std::uint32_t>(sink.Size()));
    }
}

// Count, then the text and one zero byte (nothing more for an empty text).
void EncodeText(ByteSink& sink, const char* address) {
    const auto* field = reinterpret_cast<const KVXTextField*>(address);
    const std::uint32_t n = field->Length();
    // A length without text cannot be encoded; writing the count alone would make the reader take
    // the following fields for text.
    if (n != 0 && field->text == nullptr) return sink.Fail();
    // Room for the whole value is taken at once: 4 bytes when empty, 4 + 3 + 1 = 8 for "abc".
    // Count, text and zero byte can then be placed without further checks.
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
        // A null text is fine at length zero, where only the count is written, and a failure
        // otherwise.
        if (n != 0) return sink.Fail();
        return sink.PutU32(0);
    }
    std::u16string units;
    wire::WideToWire(field->text, n, units);
    // Checked after the conversion because the unit count can exceed n: with a 32-bit wchar_t, a
    // character outside the basic plane becomes two units. DecodeWText refuses counts above the
    // same limit.
    if (units.size() > KVXWTextField::kMaxLength) return sink.Fail();
    sink.PutU32(static_cast<std::uint32_t>(units.size()));
    // Added after the count is written, so the count leaves it out. Three units give a count of 3
    // and 8 bytes after it.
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

// Declared ahead because structs and streams call it for their parts and it calls them back for
// nested values.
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
    // The iterator wants a non-const stream, hence the cast; nothing is changed through it here.
    auto* stream = reinterpret_cast<KVXStreamValue*>(const_cast<char*>(address));
    const KVXFieldType* element = type->GetElementType();
    // Without an element type the stream is written as empty, since ReadStream refuses any other
    // count in that case.
    const std::uint32_t n = element != nullptr ? stream->count : 0;
    sink.PutU32(n);
    if (n == 0) return;
    const int elementIndex = element->GetTypeIndex();
    // The iterator, not n, ends the loop. The count written above must equal the number of
    // elements it visits, or the reader loses its place.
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
            // The memory image goes out as it is. For an array this includes its leading count,
            // which ReadArray compares with the type's.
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

template <typename Encode>
void WriteEach(const KVXWriteContext& c, std::size_t recordSize, Encode encode) {
    ByteSink sink;
    // All records share one sink, so the writer gets the complete run in one append or is failed.
    // A count of zero appends nothing.
    for (std::uint32_t k = 0; k < c.count; ++k)
        encode(sink, c.address + std::size_t{k} * recordSize);
    Flush(sink, c.writer);
}

}  // namespace

bool KVXTypicalMessageArchive::WriteMessage(const ZqSharedPtrT<KVXMessage>& message,
                                            KVXBufferWriterBase* writer) {
    // An empty pointer gives false without failing the writer, so messages written before it are
    // kept.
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
    // Taken after the 8-byte header, so the length covers the type ID and the values. From a
    // writer holding 100 bytes, start is 108; 12 bytes of ID and 30 of values bring it to 150, and
    // 42 is patched in at 104.
    const std::uint32_t start = writer->GetDataSize();
    WriteTypeID(type, writer);
    const KVXStructRef& root = message.GetRoot();
    WriteValue({type->GetHeadType(), root.FieldAddress(0), 1, writer});
    WriteValue({type->GetBodyType(), root.FieldAddress(1), 1, writer});
    const std::uint32_t length = writer->GetDataSize() - start;
    // The value writers return nothing, but Patch gives false once any earlier append has failed,
    // so this one result speaks for the whole frame.
    return writer->Patch(&length, sizeof(length), start - sizeof(length));
}

void KVXTypicalMessageArchive::WriteTypeID(const KVXFieldType* type, KVXBufferWriterBase* writer) {
    const KVXFieldTypeID& id = type->GetTypeID();
    // ReadTypeID expects this order: kind, index, version.
    WriteUInt32(id.kind, writer);
    WriteUInt32(id.index, writer);
    WriteUInt32(id.version, writer);
}

// Writes nothing and leaves the writer's state alone, whereas ReadUnknown reports failure.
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
            // Elements go through WriteValue one by one, so a derived archive's own writers are
            // used for them.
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
            // Rising field index is the wire order that ReadStruct depends on.
            WriteValue({type->GetFieldType(i), base + type->GetFieldOffset(i), 1, c.writer});
        }
    }
}

bool KVXTypicalMessageArchive::WriteMessages(std::list<ZqSharedPtrT<KVXMessage>>& pending,
                                             std::list<ZqSharedPtrT<KVXMessage>>& written,
                                             KVXBufferWriterBase* writer) {
    written.clear();
    bool ok = true;
    // WriteMessage stands before && so that it is called for each message, even after one has
    // failed.
    for (const auto& message : pending) ok = WriteMessage(message, writer) && ok;
    // The lists trade places whatever the outcome: written receives all the messages, failed ones
    // too, and pending is left empty.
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

void KVXBinaryMessageArchive::WriteBytes(const KVXWriteContext& c) {
    WriteEach(c, sizeof(KVXBytesField), EncodeBytes);
}

void KVXBinaryMessageArchive::WriteString(const KVXWriteContext& c) {
    WriteEach(c, sizeof(KVXTextField), EncodeText);
}

void KVXBinaryMessageArchive::WriteWString(const KVXWriteContext& c) {
    WriteEach(c, sizeof(KVXWTextField), EncodeWText);
}

bool KVXBinaryMessageArchive::WriteMessage(const ZqSharedPtrT<KVXMessage>& message,
                                           KVXBufferWriterBase* writer) {
    // Replaces the base's WriteFrame with an encoder that fills in the length inside its own sink,
    // so the writer needs no patch.
    return message && EncodeFrame(*message, writer);
}

bool KVXBinaryMessageArchive::EncodeFrame(const KVXMessage& message, KVXBufferWriterBase* writer) {
    KVXMessageType* type = message.GetType();
    const KVXStructRef& root = message.GetRoot();
    // Refused before the writer is touched, so a message without data does not fail it.
    if (writer == nullptr || !type->HasStructHeadBody() || root.GetData() == nullptr) return false;
    ByteSink sink;
    const KVXFieldTypeID& id = type->GetTypeID();
    // The second word holds the place of the length, which is known only after both structs are
    // encoded.
    const std::uint32_t header[5] = {kKVXFrameMarker, 0, id.kind, id.index, id.version};
    sink.Put(header, sizeof(header));
    // Called directly, without WriteValue; the cast holds because HasStructHeadBody was tested
    // above.
    EncodeStruct(sink, static_cast<const KVXMapFieldType*>(type->GetHeadType()),
                 root.FieldAddress(0));
    EncodeStruct(sink, static_cast<const KVXMapFieldType*>(type->GetBodyType()),
                 root.FieldAddress(1));
    if (sink.Failed()) {
        // Failing the writer also gives up frames written earlier through it, as its destructor
        // cuts the target back to where it started.
        FailWriter(writer);
        return false;
    }
    // The marker and the length itself are not counted: 20 bytes of header and ID plus 30 of
    // values give 50 - 8 = 42. The sink holds at least those 20 bytes, so the subtraction cannot
    // wrap.
    const auto length = static_cast<std::uint32_t>(sink.Size() - kKVXFrameHeaderSize);
    // Written through Data() at this point because the sink's block may have moved while it grew.
    std::memcpy(sink.Data() + sizeof(std::uint32_t), &length, sizeof(length));
    return writer->Append(sink.Data(), static_cast<std::uint32_t>(sink.Size()));
}

}  // namespace ZqL::KVX
