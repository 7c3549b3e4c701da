/*
 * Exercises the KVX message layer end to end: type definitions are built through a manager and
 * protocol, values are created from them, and fields are then read and written through struct and
 * stream references. Each fixture test starts with a fresh set of types, so definitions added in
 * one test do not reach another. The tests pin down the order of access checks, how empty text is
 * stored, how streams grow in chunks or fill a supplied block, and that types survive the values
 * using them. Several expectations compare raw addresses, so they also fix the memory layout.
 */
#include "client/protocol/KVXMessage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace ZqL::KVX {
namespace {

// Turns a throwing call into a comparable string. A normal return gives "none", so success can sit
// in the same table as failures. Only KVXMessageException is caught; another exception type
// escapes and fails the test.
std::string Reason(const std::function<void()>& f) {
    try {
        f();
    } catch (const KVXMessageException& e) {
        return e.Reason();
    }
    return "none";
}

class KVXMessageTest : public testing::Test {
protected:
    // The field indexes set here are used as bare numbers throughout the tests: in the body 1 is
    // text, 2 int64, 3 double, 4 the stream and 5 the nested struct. Renumbering a field means
    // changing those tests too.
    KVXMessageTest() : manager(new KVXFieldTypeManager()) {
        protocol = manager->AddProtocol("P", 17);
        head = protocol->CreateStructType(1, "Head", 0);
        head->AddIntField(0, "Tag");
        head->AddStringField(1, "Acct");
        body = protocol->CreateStructType(2, "Body", 0);
        body->AddIntField(0, "i");
        body->AddStringField(1, "s");
        body->AddInt64Field(2, "l");
        body->AddDoubleField(3, "d");
        ints = protocol->CreateStreamType(3, 0);
        ints->SetElementType(manager->GetBuiltinType(kKVXInt));
        body->DefineField(ints, 4, "ints");
        body->DefineField(head, 5, "inner");
        type = protocol->CreateMessageType(21, "M", 0);
        // The head becomes field 0 and the body field 1 of the message root, which is why tests
        // reach the body with GetRoot().GetStructAt(1).
        type->SetHeadBody(head, body);
    }

    // Keeps the manager alive for the whole test. The raw pointers below come from it or its
    // protocol and are not deleted here.
    ZqSharedPtrT<KVXFieldTypeManager> manager;
    KVXProtocol* protocol;
    KVXMapFieldType* head;
    KVXMapFieldType* body;
    KVXStreamFieldType* ints;
    KVXMessageType* type;
};

TEST_F(KVXMessageTest, NewMessageIsZeroedAndFieldsSetAndRead) {
    ZqSharedPtrT<KVXMessage> m = type->CreateMessage();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->RefCount(), 1);
    EXPECT_EQ(m->GetType(), type);
    KVXStructRef h = m->GetHead();
    KVXStructRef b = m->GetRoot().GetStructAt(1);
    EXPECT_EQ(b.GetData(), m->GetBodyAddress());
    EXPECT_EQ(m->GetBodyType(), body);
    EXPECT_EQ(h.GetInt("Tag"), 0);
    EXPECT_STREQ(h.GetTextAt(1), "");

    h.SetIntFieldAt(0, 104);
    h.SetTextFieldAt(1, "A123");
    h.SetTextFieldAt(1, "B4");  // replaces (and frees) the first text
    const std::int64_t minusOne = -1;
    const double price = 101.25;
    b.SetInt64FieldAt(2, &minusOne);
    b.SetDoubleFieldAt(3, &price);
    EXPECT_EQ(h.GetInt("Tag"), 104);
    EXPECT_STREQ(h.GetText("Acct"), "B4");
    std::int64_t l = 0;
    // Copying the bytes avoids reading through a typed pointer, which would need an aligned
    // address that a packed field does not promise.
    std::memcpy(&l, b.FieldAddress(2), 8);
    EXPECT_EQ(l, -1);
    double d = 0;
    std::memcpy(&d, b.FieldAddress(3), 8);
    EXPECT_EQ(d, 101.25);

