/*
 * Maps an alert's style, picture name and warning flag to one icon, looking picture names up in a
 * fixed table that holds both programs' spellings.
 */
#include "noxautils/ui/AlertIcon.h"

#include <optional>

namespace noxa::ui {

namespace {

struct NamedPicture {
    std::string_view name;
    AlertIcon icon;
};

// The alert pictures of both programs' resources.
constexpr NamedPicture kAlertPictures[] = {
    {"IconInformation", AlertIcon::information}, {"InformationIcon", AlertIcon::information},
    {"IconQuestion", AlertIcon::question},       {"IconErro", AlertIcon::error},
    {"ErrorIcon", AlertIcon::error},             {"WarningIcon", AlertIcon::caution},
    {"btn-warning", AlertIcon::caution},
};

std::optional<AlertIcon> pictureNamed(std::string_view name) {
    // The ".png" suffix is dropped first, so "ErrorIcon.png" and "ErrorIcon" find the same entry;
    // the match is otherwise exact and case-sensitive.
    if (name.ends_with(".png")) name.remove_suffix(4);
    for (const auto& picture : kAlertPictures) {
        if (picture.name == name) return picture.icon;
    }
    return std::nullopt;
}

}  // namespace

AlertIcon alertIcon(AlertStyle style, std::string_view imageName, bool warns) {
    const auto named = pictureNamed(imageName);
    // A question picture is held back here so that the critical style or a warning can outrank it:
    // "IconQuestion" with warns set gives caution, and the warning style alone gives question.
    if (named && named != AlertIcon::question) return *named;
    if (style == AlertStyle::critical || warns) return AlertIcon::caution;
    return named.value_or(AlertIcon::application);
}

}  // namespace noxa::ui
