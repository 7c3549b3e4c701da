// One order-placement request (the common request head and twelve body
// fields) encoded and decoded as a KVX frame and as the same data in a
// protobuf message; a memcpy of the frame's bytes is the floor.

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "OrderRequest.pb.h"
#include "client/foundation/ZqBuffer.h"
#include "client/protocol/KVXMessage.h"
#include "client/protocol/KVXMessageArchive.h"
#include "client/protocol/RequestBuilder.h"

namespace {

using namespace ZqL::KVX;

// The defaults are the sample order itself. The text members point at string literals, so an Order
// owns nothing and copying one copies only pointers. A new field has to be added here, in the KVX
// schema, in Build and in BuildProto, or the two formats no longer carry the same data.
struct Order {
    std::int32_t tag = 104;
    const char* account = "ACC0012345";
    const char* sessionId = "SESSIONID-ABCDEF-0123";
    const char* exchange = "HKFE";
    const char* contract = "HSIZ4";
    std::int32_t side = 1;
    std::int32_t quantity = 5;
    double price = 17234.5;
    std::int32_t orderType = 2;
    std::int32_t validity = 0;
    std::int64_t expiryDate = 20241231;
    double stopPrice = 0;
    const char* reference = "ref-000123";
    std::int64_t clientOrderId = 9876543210;
};

// Every member has a default initializer, which is what lets a const object be declared without a
// value. It lives for the whole run, so addresses taken of its members stay valid.
const Order kOrder;

// Registers the message layout once in its constructor; Build, Encode, Decode and Frame are const
// and work from that layout. Fields are set by index, so the numbers in the constructor and those
// in Build must agree in both position and type.
class KVXSide {
public:
    KVXSide() : manager_(new KVXFieldTypeManager()), archive_(new KVXBinaryMessageArchive()) {
        KVXProtocol* p = manager_->AddProtocol("Trade", 17);
        KVXMapFieldType* head = p->CreateStructType(1, "Head", 0);
        head->AddIntField(0, "Tag");
        head->AddStringField(1, "Reserved1");
        head->AddStringField(2, "AcctNo");
        head->AddStringField(3, "Reserved3");
        head->AddIntField(4, "Reserved4");
        head->AddStringField(5, "Flags");
        head->AddStringField(6, "SessionID");
        KVXMapFieldType* body = p->CreateStructType(2, "OrderBody", 0);
        body->AddStringField(0, "Account");
        body->AddStringField(1, "Exchange");
        body->AddStringField(2, "Contract");
        body->AddIntField(3, "Side");
        body->AddIntField(4, "Quantity");
        body->AddDoubleField(5, "Price");
        body->AddIntField(6, "OrderType");
        body->AddIntField(7, "Validity");
        body->AddInt64Field(8, "ExpiryDate");
        body->AddDoubleField(9, "StopPrice");
        body->AddStringField(10, "Reference");
        body->AddInt64Field(11, "ClientOrderId");
        // The head and body types must exist before this step, which joins them into the message
        // type that Build creates its messages from.
        type_ = p->CreateMessageType(21, "InputOrder", 0);
        type_->SetHeadBody(head, body);
    }

    // What a request builder does: a new message, head and body set by index.
    ZqL::ZqSharedPtrT<KVXMessage> Build(const Order& o) const {
        ZqL::ZqSharedPtrT<KVXMessage> m = type_->CreateMessage();
        KVXStructRef head = m->GetHead();
        KVXFillRequestHead(head, {1, o.account, o.sessionId});
        // Set after the fill, so index 0 ends up as the order's own tag, 104 for kOrder, whatever
        // the fill put there.
        head.SetIntFieldAt(0, o.tag);
        // The body is reached through the root, as the struct at index 1, while the head has its
        // own accessor.
        KVXStructRef body = m->GetRoot().GetStructAt(1);
        body.SetTextFieldAt(0, o.account);
        body.SetTextFieldAt(1, o.exchange);
        body.SetTextFieldAt(2, o.contract);
        body.SetIntFieldAt(3, o.side);
        body.SetIntFieldAt(4, o.quantity);
        // Doubles and 64-bit integers are passed by address, 32-bit integers by value. The
        // addresses point into the caller's order, here always kOrder.
        body.SetDoubleFieldAt(5, &o.price);
        body.SetIntFieldAt(6, o.orderType);
        body.SetIntFieldAt(7, o.validity);
        body.SetInt64FieldAt(8, &o.expiryDate);
        body.SetDoubleFieldAt(9, &o.stopPrice);
        body.SetTextFieldAt(10, o.reference);
        // Needs the 64-bit field: the sample id 9876543210 is above 4294967295, the largest
        // unsigned 32-bit value.
        body.SetInt64FieldAt(11, &o.clientOrderId);
        return m;
    }

