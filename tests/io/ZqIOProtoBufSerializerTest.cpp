/*
 * Pins down how protobuf messages are framed and how the serializer copes with split or malformed
 * input. The length at the front of a frame covers the type name, the '$' and the payload, but not
 * its own digits or the '#'. Chain puts the serializer between the bytes serializer and the output
 * queue, so a test can turn a record into bytes and bytes into records without a device. The last
 * test sends such frames over a real loopback socket.
 */
#include "client/io/ZqIOProtoBufSerializer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestMessages.pb.h"
#include "client/io/ZqAsyncSocket.h"
#include "client/io/ZqIODevice.h"
#include "client/io/ZqIOManager.h"
#include "tests/io/IOTestSupport.h"

namespace ZqL::IO {
namespace {

using test::IOSide;
using test::LoopbackPeer;
using test::RecordingEndpoint;

ZqSharedPtrT<ZqSharedObject> Wrap(google::protobuf::Message* message) {
    return ZqSharedPtrT<ZqSharedObject>(new ZqSharedProtoBuf(message));
}

ZqSharedPtrT<ZqSharedObject> MakeB(int x) {
    auto* b = new a::B();
    b->set_x(x);
    return Wrap(b);
}

ZqSharedPtrT<ZqSharedObject> MakeQuote(const std::string& symbol, double price) {
    auto* q = new a::Quote();
    q->set_symbol(symbol);
    q->set_price(price);
    q->set_volume(1000);
    return Wrap(q);
}

// The frame of `message` as the serializer writes it.
std::string FrameOf(const google::protobuf::Message& message) {
    // Built apart from the serializer, so that it can serve as a check on it. For an a.B with x =
    // 5 the tail is "a.B$" plus the bytes 08 05, 6 in all, and the frame is "6#" plus that tail.
    const std::string tail =
        message.GetDescriptor()->full_name() + "$" + message.SerializeAsString();
    return std::to_string(tail.size()) + "#" + tail;
}

// bytes <- protobuf <- output queue, without a device.
class Chain : public ZqFileDeviceProperty {
public:
    // The queue is appended last and so sits on top. Encode enters there and comes out at the
    // bottom as ranges; Decode goes the other way.
    Chain() {
        AppendSerializer(proto);
        AppendSerializer(ZqSharedPtrT<ZqIOSerializer>(new ZqIOOutputMessageSerializer()));
    }
    int GetDeviceType() override { return kFile; }

    // Queues the record and returns the bytes the transport would write.
    std::string Encode(ZqIOOutputRecord record) {
        ZqIORequest req{&record, kZqIORequestOutputRecord};
        top->Encode(&req);
        if (!top->BeginWrite()) return {};
        ZqIORequest writing;
        bottom->GetWriting(&writing);
        std::string bytes;
        for (const ZqIOBuffer& b : *static_cast<std::vector<ZqIOBuffer>*>(writing.ptr)) {
            bytes.append(static_cast<const char*>(b.data), static_cast<std::size_t>(b.len));
        }
        // The ranges are given up here, so the bytes have to be copied out before this call.
        top->WriteDone();
        return bytes;
    }

    // Feeds one read; the records this read produced go to `out`.
    bool Decode(const std::string& bytes, std::vector<std::string>* out) {
        ZqIORecord read;
        read.type = kZqIORecordRead;
        read.state = kZqIORecordDelivered;
        read.data = bytes.data();
        read.len = static_cast<int>(bytes.size());
        // Drops the records of the last read but must leave the bytes of an unfinished frame, or a
        // frame cut across two reads could never be completed.
        bottom->ClearInput();
        const bool ok = bottom->Decode(&read);
        // The walk also runs after a failed Decode, so a test can check that nothing was listed.
        for (ZqIORecord* r = top->FirstInput(); r != nullptr; r = top->NextInput(r)) {
            auto* record = static_cast<ZqIOMessageRecord*>(r);
            std::string text = std::to_string(r->type) + ":" + std::to_string(r->len) + ":";
            if (auto* held = dynamic_cast<ZqSharedProtoBuf*>(record->message.Get())) {
                text += held->GetMessage()->ShortDebugString();
            }
            out->push_back(text);
        }
        return ok;
    }

