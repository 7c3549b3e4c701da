// The KVX archives' reading side: frame extraction, the typical archive's value walk and the
// binary archive's decoders. A count the frame cannot hold is an error, never an empty value.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "client/foundation/ZqBuffer.h"
#include "client/protocol/KVXMessage.h"
#include "client/protocol/KVXMessageArchive.h"
#include "client/protocol/KVXWireFormat.h"

namespace ZqL::KVX {

using wire::kU32Max;

namespace {

// The fewest bytes one value of the type takes on the wire; bounds the
// element count a stream may announce.
std::uint32_t MinWireSize(const KVXFieldType* type) {
    // Counts the smallest encoding, not the typical one: texts, bytes and streams cost at least
    // their 4-byte count, which is all an empty value takes.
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
            // An array travels as its whole memory image, its own count included, so the size is
            // exact and not just a lower bound.
            return type->GetSize();
        case kKVXStruct: {
            const auto* map = static_cast<const KVXMapFieldType*>(type);
            std::uint64_t total = 0;
            // A struct of an int, a string and a bool gives 4 + 4 + 1 = 9. The 64-bit total and
            // the stop at kU32Max keep wide or deeply nested structs from wrapping round to a
            // small, useless bound.
            for (std::uint32_t i = 0; i < map->GetFieldCount() && total < kU32Max; ++i) {
                total += MinWireSize(map->GetFieldType(i));
            }
            return static_cast<std::uint32_t>(std::min<std::uint64_t>(total, kU32Max));
        }
        default:
            // Zero means that the bytes left give no bound, as for an empty struct. ReadStream
            // then relies on its element budget alone.
            return 0;
    }
}

bool TakeFixed(const KVXReadContext& c, std::uint32_t width) {
    std::uint32_t bytes = 0;
    // The byte total for all c.count values is settled before anything is taken, so a failure here
    // leaves the input where it was.
    if (!wire::TotalWidth(c.count, width, bytes)) return false;
    const char* p = c.input->Allocate(bytes);
    if (p == nullptr) return false;
    // The bytes are copied unchanged, so a value's layout in memory has to be its layout on the
    // wire.
    ZqMemCopy(c.address, p, bytes);
    return true;
}

// A count the frame cannot hold is an error, never an empty value.

bool DecodeText(KVXDataBlock* input, char* address) {
    auto* field = reinterpret_cast<KVXTextField*>(address);
    const char* p = input->Allocate(sizeof(std::uint32_t));
    // Wire form: a 4-byte count, the text, one zero byte. "abc" takes 4 + 3 + 1 = 8 bytes.
    if (p == nullptr) return false;
    std::uint32_t n;
    std::memcpy(&n, p, sizeof(n));
    // An empty text has no zero byte after its count, so nothing more may be consumed. The field
    // is left as it was, which gives an empty text only because messages are decoded into newly
    // created objects.
    if (n == 0) return true;
    // The sum is made in 64 bits because n + 1 would wrap to 0 for the largest count. Both tests
    // come before new[], so a false count cannot cause a large allocation.
    if (n > KVXTextField::kMaxLength || std::uint64_t{n} + 1 > input->Remaining()) return false;
    p = input->Allocate(n + 1);  // the wire's own zero byte is not examined
    char* copy = new char[std::size_t{n} + 1];
    std::memcpy(copy, p, n);
    copy[n] = '\0';
    // The copy is not freed here; from this point the block belongs to the field.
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
    // The count is in UTF-16 units and leaves out the closing zero unit: for n = 3, 2 * (3 + 1) =
    // 8 bytes follow it.
    const std::uint64_t bytes = 2 * (std::uint64_t{n} + 1);
    if (n > KVXWTextField::kMaxLength || bytes > input->Remaining()) return false;
    p = input->Allocate(static_cast<std::uint32_t>(bytes));
    std::u16string units(n, u'\0');
    // Copied into a real char16_t buffer first, since p can stand at any byte offset and may not
    // be aligned for 16-bit reads.
    std::memcpy(units.data(), p, std::size_t{n} * sizeof(char16_t));
    std::wstring text;
    wire::WireToWide(units.data(), n, text);
    // The converted text can differ in length from n where wchar_t is wider than a UTF-16 unit, so
    // text.size() and not n sizes the copy and the field.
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
    // Unlike the texts there is no closing zero, so exactly n bytes must remain. The length limit
    // is the one of KVXTextField.
    if (n > KVXTextField::kMaxLength || n > input->Remaining()) return false;
    p = input->Allocate(n);
    char* copy = new char[n];
    std::memcpy(copy, p, n);
    field->Adopt(copy, n);
    return true;
}

template <typename Decode>
bool ReadEach(const KVXReadContext& c, std::size_t recordSize, Decode decode) {
    for (std::uint32_t k = 0; k < c.count; ++k) {
        // recordSize is the distance between fields in memory and says nothing of their wire size.
        // The first failure ends the loop, and records decoded before it keep their values.
        if (!decode(c.input, c.address + std::size_t{k} * recordSize)) return false;
    }
    return true;
}

}  // namespace