    for (const char* empty : {static_cast<const char*>(nullptr), ""}) {
        // Gives the field a real text before each clearing, so both the null and the "" pass must
        // replace something instead of finding the field already empty.
        b.SetTextFieldAt(1, "x");
        b.SetTextFieldAt(1, empty);
        const auto* field = reinterpret_cast<const KVXTextField*>(b.FieldAddress(1));
        // Copies: the packed fields are no place for a reference.
        EXPECT_EQ(static_cast<const char*>(field->text), nullptr);
        EXPECT_EQ(static_cast<std::uint32_t>(field->length), 0u);
        // The stored pointer is null, yet reading gives "", so callers can use the result as a C
        // string without a null test.
        EXPECT_STREQ(b.GetTextAt(1), "");
    }
}

TEST_F(KVXMessageTest, FieldChecksThrowInOrderAndFindFormsReturnEmpty) {
    ZqSharedPtrT<KVXMessage> m = type->CreateMessage();
    const KVXStructRef b = m->GetRoot().GetStructAt(1);
    const KVXStructRef none;
    // The body's fields run from 0 to 5, so the count, 6, is the first index outside the range.
    const std::uint32_t past = body->GetFieldCount();
    const double d = 1;
    const std::int64_t l = 1;
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* reason;
    };
    const Case cases[] = {
        // The empty reference is checked first, whatever else is wrong.
        {"empty, bad index", [&] { none.SetIntFieldAt(99, 1); }, "invalid field"},
        {"empty, unknown name", [&] { none.GetInt("nope"); }, "invalid field"},
        {"empty struct", [&] { none.GetStructAt(0); }, "invalid field"},
        {"index = count", [&] { b.SetIntFieldAt(past, 1); }, "out of range"},
        {"unknown name", [&] { b.GetInt("nope"); }, "out of range"},
        {"unknown struct", [&] { b.GetStruct("nope"); }, "out of range"},
        {"int on a string", [&] { b.SetIntFieldAt(1, 1); }, "type mismatch"},
        {"text on an int", [&] { b.SetTextFieldAt(0, "x"); }, "type mismatch"},
        {"double on an int64", [&] { b.SetDoubleFieldAt(2, &d); }, "type mismatch"},
        {"int64 on a double", [&] { b.SetInt64FieldAt(3, &l); }, "type mismatch"},
        {"text read of an int", [&] { b.GetTextAt(0); }, "type mismatch"},
        {"int read of a text", [&] { b.GetInt("s"); }, "type mismatch"},
        {"array on a stream", [&] { b.GetArrayAt(4); }, "type mismatch"},
        {"stream on a struct", [&] { b.GetStream("inner"); }, "type mismatch"},
        {"struct on an int", [&] { b.GetStructAt(0); }, "type mismatch"},
        {"all fine", [&] { b.GetStreamAt(4); }, "none"},
    };
    // The row's description is printed on failure, since all rows share this one assertion.
    for (const Case& c : cases) EXPECT_EQ(Reason(c.call), c.reason) << c.what;

    // The Find forms give an empty reference where the Get forms throw: for a wrong type, an index
    // out of range, an unknown name or an empty starting reference.
    EXPECT_TRUE(b.FindArrayAt(4).IsEmpty());
    EXPECT_TRUE(b.FindArrayAt(past).IsEmpty());
    EXPECT_TRUE(b.FindArray("s").IsEmpty());
    EXPECT_TRUE(b.FindArray("nope").IsEmpty());
    EXPECT_TRUE(b.FindStructAt(0).IsEmpty());
    EXPECT_TRUE(none.FindStream("ints").IsEmpty());
    EXPECT_FALSE(b.FindStreamAt(4).IsEmpty());
    EXPECT_FALSE(b.FindStruct("inner").IsEmpty());
    // A nested struct is stored inline: its data begins at the address of its field in the
    // enclosing struct, with no separate allocation.
    EXPECT_EQ(b.FindStruct("inner").GetData(), b.FieldAddress(5));
}

TEST_F(KVXMessageTest, HeadThatIsNotAStructThrowsTypeMismatch) {
    KVXMessageType* odd = protocol->CreateMessageType(23, "Odd", 0);
    // Field 0 carries the name "head" but holds an int, so the lookup finds a field and must still
    // reject its type.
    odd->AddIntField(0, "head");
    odd->DefineField(body, 1, "body");
    ZqSharedPtrT<KVXMessage> m = odd->CreateMessage();
    EXPECT_EQ(Reason([&] { m->GetHead(); }), "type mismatch");
    EXPECT_TRUE(m->FindHead().IsEmpty());
}

