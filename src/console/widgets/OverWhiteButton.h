#pragma once

#include <QPushButton>

namespace console {

// A white button with a blue title that turns blue with a white title under
// the pointer; disabled it is blue with a grey title.
class OverWhiteButton : public QPushButton {
public:
    explicit OverWhiteButton(const QString& title = {}, QWidget* parent = nullptr);
    bool mouseInside() const { return inside_; }
    void setMouseInside(bool inside);
    // Applies the colours of the current state.
    void Draw();
    // A title with content replaces the title; an empty one changes nothing.
    void setTranslation(const QString& text);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool inside_ = false;
};

// The older windows' text button whose title darkens under the pointer
// ("707070" inside, "444444" outside); a checked button keeps its colour
// while the pointer passes.
class MouseHoverBlackText : public QPushButton {
public:
    explicit MouseHoverBlackText(const QString& title = {}, QWidget* parent = nullptr);
    void setMouseInside(bool inside);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
};

}  // namespace console
