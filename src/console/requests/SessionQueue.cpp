#include "console/requests/SessionQueue.h"

#include "console/backend/ComServerAnswer.h"
#include "noxautils/log/Log.h"
#include "platform/XmlElement.h"

namespace console {

namespace {

bool readsAsTrue(std::string_view text) {
    size_t at = text.find_first_not_of(" \t\r\n");
    if (at == std::string_view::npos) return false;
    if (text[at] == '+' || text[at] == '-') ++at;
    while (at < text.size() && text[at] == '0') ++at;
    if (at >= text.size()) return false;
    const char c = text[at];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

std::string firstChildText(const platform::XmlElement& element, std::string_view name) {
    const auto children = element.elementsForName(name);
    return children.empty() ? std::string() : children.front().stringValue();
}

}  // namespace

bool QueueDestinations::isDestination(const TransferDestinationItem& item) {
    using Kind = TransferDestinationItem::Kind;
    switch (item.kind) {
    case Kind::Destination:
        return true;
    case Kind::Department:
    case Kind::Tech:
        return item.ID && !item.ID->empty();
    default:
        return false;
    }
}

int QueueDestinations::queueType(const TransferDestinationItem& item) {
    using Kind = TransferDestinationItem::Kind;
    switch (item.kind) {
    case Kind::Destination:
        return item.queueType;
    case Kind::Department:
        return 2;
    case Kind::Tech:
        return 4;
    default:
        return 0;
    }
}

unsigned QueueDestinations::destinationType(const TransferDestinationItem& item) {
    switch (queueType(item)) {
    case 2:
        return 1;
    case 3:
    case 4:
        return 2;
    default:
        return 0;
    }
}

void SessionQueueValidation::readAnswer(std::string_view answer) {
    if (answer.empty()) {
        Code = kEmptyAnswer;
        return;
    }
    Code = responseHasVariable(answer, "retcode") ? responseWithVariableValue(answer, "retcode") : kNoAnswer;
    if (Code == kSuccessRetcode) {
        SessionQueueData.clear();
        TechName = responseWithVariableValue(answer, "tech_name");
        const auto root = platform::XmlElement::parse(answer);
        if (root && readsAsTrue(firstChildText(*root, "global"))) SessionQueueData.push_back({ClassicQueueEntry::Kind::Global, {}});
        if (root && readsAsTrue(firstChildText(*root, "private"))) SessionQueueData.push_back({ClassicQueueEntry::Kind::Private, {}});
        ClassicQueueEntry departments{ClassicQueueEntry::Kind::Departments, {}};
        ClassicQueueEntry techs{ClassicQueueEntry::Kind::Techs, {}};
        if (root) {
            for (const auto& element : elementsAtPath(*root, "departments.department")) {
                if (departments.members.size() >= kMaxAnswerItems) break;
                departments.members.emplace_back(firstChildText(element, "name"), firstChildText(element, "id"));
            }
            for (const auto& element : elementsAtPath(*root, "techs.tech")) {
                if (techs.members.size() >= kMaxAnswerItems) break;
                techs.members.emplace_back(firstChildText(element, "name"), firstChildText(element, "id"));
            }
        }
        SessionQueueData.push_back(std::move(departments));
        SessionQueueData.push_back(std::move(techs));
    } else if (Code == "0x8FFFFFFE") {
        noxa::log::error("Received error: {}", Code);
    }
}

}  // namespace console