TEST_F(KVXMessageTest, StreamGrowsInChunksWithoutMovingElements) {
    ZqSharedPtrT<KVXMessage> m = type->CreateMessage();
    KVXStreamRef s = m->GetRoot().GetStructAt(1).GetStreamAt(4);
    KVXStreamValue* v = s.GetValue();
    ASSERT_EQ(v->elementSize, 4u);

    KVXStreamIterator at = s.Append(0);  // nothing made: the iterator sits at the count
    EXPECT_EQ(at.index, 0u);
    EXPECT_FALSE(at.IsValid());
    s.Populate(0, nullptr);
    EXPECT_EQ(v->first, nullptr);

    KVXStreamIterator first = s.Append(3);
    ASSERT_TRUE(first.IsValid());
    EXPECT_EQ(v->capacity, 8u);  // 3 + 5 spare
    EXPECT_EQ(v->count, 3u);
    KVXStreamChunk* chunk1 = v->first;
    // Remembers the address of element 2, 8 bytes into the chunk, to prove later that growth did
    // not move it.
    char* element2 = chunk1->data + 2 * 4;

    // Three of the eight slots are taken, so five new elements fill the first chunk and five go to
    // a second. Capacity grows by those five plus 5 spare, from 8 to 18, and the returned iterator
    // marks the first new element, index 3.
    KVXStreamIterator next = s.Append(10);
    EXPECT_EQ(next.index, 3u);
    EXPECT_EQ(next.chunk, chunk1);
    EXPECT_EQ(v->capacity, 18u);
    EXPECT_EQ(v->count, 13u);
    KVXStreamChunk* chunk2 = chunk1->next;
    ASSERT_NE(chunk2, nullptr);
    EXPECT_EQ(chunk2->firstIndex, 8u);
    EXPECT_EQ(v->current, chunk2);
    EXPECT_EQ(chunk1->data + 2 * 4, element2);  // earlier elements stay where they were

    std::vector<char*> addresses;
    // The walk has to cross from index 7 in the first chunk to index 8 in the second. Writing
    // through each address also touches every element's memory.
    for (KVXStreamIterator it = s.Begin(); it.IsValid(); ++it) {
        addresses.push_back(it.Address());
        const std::int32_t value = static_cast<std::int32_t>(it.index * 10);
        std::memcpy(it.Address(), &value, 4);
    }
    ASSERT_EQ(addresses.size(), 13u);
    EXPECT_EQ(addresses[9], chunk2->data + 1 * 4);  // element 9: index 1 of the second chunk
    EXPECT_EQ(std::set<char*>(addresses.begin(), addresses.end()).size(), 13u);

    // Growth that fits the spare room makes no chunk.
    KVXStreamIterator more = s.Append(5);
    // 13 + 5 is exactly 18, the boundary case where the last spare slot is used without another
    // chunk.
    EXPECT_EQ(more.index, 13u);
    EXPECT_EQ(more.chunk, chunk2);
    EXPECT_EQ(v->capacity, 18u);
    EXPECT_EQ(chunk2->next, nullptr);

    // Elements are reached with the stream's own checks.
    KVXStructRef none = s.FindStructAt(s.Begin());
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_EQ(Reason([&] { s.GetStructAt(s.Begin()); }), "type mismatch");
    // Built by hand with index equal to the count, one past the last element.
    KVXStreamIterator end{v->count, v, v->current};
    EXPECT_EQ(Reason([&] { s.GetStructAt(end); }), "out of range");
    EXPECT_EQ(Reason([&] { KVXStreamRef().GetStreamAt(end); }), "invalid field");
    EXPECT_TRUE(s.FindArrayAt(end).IsEmpty());
}

