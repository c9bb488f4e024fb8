#pragma once

#include <QValidator>

#include "noxautils/strings/TextEncoding.h"

namespace viewer {

// Admits only text that converts to `encoding` without loss: with
// Windows-1252, a character that code page cannot hold is refused while it
// is typed.
//
// Threads: main thread only.
class YelmTextEncodingFormatter final : public QValidator {
public:
    explicit YelmTextEncodingFormatter(noxa::TextEncoding encoding, QObject* parent = nullptr)
        : QValidator(parent), encoding_(encoding) {}

    noxa::TextEncoding encoding() const { return encoding_; }
    State validate(QString& input, int& position) const override;

private:
    noxa::TextEncoding encoding_;
};

}  // namespace viewer
