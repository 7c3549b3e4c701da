/*
 * Drives the device layer, its serializer chain and the device list by hand on the test thread,
 * with no socket or file behind them. A fake device notes what is asked of it: StartWrite joins
 * the chain's current ranges into one string, StartRead and Close count. The test then plays the
 * transport, feeding bytes with Deliver and completions with HandleEvent, and compares the
 * endpoint's log with the expected events. Deliver has to run before the read event that hands out
 * its records.
 */
#include "client/io/ZqIODevice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/foundation/ZqIOError.h"
#include "client/io/ZqIOManager.h"
#include "client/io/ZqIOProtoBufSerializer.h"
#include "tests/io/IOTestSupport.h"

namespace ZqL::IO {
namespace {

using test::RecordingEndpoint;

class TestProperty : public ZqFileDeviceProperty {
public:
    int GetDeviceType() override { return kFile; }
};

// A file-like device without a transport: the test completes its writes and
// reads by hand, on the test thread, as the dispatcher would.
class FakeDevice : public ZqIOFileDevice {
public:
    using ZqIOFileDevice::ZqIOFileDevice;

    boost::system::error_code Open() override {
        ++opens;
        return openResult;
    }
    bool Close() override {
        ++closes;
        if (onClose) onClose(this);
        return true;
    }
    // Keeps the whole write as one string, so records that leave together show as one entry. The
    // write stays in flight until the test sends IOEventWritten.
    void StartWrite() override {
        ZqIORequest req;
        GetSerializer()->bottom->GetWriting(&req);
        std::string bytes;
        for (const ZqIOBuffer& b : *static_cast<std::vector<ZqIOBuffer>*>(req.ptr)) {
            bytes.append(static_cast<const char*>(b.data), static_cast<std::size_t>(b.len));
        }
        writes.push_back(bytes);
    }
    void StartRead() override { ++readsStarted; }

    // One completed read, decoded as the transport would on an IO thread.
    bool Deliver(const std::string& bytes) {
        // The record borrows the caller's bytes, which for a literal are a temporary string. They
        // are gone by the time IOEventRead is handled, so what the handler gets must not lean on
        // them.
        ZqIORecord record;
        record.type = kZqIORecordRead;
        record.state = kZqIORecordDelivered;
        record.data = bytes.data();
        record.len = static_cast<int>(bytes.size());
        // Drops the records of the previous read, or the handler would be given them again.
        GetSerializer()->bottom->ClearInput();
        return GetSerializer()->bottom->Decode(&record);
    }

    bool CanStartWrite() override { return canWrite; }

    boost::system::error_code openResult;
    bool canWrite = true;
    int opens = 0;
    int closes = 0;
    int readsStarted = 0;
    std::vector<std::string> writes;
    std::function<void(FakeDevice*)> onClose;
};

class ZqIODeviceTest : public testing::Test {
protected:
    // Serializers are appended upward from the bytes serializer, so the output queue goes in last
    // to end up on top, where sent records enter. A message serializer, if given, sits between the
    // two.
    ZqSharedPtrT<FakeDevice> MakeDevice(ZqSharedPtrT<ZqIOSerializer> message = {}) {
        ZqSharedPtrT<TestProperty> property(new TestProperty());
        if (message) property->AppendSerializer(message);
        property->AppendSerializer(ZqSharedPtrT<ZqIOSerializer>(new ZqIOOutputMessageSerializer()));
        return ZqSharedPtrT<FakeDevice>(new FakeDevice(manager, property));
    }

