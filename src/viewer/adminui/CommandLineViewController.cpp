#include "viewer/adminui/CommandLineViewController.h"

#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QShowEvent>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

#include "noxautils/ui/Color.h"
#include "noxautils/uiqt/QtText.h"
#include "noxautils/uiqt/UiExtensions.h"
#include "viewer/adminui/SysShellThemeMenuController.h"
#include "viewer/app/config/VuLanguage.h"
#include "viewer/widgets/NoxaColor.h"

namespace viewer {

namespace {

using noxa::ui::toQColor;
using noxa::ui::toQString;

// Icons of the desktop's theme for the button images the model names.
QIcon iconForImage(const std::string& imageName) {
    if (imageName == "command-line-icon-powershell") return QIcon::fromTheme("utilities-terminal");
    if (imageName == "command-line-icon-normal") return QIcon::fromTheme("utilities-terminal");
    return {};
}

QToolButton* toolButton(const char* iconName, const QString& text, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setIcon(QIcon::fromTheme(iconName));
    button->setText(text);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    return button;
}

}  // namespace

// The model's view: it forwards to the widget while the widget lives; the
// model holds it weakly, so a closed tab is simply gone.
class CommandLineViewController::Bridge final : public CommandLineView {
public:
    explicit Bridge(CommandLineViewController& widget) : widget_(widget) {}
    void appendOutput(const std::string& text) override { widget_.appendOutput(text); }
    void clearOutput() override { widget_.output_->clear(); }
    void keepLatestOutput(size_t characters) override { widget_.keepLatestOutput(characters); }
    void setPrompt(const std::string& text) override { widget_.prompt_->setText(toQString(text)); }
    void setPowerShellButtonImage(const std::string& imageName) override {
        widget_.setPowerShellButtonImage(imageName);
    }
    void setPowerShellButtonEnabled(bool enabled) override { widget_.powerShellButton_->setEnabled(enabled); }
    void setTooltips(const Tooltips& tooltips) override {
        widget_.powerShellButton_->setToolTip(toQString(tooltips.powerShell));
        widget_.themeButton_->setToolTip(toQString(tooltips.theme));
        widget_.exportButton_->setToolTip(toQString(tooltips.exportOutput));
        widget_.preferencesButton_->setToolTip(toQString(tooltips.advanced));
    }
    void setWarningShown(bool shown) override {
        widget_.warning_->setFixedHeight(shown ? kWarningHeight : 0);
        widget_.warning_->setVisible(shown);
    }
    void applyTheme(const NoxaShellTheme& theme) override { widget_.applyTheme(theme); }
    void chooseLocalScript() override { widget_.chooseLocalScript(); }

private:
    CommandLineViewController& widget_;
};

CommandLineViewController::CommandLineViewController(std::shared_ptr<CommandLineModel> model, Services services,
                                                     QWidget* parent)
    : QWidget(parent), model_(std::move(model)), services_(std::move(services)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(0);

    auto* row = new QHBoxLayout();
    // The page's own spacing is 0 (the output meets the warning strip); the
    // title, the input and the buttons need air between them.
    row->setSpacing(8);
    prompt_ = new QLabel(this);
    QFont promptFont = prompt_->font();
    promptFont.setBold(true);
    promptFont.setPointSizeF(kTabFontSize + 2);
    prompt_->setFont(promptFont);
    QPalette promptPalette = prompt_->palette();
    promptPalette.setColor(QPalette::WindowText, toQColor(NoxaColor::applicationTabDefaultColor()));
    prompt_->setPalette(promptPalette);
    input_ = new QLineEdit(this);
    input_->setPlaceholderText(toQString(VuLanguage::get("command_line_placeholder")));
    connect(input_, &QLineEdit::returnPressed, this, [this] { tfCommandLineSendEnter(); });
    powerShellButton_ = toolButton("utilities-terminal", toQString(VuLanguage::get("powershell")), this);
    powerShellButton_->setEnabled(false);
    connect(powerShellButton_, &QToolButton::clicked, this, [this] { model_->powerShellButtonClicked(); });
    themeButton_ = toolButton("preferences-desktop-theme", toQString(VuLanguage::get("theme")), this);
    connect(themeButton_, &QToolButton::clicked, this, [this] { ThemeClick(); });
    exportButton_ = toolButton("document-save-as", toQString(VuLanguage::get("export")), this);
    connect(exportButton_, &QToolButton::clicked, this, [this] { exportButtonClicked(); });
    preferencesButton_ = toolButton("preferences-system", toQString(VuLanguage::get("advanced")), this);
    connect(preferencesButton_, &QToolButton::clicked, this, [this] { preferencesButtonClicked(); });
    row->addWidget(prompt_);
    row->addWidget(input_, 1);
    for (QToolButton* button : {powerShellButton_, themeButton_, exportButton_, preferencesButton_}) {
        row->addWidget(button);
    }
    layout->addLayout(row);
    layout->addSpacing(8);

    // The old-PowerShell warning: a strip over the output, hidden until a
    // toggle to PowerShell finds an old version.
    warning_ = new QWidget(this);
    warning_->setAutoFillBackground(true);
    QPalette strip = warning_->palette();
    strip.setColor(QPalette::Window, QColor::fromRgb(kWarningColor));
    warning_->setPalette(strip);
    auto* warningRow = new QHBoxLayout(warning_);
    warningRow->setContentsMargins(7, 0, 7, 0);
    auto* warningText = new QLabel(toQString(VuLanguage::get("powershell4_warning")), warning_);
    warningText->setStyleSheet("QLabel { color: white; background: transparent; }");
    warningText->setTextInteractionFlags(Qt::NoTextInteraction);
    auto* close = new QToolButton(warning_);
    close->setIcon(QIcon::fromTheme("window-close"));
    close->setIconSize(QSize(12, 12));
    // Without an icon theme the button still shows what it does.
    if (close->icon().isNull()) close->setText(QString(QChar(0x00D7)));
    close->setStyleSheet("QToolButton { color: white; }");
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, [this] { model_->warningDismiss(); });
    warningRow->addWidget(warningText, 1, Qt::AlignVCenter);
    warningRow->addWidget(close, 0, Qt::AlignVCenter);
    warning_->setFixedHeight(0);
    warning_->hide();
    layout->addWidget(warning_);

