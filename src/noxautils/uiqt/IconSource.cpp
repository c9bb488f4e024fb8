/*
 * Turns an icon name into an image, or paints it. It prefers a desktop theme icon mapped from a
 * fixed table and otherwise draws the glyph of the program's icon font. Names are matched with one
 * "ic_" prefix stripped. Theme lookup is configured once per process, just before the first theme
 * query. Symbolic theme icons are tinted to the requested colour, and font glyphs are painted in
 * it.
 */
#include "noxautils/uiqt/IconSource.h"

#include <QDir>
#include <QIcon>
#include <QPainter>
#include <QStandardPaths>

#include <array>
#include <string_view>
#include <utility>

#include "noxautils/uiqt/NoxaIconView.h"
#include "noxautils/uiqt/UiExtensions.h"

namespace noxa::ui {

namespace {

// Kit icon names and the theme icons that carry the same meaning. Names not
// listed here fall through to the icon font.
constexpr std::array<std::pair<std::string_view, std::string_view>, 48> kThemeIcons{{
    {"checkbox", "checkbox-symbolic"},
    {"checkbox_partial", "checkbox-mixed-symbolic"},
    {"checkbox_checked", "checkbox-checked-symbolic"},
    {"radio_off", "radio-symbolic"},
    {"radio_on", "radio-checked-symbolic"},
    {"status_critical", "dialog-error-symbolic"},
    {"close", "window-close-symbolic"},
    {"show", "view-reveal-symbolic"},
    {"hide", "view-conceal-symbolic"},
    {"pointer_right", "pan-end-symbolic"},
    {"pointer_down", "pan-down-symbolic"},
    {"calendar", "x-office-calendar-symbolic"},
    {"message_information", "dialog-information-symbolic"},
    {"message_ok", "emblem-ok-symbolic"},
    {"message_warning", "dialog-warning-symbolic"},
    {"message_critical", "dialog-error-symbolic"},
    // The console's main window: its tabs and title-bar buttons.
    {"remote_session_20", "user-available-symbolic"},
    {"workstation_20", "computer-symbolic"},
    {"history_20", "document-open-recent-symbolic"},
    {"email_20", "mail-unread-symbolic"},
    {"section_support_20", "system-users-symbolic"},
    {"section_settings_20", "preferences-system-symbolic"},
    {"section_help_12", "help-browser-symbolic"},
    {"logout_12", "system-log-out-symbolic"},
    {"switcher_12", "view-app-grid-symbolic"},
    // The console's launched sessions: a support request, a managed device.
    {"session_applet", "help-faq-symbolic"},
    {"computer_new", "computer-symbolic"},
    // The viewer's session window: the top bar's tools and the bottom bar.
    {"btn-options", "view-more-symbolic"},
    {"btn-info", "dialog-information-symbolic"},
    {"btn-lockwell", "security-high-symbolic"},
    {"btn-vault", "dialog-password-symbolic"},
    {"btn-monitors", "video-joined-displays-symbolic"},
    {"btn-chat", "chat-message-new-symbolic"},
    {"btn-upload", "document-send-symbolic"},
    {"btn-fullscreen", "view-fullscreen-symbolic"},
    {"btn-fullsize", "view-fullscreen-symbolic"},
    {"btn-restore", "view-restore-symbolic"},
    {"btn-control", "input-mouse-symbolic"},
    {"btn-preferences", "preferences-system-symbolic"},
    {"btn-computer", "computer-symbolic"},
    {"btn-session", "preferences-desktop-remote-desktop-symbolic"},
    {"btn-warning", "dialog-warning-symbolic"},
    // The viewer's quick-dashboard tiles.
    {"icon-quick-dash-os", "computer-symbolic"},
    {"icon-quick-dash-mac", "video-display-symbolic"},
    {"icon-quick-dash-cpu", "system-run-symbolic"},
    {"icon-quick-dash-ram", "media-flash-symbolic"},
    {"icon-quick-dash-network", "network-wired-symbolic"},
    {"icon-quick-dash-disk", "drive-harddisk-symbolic"},
}};

// The theme shipped with the program's dependencies, used when the desktop
// names none (a bare X session, the offscreen tests).
constexpr const char* kFallbackTheme = "Adwaita";

void prepareThemeLookup() {
    // A function-local static runs this setup once per process, even when the first calls come
    // from several threads, and every later call does nothing.
    static const bool prepared = [] {
        // Without a desktop platform theme Qt searches only its resources;
        // the XDG data folders hold the installed themes.
        QStringList paths = QIcon::themeSearchPaths();
        // The XDG data folders are appended after the existing paths, skipping any already listed,
        // so Qt's own search paths keep their place at the front.
        for (const QString& folder :
             QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, "icons", QStandardPaths::LocateDirectory)) {
            if (!paths.contains(folder)) paths << folder;
        }
        // The system icon folder is added on its own when it exists and no XDG folder already
        // named it.
        if (!paths.contains("/usr/share/icons") && QDir("/usr/share/icons").exists()) paths << "/usr/share/icons";
        QIcon::setThemeSearchPaths(paths);
        QIcon::setFallbackThemeName(kFallbackTheme);
        // An empty theme name, or the bare hicolor base theme, is replaced by the fallback; any
        // other theme the desktop names is kept.
        if (QIcon::themeName().isEmpty() || QIcon::themeName() == "hicolor") QIcon::setThemeName(kFallbackTheme);
        return true;
    }();
    (void)prepared;
}

std::string_view withoutIconPrefix(std::string_view name) {
    // "ic_close" gives "close". Only one prefix is stripped, so "ic_ic_close" gives "ic_close".
    return name.starts_with("ic_") ? name.substr(3) : name;
}

}  // namespace

