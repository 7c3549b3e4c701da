/*
 * Checks the registry of value types that messages are built from. A manager holds the builtin
 * types and the protocols; a protocol creates struct, array, stream and message types under an
 * index and a version. Types are defined first and then lay out values in memory that the caller
 * supplies through a KVXDataBlock. The limits on size, field count and nesting are tested at the
 * step where a definition is refused.
 */
#include "client/protocol/KVXFieldType.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace ZqL::KVX {
namespace {

// 12 bytes where pointers take 8. The layout checks use this constant so that they hold for other
// pointer widths too.
constexpr std::uint32_t kTextSize = sizeof(KVXTextField);

class KVXFieldTypeTest : public testing::Test {
protected:
    KVXFieldTypeTest() : manager(new KVXFieldTypeManager()) {}

    // Finds before it adds, because AddProtocol gives null for a number already in use. Repeated
    // calls in one test therefore return the same protocol.
    KVXProtocol* Protocol(int id = 17) {
        KVXProtocol* p = manager->FindProtocol(id);
        return p ? p : manager->AddProtocol("P" + std::to_string(id), id);
    }

    ZqSharedPtrT<KVXFieldTypeManager> manager;
};

TEST_F(KVXFieldTypeTest, BuiltinTypesAnswerTheirIndexSizeAndId) {
    struct Case {
        int index;
        std::uint32_t size;
        bool dynamic;
        const char* id;
    };
    const Case cases[] = {
        {kKVXBool, 1, false, "b.bool.0"},
        {kKVXChar, 1, false, "b.char.0"},
        {kKVXShort, 2, false, "b.short.0"},
        {kKVXInt, 4, false, "b.int32.0"},
        {kKVXInt64, 8, false, "b.int64.0"},
        {kKVXFloat, 4, false, "b.float.0"},
        {kKVXDouble, 8, false, "b.double.0"},
        {kKVXString, kTextSize, true, "b.string.0"},
        {kKVXWString, sizeof(KVXWTextField), true, "b.ustring.0"},
        {kKVXBytes, sizeof(KVXBytesField), true, "b.bytes.0"},
    };
    for (const Case& c : cases) {
        // Kind 1 holds the builtins, and the index alone picks one of them.
        KVXFieldType* t = manager->FindType(KVXFieldTypeID(1, 0, c.index), false);
        ASSERT_NE(t, nullptr) << c.id;
        EXPECT_EQ(t->GetTypeIndex(), c.index) << c.id;
        EXPECT_EQ(t->GetSize(), c.size) << c.id;
        EXPECT_EQ(t->IsDynamic(), c.dynamic) << c.id;
        EXPECT_EQ(t->GetManager(), manager.Get());
        std::string text;
        t->GetTypeID().ToString(text);
        EXPECT_EQ(text, c.id);
    }
    // A text value is a pointer and a 32-bit length word, packed.
    EXPECT_EQ(kTextSize, sizeof(char*) + sizeof(std::uint32_t));
}

TEST_F(KVXFieldTypeTest, StructFieldsArePackedInOrder) {
    KVXMapFieldType* s = Protocol()->CreateStructType(1, "S", 0);
    ASSERT_NE(s, nullptr);
    // A struct becomes dynamic with its first dynamic field: empty or with just an int it is not,
    // and the string added below turns it.
    EXPECT_FALSE(s->IsDynamic());
    ASSERT_TRUE(s->AddIntField(0, "a"));
    EXPECT_FALSE(s->IsDynamic());
    ASSERT_TRUE(s->AddStringField(1, "b"));
    ASSERT_TRUE(s->AddDoubleField(2, "c"));
    // The sizes add up without padding: with 8-byte pointers 4 + 12 + 8 = 24, and the text starts
    // at 4 although it contains a pointer. Code that reads fields directly has to allow for
    // unaligned addresses.
    EXPECT_EQ(s->GetSize(), 4 + kTextSize + 8);
    EXPECT_EQ(s->GetFieldOffset(0), 0u);
    EXPECT_EQ(s->GetFieldOffset(1), 4u);
    EXPECT_EQ(s->GetFieldOffset(2), 4 + kTextSize);
    EXPECT_TRUE(s->IsDynamic());

    // Out of order or a repeated name: refused, nothing changes.
    EXPECT_FALSE(s->AddIntField(4, "d"));
    // Number 3 is the correct next one here and in the line below, so the repeated name and then
    // the null type are the sole grounds for refusal.
    EXPECT_FALSE(s->AddIntField(3, "a"));
    EXPECT_FALSE(s->DefineField(nullptr, 3, "d"));
    EXPECT_EQ(s->GetFieldCount(), 3u);
    EXPECT_EQ(s->GetSize(), 4 + kTextSize + 8);

    std::uint32_t index = 99;
    EXPECT_TRUE(s->FindFieldIndex("c", index));
    EXPECT_EQ(index, 2u);
    // Names are matched with their case, and a field number equal to the field count answers null.
    EXPECT_FALSE(s->FindFieldIndex("C", index));
    EXPECT_EQ(s->GetFieldType(3), nullptr);
    EXPECT_EQ(s->GetFieldName(1), "b");

    // Only a type of the same size may replace a field's type.
    EXPECT_TRUE(s->SetFieldType(0, manager->GetBuiltinType(kKVXFloat)));
    // A double needs 8 bytes where the int had 4 and would shift the offsets of b and c, while a
    // float fits in place. The second refusal is for a field that does not exist.
    EXPECT_FALSE(s->SetFieldType(0, manager->GetBuiltinType(kKVXDouble)));
    EXPECT_FALSE(s->SetFieldType(3, manager->GetBuiltinType(kKVXInt)));
}

TEST_F(KVXFieldTypeTest, ValuesStayWithinSizeNodeAndNestingBounds) {
    KVXProtocol* p = Protocol();
    int next = 100;
    // Nesting: a chain of structs, each holding the previous one.
    KVXMapFieldType* chain = p->CreateStructType(next++, "c", 0);
    chain->AddIntField(0, "leaf");
    // The innermost struct is level 1 already, so the count starts at 1 and keeps step with
    // GetNesting. The 70 rounds have to exceed what the limit allows, or the loop ends without
    // meeting a refusal.
    std::uint32_t accepted = 1;
    for (int level = 0; level < 70; ++level) {
        KVXMapFieldType* outer = p->CreateStructType(next++, "c", 0);
        if (!outer->DefineField(chain, 0, "in")) break;
        chain = outer;
        ++accepted;
    }
    EXPECT_EQ(accepted, kKVXMaxNesting);
    EXPECT_EQ(chain->GetNesting(), kKVXMaxNesting);

    // Nodes: empty structs doubled level by level take no bytes but many fields.
    KVXMapFieldType* wide = p->CreateStructType(next++, "w", 0);
    int levels = 0;
    for (; levels < 30; ++levels) {
        KVXMapFieldType* twice = p->CreateStructType(next++, "w", 0);
        // A level has twice the fields of the one below plus its own two: 0, 2, 6, 14, so 2^(n+1)
        // - 2 after n levels. A struct whose second field is refused is dropped, and wide stays
        // the last complete one.
        if (!twice->DefineField(wide, 0, "a") || !twice->DefineField(wide, 1, "b")) break;
        wide = twice;
    }
    EXPECT_EQ(levels, 15);  // 2^16 - 2 fields; one more level would double that
    EXPECT_EQ(wide->GetSize(), 0u);
    EXPECT_LE(wide->GetNodeCount(), kKVXMaxValueNodes);

    // Bytes: arrays of a million ints, 4 MB each.
    KVXArrayFieldType* big = p->CreateArrayType(next++, 0);
    // One array takes a 4-byte count and 2^20 x 4 bytes, 4194308 in all. Three make 12582924 and
    // four would make 16777232.
    big->SetElementType(manager->GetBuiltinType(kKVXInt), 1u << 20);
    KVXMapFieldType* heavy = p->CreateStructType(next++, "h", 0);
    // Serves as count, next field number and name suffix at once, which keeps the numbers in order
    // and the names distinct.
    std::uint32_t arrays = 0;
    while (arrays < 10 && heavy->DefineField(big, arrays, "a" + std::to_string(arrays))) ++arrays;
    EXPECT_EQ(arrays, 3u);  // a fourth would reach 16 MiB + 16 bytes
    EXPECT_LE(heavy->GetSize(), kKVXMaxValueSize);
}

TEST_F(KVXFieldTypeTest, RegisteringAndFindingVersions) {
    KVXProtocol* p = Protocol();
    ASSERT_NE(p->CreateStructType(5, "v1", 1), nullptr);
    ASSERT_NE(p->CreateStructType(5, "v3", 3), nullptr);
    EXPECT_EQ(p->CreateStructType(5, "again", 3), nullptr);
    // An index and version can be taken once, whatever the sort of type: the struct v1 blocks a
    // stream with the same pair. Protocol numbers are unique in the same way, whatever the name.
    EXPECT_EQ(p->CreateStreamType(5, 1), nullptr);
    EXPECT_EQ(manager->AddProtocol("other", 17), nullptr);
    EXPECT_EQ(manager->FindProtocol(17), p);

    auto name = [](KVXFieldType* t) {
        // The downcast holds because the lookups below can reach no other types than the two
        // structs registered above.
        return t ? static_cast<KVXMapFieldType*>(t)->GetName() : std::string("none");
    };
    struct Case {
        std::uint32_t kind, version, index;
        bool allowNewer;
        const char* expected;
    };
    // With allowNewer the lowest version at or above the one asked for is found: 0 gives v1 and 2
    // gives v3. Asking for 4 finds nothing, since older versions do not count. Without it the
    // version has to match exactly.
    const Case cases[] = {
        {17, 1, 5, false, "v1"},  {17, 2, 5, true, "v3"},   {17, 2, 5, false, "none"},
        {17, 0, 5, true, "v1"},   {17, 4, 5, true, "none"}, {17, 4, 5, false, "none"},
        {17, 1, 6, true, "none"}, {18, 1, 5, true, "none"}, {0, 1, 5, true, "none"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(name(manager->FindType(KVXFieldTypeID(c.kind, c.version, c.index), c.allowNewer)),
                  c.expected)
            << c.kind << "." << c.index << " v" << c.version << " newer=" << c.allowNewer;
    }

    // Builtins resolve by index alone; 10..12 have no builtin entry.
    EXPECT_EQ(manager->FindType(KVXFieldTypeID(1, 0, 9), false)->GetTypeIndex(), kKVXBytes);
    EXPECT_EQ(manager->FindType(KVXFieldTypeID(1, 0, 10), true), nullptr);
    EXPECT_EQ(manager->FindType(KVXFieldTypeID(1, 0, 13), true), nullptr);
    EXPECT_EQ(manager->FindType(KVXFieldTypeID(0, 0, 3), true), nullptr);

    // A type of another kind is refused by the protocol (and destroyed with the refusal).
    EXPECT_FALSE(p->RegisterType(
        std::make_unique<KVXMapFieldType>(KVXFieldTypeID(18, 0, 1), manager.Get(), "x")));
}

TEST_F(KVXFieldTypeTest, IdTextForms) {
    struct Case {
        std::uint32_t kind, version, index;
        const char* text;
    };
    // The text runs kind, index, version, while the constructor takes kind, version, index: 17, 0,
    // 233 prints as 17.233.0. Kinds 0 and 1 print letters and type names, and the name is empty
    // for index 14.
    const Case cases[] = {
        {1, 0, 3, "b.int32.0"},   {17, 0, 233, "17.233.0"}, {1002, 2, 7, "?.7.2"},
        {0, 0, 11, "t.map.0"},    {2, 1, 4, "2.4.1"},       {1001, 0, 1, "1001.1.0"},
        {1003, 0, 1, "1003.1.0"}, {2002, 0, 1, "2002.1.0"}, {2003, 0, 1, "?.1.0"},
        {1, 0, 14, "b..0"},       {0, 5, 12, "t.stream.5"},
    };
    for (const Case& c : cases) {
        // ToString appends, so the text already there has to survive.
        std::string text = "x:";
        KVXFieldTypeID(c.kind, c.version, c.index).ToString(text);
        EXPECT_EQ(text, std::string("x:") + c.text);
    }
}

TEST_F(KVXFieldTypeTest, ArraysTakeOnlyScalarElements) {
    KVXProtocol* p = Protocol();
    KVXArrayFieldType* a = p->CreateArrayType(1, 0);
    ASSERT_NE(a, nullptr);
    // Without an element type an array is just its 4-byte count.
    EXPECT_EQ(a->GetSize(), 4u);
    a->SetElementType(p->CreateStructType(2, "S", 0), 3);
    // The refusal is silent, so the element type is read back. A string is refused as well,
    // although it is a builtin.
    EXPECT_EQ(a->GetElementType(), nullptr);
    a->SetElementType(manager->GetBuiltinType(kKVXString), 3);
    EXPECT_EQ(a->GetElementType(), nullptr);
    a->SetElementType(manager->GetBuiltinType(kKVXShort), 3);
    EXPECT_EQ(a->GetElementType(), manager->GetBuiltinType(kKVXShort));
    EXPECT_EQ(a->GetCount(), 3u);
    EXPECT_EQ(a->GetSize(), 4u + 3 * 2);

    // Room for exactly one value: 4 bytes of count and three shorts. CreateValue advances used, so
    // the second call finds the block full.
    char storage[10];
    KVXDataBlock block{storage, sizeof(storage), 0};
    ASSERT_EQ(a->CreateValue(&block), storage);
    std::uint32_t count = 0;
    std::memcpy(&count, storage, 4);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(a->CreateValue(&block), nullptr);  // no room left
}

TEST_F(KVXFieldTypeTest, ValuesInBlocksAndDynamicSizes) {
    KVXMapFieldType* s = Protocol()->CreateStructType(1, "S", 0);
    s->AddStringField(0, "t");
    s->AddWStringField(1, "w");
    s->AddBytesField(2, "b");
    KVXStreamFieldType* stream = Protocol()->CreateStreamType(2, 0);
    stream->SetElementType(s);
    KVXMapFieldType* outer = Protocol()->CreateStructType(3, "O", 0);
    outer->AddIntField(0, "i");
    outer->DefineField(stream, 1, "list");
    EXPECT_EQ(stream->GetSize(), sizeof(KVXStreamValue));

    // Three spare bytes lie beyond the size given to the block; the last one is compared at the
    // end to show that nothing wrote that far.
    std::vector<char> storage(outer->GetSize() + 3, '\x5a');
    KVXDataBlock block{storage.data(), outer->GetSize(), 0};
    char* value = outer->CreateValue(&block);
    ASSERT_EQ(value, storage.data());
    EXPECT_EQ(block.used, outer->GetSize());
    EXPECT_EQ(outer->CreateValue(&block), nullptr);
    EXPECT_EQ(outer->CreateValue(nullptr), nullptr);

    auto* sv = reinterpret_cast<KVXStreamValue*>(value + outer->GetFieldOffset(1));
    // Grow is given a count alone, so a new stream value has to carry its element size from the
    // start.
    EXPECT_EQ(sv->elementSize, s->GetSize());
    EXPECT_EQ(sv->count, 0u);
    EXPECT_EQ(outer->GetDynamicSize(value), 0u);

    // Grow provides room for two elements, and each is then initialised in place through a block
    // over its own address. Without that step Assign and DestroyValue would work on fields that
    // were not set up.
    KVXStreamIterator it = sv->Grow(2);
    for (int k = 0; k < 2; ++k, ++it) {
        KVXDataBlock element{it.Address(), s->GetSize(), 0};
        s->CreateValue(&element);
    }
    auto* t = reinterpret_cast<KVXTextField*>(sv->first->data);
    // Just the first element gets contents; the second stays empty and adds the bare terminators
    // to the sum below.
    t->Assign("abc", 3);
    auto* w = reinterpret_cast<KVXWTextField*>(sv->first->data + s->GetFieldOffset(1));
    w->Assign(L"xy", 2);
    auto* b = reinterpret_cast<KVXBytesField*>(sv->first->data + s->GetFieldOffset(2));
    // The length decides here, so a zero byte is ordinary data, and no terminator is counted for
    // bytes.
    b->Assign("\0\1", 2);
    // The elements' storage, then per element the texts with their terminators
    // (an empty text still counts its terminator) and the bytes.
    EXPECT_EQ(outer->GetDynamicSize(value),
              2 * s->GetSize() + (4 + 3 * sizeof(wchar_t) + 2) + (1 + sizeof(wchar_t) + 0));

    std::string dump;
    outer->Dump(value, dump);
    EXPECT_NE(dump.find("17.3.0 map = {\n"), std::string::npos) << dump;
    // A field appears as its type id in brackets, then name@number; a stream element appears as
    // @position, one level deeper.
    EXPECT_NE(dump.find("[17.2.0] list@1 = 17.2.0 stream 17.1.0 = {\n\t\t@0 17.1.0 map"),
              std::string::npos)
        << dump;

    outer->DestroyValue(value);  // frees the texts and chunks (ASan checks)
    // A copy: the packed field is no place for a reference.
    EXPECT_EQ(static_cast<KVXStreamChunk*>(sv->first), nullptr);
    EXPECT_EQ(storage.back(), '\x5a');
}

}  // namespace
}  // namespace ZqL::KVX
