#pragma once

#include <QImage>
#include <QPointF>
#include <QString>

#include <memory>
#include <optional>

#include "viewer/sessionmenu/YelmMenuItemModel.h"
#include "viewer/widgets/NoxaButton.h"

namespace viewer {

// The small images of the session window's bars, in white so that the
// buttons' looks can tint them: the drop-down arrow and the two recording
// states are drawn; every tool's image comes from the desktop's icon theme
// (noxa::ui::iconImage), and a name it does not know draws nothing.
QImage yelmMainMenuImage(const QString& name);

// A tool button of the top bar, showing one menu item model: its hint as
// the tooltip, enabled by the model, hidden by it.
//
// Threads: main thread only.
class YelmMainMenuButton : public NoxaButton {
public:
    explicit YelmMainMenuButton(LanguageLookup lookup, QWidget* parent = nullptr);

    // A different model is stored and shown; the same one changes nothing.
    void setModel(std::shared_ptr<YelmMenuItemModel> model);
    // A change is stored, passed to the model and shown.
    void setConnected(bool connected);
    virtual void updateState();

    bool isConnected() const { return connected_; }
    const std::shared_ptr<YelmMenuItemModel>& model() const { return model_; }
    // A button with no room left in the bar is hidden; its entry moves
    // into the bar's overflow menu.
    void setOverflowed(bool overflowed);
    bool overflowed() const { return overflowed_; }

protected:
    const LanguageLookup& lookup() const { return lookup_; }

private:
    LanguageLookup lookup_;
    std::shared_ptr<YelmMenuItemModel> model_;
    bool connected_ = false;
    bool overflowed_ = false;
};

// A tab of the top bar: titled by its model, enabled when the model is
// enabled and the tab connected; never hidden by itself (a hidden tab is
// not created). The remote-desktop tab carries a drop-down arrow at its
// right end.
//
// Threads: main thread only.
class YelmMainMenuTabButton : public YelmMainMenuButton {
public:
    YelmMainMenuTabButton(LanguageLookup lookup, const QString& identifier, QWidget* parent = nullptr);

    const QString& identifier() const { return identifier_; }
    void setAccessoryImage(const QImage& image);
    const QImage& accessoryImage() const { return accessoryImage_; }
    void updateState() override;
    // Whether the session allows the tab, as the session window decides
    // it; once told, it replaces the model's own enabled state.
    void setAllowed(bool allowed);

    // Where the last click was let go, in the button's coordinates.
    QPointF lastClickPosition() const { return lastClickPosition_; }

    // The title's margin and width and the arrow's distance from the
    // title, set by the bar from the title's measured width.
    double titleMargin = 0;
    double titleWidth = 0;
    double imageMargin = 0;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString identifier_;
    QImage accessoryImage_;
    QPointF lastClickPosition_;
    std::optional<bool> allowed_;
};

}  // namespace viewer
