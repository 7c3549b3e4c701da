/*
 * Tests the serializer that turns KVX messages into frames and a stream of bytes back into
 * messages. Most tests drive it without a device: Feed() pushes bytes in at the bottom of a small
 * serializer chain and lists the records that come out at the top as short strings. Bytes of an
 * unfinished frame stay in the serializer between calls, so the order of Feed() calls within a
 * test matters. The last test sends the same kind of frames through a real client socket and a
 * loopback peer.
 */
#include "client/protocol/ZqIOKVXMessageSerializer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/foundation/ZqIOError.h"
#include "client/io/ZqIOManager.h"
#include "client/protocol/KVXMessage.h"
#include "client/protocol/KVXMessageArchive.h"
#include "tests/io/IOTestSupport.h"

namespace ZqL::IO {
namespace {

using KVX::KVXBinaryMessageArchive;
using KVX::KVXFieldTypeManager;
using KVX::KVXMessage;
using test::IOSide;
using test::LoopbackPeer;
using test::RecordingEndpoint;

// Sets up one message type and a fresh chain for each test, so no carried bytes pass from one test
// to another.
class ZqIOKVXMessageSerializerTest : public testing::Test {
protected:
    // bytes <- KVX <- output queue, without a device.
    class Chain : public ZqFileDeviceProperty {
    public:
        Chain(ZqSharedPtrT<KVXFieldTypeManager> manager,
              ZqSharedPtrT<KVXBinaryMessageArchive> archive)
            : kvx(new ZqIOKVXMessageSerializer(manager, archive)) {
            // The order of the calls sets the order of the chain: the KVX serializer comes first
            // and is the bottom, where bytes enter, and the output queue becomes the top, where
            // messages are queued.
            AppendSerializer(kvx);
            AppendSerializer(ZqSharedPtrT<ZqIOSerializer>(new ZqIOOutputMessageSerializer()));
        }
        int GetDeviceType() override { return kFile; }

        // Kept under its own type so that tests can ask for GetCarriedSize() and call this one
        // serializer without going through the chain.
        ZqSharedPtrT<ZqIOKVXMessageSerializer> kvx;
    };

    ZqIOKVXMessageSerializerTest()
        : manager(new KVXFieldTypeManager()), archive(new KVXBinaryMessageArchive()) {
        // Builds the smallest protocol that serves the tests: message type 21 of protocol 17, with
        // an integer Tag as head and a single string as body.
        KVX::KVXProtocol* p = manager->AddProtocol("P", 17);
        KVX::KVXMapFieldType* head = p->CreateStructType(1, "Head", 0);
        head->AddIntField(0, "Tag");
        KVX::KVXMapFieldType* text = p->CreateStructType(2, "Text", 0);
        text->AddStringField(0, "Text");
        simple = p->CreateMessageType(21, "Simple", 0);
        simple->SetHeadBody(head, text);
        chain = new Chain(manager, archive);
    }

    ZqSharedPtrT<KVXMessage> Message(std::int32_t tag, const char* text) {
        ZqSharedPtrT<KVXMessage> m = simple->CreateMessage();
        m->GetHead().SetIntFieldAt(0, tag);
        m->GetRoot().GetStructAt(1).SetTextFieldAt(0, text);
        return m;
    }

    // Gives the expected bytes by serializing the message itself, so the tests depend on frame
    // lengths and not on hand-written frames.
    std::string Frame(std::int32_t tag, const char* text) {
        std::vector<char> bytes;
        EXPECT_TRUE(Message(tag, text)->SerializeTo(bytes));
        return std::string(bytes.begin(), bytes.end());
    }

