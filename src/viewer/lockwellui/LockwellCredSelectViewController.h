#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <string>

#include "platform/Timer.h"
#include "viewer/lockwell/LockwellCredSelectModel.h"

class QLabel;
class QLineEdit;
class QMenu;
class QAction;
class QPushButton;
class QStandardItemModel;
class QToolButton;
class QTreeView;
class QWidget;

namespace viewer {

// The session window, told what the technician did in the picker.
class LockwellCredSelectViewProtocol {
public:
    virtual ~LockwellCredSelectViewProtocol() = default;
    // The technician logged out of the service; the sign-in starts again.
    virtual void didLockwellLogOut() = 0;
    // Fill the session's open login form; the picker closes right after.
    virtual void didGetCredentialsForLogin(const std::string& username, const std::string& password) = 0;
};

// The clipboard of the desktop session, through Qt: a secret is marked
// with "x-kde-passwordManagerHint" = "secret" so that clipboard managers
// keep it out of their history.
class QtLockwellClipboard final : public LockwellClipboard {
public:
    ~QtLockwellClipboard() override;
    void setText(const std::string& text, bool secret) override;
    void clearSecret() override;

private:
    std::string secret_;
};

// The password-manager picker of a session: a search field, the tree of
// the account's clients, folders and passwords, the details of the selected
// password, copy and fill buttons, and the account menu (reload,
// administration page, log-out). A tool window centred over the session
// window; closing hides it and keeps the model, the tree and the search
// text for the next show.
//
// Threads: main thread only.
class LockwellCredSelectViewController final : public QObject,
                                               public LockwellCredSelectModelProtocol,
                                               public std::enable_shared_from_this<LockwellCredSelectViewController> {
public:
    struct Services {
        // A language key's text.
        std::function<std::string(const std::string&)> language;
        LockwellCredSelectModel::Services model;
    };

    // (initWithMainWindow)
    static std::shared_ptr<LockwellCredSelectViewController> initWithMainWindow(
        QWidget* mainWindow, std::weak_ptr<LockwellCredSelectViewProtocol> delegate,
        std::weak_ptr<YelmSystemCommandsExecutor> executor, std::string techUsername, std::string appClientName,
        Services services);
    ~LockwellCredSelectViewController() override;

    void checkIfHasValidLockwellCredentials(std::function<void(bool)> done);
    void setAutoFillEnabled(bool enabled) { autoFillEnabled_ = enabled; }
    void setIsLoginContext(bool loginContext) { isLoginContext_ = loginContext; }
    void showFormFromWindow(QWidget* window = nullptr);
    void close();

    // Model outcomes.
    void didSecretsDataLoaded(const std::shared_ptr<LockwellTreeNode>& root, bool isSearch) override;
    void lockwellServerError(const std::optional<std::string>& text, int64_t code) override;
    void didGetPasswordWithSecretID(const LockwellFetchedPassword& fetched) override;

    // User actions (also reached by tests).
    void btCopyUsernameClick();
    void btCopyPasswordClick();
    void handleSecretPasswordTextClick();
    void btAutoFillClick();
    void miRefreshClick();
    void miLockwellAdminClick();
    void miLockwellLogoutClick();
    void btLockwellMenuClick();
    // Selects the row of a node of the shown tree (nothing for none).
    void selectNode(const LockwellTreeNode* node);

    QWidget* window() const { return window_; }
    const std::shared_ptr<LockwellCredSelectModel>& model() const { return lockwellListModel_; }
    const std::shared_ptr<LockwellTreeNode>& secretsTree() const { return secretsTree_; }
    const LockwellTreeNode* selectedNode() const { return selected_.get(); }
    bool passwordVisible() const { return passwordVisible_; }
    bool autoFillEnabled() const { return autoFillEnabled_; }
    QTreeView* outline() const { return ovSecrets_; }
    QLabel* loadingLabel() const { return lblLoading_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    LockwellCredSelectViewController(QWidget* mainWindow, std::weak_ptr<LockwellCredSelectViewProtocol> delegate,
                                     Services services);
    void windowDidLoad();
    QWidget* makeDetailsPanel();
    void formLoadTranslations();
    void centerWindow();
    void setLoadingState();
    void fillOutline(bool isSearch);
    void selectionChanged();
    void fillDetailsForNode(const LockwellTreeNode* node);
    void placeHintOnButton(QPushButton* button, const std::string& text);
    void hideHint();
    void searchTextChanged();
    void searchTimerSelector();
    std::string text(const std::string& key) const;

    QPointer<QWidget> mainWindow_;
    std::weak_ptr<LockwellCredSelectViewProtocol> delegate_;
    Services services_;
    bool autoFillEnabled_ = false;
    bool isLoginContext_ = false;
    bool passwordVisible_ = false;
    bool delivered_ = false;
    platform::Timer elementCopyHintTimer_;
    platform::Timer searchTimer_;
    std::string secretPassword_;
    std::shared_ptr<LockwellTreeNode> secretsTree_;
    std::shared_ptr<LockwellTreeNode> selected_;
    std::shared_ptr<LockwellCredSelectModel> lockwellListModel_;

    QPointer<QWidget> window_;
    QLabel* lblLockwellTitle_ = nullptr;
    QToolButton* btLockwellCredListMenu_ = nullptr;
    QToolButton* btLockwellCredListClose_ = nullptr;
    QLineEdit* tfLockwellCredListSearch_ = nullptr;
    QTreeView* ovSecrets_ = nullptr;
    QStandardItemModel* items_ = nullptr;
    QLabel* lblLoading_ = nullptr;
    QWidget* boxSecretDetailsSubPanel_ = nullptr;
    QLabel* lblLockwellCredListDetailsTitle_ = nullptr;
    QLabel* lblSecretUsername_ = nullptr;
    QLabel* lblSecretPassword_ = nullptr;
    QLabel* lblSecretDescription_ = nullptr;
    QLabel* lblSecretType_ = nullptr;
    QLabel* lblSecretLastModified_ = nullptr;
    QLabel* lblSecretURL_ = nullptr;
    QLabel* lblSecretNote_ = nullptr;
    QLabel* lblSecretUsernameText_ = nullptr;
    QLabel* lblSecretPasswordText_ = nullptr;
    QLabel* lblSecretDescriptionText_ = nullptr;
    QLabel* lblSecretTypeText_ = nullptr;
    QLabel* lblSecretLastModifiedText_ = nullptr;
    QLabel* lblSecretURLText_ = nullptr;
    QLabel* lblSecretNoteText_ = nullptr;
    QLabel* lblFillError_ = nullptr;
    QPushButton* btLockwellCredListCopyUsername_ = nullptr;
    QPushButton* btLockwellCredListCopyPasswd_ = nullptr;
    QPushButton* btLockwellCredListAutoFill_ = nullptr;
    QMenu* menuLockwell_ = nullptr;
    QAction* miLockwellUsername_ = nullptr;
    QAction* miLockwellRefresh_ = nullptr;
    QAction* miLockwellAdmin_ = nullptr;
    QAction* miLockwellLogout_ = nullptr;
    QLabel* boxCopyHintPanel_ = nullptr;
    QLabel* imgCopyArrow_ = nullptr;
};

}  // namespace viewer
