/*
 * Builds the theme menu from the four built-in themes. Each entry is checkable and carries its
 * theme number as data. `markSelected` checks the entry whose data matches and clears the rest,
 * both at construction and after each choice.
 */
#include "viewer/adminui/SysShellThemeMenuController.h"

#include <QActionGroup>

#include "noxautils/uiqt/QtText.h"
#include "viewer/admin/NoxaShellTheme.h"
#include "viewer/app/config/VuLanguage.h"

namespace viewer {

SysShellThemeMenuController::SysShellThemeMenuController(uint64_t selectedTheme,
                                                         std::function<void(uint64_t)> onChoice, QWidget* parent)
    : QMenu(parent), selectedTheme_(selectedTheme) {
    auto* group = new QActionGroup(this);
    // At most one entry is checked, and none is allowed, so a number that matches no entry leaves
    // every entry clear.
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (const auto& theme : {NoxaShellTheme::lightTheme(), NoxaShellTheme::darkTheme(), NoxaShellTheme::greenTheme(),
                              NoxaShellTheme::orangeTheme()}) {
        QAction* action = addAction(noxa::ui::toQString(VuLanguage::get(theme.name)));
        action->setCheckable(true);
        action->setData(QVariant::fromValue<qulonglong>(theme.type));
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, type = theme.type, onChoice] {
            selectedTheme_ = type;
            // `onChoice` runs before the check marks move; the stored selection is already
            // updated.
            if (onChoice) onChoice(type);
            markSelected(type);
        });
    }
    markSelected(selectedTheme);
}

void SysShellThemeMenuController::markSelected(uint64_t type) {
    selectedTheme_ = type;
    for (QAction* action : actions()) action->setChecked(action->data().toULongLong() == type);
}

}  // namespace viewer
