#pragma once

#include <QColor>
#include <QImage>
#include <QMarginsF>
#include <QPushButton>
#include <QString>

#include <functional>
#include <map>

#include "viewer/widgets/ButtonStates.h"
#include "viewer/widgets/NoxaColor.h"

namespace viewer {

class NoxaButton;

// Told when the button is pressed and when the press ends.
class NoxaButtonDelegate {
public:
    virtual ~NoxaButtonDelegate() = default;
    virtual void didNoxaButtonMouseDown(NoxaButton& button) = 0;
    virtual void didNoxaButtonMouseUp(NoxaButton& button) = 0;
};

// The viewer's standard push button: per-state titles, rich titles,
// images, title and background colours, following the mouse, the enabled
// flag and the selected flag; optionally a rounded background, and files
// dropped on it handed to a callback.
//
// Threads: main thread only.
class NoxaButton : public QPushButton {
public:
    explicit NoxaButton(QWidget* parent = nullptr);

    void setDisabled(bool disabled);
    void setSelected(bool selected);
    bool selected() const { return behaviour_.selected(); }
    bool disabled() const { return behaviour_.disabled(); }
    uint64_t buttonState() const { return behaviour_.buttonState(); }

    // Not owned: the delegate outlives the button or is cleared first.
    void setDelegate(NoxaButtonDelegate* delegate) { delegate_ = delegate; }
    void addTarget(std::function<void()> action);

    // A rich title (Qt rich text) also sets its plain text as the title.
    void setAttributedTitle(const QString& richText, uint64_t state);
    void setTitle(const QString& title, uint64_t state);
    void setImage(const QImage& image, uint64_t state);
    void setTitleColor(const QColor& color, uint64_t state);
    void setBackgroundColor(const QColor& color, uint64_t state);
    // One-argument forms: the normal state (and, for titles, the current).
    void setImage(const QImage& image);
    void setTitle(const QString& title);
    void setAttributedTitle(const QString& richText);
    QString attributedTitle() const;

    void setImageInsets(const QMarginsF& insets);
    QMarginsF imageInsets() const { return imageInsets_; }
    void enableBackgroundColorLayer();
    bool backgroundLayerEnabled() const { return backgroundLayerEnabled_; }

    // The lookups with their fallbacks.
    std::optional<QColor> backgroundColorForState(uint64_t state) const;
    QColor colorForState(uint64_t state) const;
    std::optional<QString> attributedTitleForState(uint64_t state) const;
    QString titleForState(uint64_t state) const;
    QImage imageForState(uint64_t state) const;

    // `callback` receives the paths of files dropped on the button.
    void registerDraggedType(const QString& mimeType, std::function<void(const QStringList&)> callback);

    void applyImageBasedSettings();
    void applyTextBasedSettings();
    void applyBarButtonSettings();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void stateChanged(bool changed);
    void applyPreset(const ButtonPresetLook& look);

    NoxaButtonBehaviour behaviour_;
    NoxaButtonDelegate* delegate_ = nullptr;
    StateTable<QImage> images_;
    StateTable<QString> titles_;
    StateTable<QString> attributedTitles_;
    StateTable<QColor> backgroundColors_;
    StateTable<QColor> colors_;
    std::map<QString, std::function<void(const QStringList&)>> draggingCallbacks_;
    QImage currentImage_;
    QMarginsF imageInsets_;
    bool backgroundLayerEnabled_ = false;
};

}  // namespace viewer
