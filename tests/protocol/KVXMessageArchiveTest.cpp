/*
 * Checks how messages are written as frames and read back. A frame is a marker, a length, a type
 * id of three words and then the packed fields of head and body. The fixture registers the types,
 * Encode turns a message into bytes, and Extract reads one frame from a window and reports how far
 * it got. Wire and Frame build input by hand, including frames that are cut, mislabelled or claim
 * too much. The expected byte images and positions are written out, so a change of the wire format
 * shows up here.
 */
#include "client/protocol/KVXMessageArchive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <list>
#include <string>
#include <vector>

#include "client/foundation/ZqBuffer.h"
#include "client/protocol/KVXMessage.h"

namespace ZqL::KVX {
namespace {

using Bytes = std::vector<char>;

// Little-endian byte images for hand-made frames.
struct Wire {
    Bytes b;
    // The appenders return the Wire itself, so that a frame can be written as one chain and its
    // bytes taken from b at the end.
    Wire& u8(std::uint8_t v) {
        b.push_back(static_cast<char>(v));
        return *this;
    }
    Wire& u32(std::uint32_t v) {
        // Shifting sends the low byte first whatever the byte order of the machine: 20 becomes 14
        // 00 00 00.
        for (int i = 0; i < 4; ++i) u8(static_cast<std::uint8_t>(v >> (8 * i)));
        return *this;
    }
    Wire& raw(const std::string& s) {
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    Wire& add(const Bytes& more) {
        b.insert(b.end(), more.begin(), more.end());
        return *this;
    }
};

// marker, length, type id (version 0), payload.
Bytes Frame(std::uint32_t kind, std::uint32_t index, const Bytes& payload) {
    Wire w;
    // The length covers what follows it: 12 bytes of type id plus the payload, without the marker
    // and the length word. A payload of two words gives 20 in a frame of 28 bytes.
    w.u32(kKVXFrameMarker).u32(static_cast<std::uint32_t>(12 + payload.size()));
    // On the wire the version comes last, while KVXFieldTypeID takes it second.
    w.u32(kind).u32(index).u32(0).add(payload);
    return w.b;
}

std::string Hex(const Bytes& b) {
    std::string s;
    // Two digits, a space and the terminator fill this exactly. The cast below matters for that: a
    // negative char would widen to eight digits and be cut off.
    char piece[4];
    for (char c : b) {
        std::snprintf(piece, sizeof(piece), "%02X ", static_cast<unsigned char>(c));
        s += piece;
    }
    return s;
}

// Copies instead of casting the pointer, because frame bytes and packed fields can lie at
// addresses that are not aligned for T.
template <typename T>
T Load(const char* address) {
    T v;
    std::memcpy(&v, address, sizeof(T));
    return v;
}

// Callers name T themselves, since it sets how many bytes are written: a plain literal 1 would be
// deduced as int and overwrite the three bytes after a one-byte field.
template <typename T>
void Store(char* address, T v) {
    std::memcpy(address, &v, sizeof(T));
}

class KVXMessageArchiveTest : public testing::Test {
protected:
    // Registers four message types under protocol 17 that share one head with a single int, Tag.
    // Messages of these types have the head as field 0 of the root and the body as field 1, which
    // is why the tests reach the body with GetStructAt(1).
    KVXMessageArchiveTest()
        : manager(new KVXFieldTypeManager()), archive(new KVXBinaryMessageArchive()) {
        KVXProtocol* p = manager->AddProtocol("P", 17);
        KVXMapFieldType* head = p->CreateStructType(1, "Head", 0);
        head->AddIntField(0, "Tag");
        KVXMapFieldType* text = p->CreateStructType(2, "Text", 0);
        text->AddStringField(0, "Text");
        simple = p->CreateMessageType(21, "Simple", 0);
        simple->SetHeadBody(head, text);

        leg = p->CreateStructType(5, "Leg", 0);
        leg->AddDoubleField(0, "p");
        leg->AddStringField(1, "n");
        KVXStreamFieldType* legs = p->CreateStreamType(6, 0);
        legs->SetElementType(leg);
        KVXArrayFieldType* shorts = p->CreateArrayType(7, 0);
        shorts->SetElementType(manager->GetBuiltinType(kKVXShort), 3);
        all = p->CreateStructType(3, "All", 0);
        // The tests address these fields by number and add up their sizes in this order to find
        // offsets in a frame, so a field inserted in the middle would break them.
        all->AddBoolField(0, "b");
        all->AddCharField(1, "c");
        all->AddShortField(2, "sh");
        all->AddIntField(3, "i");
        all->AddInt64Field(4, "l");
        all->AddFloatField(5, "f");
        all->AddDoubleField(6, "d");
        all->AddStringField(7, "s");
        all->AddWStringField(8, "w");
        all->AddBytesField(9, "y");
        all->DefineField(legs, 10, "legs");
        all->DefineField(shorts, 11, "arr");
        everything = p->CreateMessageType(23, "All", 0);
        everything->SetHeadBody(head, all);

        KVXStreamFieldType* ints = p->CreateStreamType(8, 0);
        ints->SetElementType(manager->GetBuiltinType(kKVXInt));
        KVXMapFieldType* list = p->CreateStructType(9, "List", 0);
        list->DefineField(ints, 0, "ints");
        // The int behind the stream makes a wrong element count visible: a count one too high
        // consumes it, and the frame then ends too early.
        list->AddIntField(1, "after");
        intList = p->CreateMessageType(25, "IntList", 0);
        intList->SetHeadBody(head, list);

        // Streams of structs that hold streams of empty structs: elements of no bytes.
        KVXMapFieldType* empty = p->CreateStructType(10, "Empty", 0);
        KVXStreamFieldType* empties = p->CreateStreamType(11, 0);
        empties->SetElementType(empty);
        KVXMapFieldType* holder = p->CreateStructType(12, "Holder", 0);
        holder->DefineField(empties, 0, "empties");
        KVXStreamFieldType* holders = p->CreateStreamType(13, 0);
        holders->SetElementType(holder);
        KVXMapFieldType* nest = p->CreateStructType(14, "Nest", 0);
        nest->DefineField(holders, 0, "holders");
        nested = p->CreateMessageType(29, "Nested", 0);
        nested->SetHeadBody(head, nest);
    }

