/*
 * Reads the process records' memory and identifier texts as sort numbers, and counts a result's
 * rows or records whichever list it holds.
 */
#include "viewer/sysinfo/SystemInfoRecords.h"

#include "viewer/sysinfo/SystemInfoXml.h"

namespace viewer {

int64_t SystemInfoProcess::m_as_number() const { return sysinfo_xml::readInteger(m); }
int64_t SystemInfoProcess::p_as_number() const { return sysinfo_xml::readInteger(p); }

size_t NoxaSystemInfoParsingResult::count() const {
    return std::visit([](const auto& list) { return list.size(); }, payload);
}

}  // namespace viewer
