#pragma once

#include <QComboBox>
#include <string>
#include <vector>

namespace console {

// The classic login window's language box: the console's languages by
// their own names, the system's preferred one preselected; a click
// anywhere in it opens its list.
//
// Threads: main thread only.
class LanguageComboBox : public QComboBox {
public:
    explicit LanguageComboBox(QWidget* parent = nullptr);

    void fillCbLanguage();
    // Selects the name of the first of `preferred` (the system's preferred
    // languages when none are given), or "English".
    void preselectPreferredLanguage();
    void preselectPreferredLanguage(const std::vector<std::string>& preferred);

    bool isExpanded() const { return expanded_; }
    void setExpanded(bool expanded);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void hidePopup() override;

private:
    bool expanded_ = false;
};

}  // namespace console
