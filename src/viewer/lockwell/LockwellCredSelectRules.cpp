/*
 * Pure helpers for the credential picker's window: what a selection enables, the texts of rows and
 * dates, how a failure is worded, where a fetched password or a fill goes, the message of a
 * refused injection and where the copy hint sits. None keeps state, so they may be called in any
 * order.
 */
#include "viewer/lockwell/LockwellCredSelectRules.h"

#include <ctime>

#include <fmt/format.h>

namespace viewer::LockwellCredSelectRules {

SelectionState selectionState(const LockwellTreeNode* node, bool autoFillEnabled) {
    // A null node, a client or the root gives every flag false, which also hides the details.
    if (!node || node->nodeType != LockwellTreeNode::Secret) return {};
    return {true, true, autoFillEnabled, true};
}

std::string rowText(const LockwellTreeNode& node) {
    switch (node.nodeType) {
        case LockwellTreeNode::Folder:
            return node.folderName;
        case LockwellTreeNode::Secret:
            return node.secretName;
        default:
            return node.isRoot ? std::string(LockwellTreeNode::kRootName) : node.clientName;
    }
}

const char* daySuffix(int day) {
    switch (day) {
        case 1:
            return "st";
        case 2:
            return "nd";
        case 3:
            return "rd";
        default:
            return "th";
    }
}

std::string lastModifiedText(std::chrono::system_clock::time_point when, std::chrono::seconds utcOffset) {
    static const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                          "July",    "August",   "September", "October", "November", "December"};
    // The offset is added before flooring to days, so the date and the time of day below are
    // already local.
    const auto local = std::chrono::floor<std::chrono::seconds>(when) + utcOffset;
    const auto days = std::chrono::floor<std::chrono::days>(local);
    const std::chrono::year_month_day date(days);
    const std::chrono::hh_mm_ss time(local - days);
    const int day = int(unsigned(date.day()));
    std::string zone = "GMT";
    if (utcOffset.count() != 0) {
        // Seconds of the offset are dropped and its sign is kept apart: -16200 s gives 270
        // minutes, so "GMT-04:30".
        const long minutes = std::abs(long(utcOffset.count() / 60));
        zone += fmt::format("{}{:02}:{:02}", utcOffset.count() < 0 ? '-' : '+', minutes / 60, minutes % 60);
    }
    return fmt::format("{}, {:02}{} {} at {:02}:{:02} {}", kMonths[unsigned(date.month()) - 1], day, daySuffix(day),
                       int(date.year()), time.hours().count(), time.minutes().count(), zone);
}

std::string lastModifiedText(std::chrono::system_clock::time_point when) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    // tm_gmtoff is the zone's offset at that very instant, so a date on the other side of a
    // daylight-saving change keeps the offset it had then.
    localtime_r(&seconds, &local);
    return lastModifiedText(when, std::chrono::seconds(local.tm_gmtoff));
}

std::string errorText(const std::optional<std::string>& text, int64_t code, const std::string& failureText) {
    std::string shown = text && !text->empty() ? *text : failureText;
    // Code 404 with no text gives the failure text plus " (404)"; a zero or negative network code
    // adds nothing.
    if (code > 0) shown += fmt::format(" ({})", code);
    return shown;
}

PasswordUse passwordUse(bool view, bool reveal) {
    if (view) return reveal ? PasswordUse::Reveal : PasswordUse::Copy;
    return PasswordUse::Fill;
}

FillRoute fillRoute(bool isLoginContext) { return isLoginContext ? FillRoute::LoginForm : FillRoute::Injection; }

std::optional<std::string> injectionRefusalKey(InjectionStatus status) {
    switch (status) {
        case InjectionStatus::Sent:
        case InjectionStatus::FormFilled:
            return std::nullopt;
        case InjectionStatus::NoKey:
            return "Rask_TEXT_VIEWER_FORM_LOCKWELL_CRED_SELECT_FORM_INJECT_NO_KEY";
        case InjectionStatus::NotEncodable:
            return "Rask_TEXT_VIEWER_FORM_LOCKWELL_CRED_SELECT_FORM_INJECT_NOT_ENCODABLE";
        case InjectionStatus::CouldNotSeal:
            // A seal failure falls through to the generic failure key.
            break;
    }
    return "Rask_TEXT_VIEWER_FORM_LOCKWELL_CRED_SELECT_FORM_INJECT_FAILED";
}

HintPlacement hintPlacement(const Rect& button, int arrowWidth, int arrowHeight, int panelHeight, int textWidth) {
    HintPlacement placed;
    const int panelWidth = textWidth + kHintPadding;
    // Example: a 40-wide button at 100,200, a 10 by 6 arrow, a 20-high panel and 60 of text give
    // centre 120, the arrow at 115,194 and a 76-wide panel at 82,174.
    const int centre = button.x + button.width / 2;
    placed.arrow = {centre - arrowWidth / 2, button.y - arrowHeight, arrowWidth, arrowHeight};
    placed.panel = {centre - panelWidth / 2, placed.arrow.y - panelHeight, panelWidth, panelHeight};
    return placed;
}

}  // namespace viewer::LockwellCredSelectRules
