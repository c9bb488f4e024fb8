#pragma once

#include <QHBoxLayout>
#include <QWidget>

#include "viewer/widgets/NoxaButton.h"

namespace viewer::secure_login {

// The rows the secure-login forms share, built as children of `form`.

// A password field with the vault button on its right.
inline QHBoxLayout* passwordRow(QWidget* form, QWidget* field, NoxaButton*& vaultButton) {
    vaultButton = new NoxaButton(form);
    vaultButton->setObjectName("vault");
    auto* row = new QHBoxLayout();
    row->addWidget(field, 1);
    row->addWidget(vaultButton);
    return row;
}

// Cancel and OK, kept to the right.
inline QHBoxLayout* okCancelRow(QWidget* form, NoxaButton*& ok, NoxaButton*& cancel) {
    ok = new NoxaButton(form);
    cancel = new NoxaButton(form);
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    row->addWidget(cancel);
    row->addWidget(ok);
    return row;
}

}  // namespace viewer::secure_login