    // "<state>:<len>:<error>:<tag>/<text>", or "-" without a message.
    static std::string Describe(ZqIORecord* r) {
        // The record type comes first, followed by the state. In "7:2:<len>:0:1/one" the type is
        // 7, the state 2, the error 0, the Tag 1 and the text "one".
        std::string text = std::to_string(r->type) + ":" + std::to_string(r->state) + ":" +
                           std::to_string(r->len) + ":" + std::to_string(r->errorValue) + ":";
        auto* held = static_cast<ZqIOMessageRecord*>(r);
        // A null message and an object that is not a KVXMessage both fail the dynamic_cast and end
        // in "-".
        if (auto* m = dynamic_cast<KVXMessage*>(held->message.Get())) {
            return text + std::to_string(m->GetHead().GetInt("Tag")) + "/" +
                   m->GetRoot().GetStructAt(1).GetTextAt(0);
        }
        return text + "-";
    }

    // Feeds one read (or a failed one) and lists the records it produced.
    std::vector<std::string> Feed(const std::string& bytes, bool* ok = nullptr, int error = 0) {
        ZqIORecord read;
        read.type = kZqIORecordRead;
        read.state = error ? kZqIORecordEnded : kZqIORecordDelivered;
        read.errorValue = error;
        read.data = bytes.data();
        read.len = static_cast<int>(bytes.size());
        // Clears the records of the previous pass, so the list holds what this read produced. The
        // partial frame held by the serializer survives this, which the split test relies on.
        chain->bottom->ClearInput();
        const bool result = chain->bottom->Decode(&read);
        if (ok) *ok = result;
        std::vector<std::string> out;
        for (ZqIORecord* r = chain->top->FirstInput(); r; r = chain->top->NextInput(r)) {
            out.push_back(Describe(r));
            // The records are read at the top, yet each must still name the KVX serializer as its
            // source.
            EXPECT_EQ(r->source, chain->kvx.Get());
        }
        return out;
    }

