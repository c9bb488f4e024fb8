/*
 * A password entry with an error line under it, plus helpers for text fields. The view stacks a
 * masked QLineEdit above a hidden error label. setError shows the label and switches the field's
 * one-pixel border between the default and error colours. The observe helpers give a widget one
 * text-change callback, which receives the widget's whole current text. A clickable field hands
 * every press to its click callback instead of starting an edit.
 */
#include "viewer/widgets/YelmPasswordView.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVBoxLayout>

namespace viewer {

namespace {

const char* const kObserverName = "farlink-text-observer";

// The observer object tied to a widget's lifetime; replacing it drops the
// old connection with it.
template <typename Widget, typename Signal>
void attachObserver(Widget& widget, Signal signal, std::function<void(const QString&)> observer,
                    std::function<QString()> text) {
    // A later observe call on the same widget deletes the previous holder, which drops its
    // connection, so each widget keeps at most one observer.
    delete widget.template findChild<QObject*>(kObserverName, Qt::FindDirectChildrenOnly);
    // The holder is parented to the widget, so the holder and its connection go away with the
    // widget, and the captured widget reference is never used after the widget is gone.
    auto* holder = new QObject(&widget);
    holder->setObjectName(kObserverName);
    QObject::connect(&widget, signal, holder,
                     [observer = std::move(observer), text = std::move(text)] { observer(text()); });
}

}  // namespace

YelmPasswordView::YelmPasswordView(const QString& errorText, const QColor& defaultColor, const QColor& errorColor,
                                   QWidget* parent)
    : QWidget(parent),
      secureTextField_(new QLineEdit(this)),
      errorTextField_(new QLabel(errorText, this)),
      defaultColor_(defaultColor),
      errorColor_(errorColor) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(secureTextField_);
    layout->addWidget(errorTextField_);
    secureTextField_->setEchoMode(QLineEdit::Password);
    QPalette palette = errorTextField_->palette();
    palette.setColor(QPalette::WindowText, errorColor_);
    errorTextField_->setPalette(palette);
    errorTextField_->hide();
    setBorder(defaultColor_);
}

void YelmPasswordView::setBorder(const QColor& color) {
    borderColor_ = color;
    // The field's whole stylesheet is replaced each time; HexArgb keeps the colour's alpha.
    secureTextField_->setStyleSheet(
        QStringLiteral("QLineEdit { border: 1px solid %1; border-radius: 0px; }").arg(color.name(QColor::HexArgb)));
}

void YelmPasswordView::setError(bool error) {
    errorTextField_->setVisible(error);
    setBorder(error ? errorColor_ : defaultColor_);
}

// Only the entry field is enabled or disabled; the error label keeps its state.
void YelmPasswordView::setEnabled(bool enabled) { secureTextField_->setEnabled(enabled); }
bool YelmPasswordView::isEnabled() const { return secureTextField_->isEnabled(); }

NoxaClickableTextField::NoxaClickableTextField(QWidget* parent) : QLineEdit(parent) {}

void NoxaClickableTextField::mousePressEvent(QMouseEvent* event) {
    // The press is not passed on: clicking never starts editing.
    event->accept();
    if (onClick_) onClick_();
}

void observe(QLineEdit& field, std::function<void(const QString&)> observer) {
    attachObserver(field, &QLineEdit::textChanged, std::move(observer), [&field] { return field.text(); });
}

void observe(QTextEdit& view, std::function<void(const QString&)> observer) {
    attachObserver(view, &QTextEdit::textChanged, std::move(observer), [&view] { return view.toPlainText(); });
}

void observe(QPlainTextEdit& view, std::function<void(const QString&)> observer) {
    attachObserver(view, &QPlainTextEdit::textChanged, std::move(observer), [&view] { return view.toPlainText(); });
}

void setTextSafely(QLineEdit& field, const std::optional<std::string>& text) {
    // No value and an empty string both clear the field; any other text is read as UTF-8.
    field.setText(text && !text->empty() ? QString::fromStdString(*text) : QString());
}

}  // namespace viewer
