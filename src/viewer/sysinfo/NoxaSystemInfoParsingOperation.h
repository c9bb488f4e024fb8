#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/PriorityPool.h"
#include "platform/XmlElement.h"
#include "viewer/sysinfo/NoxaSystemInfoCategory.h"
#include "viewer/sysinfo/SystemInfoRecords.h"

namespace viewer {

// Turns one category reply of the agent (an XML text) into the rows or
// records its table shows. One class per data type; the base prepares and
// parses the text and carries the value formatters. Every parse gives a
// result, also for a reply that is not XML (the type's "nothing read"
// payload).
//
// Threads: runs on one worker of the processor's pool; reads only its own
// text and writes only its own result, which is read once it has finished.
class NoxaSystemInfoParsingOperation : public platform::PoolOperation {
public:
    NoxaSystemInfoParsingOperation(std::string rawString, SystemInfoTexts texts)
        : rawString_(std::move(rawString)), texts_(std::move(texts)) {}

    // A new operation of the type's class; null for a type outside 0 to 14.
    static std::shared_ptr<NoxaSystemInfoParsingOperation> operationWithRawData(int64_t dataType,
                                                                                std::string rawString,
                                                                                SystemInfoTexts texts);

    virtual int64_t dataType() const { return 1; }
    const std::string& rawString() const { return rawString_; }
    // Null until the operation has run.
    std::shared_ptr<const NoxaSystemInfoParsingResult> result() const { return result_; }

    // One step down towards normal; never below it.
    void decrementPriority();

    // Runs the parse on the calling thread (the pool calls it).
    void runNow() { run(); }

    // The value formatters; they never fail.
    static std::string getBitVersion(std::string_view text);
    static std::string getONOFF(std::string_view text);
    static std::string getArquitecture(int64_t code);
    static int64_t calcPercent(const OptionalText& used, const OptionalText& total);
    std::string getInstalationPolicy(std::string_view text) const;
    std::string getInstalationPolicyDays(std::string_view text) const;
    std::string getDriveType(std::string_view text) const;
    // A language key, looked up by the caller.
    static std::string getProcessPriority(std::string_view text);
    std::string eventTypeToStr(int64_t type) const;
    std::string getUpdateType(int64_t type) const;
    static std::string calcDriveUsedSpacePercent(const OptionalText& total, const OptionalText& free);
    static std::string formatDiskspace(const OptionalText& bytes);
    static std::string formatDiskspace(double bytes);

    // How a reply is read: the declaration and the line break after it are
    // dropped, the rest is wrapped in a "response" root and parsed. Nothing
    // (logged, naming `caller`) when it is not a document.
    static std::string preparedText(std::string_view raw);
    static std::optional<platform::XmlElement> parseReply(std::string_view raw, std::string_view caller);

protected:
    void run() final;
    // Fills `payload_`; the base stores it as the result, also when the
    // parse ended early.
    virtual void main() {}
    virtual const char* methodName() const { return "-[NoxaSystemInfoParsingOperation main]"; }

    std::string text(const std::string& key) const { return texts_ ? texts_(key) : key; }

    const std::string rawString_;
    const SystemInfoTexts texts_;
    SystemInfoPayload payload_;

private:
    std::shared_ptr<const NoxaSystemInfoParsingResult> result_;
};

#define FARLINK_SYSINFO_OPERATION(Name, Type)                                                  \
    class Name final : public NoxaSystemInfoParsingOperation {                                 \
    public:                                                                                    \
        using NoxaSystemInfoParsingOperation::NoxaSystemInfoParsingOperation;                  \
        int64_t dataType() const override { return Type; }                                     \
                                                                                               \
    protected:                                                                                 \
        void main() override;                                                                  \
        const char* methodName() const override { return "-[" #Name " main]"; }               \
    };

FARLINK_SYSINFO_OPERATION(NoxaSystemInfoParsingApplicationsOperation, 0)
FARLINK_SYSINFO_OPERATION(NoxaSystemInfoParsingDashboardOperation, 1)
FARLINK_SYSINFO_OPERATION(NoxaSystemInfoParsingProcesessOperation, 2)
FARLINK_SYSINFO_OPERATION(NoxaSystemInfoParsingNetworkOperation, 3)
FARLINK_SYSINFO_OPERATION(NoxaSystemInfoParsingServicesOperation, 4)
FARLINK_SYSINFO_OPERATION(NoxaSystemInfoParsingDriversOperation, 5)
FARLINK_SYSINFO_OPERATION(NoxaSystemInfoParsingStartlistOperation, 6)
FARLINK_SYSINFO_OPERATION(NoxaSystemInfoParsingUserInteractiveOperation, 7)
FARLINK_SYSINFO_OPERATION(NoxaSystemInfoParsingApplicationEventOperation, 8)
FARLINK_SYSINFO_OPERATION(NoxaSystemInfoParsingSystemEventOperation, 9)
FARLINK_SYSINFO_OPERATION(NoxaSystemInfoParsingSecurityEventOperation, 10)
FARLINK_SYSINFO_OPERATION(NoxaSystemInfoParsingSystemHealthOperation, 11)
FARLINK_SYSINFO_OPERATION(NoxaSystemInfoParsingIntalledUpdatesOperation, 12)
FARLINK_SYSINFO_OPERATION(NoxaSystemInfoParsingPendingUpdateOperation, 13)
FARLINK_SYSINFO_OPERATION(NoxaSystemInfoParsingOptionalUpdatesOperation, 14)

#undef FARLINK_SYSINFO_OPERATION

}  // namespace viewer
