#pragma once

#include <QPointer>

#include <functional>
#include <memory>

#include "console/widgets/NoxaBaseButton.h"
#include "console/widgets/PopUpRules.h"

namespace console {

class NoxaPopUpMenu;

// The pop-up look: a left-padded title, a down arrow at the right edge,
// bordered (no hover) or borderless (the border shows under the pointer).
class NoxaPopUpStyleButton : public NoxaBaseButton {
public:
    explicit NoxaPopUpStyleButton(QWidget* parent = nullptr);
    bool isBorderless() const { return isBorderless_; }
    void setIsBorderless(bool borderless);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool isBorderless_ = false;
};

// A pop-up button: items with optional data and a selected index; a click
// opens a menu of the items under the button. A chosen item becomes the
// selection and title, and the caller's action runs once on the next turn
// of the event loop. Closing the menu without a choice changes nothing.
//
// Threads: main thread only.
class NoxaPopUpButton : public NoxaPopUpStyleButton {
public:
    using Action = std::function<void(NoxaPopUpButton& sender)>;

    explicit NoxaPopUpButton(QWidget* parent = nullptr);
    ~NoxaPopUpButton() override;

    void addItemWithTitle(const QString& title);
    void addItemWithTitle(const QString& title, PopUpItemData data);
    void setItems(std::vector<PopUpItem> items);
    const std::vector<PopUpItem>& items() const { return list_.items(); }

    int64_t selectedItemIndex() const { return list_.selectedItemIndex(); }
    void setSelectedItemIndex(int64_t index);
    void selectItemWithData(const PopUpItemData& value);
    std::optional<PopUpItemData> itemData(int64_t index) const { return list_.itemData(index); }

    void setAction(Action action) { action_ = std::move(action); }

    // The button's own action: opens the menu below it.
    void showMenu();
    NoxaPopUpMenu* menu() const { return menu_.get(); }

private:
    void showSelectedTitle();

    PopUpItemList list_;
    Action action_;
    std::unique_ptr<NoxaPopUpMenu> menu_;
};

}  // namespace console