void prepareIconTheme() { prepareThemeLookup(); }

std::optional<QString> themeIconName(const std::string& iconName) {
    const std::string_view name = withoutIconPrefix(iconName);
    // A linear search over the 48 entries in which the first match wins. Several kit names may
    // share one theme name.
    for (const auto& [kitName, themeName] : kThemeIcons) {
        // The table's names are plain ASCII, so the Latin-1 conversion reproduces them exactly.
        if (kitName == name) return QString::fromLatin1(themeName.data(), static_cast<qsizetype>(themeName.size()));
    }
    return std::nullopt;
}

QImage iconImage(const std::string& iconName, double side, const QColor& color, double devicePixelRatio) {
    // A side of zero or less, or an invalid colour, gives a null image, and the font is not tried
    // either.
    if (side <= 0 || !color.isValid()) return {};
    // A side of 16 at ratio 1.5 gives a 24-pixel square.
    const int pixels = qRound(side * devicePixelRatio);
    if (const auto themeName = themeIconName(iconName)) {
        prepareThemeLookup();
        const QIcon icon = QIcon::fromTheme(*themeName);
        if (!icon.isNull()) {
            // The theme may hand back a pixmap of another size than asked. It is scaled to fit the
            // square while keeping its aspect ratio, so a 16-pixel pixmap asked for at 24 becomes
            // 24 by 24.
            QImage image = icon.pixmap(QSize(pixels, pixels)).toImage();
            if (!image.isNull()) {
                if (image.size() != QSize(pixels, pixels)) {
                    image = image.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
                }
                // Only theme names ending in "-symbolic" are tinted with the colour; any other
                // theme icon keeps its own colours.
                if (themeName->endsWith("-symbolic")) image = imageTintedWithColor(image, color);
                // Setting the ratio makes the image report a logical size of `side`, so a painter
                // draws it at `side` points.
                image.setDevicePixelRatio(devicePixelRatio);
                return image;
            }
        }
    }
    // The font is reached when the name has no table entry, or when the theme gives no icon or an
    // empty pixmap.
    const auto glyph = NoxaFontsResourcesLoader::qlicoCharWithName(iconName);
    // The font is sized in device pixels because the glyph is painted in the image's own pixel
    // coordinates, before the ratio is set.
    const auto font = NoxaFontsResourcesLoader::qlicoFontWithSize(side * devicePixelRatio);
    if (!glyph || !font) return {};
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // Only the first element of what the loader returns is drawn. A failed draw gives a null
    // image.
    if (!drawIconGlyph(painter, QRectF(0, 0, pixels, pixels), *font, glyph->at(0), color)) return {};
    // The painter is ended before the ratio is set and the image returned, so the image is no
    // longer being painted on.
    painter.end();
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

bool paintIcon(QPainter& painter, const QRectF& bounds, const std::string& iconName, double side,
               const QColor& color) {
    // The painter's device gives the pixel ratio for the image, with 1 when the painter has no
    // device.
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // A name in the theme table goes through iconImage, which may itself fall back to the font.
    // Either image is then centred as a square of `side`.
    if (themeIconName(iconName)) {
        const QImage image = iconImage(iconName, side, color, ratio);
        if (image.isNull()) return false;
        // Bounds of 40 by 30 at the origin with a side of 16 give the target (12, 7, 16, 16).
        const QRectF target(bounds.x() + (bounds.width() - side) / 2, bounds.y() + (bounds.height() - side) / 2,
                            side, side);
        painter.drawImage(target, image);
        return true;
    }
    // The font's glyph is placed by its own metrics within the whole bounds.
    const auto glyph = NoxaFontsResourcesLoader::qlicoCharWithName(iconName);
    // Here the font is sized in points, since the painter's device applies the pixel ratio itself.
    const auto font = NoxaFontsResourcesLoader::qlicoFontWithSize(side);
    if (!glyph || !font) return false;
    return drawIconGlyph(painter, bounds, *font, glyph->at(0), color);
}

}  // namespace noxa::ui
