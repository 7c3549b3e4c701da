/*
 * Writes small XML protocol descriptions to disk, loads them with KVXProtocolLoader and checks the
 * return value, the exact error text and the types left in a KVXFieldTypeManager. String helpers
 * wrap a body in protocol, struct and field elements, MdlFile gives the text a path, and the
 * lookup helpers turn an absent type into a plain mismatch. A table test runs each description
 * against a manager of its own. A second test loads a complete description, builds a message from
 * it and loads it again into the same manager. Element order matters throughout, since a type has
 * to be declared before a field or stream names it.
 */
#include "client/protocol/KVXProtocolLoader.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include "client/protocol/KVXFieldType.h"
#include "client/protocol/KVXMessage.h"

namespace ZqL::KVX {
namespace {

// A description file in the test's temporary folder, removed afterwards.
class MdlFile {
public:
    // The process id keeps parallel test processes apart and the counter keeps files within one
    // process apart, so two objects do not share a path.
    explicit MdlFile(const std::string& text) {
        static int serial = 0;
        path_ = testing::TempDir() + "kvx_loader_" + std::to_string(::getpid()) + "_" +
                std::to_string(serial++) + ".mdl";
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before a loader opens the path. Binary mode keeps line ends as given.
        std::ofstream(path_, std::ios::binary) << text;
    }
    ~MdlFile() { std::remove(path_.c_str()); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// One protocol element, id 17, named "Order", around `body`.
std::string Order(const std::string& body) {
    // The name stands before the body because a struct that comes before the name of a protocol
    // not yet known makes the load fail, as a row of the table shows.
    return "<protocols><protocol id=\"17\" vid=\"1\"><name>Order</name>" + body +
           "</protocol></protocols>";
}

// The id becomes the type's index in the lookups below, so Struct(2, ...) is found with
// FindStruct(m, 2). The vid is fixed at 0, and `fields` is a run of Field() results.
std::string Struct(int id, const std::string& name, const std::string& fields) {
    return "<struct id=\"" + std::to_string(id) + "\" vid=\"0\"><name>" + name + "</name><fields>" +
           fields + "</fields></struct>";
}

// The text is "name:type" and goes in unescaped, so it must not hold characters that XML reserves.
std::string Field(const std::string& text) {
    return "<field>" + text + "</field>";
}

// Returns null for an absent type and for one that is neither a struct nor a message. The type
// index is checked before the downcast, because the manager hands out the base class and a builtin
// or stream must not be treated as a map of fields.
KVXMapFieldType* FindStruct(KVXFieldTypeManager* m, std::uint32_t index, std::uint32_t kind = 17) {
    KVXFieldType* t = m->FindType(KVXFieldTypeID(kind, 0, index), true);
    const int typeIndex = t ? t->GetTypeIndex() : -1;
    return typeIndex == kKVXStruct || typeIndex == kKVXMessage ? static_cast<KVXMapFieldType*>(t)
                                                               : nullptr;
}

// Gives the type index of field i, not its position. A null struct or a position past the last
// field gives -1, so a missing field fails the comparison instead of being dereferenced.
int FieldIndexOf(KVXMapFieldType* s, std::uint32_t i) {
    return s && i < s->GetFieldCount() ? s->GetFieldType(i)->GetTypeIndex() : -1;
}

TEST(KVXProtocolLoaderTest, FixtureTable) {
    using Check = std::function<void(KVXFieldTypeManager*)>;
    struct Case {
        const char* what;
        std::string xml;    // empty: no file at all
        const char* error;  // null: the load succeeds
        // May be null, in which case only the return value and the error text are compared.
        Check check;
        bool preloaded = false;  // protocol 17 exists before the load
    };
    // The usual target for type references in the rows: index 1, one double field.
    const std::string leg = Struct(1, "Leg", Field("px:double"));
    const Case cases[] = {
        {"missing file", "", "DOM could not load the file", nullptr},
        {"not XML", "<protocols><protocol>", "DOM could not load the file", nullptr},
        {"other root", "<protocol id=\"1\" vid=\"1\"/>", "Root element should be 'protocols'",
         nullptr},
        {"no element", "<?xml version=\"1.0\"?><!-- nothing -->",
         "Root element should be 'protocols'", nullptr},
        {"empty root", "<?xml version=\"1.0\"?><protocols/>", nullptr,
         [](KVXFieldTypeManager* m) { EXPECT_EQ(m->FindProtocol(17), nullptr); }},
        {"not a protocol", "<protocols><struct/></protocols>", "unexpected element detected",
         nullptr},
        {"no id", "<protocols><protocol vid=\"1\"/></protocols>", "The attribute 'id' not found",
         nullptr},
        {"no vid", "<protocols><protocol id=\"17\"/></protocols>", "The attribute 'vid' not found",
         nullptr},
        {"struct before name",
         "<protocols><protocol id=\"17\" vid=\"1\">" + leg +
             "<name>Order</name></protocol></protocols>",
         "protocol name not found", nullptr},
        {"struct before name, protocol known",
         "<protocols><protocol id=\"17\" vid=\"1\">" + leg + "</protocol></protocols>", nullptr,
         [](KVXFieldTypeManager* m) { EXPECT_NE(FindStruct(m, 1), nullptr); }, true},
        {"unknown child", Order("<enum/>"), "unexpected element detected", nullptr},
        {"blanks around name and type, case of builtins",
         Order(Struct(2, "S", Field(" price : double ") + Field("Qty:Int32") + Field("w:WSTRING"))),
         nullptr,
         [](KVXFieldTypeManager* m) {
             // Blanks around both parts are dropped and the type is matched in any case, but the
             // field name keeps its case: "Qty:Int32" gives the name Qty and the int type.
             KVXMapFieldType* s = FindStruct(m, 2);
             ASSERT_NE(s, nullptr);
             ASSERT_EQ(s->GetFieldCount(), 3u);
             EXPECT_EQ(s->GetFieldName(0), "price");
             EXPECT_EQ(FieldIndexOf(s, 0), kKVXDouble);
             EXPECT_EQ(s->GetFieldName(1), "Qty");
             EXPECT_EQ(FieldIndexOf(s, 1), kKVXInt);
             EXPECT_EQ(FieldIndexOf(s, 2), kKVXWString);
         }},
        {"stream field",
         Order("<stream id=\"3\">INT[]</stream><stream id=\"4\">intxx</stream>" +
               Struct(2, "S", Field("x:int[]"))),
         nullptr,
         [](KVXFieldTypeManager* m) {
             // The field says int[] while the stream was declared as INT[], so case does not
             // matter here either. The streams come before the struct; the row with the reverse
             // order fails.
             KVXMapFieldType* s = FindStruct(m, 2);
             ASSERT_NE(s, nullptr);
             ASSERT_EQ(s->GetFieldCount(), 1u);
             auto* x = static_cast<KVXStreamFieldType*>(s->GetFieldType(0));
             EXPECT_EQ(x->GetTypeIndex(), kKVXStream);
             EXPECT_EQ(x->GetElementType()->GetTypeIndex(), kKVXInt);
             // The last two characters of a stream text are not examined.
             auto* y = static_cast<KVXStreamFieldType*>(m->FindType({17, 0, 4}, false));
             ASSERT_NE(y, nullptr);
             EXPECT_EQ(y->GetElementType()->GetTypeIndex(), kKVXInt);
         }},
        {"field of a stream named without []",
         Order("<stream id=\"4\">intxx</stream>" + Struct(2, "S", Field("y:intxx"))),
         "DefineFieldInMap() return false", nullptr},
        {"stream declared later",
         Order(Struct(2, "S", Field("x:int[]")) + "<stream id=\"3\">int[]</stream>"),
         "DefineFieldInMap() return false", nullptr},
        {"stream of structs", Order(leg + "<stream id=\"3\">leg[]</stream>"), nullptr,
         [](KVXFieldTypeManager* m) {
             // The element is written leg and the struct is named Leg. Comparing pointers shows
             // that the stream refers to the struct type already in the manager, not to a second
             // one.
             auto* s = static_cast<KVXStreamFieldType*>(m->FindType({17, 0, 3}, false));
             ASSERT_NE(s, nullptr);
             EXPECT_EQ(s->GetElementType(), FindStruct(m, 1));
         }},
        {"stream of an unknown type", Order("<stream id=\"3\">Nope[]</stream>"),
         "Struct type not existed", nullptr},
        {"qualified name", Order(leg + Struct(2, "S", Field("leg:Order.Leg"))), nullptr,
         [](KVXFieldTypeManager* m) {
             // The same type object has to come back through the qualified name. That name is
             // matched with its case, as the next row shows with order.leg.
             EXPECT_EQ(FindStruct(m, 2)->GetFieldType(0), FindStruct(m, 1));
             EXPECT_EQ(m->QualifiedNames().count("Order.Leg"), 1u);
         }},
        {"qualified name in another case", Order(leg + Struct(2, "S", Field("leg:order.leg"))),
         "DefineFieldInMap() return false", nullptr},
        {"plain name, any case", Order(leg + Struct(2, "S", Field("leg:LEG"))), nullptr,
         [](KVXFieldTypeManager* m) {
             // Unlike the qualified form, a plain name is found in any case.
             EXPECT_EQ(FindStruct(m, 2)->GetFieldType(0), FindStruct(m, 1));
         }},
        {"struct declared later", Order(Struct(2, "S", Field("leg:Leg")) + leg),
         "DefineFieldInMap() return false", nullptr},
        {"struct holding itself", Order(Struct(2, "S", Field("me:S"))),
         "DefineFieldInMap() return false", nullptr},
        {"struct holding itself by qualified name", Order(Struct(2, "S", Field("me:Order.S"))),
         "DefineFieldInMap() return false", nullptr},
        {"field landing on a message type",
         Order(leg +
               "<message id=\"5\" vid=\"1\"><name>M</name><fields><head>h:Leg</head>"
               "<body>b:Leg</body></fields></message>" +
               Struct(5, "X", Field("a:int")) + Struct(6, "S", Field("x:X"))),
         "DefineFieldInMap() return false", nullptr},
        {"same struct name twice", Order(leg + Struct(5, "LEG", Field("a:int"))), nullptr,
         [](KVXFieldTypeManager* m) {
             // LEG counts as the same name as Leg, so the second struct is left out and index 5
             // stays empty, yet the load succeeds.
             EXPECT_NE(FindStruct(m, 1), nullptr);
             EXPECT_EQ(FindStruct(m, 5), nullptr);
         }},
        {"no colon", Order(Struct(2, "S", Field("price double"))),
         "DefineFieldInMap() return false", nullptr},
        {"nothing before the colon", Order(Struct(2, "S", Field(" :int"))),
         "DefineFieldInMap() return false", nullptr},
        {"nothing after the colon", Order(Struct(2, "S", Field("a: "))),
         "DefineFieldInMap() return false", nullptr},
        {"repeated field name",
         Order(
             Struct(2, "S", Field("a:int") + Field("b:int") + Field("a:double") + Field("c:int"))),
         nullptr,
         [](KVXFieldTypeManager* m) {
             // Only a and b remain: two ints of 4 bytes make the size 8. The second a is not
             // added, and c after it is missing as well, but the load still reports success.
             KVXMapFieldType* s = FindStruct(m, 2);
             ASSERT_NE(s, nullptr);
             EXPECT_EQ(s->GetFieldCount(), 2u);
             EXPECT_EQ(s->GetSize(), 8u);
         }},
        {"message",
         Order(leg + "<message id=\"21\" vid=\"2\"><name>M</name><fields><head>h:Leg</head>"
                     "<body>b:Leg</body><head>H:Leg</head></fields></message>"),
         nullptr,
         [](KVXFieldTypeManager* m) {
             auto* t = static_cast<KVXMessageType*>(m->FindType({17, 0, 21}, true));
             ASSERT_NE(t, nullptr);
             // The lookup asked for version 0 and got 2, so passing true lets a later version
             // answer. Asking for 3 below finds nothing, so an earlier version does not.
             EXPECT_EQ(t->GetTypeID().version, 2u);
             EXPECT_EQ(t->GetFieldName(0), "H");  // the last head counts
             EXPECT_TRUE(t->HasStructHeadBody());
             EXPECT_EQ(m->FindType({17, 3, 21}, true), nullptr);
         }},
        {"same message name twice",
         Order(leg + "<message id=\"21\"><name>M</name><fields><head>h:Leg</head><body>b:Leg</body>"
                     "</fields></message><message id=\"23\"><name>m</name><fields><head>h:Leg"
                     "</head><body>b:Leg</body></fields></message>"),
         nullptr,
         [](KVXFieldTypeManager* m) {
             // Message names also compare without case: m repeats M, so the first message stays
             // and index 23 is not created. Both leave out vid, which a message may do and a
             // protocol may not.
             EXPECT_NE(m->FindType({17, 0, 21}, true), nullptr);
             EXPECT_EQ(m->FindType({17, 0, 23}, true), nullptr);
         }},
        {"message without head",
         Order(leg + "<message id=\"21\"><name>M</name><fields><body>b:Leg</body></fields>"
                     "</message>"),
         "DefineFieldInMap() return false", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new manager for each row keeps types of one description from satisfying names in
        // another. It is declared before the loader, which gets only the raw pointer.
        ZqSharedPtrT<KVXFieldTypeManager> manager(new KVXFieldTypeManager());
        // Gives protocol 17 its name in advance, which is why the row without a name element can
        // load its struct.
        if (c.preloaded) manager->AddProtocol("Order", 17);
        KVXProtocolLoader loader(manager.Get());
        bool ok;
        if (c.xml.empty()) {
            // MdlFile names contain a process id and a serial number, so none of them can be this
            // path.
            ok = loader.Load(testing::TempDir() + "kvx_loader_missing.mdl");
        } else {
            // The file lives only for the load. It is already removed when the row's check runs,
            // so the check sees just what the manager kept.
            MdlFile file(c.xml);
            ok = loader.Load(file.path());
        }
        EXPECT_EQ(ok, c.error == nullptr);
        // The whole text is compared, and a successful load must leave it empty. Rewording an
        // error in the loader means changing the table too.
        EXPECT_EQ(loader.GetLastError(), c.error ? c.error : "");
        if (c.check) c.check(manager.Get());
    }
}

// What the session needs: a heartbeat in protocol 16, requests in 17, messages by id.
const char kDescription[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<protocols>
  <!-- the link's common head -->
  <protocol id="16" vid="1">
    <name>Base</name>
    <struct id="1" vid="0">
      <name>Head</name>
      <fields>
        <field>Tag:int</field><field>a:string</field><field>AcctNo:string</field>
        <field>b:string</field><field>c:int</field><field>d:string</field>
        <field>SessionID:string</field>
      </fields>
    </struct>
    <struct id="2" vid="0"><name>Empty</name><fields/></struct>
    <message id="3" vid="0">
      <name>Heartbeat</name>
      <fields><head>head:Head</head><body>body:Empty</body></fields>
    </message>
  </protocol>
  <protocol id="17" vid="1">
    <name>Trade</name>
    <struct id="2" vid="0">
      <name>OrderBody</name>
      <fields><field>Account:string</field><field>Qty:int</field><field>Price:double</field>
        <field>Id:int64</field></fields>
    </struct>
    <message id="21" vid="0">
      <name>InputOrder</name>
      <fields><head>head:Base.Head</head><body>body:OrderBody</body></fields>
    </message>
  </protocol>
</protocols>
)";

TEST(KVXProtocolLoaderTest, LoadsADescriptionOnceAndAgainWithoutChange) {
    MdlFile file(kDescription);
    ZqSharedPtrT<KVXFieldTypeManager> manager(new KVXFieldTypeManager());
    // The same file goes in by three routes in this test: the manager's own method here, then a
    // loader object, then the free function at the end.
    ASSERT_TRUE(manager->LoadProtocolFile(file.path()));
    auto* heartbeat = static_cast<KVXMessageType*>(manager->FindType({16, 0, 3}, true));
    auto* order = static_cast<KVXMessageType*>(manager->FindType({17, 0, 21}, true));
    ASSERT_NE(heartbeat, nullptr);
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(manager->FindProtocol(17)->GetName(), "Trade");
    // The order names its head as Base.Head, a qualified name that reaches from protocol 17 into
    // 16. Equal pointers show that both messages use one head type.
    EXPECT_EQ(order->GetHeadType(), heartbeat->GetHeadType());
    // Kept for comparison after the second load, where a field added twice would make the type
    // larger.
    const std::uint32_t orderSize = order->GetSize();

    ZqSharedPtrT<KVXMessage> m = order->CreateMessage();
    m->GetHead().SetIntFieldAt(0, 104);
    // Field 1 of the root is the body and its field 0 is Account. The head is field 0 of the root.
    m->GetRoot().GetStructAt(1).SetTextFieldAt(0, "ACC1");
    EXPECT_EQ(m->GetHead().GetInt("Tag"), 104);
    std::vector<char> frame;
    EXPECT_TRUE(m->SerializeTo(frame));

    // A second load finds every type and changes nothing.
    KVXProtocolLoader again(manager.Get());
    EXPECT_TRUE(again.Load(file.path()));
    // The pointer must be the old one, since a message created earlier refers to this type object.
    EXPECT_EQ(manager->FindType({17, 0, 21}, true), order);
    EXPECT_EQ(order->GetSize(), orderSize);
    EXPECT_EQ(order->GetFieldCount(), 2u);
    // Account, Qty, Price and Id; adding them again would show up as more than four.
    EXPECT_EQ(static_cast<KVXMapFieldType*>(order->GetBodyType())->GetFieldCount(), 4u);
    EXPECT_TRUE(LoadProtocolDescription(file.path(), manager.Get()));
}

}  // namespace
}  // namespace ZqL::KVX
