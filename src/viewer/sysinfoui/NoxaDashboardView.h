#pragma once

#include <QWidget>

#include <string>

class QLabel;

namespace viewer {

// One tile of the chat panel's quick dashboard: a small picture in the
// text colour at the top left, a bold title beside it and a description
// of a few lines below both. Texts are the remote computer's and show as
// plain text.
//
// Threads: main thread only.
class NoxaDashboardView final : public QWidget {
public:
    static constexpr int kImageSide = 22;
    static constexpr int kSpacing = 8;
    static constexpr double kTitlePointSize = 13.0;
    static constexpr double kDescriptionPointSize = 11.0;

    // `image` names the tile's picture ("icon-quick-dash-cpu" and the
    // like); lines of `description` are separated by "\r\n". A blank
    // title or description shows as empty text.
    static NoxaDashboardView* dashboardViewWithImage(const std::string& image, const std::string& title,
                                                     const std::string& description, QWidget* parent = nullptr);

    QString title() const;
    QString description() const;

    QWidget* contentView() const { return contentView_; }
    QLabel* imageView() const { return imageView_; }
    QLabel* titleTextField() const { return titleTextField_; }
    QLabel* descriptionTextField() const { return descriptionTextField_; }

private:
    NoxaDashboardView(const std::string& image, const std::string& title, const std::string& description,
                      QWidget* parent);

    QWidget* contentView_ = nullptr;
    QLabel* imageView_ = nullptr;
    QLabel* titleTextField_ = nullptr;
    QLabel* descriptionTextField_ = nullptr;
};

}  // namespace viewer
