#pragma once

#include <QDialog>
#include <QValidator>

#include <memory>
#include <string>

#include "platform/AsyncTask.h"
#include "viewer/admin/YelmRegEditValuesScenario.h"

class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QVBoxLayout;

namespace viewer {

// The number field's keystroke rule: a text is taken only when the
// scenario reads it as a number of the current representation within the
// maximum; the scenario's value follows it.
class RegEditNumberValidator final : public QValidator {
public:
    RegEditNumberValidator(YelmRegEditNumValueScenario& scenario, QObject* parent)
        : QValidator(parent), scenario_(scenario) {}
    State validate(QString& input, int& position) const override;

private:
    YelmRegEditNumValueScenario& scenario_;
};

// One value editor: a window-modal dialog with the value's name and its
// data in a form that suits its type. `perform` gives the task that ends
// with the new data text or cancelled; the dialog closes either way.
//
// Threads: main thread only.
class YelmRegEditValueController : public QDialog {
public:
    // The editor for the kind, or null for a type no editor takes.
    static YelmRegEditValueController* createWithValue(const YelmRegEditValueEntity& value,
                                                       const RegEditEditorKind& kind, QWidget* parent);

    platform::AsyncTask<std::string> perform();
    virtual void apply() = 0;
    void cancelEditing();

    const YelmRegEditValueEntity& value() const { return value_; }

protected:
    YelmRegEditValueController(const YelmRegEditValueEntity& value, const std::string& typeTitle, QWidget* parent);
    // Adds the data field between the name and the buttons.
    void setDataField(QWidget* field);
    void finish(std::string data);
    void reject() override;

    YelmRegEditValueEntity value_;
    std::string typeTitle_;

private:
    platform::AsyncSource<std::string> source_;
    QVBoxLayout* body_ = nullptr;
};

class YelmRegEditPlainStringValueController final : public YelmRegEditValueController {
public:
    YelmRegEditPlainStringValueController(const YelmRegEditValueEntity& value, const std::string& typeTitle,
                                          QWidget* parent);
    void apply() override;
    QLineEdit* valueTextView() const { return field_; }

private:
    QLineEdit* field_;
};

class YelmRegEditStringValueController final : public YelmRegEditValueController {
public:
    YelmRegEditStringValueController(const YelmRegEditValueEntity& value, const std::string& typeTitle,
                                     QWidget* parent);
    void apply() override;
    QPlainTextEdit* valueTextView() const { return field_; }

private:
    QPlainTextEdit* field_;
};

class YelmRegEditIntegerValueController final : public YelmRegEditValueController {
public:
    YelmRegEditIntegerValueController(const YelmRegEditValueEntity& value, const RegEditEditorKind& kind,
                                      QWidget* parent);
    void apply() override;
    void applyDecimalStyle();
    void applyHexadecimalStyle();
    void setValueData(const std::string& text);
    QLineEdit* valueTextView() const { return field_; }
    const YelmRegEditNumValueScenario& scenario() const { return scenario_; }
    // The question asked when the value cannot be read; answers whether to
    // truncate. Replaceable for tests.
    std::function<bool(const std::string& message)> askTruncate;

private:
    YelmRegEditNumValueScenario scenario_;
    QLineEdit* field_;
    QRadioButton* decimalStyleButton_;
    QRadioButton* hexadecimalStyleButton_;
};

class YelmRegEditBinaryValueController final : public YelmRegEditValueController {
public:
    YelmRegEditBinaryValueController(const YelmRegEditValueEntity& value, const std::string& typeTitle,
                                     QWidget* parent);
    // Turns the hexadecimal pairs back into the value's bytes; text that is
    // not whole pairs keeps the editor open.
    void apply() override;
    QPlainTextEdit* valueTextView() const { return field_; }

private:
    QPlainTextEdit* field_;
};

}  // namespace viewer