    // A null text is allowed and travels as a length of 0 with no characters.
    ZqSharedPtrT<KVXMessage> SimpleMessage(std::int32_t tag, const char* text) {
        ZqSharedPtrT<KVXMessage> m = simple->CreateMessage();
        m->GetHead().SetIntFieldAt(0, tag);
        m->GetRoot().GetStructAt(1).SetTextFieldAt(0, text);
        return m;
    }

    // Starts from an empty vector, so the result holds one frame and nothing else, and its size
    // can serve as an expected position.
    Bytes Encode(const ZqSharedPtrT<KVXMessage>& m) {
        Bytes out;
        KVXBufferWriterT<Bytes> writer(&out);
        EXPECT_TRUE(archive->WriteMessage(m, &writer));
        return out;
    }

    // Extracts once from the window; returns the result and leaves the message in `out`.
    int Extract(const Bytes& bytes, std::uint32_t& used, ZqSharedPtrT<KVXMessage>& out,
                KVXRawFrameObserver* observer = nullptr) {
        // The position goes in through used and comes back the same way, so a caller can continue
        // in the same bytes. The const_cast is needed because a KVXDataBlock points to mutable
        // chars even when it serves as input.
        KVXDataBlock window{const_cast<char*>(bytes.data()),
                            static_cast<std::uint32_t>(bytes.size()), used};
        const int r = archive->ExtractMessage(out, manager.Get(), &window, observer);
        used = window.used;
        return r;
    }

