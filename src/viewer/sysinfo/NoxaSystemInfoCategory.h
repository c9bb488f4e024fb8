#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace viewer {

// The text of a language key in the interface language (the key itself
// when the table lacks it).
using SystemInfoTexts = std::function<std::string(const std::string& key)>;

// One entry of the System tab's category tree: a data type with its display
// name, or a group (type -1) with subcategories. Categories are compared by
// content, never by identity; each constructor makes a new object.
class NoxaSystemInfoCategory {
public:
    using Ptr = std::shared_ptr<NoxaSystemInfoCategory>;

    NoxaSystemInfoCategory(int64_t dataType, std::string name) : dataType_(dataType), name_(std::move(name)) {}

    // The name is the text of `languageKey`.
    static Ptr categoryWithType(int64_t dataType, const std::string& languageKey, const SystemInfoTexts& texts);
    static Ptr categoryWithName(int64_t dataType, std::string name);

    static Ptr applications(const SystemInfoTexts& texts);
    static Ptr dashboard(const SystemInfoTexts& texts);
    static Ptr processes(const SystemInfoTexts& texts);
    static Ptr network(const SystemInfoTexts& texts);
    static Ptr services(const SystemInfoTexts& texts);
    static Ptr drivers(const SystemInfoTexts& texts);
    static Ptr startList(const SystemInfoTexts& texts);
    static Ptr userInteractive(const SystemInfoTexts& texts);
    static Ptr eventsApplication(const SystemInfoTexts& texts);
    static Ptr eventsSystem(const SystemInfoTexts& texts);
    static Ptr eventsSecurity(const SystemInfoTexts& texts);
    static Ptr systemHealth(const SystemInfoTexts& texts);
    static Ptr updatesInstalled(const SystemInfoTexts& texts);
    static Ptr updatesPending(const SystemInfoTexts& texts);
    static Ptr updatesOptional(const SystemInfoTexts& texts);
    // Groups.
    static Ptr eventsAll(const SystemInfoTexts& texts);
    static Ptr updatesAll(const SystemInfoTexts& texts);
    static Ptr updatesAllNotInstalled(const SystemInfoTexts& texts);

    int64_t dataType() const { return dataType_; }
    const std::string& name() const { return name_; }

    // Appends; a null category is ignored.
    void addSubcategory(Ptr category);
    // A copy of the subcategories; nothing when none were added.
    std::optional<std::vector<Ptr>> subcategories() const { return categories_; }

    // This category when its type is `type`, else the first hit among the
    // subcategories, depth first; null when none.
    const NoxaSystemInfoCategory* categoryWithDataType(int64_t type) const;
    bool containsCategoryWithType(int64_t type) const { return categoryWithDataType(type) != nullptr; }
    // Same type and, for each own subcategory in order, an equal one of the
    // same type in `other`, with as many subcategories on both sides. Names
    // are not compared.
    bool isEqualToCategory(const NoxaSystemInfoCategory* other) const;
    // The icon of the type; a group shows its first subcategory's icon.
    std::optional<std::string> imageName() const;

private:
    int64_t dataType_;
    std::string name_;
    std::optional<std::vector<Ptr>> categories_;
};

// Shown only when the category and every subcategory that is not a group
// are supported on the remote platform.
bool isSystemInfoCategorySupported(const NoxaSystemInfoCategory& category, int64_t remotePlatform);

}  // namespace viewer
