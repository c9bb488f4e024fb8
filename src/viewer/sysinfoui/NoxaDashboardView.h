#pragma once

#include <QFrame>

#include <string>

class QLabel;

namespace viewer {

// One tile of a dashboard: an image, a bold title and a description of a
// few lines. Texts are the remote computer's and show as plain text.
class NoxaDashboardView final : public QFrame {
public:
    // `image` names the tile's picture ("icon-quick-dash-cpu" and the
    // like); lines of `description` are separated by "\r\n".
    static NoxaDashboardView* dashboardViewWithImage(const std::string& image, const std::string& title,
                                                     const std::string& description, QWidget* parent = nullptr);

    QString title() const;
    QString description() const;

private:
    NoxaDashboardView(const std::string& image, const std::string& title, const std::string& description,
                      QWidget* parent);

    QLabel* titleLabel_ = nullptr;
    QLabel* descriptionLabel_ = nullptr;
};

}  // namespace viewer