    ZqSharedPtrT<KVXFieldTypeManager> manager;
    ZqSharedPtrT<KVXBinaryMessageArchive> archive;
    // Plain pointers to types that the protocol owns, so the tests do not delete them. The manager
    // reference above has to outlive their use.
    KVXMessageType* simple;
    KVXMessageType* everything;
    KVXMessageType* intList;
    KVXMessageType* nested;
    KVXMapFieldType* all;
    KVXMapFieldType* leg;
};

TEST_F(KVXMessageArchiveTest, GoldenFrameOfIntHeadAndEmptyString) {
    ZqSharedPtrT<KVXMessage> m = SimpleMessage(7, nullptr);
    // The length 20 is 12 for the type id, 4 for Tag and 4 for the text's count. An empty text
    // sends no terminator, so the whole frame is 8 + 20 = 28 bytes.
    const Bytes expected = Wire().u32(0xAABBCCDD).u32(20).u32(17).u32(21).u32(0).u32(7).u32(0).b;
    ASSERT_EQ(expected.size(), 28u);
    EXPECT_EQ(Hex(Encode(m)), Hex(expected));
    EXPECT_EQ(Hex(expected).substr(0, 24), "DD CC BB AA 14 00 00 00 ");

    ZqDynBuffer buffer;
    // Bytes already in the target have to stay in front of the frame: 3 + 28 = 31. SerializeTo
    // below is held to the same rule with one byte.
    ASSERT_TRUE(buffer.Append("pre", 3));
    {
        KVXBufferWriterT<ZqDynBuffer> writer(&buffer);
        EXPECT_TRUE(archive->WriteMessage(m, &writer));
        EXPECT_EQ(archive->GetArchiveKind(), 1);
    }
    ASSERT_EQ(buffer.size, 31u);
    EXPECT_EQ(Hex(Bytes(buffer.data + 3, buffer.data + 31)), Hex(expected));

    Bytes viaMessage{'x'};
    EXPECT_TRUE(m->SerializeTo(viaMessage));
    EXPECT_EQ(Hex(Bytes(viaMessage.begin() + 1, viaMessage.end())), Hex(expected));
}

TEST_F(KVXMessageArchiveTest, GoldenOneCharacterTexts) {
    ZqSharedPtrT<KVXMessage> m = everything->CreateMessage();
    KVXStructRef body = m->GetRoot().GetStructAt(1);
    body.SetTextFieldAt(7, "A");
    reinterpret_cast<KVXWTextField*>(body.FieldAddress(8))->Assign(L"A", 1);
    const Bytes frame = Encode(m);
    // head int, then bool, char, short, int, int64, float, double.
    const std::size_t at = 20 + 4 + 1 + 1 + 2 + 4 + 8 + 4 + 8;
    // The offset comes to 52. The narrow text takes 4 + 1 + 1 = 6 bytes, and the wide one 4 + 2 +
    // 2 = 8 because it goes as 16-bit units. Both counts are 1, so a terminator is sent but not
    // counted.
    ASSERT_GE(frame.size(), at + 14);
    EXPECT_EQ(Hex(Bytes(frame.begin() + at, frame.begin() + at + 6)), "01 00 00 00 41 00 ");
    EXPECT_EQ(Hex(Bytes(frame.begin() + at + 6, frame.begin() + at + 14)),
              "01 00 00 00 41 00 00 00 ");
}

TEST_F(KVXMessageArchiveTest, EveryBuiltinTypeRoundTrips) {
    ZqSharedPtrT<KVXMessage> m = everything->CreateMessage();
    m->GetHead().SetIntFieldAt(0, -5);
    KVXStructRef b = m->GetRoot().GetStructAt(1);
    Store<char>(b.FieldAddress(0), 1);
    Store<char>(b.FieldAddress(1), '\xE9');
    Store<std::int16_t>(b.FieldAddress(2), -32768);
    Store<std::int32_t>(b.FieldAddress(3), -2147483647 - 1);
    Store<std::int64_t>(b.FieldAddress(4), 0x7FFFFFFFFFFFFFFF);
    Store<float>(b.FieldAddress(5), -1.5e-38f);
    // A NaN compares unequal even to itself, so the result is checked by its bytes. The payload 7
    // would show a NaN that was replaced by another.
    Store<double>(b.FieldAddress(6), std::nan("7"));
    const std::string text("a\0b\0", 4);  // NULs inside a text travel with it
    reinterpret_cast<KVXTextField*>(b.FieldAddress(7))->Assign(text.data(), 4);
    // The explicit length of 4 keeps the NUL and the character after it; a construction from the
    // bare literal would stop at the NUL.
    const std::wstring wide(L"x\U0001F600\0\u00E9", 4);  // a non-BMP character and a NUL
    reinterpret_cast<KVXWTextField*>(b.FieldAddress(8))->Assign(wide.data(), 4);
    reinterpret_cast<KVXBytesField*>(b.FieldAddress(9))->Assign("\0\xff\0", 3);
    KVXStreamRef legs = b.GetStreamAt(10);
    legs.Append(2);
    legs.Append(7);  // past the first chunk's 2 + 5 spare: a second chunk
    ASSERT_NE(legs.GetValue()->first->next, nullptr);
    int k = 0;
    // The iterator crosses from the first chunk into the second, so the loop reaches all nine
    // legs. Their values differ, leg 3 holding 3.5 and the text 3, so that a lost or swapped
    // element is noticed.
    for (KVXStreamIterator it = legs.Begin(); it.IsValid(); ++it, ++k) {
        KVXStructRef l = legs.GetStructAt(it);
        const double p = k + 0.5;
        l.SetDoubleFieldAt(0, &p);
        l.SetTextFieldAt(1, std::to_string(k).c_str());
    }
    // 4 skips the array's count and 2 its first short, so this sets the middle one of the three.
    Store<std::int16_t>(b.FieldAddress(11) + 4 + 2, 999);

    const Bytes frame = Encode(m);
    // The wide text goes as 5 UTF-16 units: x, a surrogate pair, NUL, e-acute.
    const std::size_t wAt = 20 + 4 + 1 + 1 + 2 + 4 + 8 + 4 + 8 + 4 + 4 + 1;
    // The narrow text before it takes 4 + 4 + 1 bytes, which puts the wide text's count at offset
    // 61, an odd address that Load can read.
    EXPECT_EQ(Load<std::uint32_t>(frame.data() + wAt), 5u);
    // Past the 4-byte count and the 2 bytes of x stands the first half of the surrogate pair.
    EXPECT_EQ(Load<char16_t>(frame.data() + wAt + 4 + 2), u'\xD83D');

    std::uint32_t used = 0;
    ZqSharedPtrT<KVXMessage> back;
    ASSERT_EQ(Extract(frame, used, back), kKVXExtractMessage);
    EXPECT_EQ(used, frame.size());
    ASSERT_EQ(back->GetType(), everything);
    KVXStructRef r = back->GetRoot().GetStructAt(1);
    EXPECT_EQ(back->GetHead().GetInt("Tag"), -5);
    EXPECT_EQ(Load<char>(r.FieldAddress(0)), 1);
    EXPECT_EQ(Load<char>(r.FieldAddress(1)), '\xE9');
    EXPECT_EQ(Load<std::int16_t>(r.FieldAddress(2)), -32768);
    EXPECT_EQ(Load<std::int32_t>(r.FieldAddress(3)), -2147483647 - 1);
    EXPECT_EQ(Load<std::int64_t>(r.FieldAddress(4)), 0x7FFFFFFFFFFFFFFF);
    EXPECT_EQ(Load<float>(r.FieldAddress(5)), -1.5e-38f);
    EXPECT_EQ(std::memcmp(r.FieldAddress(6), b.FieldAddress(6), 8), 0);  // the NaN's bits
    const auto* s = reinterpret_cast<const KVXTextField*>(r.FieldAddress(7));
    EXPECT_EQ(std::string(s->text, s->Length()), text);
    // The terminator behind the four characters is present in memory, although the length leaves
    // it out.
    EXPECT_EQ(s->text[4], '\0');
    const auto* w = reinterpret_cast<const KVXWTextField*>(r.FieldAddress(8));
    EXPECT_EQ(std::wstring(w->text, w->Length()), wide);
    const auto* y = reinterpret_cast<const KVXBytesField*>(r.FieldAddress(9));
    EXPECT_EQ(std::string(y->data, y->Length()), std::string("\0\xff\0", 3));
    KVXStreamRef backLegs = r.GetStreamAt(10);
    EXPECT_EQ(backLegs.GetValue()->count, 9u);
    k = 0;
    for (KVXStreamIterator it = backLegs.Begin(); it.IsValid(); ++it, ++k) {
        KVXStructRef l = backLegs.GetStructAt(it);
        EXPECT_STREQ(l.GetTextAt(1), std::to_string(k).c_str());
        EXPECT_EQ(Load<double>(l.FieldAddress(0)), k + 0.5);
    }
    EXPECT_EQ(k, 9);
    EXPECT_EQ(Load<std::int16_t>(r.FieldAddress(11) + 4 + 2), 999);
    // Writing the decoded message again also covers what is not compared above, such as the other
    // two array elements.
    EXPECT_EQ(Hex(Encode(back)), Hex(frame));

    // Field by field through the writer table, the frame has the same bytes.
    Bytes generic;
    {
        KVXBufferWriterT<Bytes> writer(&generic);
        // The qualified name calls the base class's version without virtual dispatch, so two
        // different ways of writing are held to one layout.
        EXPECT_TRUE(archive->KVXTypicalMessageArchive::WriteMessage(m, &writer));
    }
    EXPECT_EQ(Hex(generic), Hex(frame));
}

TEST_F(KVXMessageArchiveTest, FixedSizeReadersTakeTheirWholeCount) {
    using Reader = bool (KVXBinaryMessageArchive::*)(const KVXReadContext&);
    const struct {
        int type;
        Reader read;
        std::uint32_t width;
    } cases[] = {
        {kKVXBool, &KVXBinaryMessageArchive::ReadBool, 1},
        {kKVXChar, &KVXBinaryMessageArchive::ReadChar, 1},
        {kKVXShort, &KVXBinaryMessageArchive::ReadShort, 2},
        {kKVXInt, &KVXBinaryMessageArchive::ReadInt, 4},
        {kKVXInt64, &KVXBinaryMessageArchive::ReadInt64, 8},
        {kKVXFloat, &KVXBinaryMessageArchive::ReadFloat, 4},
        {kKVXDouble, &KVXBinaryMessageArchive::ReadDouble, 8},
    };
    // Room for three values of the widest type. The bytes count up from 1, so a shifted or skipped
    // byte shows in the comparison.
    Bytes wire(3 * 8);
    for (std::size_t i = 0; i < wire.size(); ++i) wire[i] = static_cast<char>(i + 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        Bytes values(wire.size(), '\0');
        KVXDataBlock input{wire.data(), static_cast<std::uint32_t>(wire.size()), 0};
        const KVXReadContext context{manager->GetBuiltinType(c.type), values.data(), 3, &input};
        ASSERT_TRUE(((*archive).*c.read)(context));
        EXPECT_EQ(input.used, 3 * c.width);
        EXPECT_EQ(std::memcmp(values.data(), wire.data(), 3 * c.width), 0);
        // Two whole values and a part of the third: refused.
        input = {wire.data(), 3 * c.width - 1, 0};
        // The context still points at input, so new contents there are enough to run the read
        // again. For an int 11 bytes hold two values but not three, and the whole read fails.
        EXPECT_FALSE(((*archive).*c.read)(context));
    }
}

TEST_F(KVXMessageArchiveTest, CuttingFramesOutOfReceivedBytes) {
    const Bytes one = Encode(SimpleMessage(1, "first"));
    const Bytes two = Encode(SimpleMessage(2, "second"));
    const std::uint32_t end1 = static_cast<std::uint32_t>(one.size());
    struct Case {
        const char* what;
        Bytes window;
        int result;
        std::uint32_t used;
        int tag;  // of the decoded message, or -1
    };
    // Results are 0 for a message, 2 for more bytes needed and 3 for a broken frame. Without a
    // marker all but the last three bytes are given up, as those may begin one: garbage has 7
    // bytes, so used is 4. A broken frame is consumed up to its announced end: the row with length
    // 16 stops at 8 + 16 = 24, though the window has 28 bytes. Three stray marker bytes must not
    // hide the real marker that follows them.
    const Case cases[] = {
        {"one frame", one, 0, end1, 1},
        {"garbage first", Wire().raw("xyz").add(one).b, 0, end1 + 3, 1},
        {"a near-marker first", Wire().u8(0xDD).u8(0xCC).u8(0xBB).add(one).b, 0, end1 + 3, 1},
        {"two frames: the first", Wire().add(one).add(two).b, 0, end1, 1},
        {"three marker bytes", Wire().u8(0xDD).u8(0xCC).u8(0xBB).b, 2, 0, -1},
        {"garbage only", Wire().raw("garbage").b, 2, 4, -1},
        {"empty", Bytes(), 2, 0, -1},
        {"marker only", Wire().u32(kKVXFrameMarker).b, 2, 0, -1},
        {"unknown kind", Frame(99, 21, Wire().u32(1).u32(0).b), 3, 28, -1},
        {"unknown index", Frame(17, 22, Wire().u32(1).u32(0).b), 3, 28, -1},
        {"a struct's id", Frame(17, 1, Wire().u32(1).u32(0).b), 3, 28, -1},
        {"a builtin's id", Frame(1, 3, Wire().u32(1).u32(0).b), 3, 28, -1},
        {"length shorter than a type id", Wire().u32(kKVXFrameMarker).u32(8).u32(17).u32(21).b, 3,
         16, -1},
        {"cut head", Frame(17, 21, Wire().u8(1).b), 3, 21, -1},
        {"cut text", Frame(17, 21, Wire().u32(1).u32(5).raw("abc").b), 3, 31, -1},
        {"text count near 2^32", Frame(17, 21, Wire().u32(1).u32(0xFFFFFFFF).raw("abcd").b), 3, 32,
         -1},
        {"text missing its NUL", Frame(17, 21, Wire().u32(1).u32(3).raw("abc").b), 3, 31, -1},
        // The fields may not take bytes beyond the length the frame announces.
        {"fields past the length",
         Wire().u32(kKVXFrameMarker).u32(16).u32(17).u32(21).u32(0).u32(1).u32(0).b, 3, 24, -1},
        {"extra announced bytes", Frame(17, 21, Wire().u32(4).u32(0).raw("pad!").b), 0, 32, 4},
    };
    for (const Case& c : cases) {
        std::uint32_t used = 0;
        // Starts with a message in place, so that a failure which leaves the argument untouched is
        // noticed.
        ZqSharedPtrT<KVXMessage> m = SimpleMessage(0, "stale");
        const int r = Extract(c.window, used, m);
        EXPECT_EQ(r, c.result) << c.what;
        EXPECT_EQ(used, c.used) << c.what;
        EXPECT_EQ(static_cast<bool>(m), c.tag >= 0) << c.what;  // emptied unless decoded
        if (m && c.tag >= 0) {
            EXPECT_EQ(m->GetHead().GetInt("Tag"), c.tag) << c.what;
        }
    }
}

TEST_F(KVXMessageArchiveTest, AnnouncedBytesBeyondTheFieldsAreNeverTakenForAFrame) {
    // The unused announced bytes hold a marker: taken for a frame, it would
    // swallow the next real frame as its length.
    const Bytes next = Encode(SimpleMessage(9, "next"));
    // The fields need 8 payload bytes and the frame announces 12. Reading has to go on at byte 32;
    // at byte 28 it would meet the spare marker.
    const Bytes padded = Frame(17, 21, Wire().u32(4).u32(0).u32(kKVXFrameMarker).b);
    const Bytes window = Wire().add(padded).add(next).b;
    KVXDataBlock input{const_cast<char*>(window.data()), static_cast<std::uint32_t>(window.size()),
                       0};
    std::list<ZqSharedPtrT<KVXMessage>> messages{SimpleMessage(0, "old")};
    EXPECT_EQ(archive->ExtractMessages(manager.Get(), &input, nullptr, messages), 0);
    // The list held one old message before the call and now holds the two decoded ones, so
    // ExtractMessages does not add to earlier contents.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages.front()->GetHead().GetInt("Tag"), 4);
    EXPECT_EQ(messages.back()->GetHead().GetInt("Tag"), 9);
    EXPECT_STREQ(messages.back()->GetRoot().GetStructAt(1).GetTextAt(0), "next");
    EXPECT_EQ(input.used, window.size());
}

TEST_F(KVXMessageArchiveTest, FrameSplitAtEveryByteWaitsForTheRest) {
    const Bytes frame = Wire().raw("ab").add(Encode(SimpleMessage(3, "split me"))).b;
    // Stops one byte short of the whole, so that no part is complete.
    for (std::size_t cut = 0; cut < frame.size(); ++cut) {
        const Bytes part(frame.begin(), frame.begin() + cut);
        std::uint32_t used = 0;
        ZqSharedPtrT<KVXMessage> m;
        ASSERT_EQ(Extract(part, used, m), kKVXExtractIncomplete) << cut;
        // At the marker once it is seen; before it, the last three bytes stay unread.
        const std::uint32_t expected =
            cut >= 6 ? 2 : (cut > 3 ? static_cast<std::uint32_t>(cut - 3) : 0);
        // With cut 5 the window is ab and three marker bytes, and 5 - 3 = 2 bytes are given up;
        // with cut 4 it is 1. From cut 6 the marker is whole and used stays at 2, its position,
        // however much of the frame follows.
        ASSERT_EQ(used, expected) << cut;
        // The rest arrives: the carried bytes and the new ones decode to the message.
        Bytes carried(part.begin() + used, part.end());
        carried.insert(carried.end(), frame.begin() + cut, frame.end());
        std::uint32_t again = 0;
        ASSERT_EQ(Extract(carried, again, m), kKVXExtractMessage) << cut;
        EXPECT_EQ(again, carried.size());
        EXPECT_STREQ(m->GetRoot().GetStructAt(1).GetTextAt(0), "split me");
    }
}

TEST_F(KVXMessageArchiveTest, BoundsRefuseHostileCountsWithoutAllocating) {
    {
        // A length beyond the limit is refused before its bytes are awaited.
        const Bytes header = Wire().u32(kKVXFrameMarker).u32(0xFFFFFFF0).u32(17).b;
        std::uint32_t used = 0;
        ZqSharedPtrT<KVXMessage> m;
        // Broken and not incomplete, or a receiver would wait for almost 4 GiB that may not come.
        // Having moved past marker and length, the next scan does not meet the same header again.
        EXPECT_EQ(Extract(header, used, m), kKVXExtractBroken);
        EXPECT_EQ(used, 8u);
    }
    {
        const Bytes frame = Encode(SimpleMessage(1, "sized"));
        // The limit applies to the length word, which is the frame size less 8. This frame has 34
        // bytes and announces 26: a limit of 25 refuses it and 26 lets it through.
        archive->SetMaxFrameLength(static_cast<std::uint32_t>(frame.size()) - 9);
        std::uint32_t used = 0;
        ZqSharedPtrT<KVXMessage> m;
        EXPECT_EQ(Extract(frame, used, m), kKVXExtractBroken);
        archive->SetMaxFrameLength(static_cast<std::uint32_t>(frame.size()) - 8);
        used = 0;
        EXPECT_EQ(Extract(frame, used, m), kKVXExtractMessage);
        // The limit of 26 would refuse the frames below that carry two elements, which announce
        // 32, before their counts were looked at.
        archive->SetMaxFrameLength(KVXTypicalMessageArchive::kDefaultMaxFrameLength);
    }
    struct Case {
        const char* what;
        std::uint32_t count;
        std::uint32_t elementBytes;
        int result;
    };
    const Case cases[] = {
        {"count near 2^32", 0xFFFFFFFF, 8, 3},
        {"more than the bytes left", 4, 8, 3},  // 12 bytes left hold at most 3 ints
        {"one more than were sent", 3, 8, 3},   // the third takes "after", which is then cut
        {"count and bytes agree", 2, 8, 0},
        {"empty stream", 0, 0, 0},
    };
    for (const Case& c : cases) {
        Wire payload;
        // The count is what the frame claims, and elementBytes / 4 is the number of ints it really
        // carries. Frame then announces the true payload length, so a refusal is due to the count
        // alone.
        payload.u32(1).u32(c.count);
        for (std::uint32_t i = 0; i < c.elementBytes / 4; ++i) payload.u32(100 + i);
        payload.u32(77);
        std::uint32_t used = 0;
        ZqSharedPtrT<KVXMessage> m;
        EXPECT_EQ(Extract(Frame(17, 25, payload.b), used, m), c.result) << c.what;
        if (c.result == 0) {
            KVXStructRef body = m->GetRoot().GetStructAt(1);
            EXPECT_EQ(body.GetStreamAt(0).GetValue()->count, c.count) << c.what;
            EXPECT_EQ(body.GetInt("after"), 77) << c.what;
        }
    }
}

// An empty struct takes no bytes, so comparing a count with the bytes left in its size would not
// bound it. The accepted total is instead measured against the frame: with 2 holders of 3, 8 bytes
// follow the first count and there are 2 + 2 x 3 = 8 elements. With 2 holders of 4 there are 10
// elements for the same 8 bytes, and the frame is refused.
TEST_F(KVXMessageArchiveTest, NestedStreamsOfEmptyStructsCostNoMoreElementsThanTheFrameHasBytes) {
    struct Case {
        const char* what;
        std::uint32_t holders;
        std::uint32_t empties;  // in each holder
        int result;
    };
    // 64 KiB of counts would otherwise ask for 16 Ki holders of 64 Ki elements each.
    const Case cases[] = {
        {"a few of each", 3, 2, kKVXExtractMessage},
        {"as many elements as bytes follow the first count", 2, 3, kKVXExtractMessage},
        {"one element more", 2, 4, kKVXExtractBroken},
        {"64 KiB of counts", 16 * 1024, 64 * 1024, kKVXExtractBroken},
    };
    for (const Case& c : cases) {
        Wire payload;
        payload.u32(1).u32(c.holders);
        for (std::uint32_t i = 0; i < c.holders; ++i) payload.u32(c.empties);
        std::uint32_t used = 0;
        ZqSharedPtrT<KVXMessage> m;
        ASSERT_EQ(Extract(Frame(17, 29, payload.b), used, m), c.result) << c.what;
        if (c.result != kKVXExtractMessage) continue;
        KVXStreamRef holders = m->GetRoot().GetStructAt(1).GetStreamAt(0);
        ASSERT_EQ(holders.GetValue()->count, c.holders) << c.what;
        for (KVXStreamIterator it = holders.Begin(); it.IsValid(); ++it) {
            // The cast works because the stream is the one field of a holder and so starts at the
            // element's address.
            EXPECT_EQ(reinterpret_cast<const KVXStreamValue*>(it.Address())->count, c.empties)
                << c.what;
        }
    }
}

TEST_F(KVXMessageArchiveTest, MessageWithoutStructHeadAndBodyIsNeitherWrittenNorRead) {
    KVXMessageType* odd = manager->FindProtocol(17)->CreateMessageType(27, "Odd", 0);
    // Fields 0 and 1 exist but are ints, where the other message types have structs for head and
    // body.
    odd->AddIntField(0, "head");
    odd->AddIntField(1, "body");
    Bytes out{'k'};
    {
        KVXBufferWriterT<Bytes> writer(&out);
        EXPECT_FALSE(archive->WriteMessage(odd->CreateMessage(), &writer));
    }
    EXPECT_FALSE(odd->CreateMessage()->SerializeTo(out));
    EXPECT_EQ(out, Bytes{'k'});
    std::uint32_t used = 0;
    ZqSharedPtrT<KVXMessage> m;
    // The payload matches the two ints in size, so the refusal comes from the shape of the type
    // and not from missing bytes.
    EXPECT_EQ(Extract(Frame(17, 27, Wire().u32(1).u32(2).b), used, m), kKVXExtractBroken);
}

// An append of bytes the value does not have fails the writer part-way.
ZqSharedPtrT<KVXMessage> Unwritable(KVXMessageType* type) {
    // The type needs a bytes field as number 9 of its body, as All has; the cast does not check
    // it.
    ZqSharedPtrT<KVXMessage> m = type->CreateMessage();
    auto* bytes = reinterpret_cast<KVXBytesField*>(m->GetRoot().GetStructAt(1).FieldAddress(9));
    bytes->data = nullptr;
    // Claims five bytes while data is null. The flag shares the word with the length, hence the
    // bitwise or.
    bytes->length = KVXTextField::kNotOwned | 5;
    return m;
}

TEST_F(KVXMessageArchiveTest, FailedWriteLeavesTheTargetAsItWas) {
    ZqSharedPtrT<KVXMessage> m = Unwritable(everything);
    Bytes vector{'a', 'b'};
    ZqDynBuffer buffer;
    ASSERT_TRUE(buffer.Append("abc", 3));
    {
        // Field by field, the frame is partly written when the append fails.
        KVXBufferWriterT<Bytes> toVector(&vector);
        KVXBufferWriterT<ZqDynBuffer> toBuffer(&buffer);
        // The base class's version is called by name because the archive's own checks first and
        // would leave no partial frame to look at.
        EXPECT_FALSE(archive->KVXTypicalMessageArchive::WriteMessage(m, &toVector));
        EXPECT_FALSE(archive->KVXTypicalMessageArchive::WriteMessage(m, &toBuffer));
        EXPECT_FALSE(toVector.IsOk());
        EXPECT_GT(vector.size(), 2u);  // the partial frame is cut back on destruction
        EXPECT_GT(buffer.size, 3u);
        // A failed writer takes neither further appends nor patches, so a caller may test the
        // outcome once at the end.
        EXPECT_FALSE(toVector.Append("x", 1));
        EXPECT_FALSE(toBuffer.Patch("x", 1, 0));
    }
    // This has to stand after the block: the writers' destructors do the cutting back, to the size
    // each target had before.
    EXPECT_EQ(vector, (Bytes{'a', 'b'}));
    EXPECT_EQ(std::string(buffer.data, buffer.size), "abc");
    {
        // In one piece, the failure is found before anything is appended.
        KVXBufferWriterT<ZqDynBuffer> toBuffer(&buffer);
        EXPECT_FALSE(archive->WriteMessage(m, &toBuffer));
        EXPECT_FALSE(toBuffer.IsOk());
    }
    EXPECT_EQ(std::string(buffer.data, buffer.size), "abc");
    EXPECT_FALSE(m->SerializeTo(vector));
    EXPECT_EQ(vector.size(), 2u);

    // The writers' own rules: a buffer refuses an empty append, a patch may
    // not start past the end; a vector takes an empty append.
    Bytes v{'1'};
    {
        KVXBufferWriterT<Bytes> w(&v);
        EXPECT_TRUE(w.Append("", 0));
        EXPECT_TRUE(w.Append("23", 2));
        EXPECT_TRUE(w.Patch("xyz", 3, 2));  // grows the vector to 5
        EXPECT_EQ(w.GetDataSize(), 5u);
        // Offset 6 lies past the 5 bytes. The failure also undoes the calls that succeeded before
        // it, which is why v ends as it began.
        EXPECT_FALSE(w.Patch("q", 1, 6));
    }
    EXPECT_EQ(v, Bytes{'1'});
    ZqDynBuffer b;
    {
        KVXBufferWriterT<ZqDynBuffer> w(&b);
        EXPECT_TRUE(w.IsEmpty());
        EXPECT_FALSE(w.Append("", 0));
        EXPECT_FALSE(w.Append("1", 1));  // the writer stays failed
    }
    EXPECT_EQ(b.size, 0u);
    {
        KVXBufferWriterT<ZqDynBuffer> w(&b);
        EXPECT_TRUE(w.Append("12345", 5));
        EXPECT_TRUE(w.Patch("ab", 2, 1));  // in the middle: nothing is cut
        EXPECT_TRUE(w.Patch("XYZ", 3, 4));
    }
    // The first patch makes 1ab45. The second starts at offset 4, replaces the 5 and runs two
    // bytes past the end, giving 7 bytes. No call failed, so the destructor leaves the result in
    // place.
    EXPECT_EQ(std::string(b.data, b.size), "1ab4XYZ");
}

// Records what it is shown and, if built to take the message, clears proceed, which ends the
// extraction without handing a message to the caller. The text is read inside the callback because
// its state at that moment is what the test is after.
class TakingObserver final : public KVXRawFrameObserver {
public:
    explicit TakingObserver(bool takeIt) : take(takeIt) {}
    void OnFrame(ZqSharedPtrT<KVXMessage> message, const std::vector<char>& frame,
                 bool& proceed) override {
        EXPECT_TRUE(proceed);
        tag = message->GetHead().GetInt("Tag");
        body = message->GetRoot().GetStructAt(1).GetTextAt(0);
        seen = frame;
        if (take) proceed = false;
    }
    bool take;
    // Stays -1 if OnFrame is not called, so a missing call shows as a wrong tag.
    int tag = -1;
    std::string body;
    Bytes seen;
};

TEST_F(KVXMessageArchiveTest, ObserverSeesTheFrameAfterTheHead) {
    const Bytes frame = Encode(SimpleMessage(11, "body"));
    const Bytes window = Wire().raw("zz").add(frame).b;
    for (bool take : {true, false}) {
        TakingObserver observer(take);
        std::uint32_t used = 0;
        ZqSharedPtrT<KVXMessage> m;
        // A taken message gives 1 and an empty pointer; otherwise reading goes on with the body
        // and gives 0.
        EXPECT_EQ(Extract(window, used, m, &observer), take ? 1 : 0);
        EXPECT_EQ(observer.tag, 11);
        EXPECT_EQ(observer.body, "");  // the body is read after the observer
        // The observer gets the frame from its marker to its last byte, without the two stray
        // bytes in front.
        EXPECT_EQ(observer.seen, frame);
        EXPECT_EQ(used, window.size());  // the frame is consumed either way
        EXPECT_EQ(static_cast<bool>(m), !take);
    }
}

TEST_F(KVXMessageArchiveTest, WriteMessagesMovesPendingToWritten) {
    std::list<ZqSharedPtrT<KVXMessage>> pending{SimpleMessage(1, "a"), SimpleMessage(2, "b")};
    std::list<ZqSharedPtrT<KVXMessage>> written{SimpleMessage(3, "old")};
    Bytes out;
    KVXBufferWriterT<Bytes> writer(&out);
    EXPECT_TRUE(archive->WriteMessages(pending, written, &writer));
    EXPECT_TRUE(pending.empty());
    // One message was in the list before and two are there now, as many as were pending, so the
    // earlier content is not kept.
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(out.size(), 2 * 30u);  // 20 + head 4 + text 4 + 1 + 1
}

}  // namespace
}  // namespace ZqL::KVX
