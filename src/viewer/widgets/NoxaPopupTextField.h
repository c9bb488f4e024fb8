#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QToolButton>

#include <vector>

#include "viewer/widgets/PopupSuggestions.h"

class QListWidget;

namespace viewer {

// A text field with a drop-down button that opens a list of suggestions
// right under it; choosing one puts its value into the field, which can
// still be typed into freely.
//
// Threads: main thread only.
class NoxaPopupTextField : public QLineEdit {
public:
    explicit NoxaPopupTextField(QWidget* parent = nullptr);
    ~NoxaPopupTextField() override;

    void setItems(std::vector<NoxaPopupTextItem> items);
    const std::vector<NoxaPopupTextItem>& items() const { return items_; }
    const NoxaPopupTextItem* valueForIndex(int64_t index) const;

    void showPopup();
    void hidePopup();
    void onPopupButton();
    bool isPopupVisible() const;

    QToolButton* popupButton() const { return popupButton_; }
    QWidget* popupWindow() const { return popupWindow_; }
    QListWidget* tableView() const { return tableView_; }
    // Chooses row `row` of the list, as a click on it does.
    void selectRow(int row);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createPopupWindow();
    void startMonitor();
    void stopMonitor();

    bool ignoreEndEdit_ = false;
    std::vector<NoxaPopupTextItem> items_;
    QToolButton* popupButton_;
    QPointer<QWidget> popupWindow_;
    QListWidget* tableView_ = nullptr;
    bool monitoring_ = false;
    QPointer<QWidget> observedWindow_;
};

}  // namespace viewer
