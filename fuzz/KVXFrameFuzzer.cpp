// Frame extraction and decoding from arbitrary received bytes. Every decoded
// message must encode again to a frame that decodes to the same bytes.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "client/protocol/KVXMessage.h"
#include "client/protocol/KVXMessageArchive.h"
#include "fuzz/KVXFuzzProtocol.h"

namespace {

using namespace ZqL::KVX;

// Takes every frame whose Tag is odd, so both observer outcomes are reached.
class OddTagTaker final : public KVXRawFrameObserver {
public:
    void OnFrame(ZqL::ZqSharedPtrT<KVXMessage> message, const std::vector<char>& frame,
                 bool& proceed) override {
        // An observer must be given the whole frame, so one shorter than the header plus 12 bytes
        // is a failure.
        if (frame.size() < kKVXFrameHeaderSize + 12) std::abort();
        // An even Tag leaves proceed as the caller set it. Negative odd values count as well,
        // since -1 & 1 is 1.
        if (message->GetHead().GetInt("Tag") & 1) proceed = false;
    }
};

struct Fixture {
    ZqL::ZqSharedPtrT<KVXFieldTypeManager> manager = vexa::fuzz::MakeFuzzProtocol();
    ZqL::ZqSharedPtrT<KVXBinaryMessageArchive> archive{new KVXBinaryMessageArchive()};
};

// Compares two encodings of our own, not the received bytes, so input that decodes but is written
// differently by the archive still passes.
void CheckRoundTrip(Fixture& f, const ZqL::ZqSharedPtrT<KVXMessage>& message) {
    std::vector<char> first;
    {
        // The inner scope ends the writer's life before first is read.
        KVXBufferWriterT<std::vector<char>> writer(&first);
        if (!f.archive->WriteMessage(message, &writer)) std::abort();
    }
    KVXDataBlock input{first.data(), static_cast<std::uint32_t>(first.size()), 0};
    ZqL::ZqSharedPtrT<KVXMessage> again;
    // No observer is passed, so nothing can take the frame and result 0 is the one right outcome.
    if (f.archive->ExtractMessage(again, f.manager.Get(), &input, nullptr) != 0) std::abort();
    if (input.used != first.size()) std::abort();
    std::vector<char> second;
    if (!again->SerializeTo(second) || second != first) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Fixture fixture;
    // The cap of 16777216 bytes also keeps the narrowing of the size to 32 bits below lossless.
    if (size > (1u << 24)) return 0;
    std::vector<char> bytes(data, data + size);
    KVXDataBlock input{bytes.data(), static_cast<std::uint32_t>(bytes.size()), 0};
    OddTagTaker taker;
    // The parity of the length picks the mode: 7 bytes run with the taker, 8 bytes without an
    // observer.
    KVXRawFrameObserver* observer = (size & 1) ? &taker : nullptr;
    while (input.used < input.capacity) {
        const std::uint32_t before = input.used;
        ZqL::ZqSharedPtrT<KVXMessage> message;
        const int result =
            fixture.archive->ExtractMessage(message, fixture.manager.Get(), &input, observer);
        // Every result but 2 must move input.used forward, and 2 leaves the loop below, so the
        // loop always ends.
        if (input.used > input.capacity || (result != 2 && input.used <= before)) std::abort();
        // Result 0 must come with a message, and every other result must leave the pointer null.
        if (result == 0) {
            if (!message) std::abort();
            CheckRoundTrip(fixture, message);
        } else if (message) {
            std::abort();
        }
        if (result == 2) break;
    }
    return 0;
}