int KVXTypicalMessageArchive::ExtractMessage(ZqSharedPtrT<KVXMessage>& out,
                                             KVXFieldTypeManager* manager, KVXDataBlock* input,
                                             KVXRawFrameObserver* observer) {
    // Cleared first, so that each result other than kKVXExtractMessage leaves the caller with no
    // message.
    out.reset();
    // Marker search: garbage is skipped one byte at a time.
    std::uint32_t markerAt = 0;
    for (;;) {
        // Garbage already skipped stays consumed, but up to three last bytes are kept, as they may
        // be the start of a marker whose rest has not arrived.
        if (input->Remaining() < sizeof(std::uint32_t)) return kKVXExtractIncomplete;
        markerAt = input->used;
        std::uint32_t word = 0;
        ReadUInt32(word, input);
        if (word == kKVXFrameMarker) break;
        // ReadUInt32 moved on by four bytes, but a marker may begin at any offset. Going back to
        // markerAt + 1 tries each position: a marker at offset 2 is found on the third try.
        input->used = markerAt + 1;
    }
    std::uint32_t length = 0;
    if (input->Remaining() < sizeof(length)) {
        // Going back to the marker lets the caller add bytes and call again; the next search then
        // matches at once.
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
    // With a marker at offset 10 and a length of 40, the header ends at 18, the frame block covers
    // 18 to 58 and the input moves to 58. Failures from here on therefore cost one frame, and the
    // next call starts after it.
    input->used = frame.capacity;

    KVXFieldType* found = ReadTypeID(manager, &frame);
    // The ID comes from the stream and may name a type of another kind, so the index must be
    // checked before the cast below.
    if (found == nullptr || found->GetTypeIndex() != kKVXMessage) return kKVXExtractBroken;
    auto* type = static_cast<KVXMessageType*>(found);
    // Fields 0 and 1 are used as head and body from here on, which holds only for types that pass
    // this test.
    if (!type->HasStructHeadBody()) return kKVXExtractBroken;

    ZqSharedPtrT<KVXMessage> message = type->CreateMessage();
    const KVXStructRef& root = message->GetRoot();
    // The head is decoded before the observer runs and the body after it, so the observer gets a
    // message with a filled head and a body still untouched.
    if (!ReadValue({type->GetHeadType(), root.FieldAddress(0), 1, &frame})) {
        return kKVXExtractBroken;
    }
    if (observer != nullptr) {
        const char* begin = input->base + markerAt;
        // The copy starts at the marker, so the observer sees the header as well as the announced
        // bytes. It is made only when there is an observer.
        std::vector<char> bytes(begin, begin + kKVXFrameHeaderSize + length);
        bool proceed = true;
        observer->OnFrame(message, bytes, proceed);
        // The body is left undecoded and no message is returned, but the frame is already
        // consumed, so ExtractMessages can go on with the next one.
        if (!proceed) return kKVXExtractObserved;
    }
    if (!ReadValue({type->GetBodyType(), root.FieldAddress(1), 1, &frame})) {
        return kKVXExtractBroken;
    }
    // Handed out only once head and body are both complete; a body that fails never reaches the
    // caller through out.
    out = std::move(message);
    return kKVXExtractMessage;
}

KVXFieldType* KVXTypicalMessageArchive::ReadTypeID(KVXFieldTypeManager* manager,
                                                   KVXDataBlock* input) {
    std::uint32_t kind = 0;
    std::uint32_t index = 0;
    std::uint32_t version = 0;
    // Twelve bytes are needed for the three words. With that checked, the results of the reads
    // below need no test.
    if (manager == nullptr || input->Remaining() < 3 * sizeof(std::uint32_t)) return nullptr;
    ReadUInt32(kind, input);
    ReadUInt32(index, input);
    ReadUInt32(version, input);
    // The wire order is kind, index, version, while the constructor takes kind, version, index.
    return manager->FindType(KVXFieldTypeID(kind, version, index), true);
}

bool KVXTypicalMessageArchive::ReadUnknown(const KVXReadContext&) {
    // The base archive knows how to walk streams, arrays and structs but has no encoding for
    // single values, so its value readers refuse until a derived archive overrides them.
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
    // The value is left untouched, which is why callers set theirs to 0 before the call.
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
        // A count of zero is accepted without an element type, but elements of no known type
        // cannot be decoded.
        if (element == nullptr) return false;
        // A count the rest of the frame cannot hold is refused before anything is allocated
        // for it. Elements that take no bytes (empty structs) are bounded by the budget below.
        const std::uint32_t minimum = MinWireSize(element);
        // Dividing avoids the overflow that n * minimum could have. With 10 bytes left and a
        // minimum of 4, 10 / 4 = 2, so a count of 3 is refused.
        if (minimum != 0 && n > c.input->Remaining() / minimum) return false;
        // Every element made, of every stream of the frame, counts against its bytes: nested
        // streams of empty structs stay linear in the frame's size.
        if (c.input->elementBudget == KVXDataBlock::kNoBudget) {
            c.input->elementBudget = c.input->Remaining();
        }
        if (n > c.input->elementBudget) return false;
        // Charged before the elements are read, so that streams inside them see only what is left.
        c.input->elementBudget -= n;
        // All n elements are made first and then filled in place through the iterator.
        KVXStreamIterator it = KVXStreamRef(type, stream).Append(n);
        for (std::uint32_t i = 0; i < n; ++i, ++it) {
            // The announced count drives the loop. An iterator that ends early is a failure, since
            // stopping quietly would leave the remaining elements' bytes to be read as the next
            // field.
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
        // Compared before the copy, so a wrong count from the stream never replaces the one in the
        // field.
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
            // Fields carry no tags on the wire, so reading by rising index must match the order in
            // which WriteStruct wrote them.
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
    // This is also the answer for an empty input, where the loop does not run.
    int result = kKVXExtractIncomplete;
    while (input->Remaining() != 0) {
        ZqSharedPtrT<KVXMessage> message;
        result = ExtractMessage(message, manager, input, observer);
        if (result == kKVXExtractMessage) {
            // Messages gathered so far stay in the list whatever ends the loop. Two whole frames
            // and half a third give two messages and kKVXExtractIncomplete.
            messages.push_back(std::move(message));
        } else if (result != kKVXExtractObserved) {
            break;
        }
    }
    return result;
}

bool KVXBinaryMessageArchive::ReadBool(const KVXReadContext& c) {
    // The widths in these readers must equal those the Write methods pass to AppendFixed and those
    // in MinWireSize; a change to one needs the others.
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
    // memcpy is used because p may not be aligned for a 32-bit read.
    std::memcpy(&value, p, sizeof(value));
    return true;
}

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
        // EncodeStruct walks the same spans in the same order, so both ends of the wire agree only
        // while their span lists do.
        for (const KVXFieldSpan& span : spans) {
            char* at = base + span.offset;
            bool ok;
            switch (span.typeIndex) {
                case KVXFieldSpan::kScalarRun: {
                    // One bounds check and one copy serve the whole run of neighbouring fields, in
                    // place of one of each per field.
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
                    // Nested structs, streams and arrays come here; the span's field number gives
                    // the type that ReadValue needs.
                    ok = ReadValue({type->GetFieldType(span.field), at, 1, c.input});
                    break;
            }
            // After a failure the position in the frame means nothing, so no later field is tried.
            if (!ok) return false;
        }
    }
    return true;
}

}  // namespace ZqL::KVX
