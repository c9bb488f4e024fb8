/*
 * Runs the system-information exchange for one connection. RequestInfoCategory records a pending
 * SystemInfoReply under a fresh magic id and sends the request. ProcessSystemInfoPacket then
 * appends each data piece to the entry with the same id. On completion it removes the entry and
 * hands it to the listener. Command answers are not matched to any pending entry. They are posted
 * to the main queue after a delay and given to whichever listener is set when they arrived.
 */
#include "viewer/sysinfo/SystemInfoChannel.h"

#include <algorithm>

#include "noxautils/log/Log.h"
#include "noxautils/strings/TextEncoding.h"
#include "noxautils/xml/VuSimpleXML.h"
#include "platform/MainQueue.h"
#include "viewer/feature/MagicId.h"

namespace viewer {

std::shared_ptr<SystemInfoChannel> SystemInfoChannel::create(PacketRegistry& registry,
                                                             std::weak_ptr<PacketSender> session) {
    // The channel is built before it is registered, so routing can reach it as soon as
    // registration is done.
    auto channel = std::make_shared<SystemInfoChannel>(std::move(session));
    registry.registerPackets("sysinfo", kRoutes, channel);
    return channel;
}

void SystemInfoChannel::setListener(std::weak_ptr<SystemInfoChannelListener> listener) {
    std::lock_guard lock(mutex_);
    listener_ = std::move(listener);
}

// The weak pointer is copied under the mutex, but the lock to a strong pointer happens after
// release, so a listener is never called while the mutex is held.
std::shared_ptr<SystemInfoChannelListener> SystemInfoChannel::listener() const { return currentListener().lock(); }

std::weak_ptr<SystemInfoChannelListener> SystemInfoChannel::currentListener() const {
    std::lock_guard lock(mutex_);
    return listener_;
}

size_t SystemInfoChannel::pendingCount() const {
    std::lock_guard lock(mutex_);
    return SystemInfoData.size();
}

void SystemInfoChannel::RequestInfoCategory(const std::string& category) {
    const std::string magicId = genMagicId();
    {
        std::lock_guard lock(mutex_);
        // The pending entry is added before the packet goes out, so a reply that arrives quickly
        // already finds it.
        SystemInfoData.push_back({magicId, "", category});
    }
    if (const auto session = session_.lock()) {
        session->sendPacketWithType(kCategoryRequest, "<req>" + category + "</req><magicid>" + magicId + "</magicid>");
    }
}

// A command makes no pending entry, and its magic id is not kept, so its answer (150) is not
// matched to it.
void SystemInfoChannel::SendSysInfoCmd(const std::string& command, const std::string& parameters) {
    const std::string magicId = genMagicId();
    if (const auto session = session_.lock()) {
        session->sendPacketWithType(kCommand,
                                    "<req>" + command + "</req><magicid>" + magicId + "</magicid>" + parameters);
    }
}

void SystemInfoChannel::ProcessSystemInfoPacket(uint32_t type, noxa::ByteView data) {
    // ISO-8859-1 gives every byte a character, so this never fails.
    const std::string text = noxa::decodeText(data, noxa::TextEncoding::ISOLatin1).value_or(std::string());
    const auto findValue = [&text](std::string_view name, std::string& value) {
        return noxa::VuSimpleXML::FindVariableString(text, name, value, "", false);
    };
    std::string magicId;
    switch (type) {
        // The start packet stores nothing, because the entry was already created when the request
        // was sent.
        case kReplyStart:
            findValue("magicid", magicId);
            return;
        case kReplyData: {
            // A piece without a magic id, or with an id that has no pending entry, is ignored.
            if (!findValue("magicid", magicId)) return;
            std::string piece;
            findValue("data", piece);
            std::lock_guard lock(mutex_);
            const auto entry = std::find_if(SystemInfoData.begin(), SystemInfoData.end(),
                                            [&](const SystemInfoReply& e) { return e.magicId == magicId; });
            if (entry == SystemInfoData.end()) return;
            // Example: an entry already holding 67,000,000 bytes that receives a 200,000-byte
            // piece passes 67,108,864 and is erased. Later pieces and the completion for that id
            // then find nothing, so the listener never hears of the reply.
            if (entry->data.size() + piece.size() > kMaxReplyBytes) {
                noxa::log::error("SystemInfoChannel::ProcessSystemInfoPacket - Reply for {} passed {} bytes; dropped",
                                 entry->category, kMaxReplyBytes);
                SystemInfoData.erase(entry);
                return;
            }
            entry->data += piece;
            return;
        }
        case kReplyEnd: {
            if (!findValue("magicid", magicId)) return;
            SystemInfoReply done;
            {
                std::lock_guard lock(mutex_);
                const auto entry = std::find_if(SystemInfoData.begin(), SystemInfoData.end(),
                                                [&](const SystemInfoReply& e) { return e.magicId == magicId; });
                if (entry == SystemInfoData.end()) return;
                // The entry is moved out and erased under the lock, so a repeated completion for
                // the same id finds nothing.
                done = std::move(*entry);
                SystemInfoData.erase(entry);
            }
            // With no listener left, the completed reply is discarded.
            if (const auto to = listener()) to->ProcessSystemInfo(done);
            return;
        }
        case kCommandResponse:
            // The handler returns at once; the answer follows on the main
            // queue, after the replies that arrive in the meantime.
            platform::MainQueue::shared().after(kCommandResponseDelay, [weak = currentListener(), text] {
                if (const auto to = weak.lock()) to->HandleSystemInfoCommandResponse(text);
            });
            return;
        default:
            return;
    }
}

}  // namespace viewer