TEST_F(KVXMessageTest, StreamOfStructsPopulatedFromABlock) {
    KVXStreamFieldType* heads = protocol->CreateStreamType(4, 0);
    heads->SetElementType(head);
    std::vector<char> headerBytes(heads->GetSize());
    // The stream header is placed in the caller's bytes, so headerBytes must outlive v.
    KVXDataBlock headerBlock{headerBytes.data(), heads->GetSize(), 0};
    auto* v = reinterpret_cast<KVXStreamValue*>(heads->CreateValue(&headerBlock));
    KVXStreamRef s(heads, v);
    s.Append(2);
    s.GetStructAt(s.Begin()).SetTextFieldAt(1, "old");

    // The non-zero fill makes the later empty text meaningful: it can only read as "" if Populate
    // initialised the elements.
    std::vector<char> storage(3 * head->GetSize(), '\x77');
    KVXDataBlock block{storage.data(), static_cast<std::uint32_t>(storage.size()), 0};
    s.Populate(3, &block);  // the old elements and chunks go
    EXPECT_EQ(v->count, 3u);
    // The elements lie directly in the supplied block, with no chunk data allocated elsewhere.
    // Three elements use up all 3 * GetSize() bytes, and the second starts one head size in.
    EXPECT_EQ(v->first->data, storage.data());
    EXPECT_EQ(block.used, storage.size());
    KVXStreamIterator it = s.Begin();
    ++it;
    KVXStructRef second = s.GetStructAt(it);
    EXPECT_EQ(second.GetData(), storage.data() + head->GetSize());
    EXPECT_STREQ(second.GetTextAt(1), "");
    second.SetTextFieldAt(1, "new");

    // A size of zero leaves no room for even one element. The former contents are dropped all the
    // same, not kept as a fallback.
    KVXDataBlock full{storage.data(), 0, 0};
    s.Populate(1, &full);  // no room: the stream is left empty
    EXPECT_EQ(v->count, 0u);
    EXPECT_EQ(v->first, nullptr);
    heads->DestroyValue(reinterpret_cast<char*>(v));
}

TEST_F(KVXMessageTest, TypesOutliveEveryValueThatUsesThem) {
    // Registered types (kind 17) survive their messages.
    {
        // The inner scope releases the message before the type is looked up again.
        ZqSharedPtrT<KVXMessage> m = type->CreateMessage();
        m->GetHead().SetTextFieldAt(1, "acct");
    }
    EXPECT_EQ(manager->FindType(KVXFieldTypeID(17, 0, 21), false), type);
    EXPECT_EQ(head->GetFieldCount(), 2u);

    // A transient (kind 0) field type adopted by a struct serves every value of that struct:
    // several stream elements and a value made after they are gone. Deleting it with the
    // first value destroyed would leave the others a freed type (ASan reports the use).
    auto outer =
        std::make_unique<KVXMapFieldType>(KVXFieldTypeID(0, 0, 11), manager.Get(), "outer");
    auto inner =
        std::make_unique<KVXMapFieldType>(KVXFieldTypeID(0, 0, 11), manager.Get(), "inner");
    inner->AddStringField(0, "t");
    // Ownership of the inner type passes to outer here, so the local pointer is null afterwards
    // and the type is reached through outer.
    ASSERT_TRUE(outer->DefineField(std::move(inner), 0, "in"));
    outer->AddStringField(1, "u");
    // A refused adoption (a taken name) destroys the offered type, leaking nothing.
    EXPECT_FALSE(outer->DefineField(
        std::make_unique<KVXMapFieldType>(KVXFieldTypeID(0, 0, 11), manager.Get(), "x"), 2, "in"));

    KVXStreamFieldType* outers = protocol->CreateStreamType(5, 0);
    outers->SetElementType(outer.get());
    // The second round creates values after the first round's were destroyed, which would expose a
    // type released along with them.
    for (int round = 0; round < 2; ++round) {
        std::vector<char> header(outers->GetSize());
        KVXDataBlock block{header.data(), outers->GetSize(), 0};
        KVXStreamRef s(outers, reinterpret_cast<KVXStreamValue*>(outers->CreateValue(&block)));
        for (KVXStreamIterator it = s.Append(3); it.IsValid(); ++it) {
            KVXStructRef element = s.GetStructAt(it);
            element.GetStructAt(0).SetTextFieldAt(0, "inner");
            element.SetTextFieldAt(1, "owned");
        }
        // Must run while header still exists, because the stream value lives in those bytes.
        outers->DestroyValue(header.data());
    }

    std::vector<char> bytes(outer->GetSize());
    KVXStructRef ref(outer.get(), bytes.data());
    // The fields must be initialised before any setter runs on this raw storage.
    ASSERT_TRUE(ref.InitFields());
    ref.GetStructAt(0).SetTextFieldAt(0, "again");
    ref.Destroy();
    EXPECT_TRUE(ref.IsEmpty());
    EXPECT_EQ(ref.GetType(), nullptr);
    // The adopted type still reports its one field after every value built on it is gone, since
    // its lifetime follows outer.
    EXPECT_EQ(static_cast<KVXMapFieldType*>(outer->GetFieldType(0))->GetFieldCount(), 1u);
}

}  // namespace
}  // namespace ZqL::KVX
