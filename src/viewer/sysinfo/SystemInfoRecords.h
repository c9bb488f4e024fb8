#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace viewer {

// The records of the list categories, one per element of the agent's reply.
// The short field names are the reply's element names. A field without a
// value is one whose element the reply lacked; the fields with a default
// hold the empty text instead. Records are made by the parsing and read-only
// once their result has been delivered.
using OptionalText = std::optional<std::string>;

struct SystemInfoApplication {
    OptionalText d;  // display name
    OptionalText v;  // version
    OptionalText p;  // manufacturer
    OptionalText i;  // install path
    std::string s;   // size in KB
};

struct SystemInfoService {
    OptionalText n;  // display name
    std::string sn;  // service name, the one service commands send
    std::string s;   // state
    std::string m;   // start mode
    std::string t;   // type
};

struct SystemInfoDriver {
    std::string n;  // name
    std::string t;  // driver-type code
    std::string i;  // image file
    std::string x;
};

struct SystemInfoProcess {
    OptionalText n;   // name
    OptionalText c;   // processor usage, percent
    OptionalText p;   // process identifier
    OptionalText m;   // memory, KB
    OptionalText pr;  // priority, as the display text of its class
    OptionalText tc;
    OptionalText hc;
    OptionalText ua;  // user account
    OptionalText ml;  // memory load, percent

    // The sort keys of the process table.
    int64_t m_as_number() const;
    int64_t p_as_number() const;
};

struct SystemInfoApplicationEvents {
    OptionalText t;  // event type, as display text
    OptionalText dt;
    OptionalText s;  // source
    OptionalText c;  // category
    OptionalText i;  // event identifier
    OptionalText u;  // user
    OptionalText cn;
    OptionalText m;  // message
};

struct SystemInfoKeyDetails {
    OptionalText n;
    OptionalText v;
};

struct SystemInfoKey {
    OptionalText location;
    std::vector<SystemInfoKeyDetails> details;
};

struct SystemInfoNetwork {
    OptionalText n;
    OptionalText mac;
    OptionalText dnshn;
    OptionalText dnsdmn;
    OptionalText dhcp;
    OptionalText dhcpserv;
    std::vector<std::string> ips;
    std::vector<std::string> masks;
    std::vector<std::string> gws;
    std::vector<std::string> dnss;
    OptionalText WINSPrimaryServer;
    OptionalText WINSSecondaryServer;
};

// A table line: its texts in column order. A row that the reply cut short
// holds only the texts before the first missing one. Heading rows start
// with one of the markers.
using SystemInfoRow = std::vector<std::string>;
using SystemInfoRows = std::vector<SystemInfoRow>;
inline constexpr const char* kSystemInfoGroupMarker = "#ISGROUP#";
inline constexpr const char* kSystemInfoSubgroupMarker = "#ISSUBGROUP#";

using SystemInfoPayload =
    std::variant<SystemInfoRows, std::vector<SystemInfoApplication>, std::vector<SystemInfoProcess>,
                 std::vector<SystemInfoService>, std::vector<SystemInfoDriver>,
                 std::vector<SystemInfoApplicationEvents>>;

// What one parse of a reply gives: the rows or records its table shows.
// Results are shared read-only between the processor and its listeners.
struct NoxaSystemInfoParsingResult {
    int64_t dataType = 0;
    SystemInfoPayload payload;
    // Set by no parse today; a table treats a result with an error as a
    // failure.
    std::optional<std::string> error;

    size_t count() const;
    template <typename T>
    const std::vector<T>* records() const {
        return std::get_if<std::vector<T>>(&payload);
    }
    const SystemInfoRows* rows() const { return std::get_if<SystemInfoRows>(&payload); }
};

}  // namespace viewer
