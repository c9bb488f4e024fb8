/*
 * Builds the registry editor's context menus. Each entry's object name is its translation key. Its
 * trigger asks the controller getter for the current controller at click time and does nothing
 * when the getter returns null. The key menu and the value menu each embed their own copy of the
 * "New" submenu. The value menu also tags each of its entries with a role in the action's data.
 */
#include "viewer/adminui/YelmRegEditMenus.h"

#include <QMenu>

#include "noxautils/uiqt/QtText.h"
#include "viewer/admin/RegEditController.h"

namespace viewer {

namespace {

using noxa::ui::toQString;
using Controller = std::function<RegEditController*()>;

// Each connection uses the menu as its context, so it ends when the menu is destroyed.
QAction* addEntry(QMenu* menu, const RegEditTranslate& translate, const char* key, const Controller& controller,
                  void (RegEditController::*operation)()) {
    QAction* action = menu->addAction(toQString(translate(key)));
    action->setObjectName(key);
    QObject::connect(action, &QAction::triggered, menu, [controller, operation] {
        // The controller is fetched on each trigger, not at build time, so a menu can outlast the
        // controller it was built for.
        if (RegEditController* held = controller()) (held->*operation)();
    });
    return action;
}

}  // namespace

QMenu* YelmRegEditMenus::newMenu(const Controller& controller, const RegEditTranslate& translate, QWidget* parent) {
    auto* menu = new QMenu(toQString(translate("Rask_TEXT_REGISTRY_EDITOR_FORM_KEY_POPUP_MENU_NEW")), parent);
    addEntry(menu, translate, "Rask_TEXT_REGISTRY_EDITOR_FORM_VALUES_POPUP_MENU_NEW_KEY", controller,
             &RegEditController::addNewKey);
    menu->addSeparator();
    // Each value entry pairs a translation key with the number passed unchanged to `addNewValue`.
    const std::pair<const char*, uint32_t> values[] = {
        {"Rask_TEXT_REGISTRY_EDITOR_FORM_VALUES_POPUP_MENU_NEW_STRING", 64},
        {"Rask_TEXT_REGISTRY_EDITOR_FORM_VALUES_POPUP_MENU_NEW_BINARY", 65},
        {"Rask_TEXT_REGISTRY_EDITOR_FORM_VALUES_POPUP_MENU_NEW_DWORD", 66},
        {"Rask_TEXT_REGISTRY_EDITOR_FORM_VALUES_POPUP_MENU_NEW_QWORD", 67},
        {"Rask_TEXT_REGISTRY_EDITOR_FORM_VALUES_POPUP_MENU_NEW_MULTI_STRING", 68},
        {"Rask_TEXT_REGISTRY_EDITOR_FORM_VALUES_POPUP_MENU_NEW_EXP_STRING", 69},
    };
    for (const auto& [key, requestType] : values) {
        QAction* action = menu->addAction(toQString(translate(key)));
        action->setObjectName(key);
        QObject::connect(action, &QAction::triggered, menu, [controller, requestType] {
            if (RegEditController* held = controller()) held->addNewValue(requestType);
        });
    }
    return menu;
}

QMenu* YelmRegEditMenus::keyMenu(const Controller& controller, const RegEditTranslate& translate, QWidget* parent) {
    auto* menu = new QMenu(parent);
    // The submenu is parented to this menu and goes with it.
    menu->addMenu(newMenu(controller, translate, menu));
    menu->addSeparator();
    addEntry(menu, translate, "Rask_TEXT_REGISTRY_EDITOR_FORM_KEY_POPUP_MENU_DELETE", controller,
             &RegEditController::deleteKey);
    addEntry(menu, translate, "Rask_TEXT_REGISTRY_EDITOR_FORM_KEY_POPUP_MENU_RENAME", controller,
             &RegEditController::renameKey);
    menu->addSeparator();
    addEntry(menu, translate, "Rask_TEXT_REGISTRY_EDITOR_FORM_KEY_POPUP_MENU_REFRESH", controller,
             &RegEditController::refreshKey);
    menu->addSeparator();
    addEntry(menu, translate, "Rask_TEXT_REGISTRY_EDITOR_FORM_KEY_POPUP_MENU_COPY_KEY_NAME", controller,
             &RegEditController::copyKeyName);
    return menu;
}

QMenu* YelmRegEditMenus::valueMenu(const Controller& controller, const RegEditTranslate& translate,
                                   QWidget* parent) {
    auto* menu = new QMenu(parent);
    QAction* newEntry = menu->addMenu(newMenu(controller, translate, menu));
    // Only the value menu's entries carry role data; the key menu's entries carry none.
    newEntry->setData(New);
    addEntry(menu, translate, "Rask_TEXT_REGISTRY_EDITOR_FORM_VALUES_POPUP_MENU_MODIFY", controller,
             &RegEditController::modifyValue)
        ->setData(Modify);
    menu->addSeparator();
    addEntry(menu, translate, "Rask_TEXT_REGISTRY_EDITOR_FORM_VALUES_POPUP_MENU_DELETE", controller,
             &RegEditController::removeValue)
        ->setData(Delete);
    addEntry(menu, translate, "Rask_TEXT_REGISTRY_EDITOR_FORM_VALUES_POPUP_MENU_RENAME", controller,
             &RegEditController::renameValue)
        ->setData(Rename);
    menu->addSeparator();
    addEntry(menu, translate, "Rask_TEXT_REGISTRY_EDITOR_FORM_VALUES_POPUP_MENU_REFRESH", controller,
             &RegEditController::refreshValue)
        ->setData(Refresh);
    return menu;
}

}  // namespace viewer
