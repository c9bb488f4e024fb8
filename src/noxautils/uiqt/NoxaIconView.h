#pragma once

#include <QColor>
#include <QPainter>
#include <QRawFont>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <filesystem>
#include <optional>
#include <string>

#include "noxautils/ui/IconFontMap.h"

namespace noxa::ui {

// The icon font and its name map, from the "qlico" bundle folder among
// the program's resources. Both are loaded once per process; a missing or
// unreadable file is logged and its icons draw as nothing.
class NoxaFontsResourcesLoader {
public:
    // The bytes of `fileName` in "<bundle>.bundle" under the resources
    // folder; none when the file cannot be read.
    static std::optional<std::string> loadDataFromFile(const std::string& fileName, const std::string& bundleName);
    // The resources folder: share/farlink beside the installed program,
    // else the source tree's resources.
    static std::filesystem::path resourcesFolder();

    // The icon font at `size`; none when its file is missing or unusable.
    // The font is read once and used directly rather than added to the
    // process's font list, so it can never stand in for a text font.
    static std::optional<QRawFont> qlicoFontWithSize(double size);
    // The process-wide name map.
    static const IconFontMap& nameMap();
    // The glyph of an icon name as a one-character text.
    static std::optional<QString> qlicoCharWithName(const std::string& name);
};

// Draws `glyph` of `font` centred in `bounds`, lowered by the font's
// descent; false when the font has no such glyph.
bool drawIconGlyph(QPainter& painter, const QRectF& bounds, const QRawFont& font, QChar glyph, const QColor& color);

// The three settings of a control that shows one icon glyph; a change of
// any of them calls the control's `iconChanged`.
template <typename Control>
class IconGlyphSettings {
public:
    void setIconName(const QString& name) {
        iconName_ = name;
        static_cast<Control*>(this)->iconChanged();
    }
    void setIconColor(const QColor& color) {
        iconColor_ = color;
        static_cast<Control*>(this)->iconChanged();
    }
    void setFontSize(double size) {
        fontSize_ = size;
        static_cast<Control*>(this)->iconChanged();
    }
    QString iconName() const { return iconName_; }
    QColor iconColor() const { return iconColor_; }
    double fontSize() const { return fontSize_; }

private:
    QString iconName_;
    QColor iconColor_;
    double fontSize_ = 0;
};

// A borderless button that shows one icon: a desktop-theme icon, or else
// an icon-font glyph as its title.
//
// Threads: main thread only.
class NoxaIconButton : public QPushButton, public IconGlyphSettings<NoxaIconButton> {
public:
    explicit NoxaIconButton(QWidget* parent = nullptr);

    // Batch translation leaves the glyph alone.
    bool Noxa_ignoreBatchTranslation() const { return true; }
    // Rebuilds the title.
    void iconChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool hasThemeIcon_ = false;
};

// A view that draws one icon centred: a desktop-theme icon, or else an
// icon-font glyph.
//
// Threads: main thread only.
class NoxaIconView : public QWidget, public IconGlyphSettings<NoxaIconView> {
public:
    explicit NoxaIconView(QWidget* parent = nullptr);

    void iconChanged() { update(); }
    // Whether the last paint drew an icon.
    bool drewGlyph() const { return drewGlyph_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool drewGlyph_ = false;
};

}  // namespace noxa::ui
