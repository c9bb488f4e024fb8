/*
 * Builds the System tab's category tree. Each named factory looks up its data type's language key
 * in the converter table and turns it into a display name through the texts function. The group
 * factories nest two or three such leaves under a type -1 parent. Subcategories live in an
 * optional vector created on the first add, and type lookup, equality and icon resolution walk
 * that tree depth first. isSystemInfoCategorySupported checks a whole tree against the remote
 * platform.
 */
#include "viewer/sysinfo/NoxaSystemInfoCategory.h"

#include "viewer/sysinfo/NoxaSystemInfoDataTypeConverter.h"

namespace viewer {

namespace {

// The converter entry is dereferenced without a check, so only types 0 to 14, which all have an
// entry, may come here; every caller in this file passes one of them.
NoxaSystemInfoCategory::Ptr ofType(int64_t type, const SystemInfoTexts& texts) {
    return NoxaSystemInfoCategory::categoryWithType(
        type, NoxaSystemInfoDataTypeConverter::entryForDataType(type)->languageKey, texts);
}

}  // namespace

namespace T = SystemInfoDataType;
using Category = NoxaSystemInfoCategory;

Category::Ptr Category::categoryWithType(int64_t dataType, const std::string& languageKey,
                                         const SystemInfoTexts& texts) {
    // An empty texts function leaves the raw key as the name; for example, categoryWithType(-1,
    // "system_options_8", {}) is named "system_options_8".
    return std::make_shared<Category>(dataType, texts ? texts(languageKey) : languageKey);
}

Category::Ptr Category::categoryWithName(int64_t dataType, std::string name) {
    return std::make_shared<Category>(dataType, std::move(name));
}

Category::Ptr Category::applications(const SystemInfoTexts& t) { return ofType(T::kApplications, t); }
Category::Ptr Category::dashboard(const SystemInfoTexts& t) { return ofType(T::kDashboard, t); }
Category::Ptr Category::processes(const SystemInfoTexts& t) { return ofType(T::kProcesses, t); }
Category::Ptr Category::network(const SystemInfoTexts& t) { return ofType(T::kNetwork, t); }
Category::Ptr Category::services(const SystemInfoTexts& t) { return ofType(T::kServices, t); }
Category::Ptr Category::drivers(const SystemInfoTexts& t) { return ofType(T::kDrivers, t); }
Category::Ptr Category::startList(const SystemInfoTexts& t) { return ofType(T::kStartList, t); }
Category::Ptr Category::userInteractive(const SystemInfoTexts& t) { return ofType(T::kUserInteractive, t); }
Category::Ptr Category::eventsApplication(const SystemInfoTexts& t) { return ofType(T::kEventsApplication, t); }
Category::Ptr Category::eventsSystem(const SystemInfoTexts& t) { return ofType(T::kEventsSystem, t); }
Category::Ptr Category::eventsSecurity(const SystemInfoTexts& t) { return ofType(T::kEventsSecurity, t); }
Category::Ptr Category::systemHealth(const SystemInfoTexts& t) { return ofType(T::kSystemHealth, t); }
Category::Ptr Category::updatesInstalled(const SystemInfoTexts& t) { return ofType(T::kUpdatesInstalled, t); }
Category::Ptr Category::updatesPending(const SystemInfoTexts& t) { return ofType(T::kUpdatesPending, t); }
Category::Ptr Category::updatesOptional(const SystemInfoTexts& t) { return ofType(T::kUpdatesOptional, t); }

Category::Ptr Category::eventsAll(const SystemInfoTexts& t) {
    // A group has type -1, which has no converter entry, so its name comes from the key given here
    // rather than from the table.
    auto group = categoryWithType(T::kGroup, "system_options_8", t);
    group->addSubcategory(eventsApplication(t));
    group->addSubcategory(eventsSystem(t));
    group->addSubcategory(eventsSecurity(t));
    return group;
}

Category::Ptr Category::updatesAll(const SystemInfoTexts& t) {
    auto group = categoryWithType(T::kGroup, "system_options_13", t);
    group->addSubcategory(updatesInstalled(t));
    group->addSubcategory(updatesPending(t));
    group->addSubcategory(updatesOptional(t));
    return group;
}

// This uses the same key as updatesAll, so both groups show the same name; isEqualToCategory still
// tells them apart by child count, 2 against 3.
Category::Ptr Category::updatesAllNotInstalled(const SystemInfoTexts& t) {
    auto group = categoryWithType(T::kGroup, "system_options_13", t);
    group->addSubcategory(updatesPending(t));
    group->addSubcategory(updatesOptional(t));
    return group;
}

void Category::addSubcategory(Ptr category) {
    if (!category) return;
    // The list is created on the first add, so a category that never got a child reports no
    // subcategories rather than an empty list.
    if (!categories_) categories_.emplace();
    categories_->push_back(std::move(category));
}

const Category* Category::categoryWithDataType(int64_t type) const {
    if (dataType_ == type) return this;
    if (!categories_) return nullptr;
    // The search is preorder, so the first match in depth-first order wins and an earlier branch
    // hides later nodes of the same type.
    for (const auto& sub : *categories_) {
        if (const auto* hit = sub->categoryWithDataType(type)) return hit;
    }
    return nullptr;
}

bool Category::isEqualToCategory(const Category* other) const {
    if (!other) return false;
    // A missing list counts as zero children, the same as an empty one.
    const size_t own = categories_ ? categories_->size() : 0;
    const size_t theirs = other->categories_ ? other->categories_->size() : 0;
    if (own != theirs) return false;
    if (categories_) {
        for (const auto& sub : *categories_) {
            // Each own child is paired with the first node of its type found anywhere in other's
            // tree, depth first, not with the child at the same position; when none is found the
            // recursive call gets null and returns false.
            if (!sub->isEqualToCategory(other->categoryWithDataType(sub->dataType()))) return false;
        }
    }
    // The type is compared only after all children match, and names never take part.
    return dataType_ == other->dataType_;
}

std::optional<std::string> Category::imageName() const {
    // Types 0 to 14 take the table's icon; a group has no entry and falls through.
    if (const auto* entry = NoxaSystemInfoDataTypeConverter::entryForDataType(dataType_)) return entry->imageName;
    // This recurses, so a group whose first child is itself a group takes that child's first icon;
    // an empty group, or any other type without an entry, gives nothing.
    if (dataType_ == T::kGroup && categories_ && !categories_->empty()) return categories_->front()->imageName();
    return std::nullopt;
}

bool isSystemInfoCategorySupported(const NoxaSystemInfoCategory& category, int64_t remotePlatform) {
    // A group skips its own type test, but every leaf beneath it must still pass.
    if (category.dataType() != SystemInfoDataType::kGroup &&
        !isSystemInfoDataTypeSupported(category.dataType(), remotePlatform)) {
        return false;
    }
    // subcategories() returns a temporary copy; the range-for binds it, so the vector lives
    // through the whole loop.
    for (const auto& sub : category.subcategories().value_or(std::vector<NoxaSystemInfoCategory::Ptr>{})) {
        if (!isSystemInfoCategorySupported(*sub, remotePlatform)) return false;
    }
    return true;
}

}  // namespace viewer