    ZqSharedPtrT<KVXFieldTypeManager> manager;
    ZqSharedPtrT<KVXBinaryMessageArchive> archive;
    KVX::KVXMessageType* simple;
    ZqSharedPtrT<Chain> chain;
};

using Records = std::vector<std::string>;

// Follows one message through the write cycle: Encode queues it, BeginWrite starts the write,
// GetWriting hands out the buffers and WriteDone ends it. Then come two records that must be
// refused.
TEST_F(ZqIOKVXMessageSerializerTest, QueuedMessageBecomesOneFrameInItsOwnBuffer) {
    ZqIOOutputRecord record{nullptr, 0, {}, ZqSharedPtrT<ZqSharedObject>(Message(9, "hi").Get())};
    ZqIORequest req{&record, kZqIORequestOutputRecord};
    ASSERT_TRUE(chain->top->Encode(&req));
    ASSERT_TRUE(chain->top->BeginWrite());
    ZqIORequest writing;
    ASSERT_EQ(chain->bottom->GetWriting(&writing), 1);
    const auto& range = (*static_cast<std::vector<ZqIOBuffer>*>(writing.ptr))[0];
    EXPECT_EQ(
        std::string(static_cast<const char*>(range.data), static_cast<std::size_t>(range.len)),
        Frame(9, "hi"));
    // Ends the first write, so that the BeginWrite further down can fail just because nothing was
    // queued.
    chain->top->WriteDone();

    // A message that cannot be written leaves its record without bytes.
    ZqIOOutputRecord broken{nullptr, 0, {}, ZqSharedPtrT<ZqSharedObject>(new ZqIOStat())};
    ZqIORequest brokenReq{&broken, kZqIORequestOutputRecord};
    EXPECT_FALSE(chain->top->Encode(&brokenReq));
    EXPECT_FALSE(chain->top->BeginWrite());
    EXPECT_EQ(chain->bottom->GetWriting(nullptr), 0);

    // This message could be written, but the record already holds an object in the place that was
    // empty in the first record, so Encode must refuse it.
    ZqIOOutputRecord held{nullptr, 0, ZqSharedPtrT<ZqSharedObject>(new ZqIOStat()),
                          ZqSharedPtrT<ZqSharedObject>(Message(1, "").Get())};
    ZqIORequest heldReq{&held, kZqIORequestOutputRecord};
    EXPECT_FALSE(chain->kvx->Encode(&heldReq));
}

TEST_F(ZqIOKVXMessageSerializerTest, ThreeFramesInOneReadGiveFourRecords) {
    const std::string a = Frame(1, "one");
    const std::string b = Frame(2, "two");
    const std::string c = Frame(3, "three");
    bool ok = false;
    // Each frame gives one record with the length of that frame, and the pass ends with an open
    // record of length 0, hence four records for three frames.
    EXPECT_EQ(Feed(a + b + c, &ok),
              (Records{"7:2:" + std::to_string(a.size()) + ":0:1/one",
                       "7:2:" + std::to_string(b.size()) + ":0:2/two",
                       "7:2:" + std::to_string(c.size()) + ":0:3/three", "7:0:0:0:-"}));
    EXPECT_TRUE(ok);
    EXPECT_EQ(chain->kvx->GetCarriedSize(), 0u);
}

TEST_F(ZqIOKVXMessageSerializerTest, FrameSplitAcrossReadsComesOutWhole) {
    const std::string a = Frame(1, "first");
    const std::string b = Frame(2, "second");
    const std::string stream = a + b;
    const Records whole{"7:2:" + std::to_string(a.size()) + ":0:1/first",
                        "7:2:" + std::to_string(b.size()) + ":0:2/second"};
    // Tries each possible cut, including those inside a frame header and the one exactly between
    // the two frames. The same chain serves for all cuts, so each round must end with nothing
    // carried.
    for (std::size_t cut = 1; cut < stream.size(); ++cut) {
        SCOPED_TRACE(cut);
        Records seen;
        for (const std::string& part : {stream.substr(0, cut), stream.substr(cut)}) {
            Records pass = Feed(part);
            // Must be fatal, as back() and end() - 1 need at least one record.
            ASSERT_FALSE(pass.empty());
            EXPECT_EQ(pass.back(), "7:0:0:0:-");  // every pass ends with the open record
            seen.insert(seen.end(), pass.begin(), pass.end() - 1);
        }
        EXPECT_EQ(seen, whole);
        EXPECT_EQ(chain->kvx->GetCarriedSize(), 0u);
    }
    // The first part is carried until the rest arrives.
    EXPECT_EQ(Feed(a.substr(0, 10)), (Records{"7:0:0:0:-"}));
    EXPECT_EQ(chain->kvx->GetCarriedSize(), 10u);
    // The record has the length of the whole frame, the 10 carried bytes included, and not just
    // that of the second part.
    EXPECT_EQ(Feed(a.substr(10)), (Records{whole[0], "7:0:0:0:-"}));
}

TEST_F(ZqIOKVXMessageSerializerTest, GarbageBeforeAFrameBelongsToItsRecord) {
    const std::string a = Frame(4, "after noise");
    // The 5 bytes of noise are added to the length of the record that follows them, so the record
    // lengths still add up to the bytes consumed.
    EXPECT_EQ(Feed("noise" + a),
              (Records{"7:2:" + std::to_string(5 + a.size()) + ":0:4/after noise", "7:0:0:0:-"}));
}

TEST_F(ZqIOKVXMessageSerializerTest, UnknownTypeFailsThePassWithError42) {
    std::string unknown = Frame(5, "x");
    unknown[12] = 99;  // the index of the type id: no such message type
    bool ok = true;
    // The good frame ahead of the unknown one is still delivered. The error lands on the open
    // record, which keeps state 0, and Decode returns false.
    EXPECT_EQ(Feed(Frame(1, "ok") + unknown, &ok),
              (Records{"7:2:" + std::to_string(Frame(1, "ok").size()) + ":0:1/ok",
                       "7:0:0:" + std::to_string(kZqErrorUndecodable) + ":-"}));
    EXPECT_FALSE(ok);

    // The KVX serializer takes records of raw bytes; one already marked as a message must be
    // refused.
    ZqIORecord decoded;
    decoded.type = kZqIORecordMessage;
    EXPECT_FALSE(chain->kvx->Decode(&decoded));
}

TEST_F(ZqIOKVXMessageSerializerTest, FailedReadDropsThePartialFrame) {
    const std::string a = Frame(6, "cut short");
    EXPECT_EQ(Feed(a.substr(0, 12)), (Records{"7:0:0:0:-"}));
    EXPECT_EQ(Feed("", nullptr, kZqErrorNoData),
              (Records{"7:2:0:" + std::to_string(kZqErrorNoData) + ":-"}));
    EXPECT_EQ(chain->kvx->GetCarriedSize(), 0u);
    // The next bytes start afresh.
    EXPECT_EQ(Feed(a),
              (Records{"7:2:" + std::to_string(a.size()) + ":0:6/cut short", "7:0:0:0:-"}));
}

TEST_F(ZqIOKVXMessageSerializerTest, ClientSocketExchangesFrames) {
    IOSide side;
    ASSERT_TRUE(side.started);
    LoopbackPeer peer;
    RecordingEndpoint& endpoint = side.Endpoint();
    // Guards messages, which onInput fills while the test thread reads it.
    std::mutex lock;
    Records messages;
    endpoint.onInput = [&](ZqIORecord* r, bool*) {
        // Open records carry no message and are skipped, so messages counts decoded frames.
        if (static_cast<ZqIOMessageRecord*>(r)->message) {
            std::lock_guard<std::mutex> guard(lock);
            messages.push_back(Describe(r));
        }
    };
    ASSERT_TRUE(side.work.Run([&] {
        ZqSharedPtrT<ZqIODevice> socket =
            side.manager->CreateClientSocket(peer.Address(), manager, archive, false);
        EXPECT_FALSE(endpoint.Attach(socket));
    }));
    ASSERT_TRUE(endpoint.log.WaitFor("open:0:1"));
    const int fd = peer.Accept();
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(side.work.Run(
        [&] { endpoint.Send(ZqSharedPtrT<ZqSharedObject>(Message(214, "login").Get())); }));
    const std::string sent = Frame(214, "login");
    EXPECT_EQ(LoopbackPeer::Read(fd, sent.size()), sent);

    const std::string replies = Frame(0, "welcome") + Frame(7, "quote");
    // The cut at 30 bytes takes no account of where the frames end; both messages must come out
    // whole even if it falls inside one.
    ASSERT_TRUE(LoopbackPeer::Write(fd, replies.substr(0, 30)));
    ASSERT_TRUE(endpoint.log.WaitFor("done"));
    ASSERT_TRUE(LoopbackPeer::Write(fd, replies.substr(30)));
    // The condition takes the lock itself, so the caller must not hold it here: a std::mutex
    // cannot be locked twice by one thread.
    ASSERT_TRUE(endpoint.log.WaitUntil([&] {
        std::lock_guard<std::mutex> guard(lock);
        return messages.size() == 2;
    }));
    {
        std::lock_guard<std::mutex> guard(lock);
        EXPECT_EQ(messages[0],
                  "7:2:" + std::to_string(Frame(0, "welcome").size()) + ":0:0/welcome");
        EXPECT_EQ(messages[1], "7:2:" + std::to_string(Frame(7, "quote").size()) + ":0:7/quote");
    }

    // Bytes no decoder can parse close the link.
    std::string unknown = Frame(5, "x");
    unknown[12] = 99;
    ASSERT_TRUE(LoopbackPeer::Write(fd, unknown));
    ASSERT_TRUE(endpoint.log.WaitFor("close:0"));
    // Counted after the close has been logged: the undecodable frame must have produced exactly
    // one failed record.
    EXPECT_EQ(endpoint.log.Count("input:7:0:0:" + std::to_string(kZqErrorUndecodable)), 1u);
    // Closes while lock and messages, which onInput refers to, are still alive; as locals declared
    // after side, they are destroyed before it.
    side.manager->Close();
}

}  // namespace
}  // namespace ZqL::IO
