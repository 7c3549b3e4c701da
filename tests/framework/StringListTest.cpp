/*
 * Exercises the counted string, array, cursor lists and string-keyed collection through their
 * interfaces, comparing contents, result codes and reference counts. Creator functions write new
 * objects into smart pointers through out-parameters. Probe elements raise a shared counter when
 * destroyed, which shows whether a container gave back its references. A list keeps its cursor
 * inside itself, so a helper that walks it also changes what the test sees next, and a walk over
 * the whole list has to begin with MoveFirst.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/ZqValueObjects.h"
#include "tests/framework/Probe.h"

namespace qmx::test {
namespace {

// Takes the reported length instead of stopping at a zero byte, so "a\0b" compares as three bytes.
std::string Bytes(IZqString* s) {
    std::int32_t length = 0;
    s->GetLength(&length);
    return std::string(s->CStr(), length);
}

// Without arguments this gives an empty string. A text with length 0 is taken up to its zero, so
// ("x", 0) gives "x".
ZqSharedPtrT<IZqString> NewString(const char* text = nullptr, std::uint32_t length = 0) {
    return ZqMakeString(text, length);
}

// ---- String --------------------------------------------------------------

TEST(ZqStringTest, AppendTakesLengthOrUpToTheZero) {
    ZqSharedPtrT<IZqString> s = NewString();
    bool empty = false;
    s->IsEmpty(&empty);
    EXPECT_TRUE(empty);
    // Length 0 takes all of "abc", while length 1 below takes only the "d" of "de".
    EXPECT_EQ(s->Append("abc", 0), 0);
    EXPECT_EQ(s->Append("de", 1), 0);
    EXPECT_EQ(Bytes(s.Get()), "abcd");
    // Null with length 0 means nothing to append and succeeds. Null with a length is refused and
    // leaves "abcd" as it was.
    EXPECT_EQ(s->Append(nullptr, 0), 0);
    EXPECT_EQ(s->Append(nullptr, 3), kZqErrInvalidArg);
    EXPECT_EQ(Bytes(s.Get()), "abcd");
    s->Clear();
    s->IsEmpty(&empty);
    EXPECT_TRUE(empty);
    EXPECT_STREQ(s->CStr(), "");
}

TEST(ZqStringTest, ZeroBytesInsideAreKept) {
    ZqSharedPtrT<IZqString> s = NewString();
    s->Append("a\0b", 3);
    std::int32_t length = 0;
    s->GetLength(&length);
    EXPECT_EQ(length, 3);
    // A C string comparison ends at the first zero byte, so it sees "a" although the length is 3.
    EXPECT_STREQ(s->CStr(), "a");
    ZqSharedPtrT<IZqString> t = NewString("x", 0);
    // The whole counted text is carried over: 1 byte plus 3 bytes gives the 4 compared below.
    t->AppendString(s.Get());
    EXPECT_EQ(Bytes(t.Get()), std::string("xa\0b", 4));
    EXPECT_EQ(Bytes(s.Get()), std::string("a\0b", 3));
}

TEST(ZqStringTest, FormatStringFitsOrIsEmpty) {
    ZqSharedPtrT<IZqString> s = ZqFormatString("%s-%d", "n", 4);
    ASSERT_FALSE(s.IsNull());
    EXPECT_STREQ(s->CStr(), "n-4");
    // A width of 4095 plus the closing zero needs 4096 bytes and still succeeds. One character
    // more gives a null pointer, not a shortened text.
    EXPECT_FALSE(ZqFormatString("%4095d", 1).IsNull());
    EXPECT_TRUE(ZqFormatString("%4096d", 1).IsNull());
}

// ---- Array ---------------------------------------------------------------

class ZqArrayTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(CreateArrayObject(&m_array), 0); }
    // The smart pointer takes over the reference a new probe starts with, so the probe dies with
    // it unless a container added its own.
    ZqSharedPtrT<IProbe> NewProbe(int tag) {
        return ZqSharedPtrT<IProbe>(new ProbeImpl(&m_destroyed, tag));
    }
    // Returns -1 for a refused index and 0 for a stored null, so probes here need tags from 1 up.
    // The cast holds because these tests store nothing but probes.
    int TagAt(std::uint32_t index) {
        ZqSharedPtrT<ISharedObject> item;
        if (m_array->GetAt(index, &item) != 0) return -1;
        return item.IsNull() ? 0 : static_cast<IProbe*>(item.Get())->Tag();
    }

    // Declared before the array so that it is destroyed after it: a probe released by the array's
    // destruction still writes to this counter.
    int m_destroyed = 0;
    ZqSharedPtrT<IZqArray> m_array;
};

TEST_F(ZqArrayTest, IndexesPastTheEndAreRefused) {
    // The fixture's address is only a non-null marker and is never dereferenced. Finding it
    // unchanged afterwards proves that a refused GetAt writes nothing.
    ISharedObject* untouched = reinterpret_cast<ISharedObject*>(this);
    EXPECT_EQ(m_array->GetAt(0, &untouched), kZqErrPastEnd);
    m_array->Append(NewProbe(1).Get());
    EXPECT_EQ(m_array->GetAt(1, &untouched), kZqErrPastEnd);
    EXPECT_EQ(untouched, reinterpret_cast<ISharedObject*>(this));
    EXPECT_EQ(TagAt(0), 1);
}

TEST_F(ZqArrayTest, RemoveTakesTheFirstOccurrenceOfTheSameObject) {
    ZqSharedPtrT<IProbe> x = NewProbe(1);
    ZqSharedPtrT<IProbe> y = NewProbe(2);
    m_array->Append(x.Get());
    m_array->Append(y.Get());
    m_array->Append(x.Get());
    // One reference belongs to x and one to each of its two entries in the array.
    EXPECT_EQ(RefCount(x.Get()), 3);
    EXPECT_EQ(m_array->Remove(x.Get()), 0);
    EXPECT_EQ(m_array->GetCount(), 2u);
    // From 1, 2, 1 the first entry goes, leaving 2, 1. Removing the last one instead would leave
    // 1, 2.
    EXPECT_EQ(TagAt(0), 2);
    EXPECT_EQ(TagAt(1), 1);
    EXPECT_EQ(RefCount(x.Get()), 2);
    ZqSharedPtrT<IProbe> stranger = NewProbe(3);
    EXPECT_EQ(m_array->Remove(stranger.Get()), kZqErrNotFound);
    EXPECT_EQ(m_array->GetCount(), 2u);
}

TEST_F(ZqArrayTest, NullElementsAreStoredAndRemoved) {
    m_array->Append(NewProbe(1).Get());  // held by the array alone
    m_array->Append(nullptr);
    EXPECT_EQ(m_array->GetCount(), 2u);
    EXPECT_EQ(TagAt(1), 0);
    EXPECT_EQ(m_array->Remove(nullptr), 0);
    EXPECT_EQ(m_array->GetCount(), 1u);
    m_array = ZqSharedPtrT<IZqArray>();  // the last reference releases each element once
    EXPECT_EQ(m_destroyed, 1);
}

// ---- Lists ---------------------------------------------------------------

// Walks a list from the cursor, returning the tags ("0" for null).
std::string Walk(IZqList* list) {
    std::string tags;
    // Leaves the cursor at the end, so a second call without MoveFirst gives an empty text.
    for (; list->HasCurrent(); list->MoveNext()) {
        ZqSharedPtrT<ISharedObject> item;
        list->GetCurrent(&item);
        // Each element becomes one character, so tags must stay within 0 to 9: tag 3 gives '0' +
        // 3, which is '3'.
        tags +=
            item.IsNull() ? '0' : static_cast<char>('0' + static_cast<IProbe*>(item.Get())->Tag());
    }
    return tags;
}

// Gives -1 when the cursor is at the end. The current element must not be null, because its tag is
// read without a check.
int CurrentTag(IZqList* list) {
    ZqSharedPtrT<ISharedObject> item;
    if (list->GetCurrent(&item) != 0) return -1;
    return static_cast<IProbe*>(item.Get())->Tag();
}

class ZqListTest : public ::testing::Test {
protected:
    // Also called again inside a test, which must empty m_items first. Each probe ends up with two
    // references, one in m_items and one in the list.
    void SetUp() override {
        ASSERT_EQ(CreateListObject(&m_list), 0);
        for (int tag = 1; tag <= 3; ++tag) {
            m_items.emplace_back(new ProbeImpl(&m_destroyed, tag));
            m_list->Append(m_items.back().Get());
        }
    }
    ISharedObject* Item(int tag) { return m_items[tag - 1].Get(); }

    int m_destroyed = 0;
    std::vector<ZqSharedPtrT<IProbe>> m_items;  // 1 = A, 2 = B, 3 = C
    ZqSharedPtrT<IZqList> m_list;
};

TEST(ZqListEmptyTest, NewListIsAtTheEnd) {
    ZqSharedPtrT<IZqList> list;
    ASSERT_EQ(CreateListObject(&list), 0);
    EXPECT_EQ(list->GetCount(), 0u);
    EXPECT_TRUE(list->IsEnd());
    EXPECT_FALSE(list->HasCurrent());
    list->MoveFirst();
    EXPECT_TRUE(list->IsEnd());
    ISharedObject* untouched = nullptr;
    EXPECT_EQ(list->GetCurrent(&untouched), kZqErrPastEnd);
    // Removing at the end succeeds and does nothing, whereas reading there is an error.
    EXPECT_EQ(list->RemoveCurrent(), 0);
    list->MoveNext();
    EXPECT_TRUE(list->IsEnd());
}

TEST_F(ZqListTest, CursorWalksAndAppendsJoinTheWalk) {
    EXPECT_TRUE(m_list->IsEnd());  // appending did not move the cursor
    m_list->MoveFirst();
    EXPECT_EQ(CurrentTag(m_list.Get()), 1);
    m_list->MoveNext();
    m_list->MoveNext();
    EXPECT_EQ(CurrentTag(m_list.Get()), 3);
    // The cursor is on the last element here, so the next step reaches the new one instead of the
    // end.
    m_list->Append(Item(1));
    m_list->MoveNext();
    EXPECT_EQ(CurrentTag(m_list.Get()), 1);
    m_list->MoveNext();
    EXPECT_TRUE(m_list->IsEnd());
    m_list->MoveNext();
    EXPECT_TRUE(m_list->IsEnd());
}

TEST_F(ZqListTest, RemoveCurrentStepsOn) {
    m_list->MoveFirst();
    m_list->MoveNext();
    // Removing B from A B C puts the cursor on C. Removing C, which has no successor, puts it at
    // the end.
    EXPECT_EQ(m_list->RemoveCurrent(), 0);
    EXPECT_EQ(CurrentTag(m_list.Get()), 3);
    EXPECT_EQ(m_list->RemoveCurrent(), 0);
    EXPECT_TRUE(m_list->IsEnd());
    m_list->MoveFirst();
    EXPECT_EQ(Walk(m_list.Get()), "1");
    EXPECT_EQ(RefCount(Item(2)), 1);
}

TEST_F(ZqListTest, RemoveMovesACursorOnTheSameObject) {
    struct Case {
        int cursorSteps;  // from the first element
        int removeTag;
        int cursorAfter;  // -1: at the end
        const char* remaining;
    };
    // Removing an element before the cursor leaves the cursor on its object. Removing the object
    // under it moves it to the next element, or to the end if there is none.
    const Case cases[] = {
        {1, 1, 2, "23"},  // remove A with the cursor on B
        {1, 2, 3, "13"},  // remove B with the cursor on B
        {2, 3, -1, "12"},
    };
    for (const Case& c : cases) {
        m_list->MoveFirst();
        for (int i = 0; i < c.cursorSteps; ++i) m_list->MoveNext();
        EXPECT_EQ(m_list->Remove(Item(c.removeTag)), 0);
        EXPECT_EQ(CurrentTag(m_list.Get()), c.cursorAfter);
        m_list->MoveFirst();
        EXPECT_EQ(Walk(m_list.Get()), c.remaining);
        // Without this, SetUp would add new probes behind the old ones, and Item would return
        // objects that the new list does not hold.
        m_items.clear();
        m_list = ZqSharedPtrT<IZqList>();
        SetUp();
    }
}

TEST_F(ZqListTest, RemoveOfARepeatedObjectUnderTheCursor) {
    m_list->Append(Item(1));  // A B C A
    m_list->MoveFirst();
    for (int i = 0; i < 3; ++i) m_list->MoveNext();  // on the second A
    // Takes out the first A, yet the cursor moves too, because it stands on the same object. It
    // was on the last element, so it reaches the end although that second A stays in the list.
    EXPECT_EQ(m_list->Remove(Item(1)), 0);
    EXPECT_TRUE(m_list->IsEnd());
    m_list->MoveFirst();
    EXPECT_EQ(Walk(m_list.Get()), "231");
    int otherDestroyed = 0;
    ZqSharedPtrT<IProbe> stranger(new ProbeImpl(&otherDestroyed, 9));
    EXPECT_EQ(m_list->Remove(stranger.Get()), kZqErrNotFound);
}

TEST_F(ZqListTest, ClearAndDestructionReleaseEveryElementOnce) {
    m_list->MoveFirst();
    m_list->MoveNext();
    m_list->Clear();
    EXPECT_EQ(m_list->GetCount(), 0u);
    EXPECT_TRUE(m_list->IsEnd());
    ISharedObject* untouched = nullptr;
    EXPECT_EQ(m_list->GetCurrent(&untouched), kZqErrPastEnd);
    EXPECT_EQ(RefCount(Item(1)), 1);

    m_list->Append(Item(1));
    m_list->Append(Item(1));
    m_list->Append(nullptr);
    // One reference is held by m_items and two by the list; the null entry counts for nothing.
    EXPECT_EQ(RefCount(Item(1)), 3);
    m_list = ZqSharedPtrT<IZqList>();
    EXPECT_EQ(RefCount(Item(1)), 1);  // survives with the caller's reference
    m_items.clear();
    EXPECT_EQ(m_destroyed, 3);
}

TEST(ZqForwardListTest, StringListWalksInOrder) {
    ZqSharedPtrT<IZqForwardList<IZqString>> list;
    ASSERT_EQ(CreateStringForwardListObject(&list), 0);
    // The temporary pointer lets go of its string after each Append, so the walk below depends on
    // the list's own reference.
    for (const char* text : {"a", "b", "c"}) list->Append(ZqMakeString(text, 0).Get());
    std::string seen;
    for (list->MoveFirst(); !list->IsEnd(); list->MoveNext()) {
        ZqSharedPtrT<IZqString> item;
        ASSERT_EQ(list->GetCurrent(&item), 0);
        seen += item->CStr();
    }
    EXPECT_EQ(seen, "abc");
    list->MoveFirst();
    list->RemoveCurrent();
    EXPECT_EQ(list->GetCount(), 2u);

    ZqSharedPtrT<IZqForwardList<IZqStringKeyValueCollection>> collections;
    ASSERT_EQ(CreateCollectionForwardListObject(&collections), 0);
    collections->Append(nullptr);
    collections->MoveFirst();
    // A non-null marker that is never dereferenced. It has to be a raw pointer, since a smart
    // pointer shows null during the call and could not prove that null was written.
    IZqStringKeyValueCollection* item = reinterpret_cast<IZqStringKeyValueCollection*>(&seen);
    EXPECT_EQ(collections->GetCurrent(&item), 0);
    EXPECT_EQ(item, nullptr);
}

// ---- String key-value collection -----------------------------------------

std::string Keys(IZqStringKeyValueCollection* collection) {
    ZqSharedPtrT<IZqForwardList<IZqString>> keys;
    // An ASSERT would not compile here, as it needs a function returning void.
    EXPECT_EQ(collection->GetKeys(&keys), 0);
    std::string joined;
    for (keys->MoveFirst(); keys->HasCurrent(); keys->MoveNext()) {
        ZqSharedPtrT<IZqString> key;
        keys->GetCurrent(&key);
        // Every key is followed by a comma, so a single key "k" reads "k," and no keys read "".
        joined += std::string(key->CStr()) + ",";
    }
    return joined;
}

// The marker text keeps a failed lookup apart from a stored empty value.
std::string Value(IZqStringKeyValueCollection* collection, const char* key) {
    ZqSharedPtrT<IZqString> value;
    if (collection->Lookup(key, &value) != 0) return "<missing>";
    return value->CStr();
}

TEST(ZqCollectionTest, KeysAreCaseSensitiveAndOrderedByByte) {
    ZqSharedPtrT<IZqStringKeyValueCollection> c;
    ASSERT_EQ(CreateStringKeyValueCollectionObject(&c), 0);
    EXPECT_EQ(Keys(c.Get()), "");
    c->PutText("b", "1");
    c->PutText("a", "2");
    c->PutText("B", "3");
    c->PutText("Name", "x");
    c->PutText("name", "y");
    // Capital letters have lower byte values than small ones, so "B" and "Name" precede "a",
    // whatever the order of insertion.
    EXPECT_EQ(Keys(c.Get()), "B,Name,a,b,name,");
    EXPECT_EQ(Value(c.Get(), "Name"), "x");
    EXPECT_EQ(Value(c.Get(), "name"), "y");
    EXPECT_TRUE(c->IsMissing("NAME"));
    EXPECT_FALSE(c->IsMissing("name"));
    EXPECT_EQ(c->Remove("NAME"), kZqErrNotFound);
    EXPECT_EQ(c->Remove("name"), 0);
    EXPECT_TRUE(c->IsMissing("name"));
    IZqString* untouched = nullptr;
    EXPECT_EQ(c->Lookup("name", &untouched), kZqErrNotFound);
    EXPECT_EQ(untouched, nullptr);
}

TEST(ZqCollectionTest, ValuesAreCopiesAndLookupSharesTheStoredOne) {
    ZqSharedPtrT<IZqStringKeyValueCollection> c;
    ASSERT_EQ(CreateStringKeyValueCollectionObject(&c), 0);
    ZqSharedPtrT<IZqString> key = ZqMakeString("k", 0);
    ZqSharedPtrT<IZqString> value = ZqMakeString("v1", 0);
    c->Put(key.Get(), value.Get());
    EXPECT_EQ(RefCount(value.Get()), 1);  // not kept
    value->Append("changed", 0);
    EXPECT_EQ(Value(c.Get(), "k"), "v1");

    ZqSharedPtrT<IZqString> stored;
    c->Lookup("k", &stored);
    EXPECT_EQ(RefCount(stored.Get()), 2);
    // The looked-up string is the stored object itself, so changing it changes the collection's
    // value.
    stored->Append("+", 0);
    EXPECT_EQ(Value(c.Get(), "k"), "v1+");

    c->PutTextKey("k", ZqMakeString("v2", 0).Get());
    EXPECT_EQ(RefCount(stored.Get()), 1);  // the replaced value was released
    EXPECT_EQ(Value(c.Get(), "k"), "v2");
    EXPECT_EQ(Keys(c.Get()), "k,");
}

}  // namespace
}  // namespace qmx::test
