#pragma once

#include <string>

namespace viewer {

// A sort key of a category table: the name of the record field that rows
// are ordered by. "m_as_number" and "p_as_number" are the process record's
// derived integers; every other value names a text field.
struct NoxaSystemInfoKey {
    std::string value;
};

struct NoxaSystemInfoProcessesKey {
    static NoxaSystemInfoKey name() { return {"n"}; }
    static NoxaSystemInfoKey CPU() { return {"c"}; }
    static NoxaSystemInfoKey memory() { return {"m_as_number"}; }
    static NoxaSystemInfoKey memoryPercent() { return {"ml"}; }
    static NoxaSystemInfoKey identifier() { return {"p_as_number"}; }
    static NoxaSystemInfoKey priority() { return {"pr"}; }
    static NoxaSystemInfoKey user() { return {"ua"}; }
};

struct NoxaSystemInfoServicessKey {
    static NoxaSystemInfoKey name() { return {"n"}; }
    static NoxaSystemInfoKey state() { return {"s"}; }
    static NoxaSystemInfoKey startType() { return {"m"}; }
    static NoxaSystemInfoKey type() { return {"t"}; }
};

struct NoxaSystemInfoApplicationsKey {
    static NoxaSystemInfoKey name() { return {"d"}; }
    static NoxaSystemInfoKey version() { return {"v"}; }
    static NoxaSystemInfoKey manufacturer() { return {"p"}; }
    static NoxaSystemInfoKey path() { return {"i"}; }
    static NoxaSystemInfoKey size() { return {"s"}; }
};

struct NoxaSystemInfoDriversKey {
    static NoxaSystemInfoKey name() { return {"n"}; }
    static NoxaSystemInfoKey type() { return {"t"}; }
    static NoxaSystemInfoKey file() { return {"i"}; }
};

struct NoxaSystemInfoEventsKey {
    static NoxaSystemInfoKey category() { return {"c"}; }
    static NoxaSystemInfoKey computer() { return {"cn"}; }
    static NoxaSystemInfoKey date() { return {"dt"}; }
    static NoxaSystemInfoKey identifier() { return {"i"}; }
    static NoxaSystemInfoKey source() { return {"s"}; }
    static NoxaSystemInfoKey type() { return {"t"}; }
    static NoxaSystemInfoKey user() { return {"u"}; }
};

}  // namespace viewer