    ZqSharedPtrT<ZqIOProtoBufSerializer> proto{new ZqIOProtoBufSerializer()};
};

TEST(ZqIOProtoBufSerializerTest, FrameIsLengthHashNameDollarPayload) {
    ZqSharedPtrT<Chain> chain(new Chain());
    ZqSharedPtrT<ZqSharedObject> b = MakeB(300);  // three bytes: 08 AC 02
    const std::string bytes = chain->Encode({nullptr, 0, {}, b});
    // The length is 4 for "a.B$" plus 3 for the payload; with "7#" in front that makes 9 bytes.
    EXPECT_EQ(bytes, std::string("7#a.B$\x08\xAC\x02", 9));

    ZqSharedPtrT<ZqSharedObject> quote = MakeQuote("IF2406", 3612.4);
    const auto& message = *static_cast<ZqSharedProtoBuf*>(quote.Get())->GetMessage();
    EXPECT_EQ(chain->Encode({nullptr, 0, {}, quote}), FrameOf(message));
}

TEST(ZqIOProtoBufSerializerTest, RecordsThatCannotBeEncodedLeaveNoBytes) {
    ZqSharedPtrT<Chain> chain(new Chain());
    ZqIOOutputRecord held{nullptr, 0, MakeB(1), MakeB(2)};
    ZqIORequest req{&held, kZqIORequestOutputRecord};
    // Asked directly, because Chain::Encode drops the return value.
    EXPECT_FALSE(chain->proto->Encode(&req));  // a holder but no bytes
    ZqSharedPtrT<ZqSharedObject> notProtobuf(new ZqIOStat());
    EXPECT_EQ(chain->Encode({nullptr, 0, {}, notProtobuf}), "");
    ZqIORequest wrongKind{&held, kZqIORequestBuffers};
    EXPECT_FALSE(chain->proto->Encode(&wrongKind));
}

TEST(ZqIOProtoBufSerializerTest, DecodesFramesAcrossReads) {
    ZqSharedPtrT<Chain> chain(new Chain());
    const std::string one = chain->Encode({nullptr, 0, {}, MakeB(1)});
    const std::string two = chain->Encode({nullptr, 0, {}, MakeQuote("cu2407", 78000.5)});
    const std::string three = chain->Encode({nullptr, 0, {}, MakeB(-7)});
    const std::string stream = one + two + three;

    std::vector<std::string> records;
    ASSERT_TRUE(chain->Decode(stream, &records));
    ASSERT_EQ(records.size(), 3u);
    // x = 1 takes two payload bytes, so the tail has 6 and the frame 8, which gives "8:8:x: 1".
    EXPECT_EQ(records[0], "8:" + std::to_string(one.size()) + ":x: 1");
    EXPECT_EQ(records[1].rfind("8:" + std::to_string(two.size()) + ":symbol: \"cu2407\"", 0), 0u);
    EXPECT_EQ(records[2], "8:" + std::to_string(three.size()) + ":x: -7");

    // Cut at every position: the frames come out whole, each exactly once.
    for (std::size_t cut = 1; cut < stream.size(); ++cut) {
        // x = -7 takes 11 payload bytes, so its frame starts with "15#". One cut falls between the
        // 1 and the 5, and the lone 1 must not be taken for the length. The chain is reused, so
        // bytes left over from one round would spoil the next.
        SCOPED_TRACE(cut);
        std::vector<std::string> seen;
        ASSERT_TRUE(chain->Decode(stream.substr(0, cut), &seen));
        ASSERT_TRUE(chain->Decode(stream.substr(cut), &seen));
        EXPECT_EQ(seen, records);
    }

    // Nine bytes announced, five there: nothing is taken until the rest comes.
    std::vector<std::string> partial;
    // The varint 80 80 80 01 has a single bit set, at position 21, so x is 2097152.
    const std::string nine("9#a.B$\x08\x80\x80\x80\x01", 11);
    ASSERT_TRUE(chain->Decode(nine.substr(0, 7), &partial));
    EXPECT_TRUE(partial.empty());
    ASSERT_TRUE(chain->Decode(nine.substr(7), &partial));
    EXPECT_EQ(partial, (std::vector<std::string>{"8:11:x: 2097152"}));
}

TEST(ZqIOProtoBufSerializerTest, MalformedFramesFailThePass) {
    // An unfinished frame makes Decode return true and wait for more. These inputs cannot become a
    // frame whatever follows, so it must return false.
    const std::string cases[] = {
        "x#a.B$",                      // the length is not a number
        "-4#a.B$",                     // nor a negative one
        "0#",                          // no type name
        "5#a.Bxy",                     // no '$' inside the frame
        "4#a.Bx$",                     // ... even when one follows it
        "4#a.C$",                      // unknown type
        std::string("5#a.B$\xFF", 8),  // payload that does not parse
        "99999999999#",                // length out of range
        "16777217#a.B$",               // longer than a frame may be
        std::string(20, '7'),          // no '#' where the length must end
    };
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(bytes);
        // A new chain for each case keeps bytes left by a failed pass out of the next one.
        ZqSharedPtrT<Chain> chain(new Chain());
        std::vector<std::string> records;
        EXPECT_FALSE(chain->Decode(bytes, &records));
        EXPECT_TRUE(records.empty());
    }
    ZqSharedPtrT<Chain> chain(new Chain());
    ZqIORecord decoded;
    decoded.type = kZqIORecordMessage;
    EXPECT_FALSE(chain->proto->Decode(&decoded));
}

TEST(ZqIOProtoBufSerializerTest, SocketCarriesProtobufFrames) {
    IOSide io;
    ASSERT_TRUE(io.started);
    LoopbackPeer peer;
    RecordingEndpoint& endpoint = io.Endpoint();
    ASSERT_TRUE(io.work.Run(
        [&] { endpoint.Attach(io.manager->CreateProtoBufClientSocket(peer.Address(), false)); }));
    ASSERT_TRUE(endpoint.log.WaitFor("open:0:1"));
    const int fd = peer.Accept();
    ASSERT_GE(fd, 0);

    ZqSharedPtrT<ZqSharedObject> quote = MakeQuote("IF2406", 3600);
    const std::string frame = FrameOf(*static_cast<ZqSharedProtoBuf*>(quote.Get())->GetMessage());
    ASSERT_TRUE(io.work.Run([&] { endpoint.Send(quote); }));
    EXPECT_EQ(LoopbackPeer::Read(fd, frame.size()), frame);

    a::B five;
    five.set_x(5);
    const std::string reply = "4#a.B$" + FrameOf(five);  // an empty a.B, then x = 5
    // This write ends inside the reply, after "4#", and the next one brings the rest. Three inputs
    // must come out: the quote, the empty a.B and the one with x = 5.
    ASSERT_TRUE(LoopbackPeer::Write(fd, frame + reply.substr(0, 2)));
    ASSERT_TRUE(LoopbackPeer::Write(fd, reply.substr(2)));
    ASSERT_TRUE(endpoint.log.WaitForPrefix("input:8:", 3));
    ASSERT_TRUE(LoopbackPeer::Write(fd, "4#a.C$"));  // unknown: the socket closes
    ASSERT_TRUE(endpoint.log.WaitFor("close:0"));
    // Lets the dispatcher finish what was already queued, so that a second close would be in the
    // log before the count.
    ASSERT_TRUE(io.work.Run([] {}));
    EXPECT_EQ(endpoint.log.Count("close:0"), 1u);
    io.manager->Close();
}

}  // namespace
}  // namespace ZqL::IO