    // The writer works on the caller's buffer, so the caller chooses between a new buffer for each
    // frame and one that is reused with its size set back to 0.
    bool Encode(const ZqL::ZqSharedPtrT<KVXMessage>& m, ZqL::ZqDynBuffer& out) const {
        KVXBufferWriterT<ZqL::ZqDynBuffer> writer(&out);
        return archive_->WriteMessage(m, &writer);
    }

    // Returns the archive's code, where 0 means success to the caller below; the message comes
    // back through `out`.
    int Decode(const std::vector<char>& frame, ZqL::ZqSharedPtrT<KVXMessage>& out) const {
        // The block borrows the frame's bytes without copying them, and its plain char pointer is
        // why the const is cast away. It is made anew on each call, so nothing carries over from
        // an earlier extraction.
        KVXDataBlock input{const_cast<char*>(frame.data()),
                           static_cast<std::uint32_t>(frame.size()), 0};
        return archive_->ExtractMessage(out, manager_.Get(), &input, nullptr);
    }

    // Copies the bytes out because the buffer ends with this function. The result is the input for
    // decoding and for memcpy, and its length gives the KVX throughput figures.
    std::vector<char> Frame() const {
        ZqL::ZqDynBuffer buffer;
        Encode(Build(kOrder), buffer);
        return std::vector<char>(buffer.data, buffer.data + buffer.size);
    }

private:
    ZqL::ZqSharedPtrT<KVXFieldTypeManager> manager_;
    ZqL::ZqSharedPtrT<KVXBinaryMessageArchive> archive_;
    // A plain pointer obtained through manager_'s protocol; this class never deletes it.
    KVXMessageType* type_;
};

const KVXSide& Kvx() {
    // Built on the first call and shared by the KVX benchmarks, so the schema is not registered
    // again for each message.
    static const KVXSide side;
    return side;
}

// Fills the same seven head fields and twelve body fields as the KVX schema, with the unused head
// fields set to empty text or zero. Setters overwrite, so filling the same message again gives the
// same content.
void BuildProto(const Order& o, vexa::bench::OrderRequest& r) {
    auto* head = r.mutable_head();
    head->set_account(o.account);
    head->set_flags("");
    head->set_reserved1("");
    head->set_reserved3("");
    head->set_reserved4(0);
    head->set_session_id(o.sessionId);
    head->set_tag(o.tag);
    auto* body = r.mutable_body();
    body->set_account(o.account);
    body->set_exchange(o.exchange);
    body->set_contract(o.contract);
    body->set_side(o.side);
    body->set_quantity(o.quantity);
    body->set_price(o.price);
    body->set_order_type(o.orderType);
    body->set_validity(o.validity);
    body->set_expiry_date(o.expiryDate);
    body->set_stop_price(o.stopPrice);
    body->set_reference(o.reference);
    body->set_client_order_id(o.clientOrderId);
}

std::string ProtoBytes() {
    vexa::bench::OrderRequest r;
    BuildProto(kOrder, r);
    return r.SerializeAsString();
}

// ---- encoding: a built message to bytes ----

void BM_KVX_Encode(benchmark::State& state) {
    // Built before the loop, so only the encoding is timed.
    const auto message = Kvx().Build(kOrder);
    for (auto _ : state) {
        ZqL::ZqDynBuffer buffer;  // a new buffer per frame, as the serializer does
        Kvx().Encode(message, buffer);
        benchmark::DoNotOptimize(buffer.data);
    }
    // The loop's buffer is gone by now, so the frame length comes from one more encoding, outside
    // the timing.
    state.SetBytesProcessed(state.iterations() * Kvx().Frame().size());
}

void BM_KVX_EncodeReusedBuffer(benchmark::State& state) {
    const auto message = Kvx().Build(kOrder);
    ZqL::ZqDynBuffer buffer;
    for (auto _ : state) {
        // Without this reset the size would not start from zero on each pass, and the size read
        // after the loop stands for one frame.
        buffer.size = 0;
        Kvx().Encode(message, buffer);
        benchmark::DoNotOptimize(buffer.data);
    }
    state.SetBytesProcessed(state.iterations() * buffer.size);
}

void BM_Proto_Encode(benchmark::State& state) {
    vexa::bench::OrderRequest r;
    BuildProto(kOrder, r);
    for (auto _ : state) {
        std::string out;
        r.SerializeToString(&out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * ProtoBytes().size());
}

void BM_Proto_EncodeReusedBuffer(benchmark::State& state) {
    vexa::bench::OrderRequest r;
    BuildProto(kOrder, r);
    std::string out;
    for (auto _ : state) {
        // SerializeToString replaces the old content, and the string keeps its capacity, so later
        // passes need not grow it.
        r.SerializeToString(&out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * out.size());
}

// ---- decoding: bytes to a new message ----

void BM_KVX_Decode(benchmark::State& state) {
    const std::vector<char> frame = Kvx().Frame();
    for (auto _ : state) {
        // Declared inside the loop, so releasing the decoded message is timed along with making
        // it.
        ZqL::ZqSharedPtrT<KVXMessage> message;
        // SkipWithError does not leave the loop body: the rest of this pass still runs, and the
        // loop ends at its next check.
        if (Kvx().Decode(frame, message) != 0) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(message.Get());
    }
    state.SetBytesProcessed(state.iterations() * frame.size());
}

void BM_Proto_Decode(benchmark::State& state) {
    const std::string bytes = ProtoBytes();
    for (auto _ : state) {
        vexa::bench::OrderRequest r;  // a new message per frame, as KVX makes one
        if (!r.ParseFromArray(bytes.data(), static_cast<int>(bytes.size()))) {
            state.SkipWithError("parse failed");
        }
        benchmark::DoNotOptimize(&r);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void BM_Proto_DecodeReusedMessage(benchmark::State& state) {
    const std::string bytes = ProtoBytes();
    vexa::bench::OrderRequest r;
    for (auto _ : state) {
        // ParseFromArray clears the message before reading, so fields do not pile up over the
        // passes, while memory the message already holds can be used again.
        if (!r.ParseFromArray(bytes.data(), static_cast<int>(bytes.size()))) {
            state.SkipWithError("parse failed");
        }
        benchmark::DoNotOptimize(&r);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

// ---- a request builder's whole path: make, fill, encode ----

void BM_KVX_BuildAndEncode(benchmark::State& state) {
    for (auto _ : state) {
        ZqL::ZqDynBuffer buffer;
        // The built message is a temporary that lives until this statement ends, so Encode can
        // take it by reference and its release falls within the timed pass.
        Kvx().Encode(Kvx().Build(kOrder), buffer);
        benchmark::DoNotOptimize(buffer.data);
    }
}

void BM_Proto_BuildAndEncode(benchmark::State& state) {
    for (auto _ : state) {
        vexa::bench::OrderRequest r;
        BuildProto(kOrder, r);
        std::string out;
        r.SerializeToString(&out);
        benchmark::DoNotOptimize(out.data());
    }
}

// ---- the floor ----

void BM_Memcpy_Frame(benchmark::State& state) {
    const std::vector<char> frame = Kvx().Frame();
    // Sized before the loop, so the floor contains no allocation.
    std::vector<char> copy(frame.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(frame.data());
        std::memcpy(copy.data(), frame.data(), frame.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * frame.size());
}

// Benchmarks run in the order registered here, which puts each KVX result next to its protobuf
// counterpart.
BENCHMARK(BM_KVX_Encode);
BENCHMARK(BM_Proto_Encode);
BENCHMARK(BM_KVX_EncodeReusedBuffer);
BENCHMARK(BM_Proto_EncodeReusedBuffer);
BENCHMARK(BM_KVX_Decode);
BENCHMARK(BM_Proto_Decode);
BENCHMARK(BM_Proto_DecodeReusedMessage);
BENCHMARK(BM_KVX_BuildAndEncode);
BENCHMARK(BM_Proto_BuildAndEncode);
BENCHMARK(BM_Memcpy_Frame);

}  // namespace