    ZqSharedPtrT<ZqIOManager> manager{new ZqIOManager()};
    RecordingEndpoint handler;
};

using Events = std::vector<std::string>;

// Each count travels up the parent links: one read of 100 bytes on the socket must show as 100
// bytes and one read on all three levels.
TEST(ZqIOStatTest, CountsReachEveryAncestor) {
    ZqSharedPtrT<ZqIOStat> total(new ZqIOStat(ZqIOStat::kTotal));
    ZqSharedPtrT<ZqIOStat> clients(new ZqIOStat(ZqIOStat::kClients));
    ZqIOStat socket(ZqIOStat::kSocket);
    clients->SetParent(total);
    socket.SetParent(clients);
    socket.AddRead(100);
    socket.AddWritten(7);
    socket.CountOpen();
    socket.CountClose();
    for (ZqIOStat* s : {&socket, clients.Get(), total.Get()}) {
        SCOPED_TRACE(s->GetKind());
        EXPECT_EQ(s->GetBytesRead(), 100u);
        EXPECT_EQ(s->GetReads(), 1u);
        EXPECT_EQ(s->GetBytesWritten(), 7u);
        EXPECT_EQ(s->GetWrites(), 1u);
        EXPECT_EQ(s->GetOpened(), 1u);
        EXPECT_EQ(s->GetClosed(), 1u);
    }
    // Clears this level alone: the total above keeps its 100 bytes and the socket below keeps its
    // parent.
    clients->Reset();
    EXPECT_EQ(clients->GetBytesRead(), 0u);
    EXPECT_EQ(total->GetBytesRead(), 100u);
    EXPECT_EQ(socket.GetParent().Get(), clients.Get());
}

// next leads down towards the bytes serializer and prev leads up, with null at both ends.
TEST_F(ZqIODeviceTest, ChainReadsBytesThenAppendedSerializersBottomToTop) {
    ZqSharedPtrT<ZqIOSerializer> middle(new ZqIOProtoBufSerializer());
    ZqSharedPtrT<FakeDevice> device = MakeDevice(middle);
    ZqFileDeviceProperty* chain = device->GetSerializer();
    ASSERT_NE(dynamic_cast<ZqIOBytesSerializer*>(chain->bottom), nullptr);
    ASSERT_NE(dynamic_cast<ZqIOOutputMessageSerializer*>(chain->top.Get()), nullptr);
    EXPECT_EQ(chain->top->next.Get(), middle.Get());
    EXPECT_EQ(middle->next.Get(), chain->bottom);
    EXPECT_EQ(chain->bottom->next.Get(), nullptr);
    EXPECT_EQ(chain->bottom->prev, middle.Get());
    EXPECT_EQ(middle->prev, chain->top.Get());
    EXPECT_EQ(chain->top->prev, nullptr);
}

TEST(ZqIOBytesSerializerTest, EdgeCases) {
    ZqIOBytesSerializer bytes;
    ZqIOOutputRecord empty{"x", 0, {}, {}};
    ZqIORequest req{&empty, kZqIORequestOutputRecord};
    EXPECT_FALSE(bytes.Encode(&req));
    EXPECT_FALSE(bytes.BeginWrite());
    EXPECT_EQ(bytes.GetWriting(nullptr), 0);

    // Given no request to fill, GetWriting just reports the number of ranges being written: 2
    // here, not the 5 bytes in them.
    std::vector<ZqIOBuffer> ranges{{"abc", 3}, {"de", 2}};
    ZqIORequest list{&ranges, kZqIORequestBuffers};
    EXPECT_TRUE(bytes.Encode(&list));
    EXPECT_TRUE(bytes.BeginWrite());
    EXPECT_EQ(bytes.GetWriting(nullptr), 2);
    ZqIORequest out;
    EXPECT_EQ(bytes.GetWriting(&out), 2);
    EXPECT_EQ(out.kind, kZqIORequestBuffers);
    bytes.WriteDone();
    EXPECT_EQ(bytes.GetWriting(nullptr), 0);

    // A message record is accepted but adds no input. A read is listed, with this serializer as
    // its source.
    ZqIORecord message;
    message.type = kZqIORecordMessage;
    EXPECT_TRUE(bytes.Decode(&message));
    EXPECT_EQ(bytes.FirstInput(), nullptr);
    ZqIORecord read;
    read.type = kZqIORecordRead;
    read.state = kZqIORecordDelivered;
    read.data = "xyz";
    read.len = 3;
    EXPECT_TRUE(bytes.Decode(&read));
    ZqIORecord* first = bytes.FirstInput();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->source, &bytes);
    EXPECT_EQ(first->len, 3);
    EXPECT_EQ(bytes.NextInput(first), nullptr);
    EXPECT_EQ(bytes.NextInput(&read), nullptr);
}

TEST_F(ZqIODeviceTest, OneWriteInFlightAndOnSentPerRecordInOrder) {
    ZqSharedPtrT<FakeDevice> device = MakeDevice();
    ASSERT_FALSE(handler.Attach(device));
    EXPECT_EQ(device->opens, 1);

    EXPECT_TRUE(handler.Send("first", 5));
    EXPECT_TRUE(handler.Send("second", 6));  // a write is in flight: it waits
    EXPECT_TRUE(handler.Send("third", 5));
    EXPECT_EQ(device->writes, (Events{"first"}));

    // Completing the first write starts the next one within the same call.
    device->HandleEvent(IOEventWritten);
    EXPECT_EQ(device->writes, (Events{"first", "secondthird"}));  // the waiting ones leave together
    // One completion now covers two records, yet each gets its own sent event, 6 and then 5. idle
    // comes once, after both.
    device->HandleEvent(IOEventWritten);
    EXPECT_EQ(handler.log.Events(), (Events{"sent:5", "sent:6", "sent:5", "idle"}));
    EXPECT_EQ(device->writes.size(), 2u);

    EXPECT_TRUE(handler.TryWrite());  // nothing queued: idle once more, nothing started
    EXPECT_EQ(handler.log.Count("idle"), 2u);
    EXPECT_EQ(device->writes.size(), 2u);
}

// A false from Send does not mean that the record is lost: both stay queued and leave in one
// write, in the order sent.
TEST_F(ZqIODeviceTest, RecordsWaitWhileNoWriteCanStart) {
    ZqSharedPtrT<FakeDevice> device = MakeDevice();
    EXPECT_FALSE(device->Send("early", 5));  // no handler: queued, nothing started
    ASSERT_FALSE(handler.Attach(device));
    device->canWrite = false;
    EXPECT_FALSE(handler.Send("late", 4));
    EXPECT_TRUE(device->writes.empty());
    device->canWrite = true;
    EXPECT_TRUE(handler.TryWrite());
    EXPECT_EQ(device->writes, (Events{"earlylate"}));
}

TEST_F(ZqIODeviceTest, FailedOrOrphanedWritesNeverStayInFlight) {
    ZqSharedPtrT<FakeDevice> device = MakeDevice();
    ASSERT_FALSE(handler.Attach(device));
    ASSERT_TRUE(handler.Send("lost", 4));
    // The handler goes away while the write is in flight.
    handler.Detach();
    // With no handler left to tell, the completion must still end the write. Otherwise "again"
    // below would wait behind "lost" and never reach writes.
    device->HandleEvent(IOEventWritten);
    EXPECT_EQ(handler.log.Count("sent:4"), 0u);

    RecordingEndpoint next;
    ASSERT_FALSE(next.Attach(device));
    ASSERT_TRUE(next.Send("again", 5));
    EXPECT_EQ(device->writes, (Events{"lost", "again"}));
}

TEST_F(ZqIODeviceTest, ReadPathHandsEveryRecordThenRearmsOnce) {
    // The protobuf serializer lists one record per frame: three frames, three records.
    ZqSharedPtrT<FakeDevice> device =
        MakeDevice(ZqSharedPtrT<ZqIOSerializer>(new ZqIOProtoBufSerializer()));
    ASSERT_FALSE(handler.Attach(device));
    handler.StartReadOnce();
    handler.StartReadOnce();  // one read at a time
    EXPECT_EQ(device->readsStarted, 1);
    // Each frame is 6 bytes long, "4#" and the four bytes "a.B$" it announces. That is the 6 in
    // the input events.
    ASSERT_TRUE(device->Deliver("4#a.B$4#a.B$4#a.B$"));
    device->HandleEvent(IOEventRead);
    EXPECT_EQ(handler.log.Events(),
              (Events{"input:8:0:6:0", "input:8:0:6:0", "input:8:0:6:0", "done"}));
    EXPECT_EQ(device->readsStarted, 2);

    // One of the four announced bytes is there, so Decode succeeds but lists nothing. The event
    // must still arm a new read, or the rest could not arrive. The five events are three inputs
    // and two dones.
    ASSERT_TRUE(device->Deliver("4#a"));  // no complete frame: no record
    device->HandleEvent(IOEventRead);
    EXPECT_EQ(handler.log.Count("done"), 2u);
    EXPECT_EQ(handler.log.Events().size(), 5u);
    EXPECT_EQ(device->readsStarted, 3);
}

// Two records are ready when the handler detaches in its first callback. The loop has to notice
// before going on: neither the second input nor done may reach the handler.
TEST_F(ZqIODeviceTest, HandlerDetachingInsideOnInputGetsNoMoreRecords) {
    ZqSharedPtrT<FakeDevice> device =
        MakeDevice(ZqSharedPtrT<ZqIOSerializer>(new ZqIOProtoBufSerializer()));
    ASSERT_FALSE(handler.Attach(device));
    handler.onInput = [&](ZqIORecord*, bool*) { handler.Detach(); };
    ASSERT_TRUE(device->Deliver("4#a.B$4#a.B$"));
    device->HandleEvent(IOEventRead);
    EXPECT_EQ(handler.log.Events(), (Events{"input:8:0:6:0"}));
    EXPECT_EQ(device->closes, 1);
}

TEST_F(ZqIODeviceTest, AttachOnceCloseOnce) {
    ZqSharedPtrT<FakeDevice> device = MakeDevice();
    EXPECT_EQ(handler.Attach({}).value(), kZqErrorInvalidArgument);
    device->openResult = ZqMakeError(5);
    // A failed open is reported but does not undo the attach. The handler keeps this device, so a
    // second one is refused.
    EXPECT_EQ(handler.Attach(device).value(), 5);  // the device's own open result
    EXPECT_EQ(handler.Attach(MakeDevice()).value(), kZqErrorInvalidArgument);
    EXPECT_EQ(device->GetHandler(), &handler);
    EXPECT_TRUE(handler.Close());
    // The second call also returns true but does not reach the device again.
    EXPECT_TRUE(handler.Close());
    EXPECT_EQ(device->closes, 1);

    {
        RecordingEndpoint shortLived;
        ZqSharedPtrT<FakeDevice> other = MakeDevice();
        ASSERT_FALSE(shortLived.Attach(other));
        // Keeps the device alive past its handler, so that it can be asked about it afterwards.
        device = other;
    }
    EXPECT_EQ(device->GetHandler(), nullptr);  // a destroyed handler is forgotten
}

// A device carries its own place in the list, -1 when it is in none, so Remove must also update
// the entry it moves. With a, b and c at 0, 1 and 2, removing b brings c from 2 to 1: no gap is
// left, but the order may change.
TEST_F(ZqIODeviceTest, DeviceListRemovesBySwappingTheLastEntryIn) {
    ZqEndpointDeviceList list;
    ZqSharedPtrT<FakeDevice> a = MakeDevice();
    EXPECT_FALSE(list.Add(a));  // the manager is not open
    ASSERT_TRUE(manager->Open(nullptr, 0, false, 0));
    ZqSharedPtrT<FakeDevice> b = MakeDevice();
    ZqSharedPtrT<FakeDevice> c = MakeDevice();
    ASSERT_TRUE(list.Add(a));
    ASSERT_TRUE(list.Add(b));
    ASSERT_TRUE(list.Add(c));
    EXPECT_EQ(c->GetIndex(), 2);

    list.Remove(b.Get());
    EXPECT_EQ(list.Size(), 2u);
    EXPECT_EQ(b->GetIndex(), -1);
    EXPECT_EQ(c->GetIndex(), 1);
    EXPECT_EQ(list.GetAt(1).Get(), c.Get());
    EXPECT_EQ(list.GetAt(2).Get(), nullptr);
    list.Remove(b.Get());  // not listed: nothing changes
    EXPECT_EQ(list.Size(), 2u);

    // The manager's close asks each device of its own list to close; these
    // leave the list at once, so the close completes on this thread.
    for (const auto& d : {a, c}) list.Remove(d.Get());
    for (const auto& d : {a, c}) {
        // The device comes in as self, since capturing d would make it hold a shared pointer to
        // itself. Leaving the list inside Close lets the manager find it empty and finish.
        d->onClose = [this](FakeDevice* self) { manager->GetDevices().Remove(self); };
        ASSERT_TRUE(manager->GetDevices().Add(d));
    }
    manager->Close();
    EXPECT_EQ(a->closes, 1);
    EXPECT_EQ(c->closes, 1);
    EXPECT_EQ(manager->GetState(), ZqIOManager::kClosed);
    EXPECT_EQ(manager->GetDevices().Size(), 0u);
}

}  // namespace
}  // namespace ZqL::IO
