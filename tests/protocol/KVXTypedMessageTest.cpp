/*
 * Checks that the typed message wrappers find a message type by the protocol and message numbers
 * in their template arguments and reach into the head and body of the message they share. The
 * fixture builds one protocol with two struct types in memory, and the tests add the message types
 * they need before creating messages. Reference counts show who holds a message, and the last test
 * covers wrappers with no message or with an unusual layout.
 */
#include "client/protocol/KVXTypedMessage.h"

#include <gtest/gtest.h>

#include <string>

#include "client/protocol/KVXFieldType.h"

namespace ZqL::KVX {
namespace {

// The raw pointers come from the manager, which the fixture holds for the whole test; nothing here
// deletes them.
class KVXTypedMessageTest : public testing::Test {
protected:
    KVXTypedMessageTest() : manager(new KVXFieldTypeManager()) {
        protocol = manager->AddProtocol("P", 17);
        head = protocol->CreateStructType(500, "Head", 0);
        head->AddIntField(0, "Tag");
        body = protocol->CreateStructType(501, "Body", 0);
        body->AddStringField(0, "Text");
        body->AddIntField(1, "Count");
    }

    // Index and version both go into the name, so 233 with version 0 becomes M233v0 and no two
    // pairs share a name.
    KVXMessageType* AddMessage(KVXProtocol* p, int index, int version) {
        KVXMessageType* type = p->CreateMessageType(
            index, "M" + std::to_string(index) + "v" + std::to_string(version), version);
        type->SetHeadBody(head, body);
        return type;
    }

