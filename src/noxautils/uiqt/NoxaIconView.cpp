/*
 * Loads the icon font and its name map from the "qlico" bundle in the resources folder, each once
 * per process, and draws icons in two widgets. Every setter of `IconGlyphSettings` calls the
 * control's `iconChanged`. The button then decides whether a theme icon applies or puts the font
 * glyph in its title, and its paint draws through `paintIcon` only when one of the two is set. The
 * view repaints on every change and records whether `paintIcon` drew anything. `drawIconGlyph`
 * places a single glyph of a raw font by its advance, ascent and descent.
 */
#include "noxautils/uiqt/NoxaIconView.h"

#include <QGlyphRun>
#include <QPainter>
#include <QVariant>

#include <fstream>
#include <sstream>

#include "noxautils/log/Log.h"
#include "noxautils/uiqt/IconSource.h"

namespace noxa::ui {

namespace {

constexpr const char* kBundleName = "qlico";

// The static is initialised on the first call only, and a failure is cached as well, so a missing
// or broken font file is logged once and never read again.
const std::optional<QByteArray>& fontData() {
    static const std::optional<QByteArray> data = []() -> std::optional<QByteArray> {
        const auto bytes = NoxaFontsResourcesLoader::loadDataFromFile("qlico.ttf", kBundleName);
        if (!bytes) {
            noxa::log::error("Failed to load font: {}", "qlico.ttf cannot be read");
            return std::nullopt;
        }
        QByteArray font(bytes->data(), static_cast<qsizetype>(bytes->size()));
        // The trial font at size 12 only tests that the bytes parse as a font; callers later build
        // their own font at the size they need.
        if (!QRawFont(font, 12).isValid()) {
            noxa::log::error("Failed to load font: {}", "qlico.ttf is not a usable font");
            return std::nullopt;
        }
        return font;
    }();
    return data;
}

}  // namespace

bool drawIconGlyph(QPainter& painter, const QRectF& bounds, const QRawFont& font, QChar glyph, const QColor& color) {
    const QList<quint32> indexes = font.glyphIndexesForString(QString(glyph));
    // Index 0 is a font's missing-glyph slot, so a character the font lacks draws nothing and
    // reports false.
    if (indexes.isEmpty() || indexes.first() == 0) return false;
    const QList<QPointF> advances = font.advancesForGlyphIndexes(indexes);
    const double glyphWidth = advances.isEmpty() ? 0 : advances.first().x();
    const double glyphHeight = font.ascent() + font.descent();
    const auto origin = iconGlyphOrigin(bounds.width(), bounds.height(), glyphWidth, glyphHeight, -font.descent());
    // From the y-up box origin to the baseline in the widget's y-down frame.
    const double baseline = bounds.height() - origin.y - font.descent();
    QGlyphRun run;
    run.setRawFont(font);
    run.setGlyphIndexes(indexes);
    // The glyph sits at the run's own origin, and the point passed to `drawGlyphRun` moves it to
    // the computed baseline.
    run.setPositions({QPointF(0, 0)});
    painter.setPen(color);
    painter.drawGlyphRun(QPointF(bounds.x() + origin.x, bounds.y() + baseline), run);
    return true;
}

std::filesystem::path NoxaFontsResourcesLoader::resourcesFolder() {
    std::error_code error;
    // `/proc/self/exe` links to the running program, so the installed folder is found relative to
    // the executable, not to the working directory.
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        const auto installed = (program.parent_path() / ".." / "share" / "farlink").lexically_normal();
        // The installed folder counts only when it really holds the qlico bundle; otherwise the
        // compiled-in source folder is used, or an empty path, which makes lookups relative to the
        // working directory.
        if (std::filesystem::is_directory(installed / "qlico.bundle", error)) return installed;
    }
#ifdef FARLINK_SOURCE_RESOURCES_DIR
    return FARLINK_SOURCE_RESOURCES_DIR;
#else
    return {};
#endif
}

std::optional<std::string> NoxaFontsResourcesLoader::loadDataFromFile(const std::string& fileName,
                                                                      const std::string& bundleName) {
    // Binary mode keeps the font bytes unaltered.
    std::ifstream file(resourcesFolder() / (bundleName + ".bundle") / fileName, std::ios::binary);
    if (!file) return std::nullopt;
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

std::optional<QRawFont> NoxaFontsResourcesLoader::qlicoFontWithSize(double size) {
    const auto& data = fontData();
    // A size of zero or less is refused before any font is built.
    if (!data || size <= 0) return std::nullopt;
    QRawFont font(*data, size);
    if (!font.isValid()) return std::nullopt;
    return font;
}

const IconFontMap& NoxaFontsResourcesLoader::nameMap() {
    static const IconFontMap map = [] {
        const auto data = loadDataFromFile("qlico.json", kBundleName);
        // A missing map is logged once and leaves an empty map, so every name lookup fails and no
        // glyph is drawn.
        if (!data) {
            noxa::log::error("[NoxaQLIco::load] Couldn't load qlico.json file");
            return IconFontMap();
        }
        return IconFontMap::fromJson(*data);
    }();
    return map;
}

std::optional<QString> NoxaFontsResourcesLoader::qlicoCharWithName(const std::string& name) {
    const auto glyph = nameMap().qlicoCharWithName(name);
    if (!glyph) return std::nullopt;
    return QString(QChar(*glyph));
}

NoxaIconButton::NoxaIconButton(QWidget* parent) : QPushButton(parent) {
    setFlat(true);
    // The window's batch translation skips this button.
    setProperty("Noxa_ignoreBatchTranslation", true);
}

void NoxaIconButton::iconChanged() {
    // A theme icon leaves the title empty; an icon-font glyph is the title.
    hasThemeIcon_ = iconColor().isValid() && fontSize() > 0 && themeIconName(iconName().toStdString()).has_value();
    const auto glyph = NoxaFontsResourcesLoader::qlicoCharWithName(iconName().toStdString());
    const auto font = NoxaFontsResourcesLoader::qlicoFontWithSize(fontSize());
    // An empty title together with no theme icon is the mark `paintEvent` uses to draw nothing at
    // all.
    if (hasThemeIcon_ || !glyph || !font || !iconColor().isValid()) {
        setText(QString());
    } else {
        setText(*glyph);
    }
    update();
}

void NoxaIconButton::paintEvent(QPaintEvent*) {
    // The base class's painting is never called, so the style draws neither the frame nor the
    // title text; `paintIcon` draws the icon instead.
    if (!hasThemeIcon_ && text().isEmpty()) return;
    QPainter painter(this);
    paintIcon(painter, QRectF(rect()), iconName().toStdString(), fontSize(), iconColor());
}

NoxaIconView::NoxaIconView(QWidget* parent) : QWidget(parent) {}

void NoxaIconView::paintEvent(QPaintEvent*) {
    // Cleared first, so that an early return reports that nothing was drawn.
    drewGlyph_ = false;
    if (iconName().isEmpty() || !iconColor().isValid() || fontSize() <= 0) return;
    QPainter painter(this);
    drewGlyph_ = paintIcon(painter, QRectF(rect()), iconName().toStdString(), fontSize(), iconColor());
}

}  // namespace noxa::ui
