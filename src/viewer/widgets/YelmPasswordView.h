#pragma once

#include <QColor>
#include <QLineEdit>
#include <QTextEdit>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class QLabel;
class QPlainTextEdit;
class QTextEdit;

namespace viewer {

// A secure field that shows an error by its border colour and a label.
//
// Threads: main thread only.
class YelmPasswordView : public QWidget {
public:
    YelmPasswordView(const QString& errorText, const QColor& defaultColor, const QColor& errorColor,
                     QWidget* parent = nullptr);

    void setError(bool error);
    void setEnabled(bool enabled);
    bool isEnabled() const;
    QLineEdit* secureTextField() const { return secureTextField_; }
    QLabel* errorTextField() const { return errorTextField_; }
    QColor borderColor() const { return borderColor_; }

private:
    void setBorder(const QColor& color);

    QLineEdit* secureTextField_;
    QLabel* errorTextField_;
    QColor defaultColor_;
    QColor errorColor_;
    QColor borderColor_;
};

// A text field that runs a block when clicked and never starts editing.
class NoxaClickableTextField : public QLineEdit {
public:
    explicit NoxaClickableTextField(QWidget* parent = nullptr);
    void setOnClick(std::function<void()> onClick) { onClick_ = std::move(onClick); }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::function<void()> onClick_;
};

// Hands the field's text to `observer` after every change; a second call
// replaces the first observer. The observer lives as long as the field.
void observe(QLineEdit& field, std::function<void(const QString&)> observer);
void observe(QTextEdit& view, std::function<void(const QString&)> observer);
void observe(QPlainTextEdit& view, std::function<void(const QString&)> observer);
// Shows the text, or the empty text when there is none.
void setTextSafely(QLineEdit& field, const std::optional<std::string>& text);

}  // namespace viewer
