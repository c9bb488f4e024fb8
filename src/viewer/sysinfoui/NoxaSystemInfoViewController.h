#pragma once

#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "viewer/sysinfo/SystemTabLogic.h"

class QLabel;
class QPushButton;
class QStackedWidget;
class QStandardItem;
class QStandardItemModel;
class QTreeView;

namespace viewer {

class NoxaProgressIndicatorView;
class SystemInfoTablePage;

// The System tab's widgets: the category outline on the left with the
// refresh and export buttons, and on the right the shown category's name
// and icon over a stack of pages (the loading page with the spinner and the
// audit button first, then one page per table). Clicks go to the logic; the
// row menus are built in code each time they open.
//
// Threads: main thread only.
class NoxaSystemInfoViewController final : public QWidget, public SystemTabView {
public:
    // Writes an export; the session window's text export stands behind it.
    using ExportHandler = std::function<void(const SystemInfoExport& request, QWidget* window)>;

    NoxaSystemInfoViewController(std::shared_ptr<SystemTabLogic> logic, SystemInfoTexts texts,
                                 ExportHandler exportHandler, QWidget* parent);
    ~NoxaSystemInfoViewController() override;

    const std::shared_ptr<SystemTabLogic>& logic() const { return logic_; }

    // SystemTabView
    void reloadOutline() override;
    void setOutlineExpanded(const NoxaSystemInfoCategory& group, bool expanded) override;
    void showLoading(bool loading) override;
    void showTable(size_t index, const std::string& title, const std::string& imageName) override;
    void setExportEnabled(bool enabled) override;
    void hideAuditButton() override;
    void showWarning(const std::string& title, const std::string& text, const std::string& button) override;
    void closeAllPopovers() override;
    void selectRowAlone(size_t table, int64_t row) override;
    void showRowMenu(const SystemInfoRowMenu& menu, size_t table, int64_t row) override;
    void exportText(const SystemInfoExport& request) override;
    int64_t selectedRow(size_t table) override;
    // A window-modal warning with "yes" then "no".
    void confirmEndProcess() override;

    // For tests and the screenshots.
    QTreeView* outline() const { return outline_; }
    QStackedWidget* pages() const { return pages_; }
    SystemInfoTablePage* tablePage(size_t index) const { return tablePages_[index]; }
    QPushButton* refreshButton() const { return refreshButton_; }
    QPushButton* exportButton() const { return exportButton_; }
    QPushButton* auditButton() const { return auditButton_; }
    QLabel* selectedOptionLabel() const { return selectedOptionLabel_; }
    QLabel* selectedOptionImageView() const { return selectedOptionImageView_; }
    // The row menu on screen, while it is.
    QMenu* openMenu() const { return openMenu_; }
    // The menu a row would open, built but not shown.
    QMenu* buildRowMenu(const SystemInfoRowMenu& menu, QWidget* parent);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    QString text(const std::string& key) const;
    NoxaSystemInfoCategory::Ptr categoryAt(const QModelIndex& index) const;
    QStandardItem* itemFor(const NoxaSystemInfoCategory::Ptr& category, bool subcategory);

    std::shared_ptr<SystemTabLogic> logic_;
    SystemInfoTexts texts_;
    ExportHandler exportHandler_;
    QTreeView* outline_ = nullptr;
    QStandardItemModel* outlineModel_ = nullptr;
    std::vector<NoxaSystemInfoCategory::Ptr> outlineCategories_;
    QStackedWidget* pages_ = nullptr;
    std::array<SystemInfoTablePage*, kSystemInfoTableCount> tablePages_{};
    QLabel* selectedOptionLabel_ = nullptr;
    QLabel* selectedOptionImageView_ = nullptr;
    QLabel* loadingLabel_ = nullptr;
    QLabel* auditInfo_ = nullptr;
    QLabel* selectCategoryLabel_ = nullptr;
    NoxaProgressIndicatorView* spinner_ = nullptr;
    QPushButton* auditButton_ = nullptr;
    QPushButton* refreshButton_ = nullptr;
    QPushButton* exportButton_ = nullptr;
    QPointer<QMenu> openMenu_;
};

}  // namespace viewer
