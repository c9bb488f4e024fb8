#pragma once

#include <QApplication>
#include <QLabel>
#include <QStringList>

#include <vector>

#include "console/widgets/NoxaAlert.h"

namespace console {

// The kit alert on screen, if one is.
inline NoxaAlert* shownAlert() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* alert = dynamic_cast<NoxaAlert*>(widget); alert && alert->isVisible()) return alert;
    }
    return nullptr;
}

// The kit alerts on screen, each as its texts.
inline std::vector<QStringList> shownAlerts() {
    std::vector<QStringList> shown;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* alert = dynamic_cast<NoxaAlert*>(widget);
        if (!alert || !alert->isVisible()) continue;
        QStringList texts;
        for (auto* label : alert->findChildren<QLabel*>()) {
            if (!label->text().isEmpty()) texts << label->text();
        }
        shown.push_back(texts);
    }
    return shown;
}

// Ends every alert on screen through its first button.
inline void closeAlerts() {
    while (NoxaAlert* alert = shownAlert()) alert->buttonAction(0);
    QApplication::processEvents();
}

}  // namespace console
