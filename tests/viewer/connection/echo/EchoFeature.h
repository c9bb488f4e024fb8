#pragma once

#include <memory>

#include "viewer/feature/PacketRoutes.h"
#include "viewer/feature/PacketSender.h"

namespace fixtures {

// A feature as small as one can be, built as its own library against the
// feature interfaces alone: it registers two packet types of its own and
// answers each packet with its bytes reversed, under the next type.
class EchoFeature final : public viewer::PacketReceiver {
public:
    static constexpr uint32_t kAsk = 0x7100;
    static constexpr uint32_t kAnswer = 0x7101;

    static std::shared_ptr<EchoFeature> create(viewer::PacketRegistry& registry,
                                               std::weak_ptr<viewer::PacketSender> session);
    explicit EchoFeature(std::weak_ptr<viewer::PacketSender> session) : session_(std::move(session)) {}

    void receivePacket(uint32_t type, noxa::ByteView data) override;

private:
    const std::weak_ptr<viewer::PacketSender> session_;
};

}  // namespace fixtures