    output_ = new QPlainTextEdit(this);
    output_->setReadOnly(true);
    output_->setUndoRedoEnabled(false);
    output_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    output_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    layout->addWidget(output_, 1);

    exportController_ = NoxaTxtExportController::initWithDelegate({});
    bridge_ = std::make_shared<Bridge>(*this);
    model_->setView(bridge_);
}

CommandLineViewController::~CommandLineViewController() = default;

void CommandLineViewController::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Shown by the window, not by the desktop restoring it: the
    // technician chose the tab.
    if (event->spontaneous()) return;
    model_->tabChosen();
    input_->setFocus();
}

void CommandLineViewController::tfCommandLineSendEnter() {
    model_->sendInputLine(input_->text().toStdString());
    input_->clear();
}

void CommandLineViewController::ThemeClick() {
    if (!themeMenu_) {
        themeMenu_ = new SysShellThemeMenuController(
            model_->selectedTheme().type, [this](uint64_t type) { model_->HandleThemeChange(static_cast<int64_t>(type)); },
            this);
    }
    themeMenu_->markSelected(model_->selectedTheme().type);
    themeMenu_->popup(themeButton_->mapToGlobal(QPoint(themeButton_->width(), 0)));
}

void CommandLineViewController::exportButtonClicked() {
    if (!services_.makeSaveSheet) return;
    const auto sheet = services_.makeSaveSheet(window());
    if (!sheet) return;
    exportController_->exportData(output_->toPlainText().toStdString(), std::string(CommandLineModel::kExportName),
                                  services_.requestId ? services_.requestId() : std::string(), *sheet);
}

void CommandLineViewController::preferencesButtonClicked() {
    if (!advancedMenu_) {
        advancedMenu_ = new QMenu(this);
        advancedMenu_->addAction(toQString(VuLanguage::get("restart_shell")), this, [this] { model_->restartShell(); });
        advancedMenu_->addAction(toQString(VuLanguage::get("ctrl_break")), this, [this] { model_->sendCtrlBreak(); });
        advancedMenu_->addAction(toQString(VuLanguage::get("clear_output")), this, [this] { model_->clearOutput(); });
        advancedMenu_->addSeparator();
        advancedMenu_->addAction(toQString(VuLanguage::get("execute_script")), this,
                                 [this] { model_->runLocalScript(); });
    }
    advancedMenu_->popup(preferencesButton_->mapToGlobal(QPoint(0, preferencesButton_->height())));
}

void CommandLineViewController::appendOutput(const std::string& text) {
    QScrollBar* bar = output_->verticalScrollBar();
    QTextCursor end(output_->document());
    end.movePosition(QTextCursor::End);
    end.insertText(toQString(text));
    bar->setValue(bar->maximum());
}

void CommandLineViewController::keepLatestOutput(size_t characters) {
    QTextDocument* document = output_->document();
    const int count = document->characterCount();
    if (characters >= static_cast<size_t>(count)) return;
    QTextCursor cursor(document);
    cursor.setPosition(0);
    cursor.setPosition(count - static_cast<int>(characters), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

void CommandLineViewController::applyTheme(const NoxaShellTheme& theme) {
    QPalette colours = output_->palette();
    colours.setColor(QPalette::Base, toQColor(theme.backgroundColor));
    colours.setColor(QPalette::Text, toQColor(theme.foregroundColor));
    output_->setPalette(colours);
}

void CommandLineViewController::setPowerShellButtonImage(const std::string& imageName) {
    powerShellButton_->setIcon(iconForImage(imageName));
    powerShellButton_->setText(toQString(VuLanguage::get(
        imageName == "command-line-icon-powershell" ? "powershell" : "command_line")));
}

void CommandLineViewController::chooseLocalScript() {
    auto* dialog = new QFileDialog(window());
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setLabelText(QFileDialog::Accept, toQString(VuLanguage::get("select")));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QFileDialog::fileSelected, this,
            [this](const QString& file) { model_->runScriptFile(file.toStdString()); });
    dialog->open();
}

}  // namespace viewer
