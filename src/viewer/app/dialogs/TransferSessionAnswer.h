#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/XmlElement.h"
#include "viewer/app/dialogs/NoxaTransferSessionNode.h"

namespace viewer {

// The back end's answers to the session-transfer pages
// ("getdepartments_techs.php", "transfer_session.php"): an XML document
// (already converted from Windows-1252) whose child "retcode" holds a
// hexadecimal return code, 1 meaning success. The list answer also holds
// "global" (whether the global queue is offered), "departments/department"
// and "techs/tech" elements, each with a "name" and an "id".
//
// The answer comes from outside: it is parsed without network access or
// external entities, at most `kMaxDestinations` departments and as many
// technicians are taken, and an entry whose name or id is longer than
// `kMaxTextBytes` is skipped (each logged).
struct TransferSessionAnswer {
    static constexpr size_t kMaxDestinations = 5000;
    static constexpr size_t kMaxTextBytes = 1024;

    // The document's root element; none when the text is not XML.
    std::optional<platform::XmlElement> root;
    // The return code, when "retcode" is there and starts with a
    // hexadecimal number.
    std::optional<uint32_t> retcode;

    bool succeeded() const { return retcode == 1u; }

    static TransferSessionAnswer read(std::string_view responseText);
};

// The leading hexadecimal number of a text, as a scanner reads it: blanks,
// an optional "0x" or "0X", then at least one hex digit; saturated at the
// largest value. None when no digit comes.
std::optional<uint32_t> scanHexInt(std::string_view text);

// The destinations tree of a list answer's root: the root heading holds,
// in order, the global queue (when "global" reads as true), the
// departments heading with one node per department and the technicians
// heading with one node per technician. Captions are language texts.
// Without a root element the root heading has no children.
std::shared_ptr<NoxaTransferSessionNode> buildTransferSessionTree(const platform::XmlElement* root);

}  // namespace viewer
