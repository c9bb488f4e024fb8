// The messages of a split transfer from the agent: blocks of a large packet,
// put back together by the assembler manager, and the acknowledgements the
// agent's assembler sends for our own splits.
//
// Input: records, each a byte (even: a block for the assembler manager, odd:
// an acknowledgement for the splitter) and the message.

#include "FuzzTarget.h"
#include "noxautils/security/VuCRC32.h"
#include "viewer/codec/PacketAssembler.h"
#include "viewer/codec/PacketSplitter.h"

namespace {

using noxa::ByteView;
using noxa::Bytes;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The assemblers' time-outs run on the shared main queue.
    fuzz::mainQueue();
    fuzz::Input input(data, size);
    // Small limits, so that inputs reach the refusals at the limits too.
    auto assemblers = std::make_unique<viewer::PacketAssemblerManager>(viewer::AssemblyLimits{4, 4096});
    // Whole packets and answers are read through, as their receivers would.
    uint32_t sum = 0;
    assemblers->setOnPacketAvailable([&sum](uint32_t, ByteView packet) { sum += noxa::VuCRC32::CRC32(packet); });
    assemblers->setOnNewBlockProcessed([&sum](ByteView ack) { sum += noxa::VuCRC32::CRC32(ack); });
    viewer::PacketSplitter splitter;
    while (!input.empty()) {
        const bool ack = (input.byte() & 1) != 0;
        const ByteView message = input.record();
        if (ack) {
            splitter.HandlePacketFromAssembler(message);
        } else {
            assemblers->HandleNewBlock(message);
        }
        assemblers->GetProgress();
    }
    assemblers.reset();
    fuzz::mainQueue().drain();
    return 0;
}

std::vector<fuzz::Seed> fuzz::seeds() {
    fuzz::mainQueue();
    struct Packet {
        const char* name;
        uint32_t type;
        size_t size;
        uint32_t blockSize;
    };
    const Packet packets[] = {
        {"one-block", 52, 20, 64},
        {"four-blocks", 318, 100, 32},
        {"six-blocks-last-short", 1, 300, 56},
    };
    std::vector<fuzz::Seed> result;
    fuzz::Records interleaved;
    for (const Packet& packet : packets) {
        Bytes payload(packet.size);
        for (size_t i = 0; i < payload.size(); ++i) payload[i] = uint8_t(i * 7 + packet.type);
        // The blocks as our splitter cuts them, each answered by a real
        // assembler so that the split goes on past its window.
        fuzz::Records blocks;
        viewer::PacketSplitter splitter;
        viewer::PacketAssembler assembler({}, [&](ByteView answer) {
            blocks.byte(1).record(answer);
            interleaved.byte(1).record(answer);
            splitter.HandlePacketFromAssembler(answer);
        });
        splitter.setOnNewBlockAvailable([&](ByteView block, bool&) {
            blocks.byte(0).record(block);
            interleaved.byte(0).record(block);
            assembler.HandleNewBlock(block);
        });
        splitter.Add(packet.type, payload, packet.blockSize, false);
        result.push_back({packet.name, blocks.take()});
    }
    result.push_back({"three-splits-in-a-row", interleaved.take()});
    return result;
}