    ZqSharedPtrT<KVXFieldTypeManager> manager;
    KVXProtocol* protocol;
    KVXMapFieldType* head;
    KVXMapFieldType* body;
};

TEST_F(KVXTypedMessageTest, FactoryTakesTheLowestVersionFromZeroOn) {
    const struct {
        const char* what;
        std::vector<int> versions;
        int expected;  // -1: no message
    } cases[] = {
        {"0 and 2", {2, 0}, 0},
        {"only 2", {2}, 2},
        {"only -1", {-1}, -1},
        {"none", {}, -1},
    };
    for (const auto& c : cases) {
        ZqSharedPtrT<KVXFieldTypeManager> m(new KVXFieldTypeManager());
        KVXProtocol* p = m->AddProtocol("P", 17);
        KVXMapFieldType* h = p->CreateStructType(500, "Head", 0);
        h->AddIntField(0, "Tag");
        for (int v : c.versions) {
            // Adding 1 keeps the names distinct and free of a minus sign: versions 2 and 0 become
            // M3 and M1, and -1 becomes M0.
            p->CreateMessageType(233, "M" + std::to_string(v + 1), v)->SetHeadBody(h, h);
        }
        const ZqSharedPtrT<KVXMessage> message = KVXMessageFactory<17, 233>::Create(*m);
        if (c.expected < 0) {
            EXPECT_FALSE(message) << c.what;
            // There is no message to look into, so the checks below must be skipped.
            continue;
        }
        ASSERT_TRUE(message) << c.what;
        EXPECT_EQ(message->GetType()->GetTypeID().version, static_cast<std::uint32_t>(c.expected));
        // The factory keeps no reference of its own; the caller's pointer is the only one.
        EXPECT_EQ(message->RefCount(), 1);
    }
}

TEST_F(KVXTypedMessageTest, FactoryStaysInItsProtocolAndMakesOnlyMessages) {
    AddMessage(protocol, 3, 0);
    // The inner parentheses keep the comma between the template arguments from splitting the
    // macro's argument.
    EXPECT_FALSE((KVXMessageFactory<16, 3>::Create(*manager)));
    EXPECT_TRUE((KVXMessageFactory<17, 3>::Create(*manager)));
    // A struct under a message's id does not become a message.
    EXPECT_FALSE((KVXMessageFactory<17, 500>::Create(*manager)));
}

TEST_F(KVXTypedMessageTest, TwoMessagesAreIndependent) {
    AddMessage(protocol, 233, 0);
    KVXTypedMessage<17, 233> a(*manager);
    KVXTypedMessage<17, 233> b(*manager);
    ASSERT_TRUE(a && b);
    a.Body().SetTextFieldAt(0, "a");
    b.Body().SetTextFieldAt(0, "b");
    const ZqSharedPtrT<KVXMessage> kept = b.GetMessage();
    // Assigning an empty wrapper lets go of the first message. The text of the second must be
    // unaffected, and it is read through a wrapper made from an existing message.
    a = KVXTypedMessage<17, 233>();
    EXPECT_STREQ((KVXTypedMessage<17, 233>(kept).Body().GetTextAt(0)), "b");
}

TEST_F(KVXTypedMessageTest, HeadAndBodyDesignateTheMessageFields) {
    AddMessage(protocol, 233, 0);
    KVXTypedMessage<17, 233> typed(*manager);
    const KVXTypedHead h = typed.Head();
    EXPECT_EQ(h.GetType(), head);
    EXPECT_EQ(h.GetData(), typed.GetMessage()->GetHead().GetData());
    // The const applies to the reference, not to the data it designates, so the write goes through
    // and shows up in the message.
    h.SetIntFieldAt(0, 42);
    EXPECT_EQ(typed.GetMessage()->GetHead().GetInt("Tag"), 42);

    const auto b1 = typed.Body();
    const auto b2 = typed.Body();
    EXPECT_EQ(b1.GetData(), typed.GetMessage()->GetBodyAddress());
    b1.SetTextFieldAt(0, "shared");
    EXPECT_STREQ(b2.GetTextAt(0), "shared");
}

TEST_F(KVXTypedMessageTest, SentCopyOutlivesTheTypedMessage) {
    AddMessage(protocol, 233, 0);
    ZqSharedPtrT<KVXMessage> sent;
    {
        KVXTypedMessage<17, 233> typed(*manager);
        sent = typed.GetMessage();
        // One reference belongs to the wrapper and one to `sent`. The block's end drops the first.
        EXPECT_EQ(sent->RefCount(), 2);
    }
    EXPECT_EQ(sent->RefCount(), 1);
}

TEST_F(KVXTypedMessageTest, TextAnswerReadsBodyFieldZeroOfAnyMessage) {
    ZqSharedPtrT<KVXMessage> received = AddMessage(protocol, 77, 0)->CreateMessage();
    received->GetRoot().GetStructAt(1).SetTextFieldAt(0, "answer");
    const KVXTextAnswer answer(received);
    EXPECT_STREQ(answer.Body().GetField0Text(), "answer");
    // The answer holds a reference beside `received`, so the message lives as long as either.
    EXPECT_EQ(received->RefCount(), 2);

    KVXMapFieldType* numbers = protocol->CreateStructType(502, "Numbers", 0);
    numbers->AddIntField(0, "N");
    KVXMessageType* odd = protocol->CreateMessageType(79, "Odd", 0);
    odd->SetHeadBody(head, numbers);
    // Field 0 of this body is an int, so reading it as text throws instead of reinterpreting its
    // bytes.
    EXPECT_THROW(KVXTextAnswer(odd->CreateMessage()).Body().GetField0Text(),
                 KVXTypeMismatchException);
}

TEST_F(KVXTypedMessageTest, AccessorsOfAnEmptyOrOddMessageThrow) {
    const KVXTextAnswer empty{ZqSharedPtrT<KVXMessage>()};
    EXPECT_FALSE(empty);
    EXPECT_THROW(empty.Head(), KVXInvalidFieldException);
    EXPECT_THROW(empty.Body(), KVXInvalidFieldException);

    KVXMessageType* headOnly = protocol->CreateMessageType(81, "HeadOnly", 0);
    headOnly->DefineField(head, 0, "Head");
    KVXTypedMessage<17, 81> typed(*manager);
    ASSERT_TRUE(typed);
    EXPECT_NO_THROW(typed.Head());
    // The type has only field 0, and the body is field 1.
    EXPECT_THROW(typed.Body(), KVXOutofRangeException);

    KVXMessageType* flat = protocol->CreateMessageType(83, "Flat", 0);
    // An int stands where the head struct belongs. Head() must reject it by type, although the
    // body in field 1 is in order.
    flat->AddIntField(0, "Head");
    flat->DefineField(body, 1, "Body");
    EXPECT_THROW((KVXTypedMessage<17, 83>(*manager).Head()), KVXTypeMismatchException);
}

}  // namespace
}  // namespace ZqL::KVX
