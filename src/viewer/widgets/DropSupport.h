#pragma once

#include <QDragEnterEvent>
#include <QMimeData>
#include <QStringList>
#include <QUrl>

#include "viewer/widgets/SmallControlRules.h"

namespace viewer {

// What a drag entering a control offers, for the drop rules.
inline DragOffer dragOfferOf(const QDragEnterEvent& event) {
    return {(event.possibleActions() & Qt::CopyAction) != 0, (event.possibleActions() & Qt::LinkAction) != 0,
            event.mimeData()->hasUrls()};
}

// The local paths of the files a drop carries.
inline QStringList droppedFilePaths(const QMimeData& data) {
    QStringList paths;
    for (const QUrl& url : data.urls()) {
        if (url.isLocalFile()) paths << url.toLocalFile();
    }
    return paths;
}

}  // namespace viewer
