#include "platform/qt/Workspace.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace platform::Workspace {

std::optional<std::filesystem::path> fullPathForApplication(const std::string& text) {
    if (text.empty()) return std::nullopt;
    const QString name = QString::fromStdString(text);
    if (name.contains('/')) {
        const QFileInfo file(name);
        if (!file.isFile() || !file.isExecutable()) return std::nullopt;
        return std::filesystem::path(file.absoluteFilePath().toStdString());
    }
    const QString found = QStandardPaths::findExecutable(name);
    if (found.isEmpty()) return std::nullopt;
    return std::filesystem::path(found.toStdString());
}

bool launchApplication(const std::filesystem::path& program) {
    return QProcess::startDetached(QString::fromStdString(program.string()), {});
}

}  // namespace platform::Workspace
