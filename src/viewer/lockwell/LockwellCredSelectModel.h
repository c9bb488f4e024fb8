#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "noxautils/json/NoxaSimpleJsonParser.h"
#include "noxautils/lockwell/NoxaLockwellLoginModelBase.h"
#include "platform/SecretStore.h"
#include "platform/Timer.h"
#include "viewer/backend/VuComServerComm.h"
#include "viewer/lockwell/LockwellSafeSettings.h"
#include "viewer/lockwell/LockwellTreeNode.h"
#include "viewer/vault/YelmSystemCommandsExecutor.h"

namespace viewer {

// The clear password of one entry, as the service gave it, with the flags
// of the request that fetched it.
struct LockwellFetchedPassword {
    std::string secretID;
    std::string secretName;
    std::string secretUsername;
    std::string password;
    bool view = false;
    bool reveal = false;
};

// The picker, told what the model loaded or fetched.
class LockwellCredSelectModelProtocol {
public:
    virtual ~LockwellCredSelectModelProtocol() = default;
    // A tree is ready to be shown: the full tree, or a search result.
    virtual void didSecretsDataLoaded(const std::shared_ptr<LockwellTreeNode>& root, bool isSearch) = 0;
    // A request failed (no text, the HTTP status or a negative network
    // code) or the service reported an error (its text and code).
    virtual void lockwellServerError(const std::optional<std::string>& text, int64_t code) = 0;
    virtual void didGetPasswordWithSecretID(const LockwellFetchedPassword& fetched) = 0;
};

// The desktop's clipboard, as the picker's model uses it.
class LockwellClipboard {
public:
    virtual ~LockwellClipboard() = default;
    // Replaces the clipboard's content with the text; a secret is marked
    // so that clipboard managers leave it out of their history.
    virtual void setText(const std::string& text, bool secret) = 0;
    // Empties the clipboard when it still holds the last secret set here.
    virtual void clearSecret() = 0;
};

// Finds where an entry of the service hangs in a tree: for a client id and
// a folder key the first client ("0" or an empty key) or folder (that
// folder id) placed so far. The root answers for the client id "-1".
class LockwellTreeIndex {
public:
    void reset(const std::shared_ptr<LockwellTreeNode>& root);
    // Records a node just added to the tree.
    void add(const std::shared_ptr<LockwellTreeNode>& node);
    std::shared_ptr<LockwellTreeNode> find(const std::string& clientID, const std::string& key) const;

private:
    std::map<std::string, std::shared_ptr<LockwellTreeNode>> clients_;
    std::map<std::pair<std::string, std::string>, std::shared_ptr<LockwellTreeNode>> folders_;
};

// The model behind the password-manager picker: it loads the account's
// clients, folders and passwords from the service into one tree (count and
// permissions, clients, folders, then the pages of passwords, at most
// `kPagesInFlight` at once), searches that tree, fetches one clear password
// on demand, copies texts to the clipboard, hands credentials to the
// session's injection, and logs the technician out.
//
// A load ends with a tree only when every answer of it could be read: an
// answer that is empty, not JSON, refused or without its list ends it with
// the picker's error instead (the service's errors, else the generic
// failure), as a failed request does.
//
// The access token goes only to the API host of a known data centre, and a
// password id enters a request's path only when it is made of letters,
// digits, "-" and "_". Answers are read as UTF-8. Passwords and tokens are
// never logged; a copied password leaves the clipboard after
// `kClipboardSecretLifetime` unless something else replaced it.
//
// Requests hold the model weakly: answers that arrive after the picker let
// it go are dropped.
//
// Threads: main thread only (answers, timers and the stored record's loads
// arrive there).
class LockwellCredSelectModel final : public VuComServerCommDelegate,
                                      public std::enable_shared_from_this<LockwellCredSelectModel> {
public:
    static constexpr int64_t kFetchLimit = 100;
    static constexpr size_t kPagesInFlight = 5;
    // More pages than this are not asked for (a count from the service
    // sizes the paging, and a wrong one must not start a flood).
    static constexpr int64_t kMaxPages = 1000;
    // Folders nested deeper than this hang under the root, so that no walk
    // of the tree goes deeper.
    static constexpr size_t kMaxFolderDepth = 64;
    static constexpr auto kClipboardSecretLifetime = std::chrono::seconds(60);
    static constexpr int32_t kViewPasswordPermission = 13;

    enum Event : int32_t {
        FormShown = 12288,
        UsernameCopied = 12289,
        PasswordCopied = 12290,
        PasswordViewed = 12291,
        CredentialsInjected = 12292,
    };

    struct Services {
        std::shared_ptr<platform::SecretStore> store;
        LockwellIdentity identity = LockwellIdentity::current();
        // None: the configuration's, read as the model is made.
        std::optional<noxa::LockwellServiceSettings> service;
        std::shared_ptr<LockwellClipboard> clipboard;
        // Opens an https address in the browser.
        std::function<void(const std::string&)> openUrl;
    };

    // (initWithDelegate)
    static std::shared_ptr<LockwellCredSelectModel> make(std::weak_ptr<LockwellCredSelectModelProtocol> delegate,
                                                         std::weak_ptr<YelmSystemCommandsExecutor> commandsSession,
                                                         std::string techUsername, std::string appClientName,
                                                         Services services);
    ~LockwellCredSelectModel() override;

    // Reads the stored record when the last check failed and hands `done`
    // whether the credentials are complete.
    void hasValidLoginCredentials(std::function<void(bool)> done);
    // Discards the tree (and the page requests of an earlier load) and
    // loads it again.
    void loadData();
    void handleSearchRequest(const std::string& text);
    void handleDoGetPassword(const std::shared_ptr<LockwellTreeNode>& node, bool view, bool reveal);
    bool handleCopyToClipboard(const std::string& text, bool isPassword);
    InjectionStatus handleCredentialInjection(const std::string& secretName, const std::string& username,
                                              const std::string& password);
    void handleLockwellLogout();
    void handleLockwellAdminOpenRequest();
    void addFormShowEvent();
    void addSessionEvent(int32_t code);

    const std::string& accountEmail() const { return accountEmail_; }
    bool ViewPasspordEnabled() const { return ViewPasspordEnabled_; }
    bool isSearching() const { return isSearching_; }
    const std::shared_ptr<LockwellTreeNode>& secretsTree() const { return secretsTree_; }
    const std::shared_ptr<LockwellTreeNode>& searchTree() const { return searchTree_; }
    int64_t pagesCount() const { return pagesCount_; }
    // Page requests listed, and those of them sent.
    size_t pageRequestsListed() const { return passwordsListCommArr_.size(); }
    size_t pageRequestsSent() const;
    // "https://<host>/api/" of the account's data centre; nothing when the
    // account names none that is known.
    std::optional<std::string> baseUrl() const;
    // A password id that may stand in a request's path.
    static bool isSafeSecretID(const std::string& id);

    void VuComServerCommResponseReceived(VuComServerComm& client, const std::string& responseText,
                                         uint32_t preferredPort) override;
    void VuComServerCommRequestFailed(VuComServerComm& client, int64_t responseCode) override;

    // The answer handlers, reachable without the transport (the fuzz target
    // feeds them).
    void handleCountAnswer(const std::string& text);
    void handlePermissionsAnswer(const std::string& text);
    void handleClientsAnswer(const std::string& text);
    void handleFoldersAnswer(const std::string& text);
    void handlePageAnswer(const std::string& text);
    void handlePasswordAnswer(const std::string& text, LockwellFetchedPassword fetched);

private:
    LockwellCredSelectModel(std::weak_ptr<LockwellCredSelectModelProtocol> delegate,
                            std::weak_ptr<YelmSystemCommandsExecutor> commandsSession, std::string techUsername,
                            std::string appClientName, Services services);

    void takeSettings(const LockwellSafeSettings& settings);
    bool credentialsComplete() const;
    std::shared_ptr<VuComServerComm> makeRequest(const std::string& path,
                                                 const std::vector<std::pair<std::string, std::string>>& query);
    void handleDoGetPasswordsList();
    void postNextGetPasswordsList();
    void cancelPasswordFetchRequests();
    void cancelLoadRequests();
    void clearSecretsTree(const std::shared_ptr<LockwellTreeNode>& root);
    // Reports each entry of the last answer's "errors" list to the picker;
    // how many there were.
    size_t handleAPIErrors();
    // Parses an answer into `JSONParser_`; false, logged with what the
    // answer was for, when it is empty or not JSON (the parser's root then
    // names no errors).
    bool readAnswer(const std::string& text, std::string_view what);
    // The service's errors from the last answer, or the picker's generic
    // failure when it named none: a failed answer never passes in silence.
    void reportErrors();
    // Ends the load without a tree: the pages still listed are cancelled
    // and the errors reported, so that a tree missing part of the account
    // is never shown as the whole of it.
    void stopLoad();
    std::shared_ptr<LockwellTreeNode> getParentSecretsNode(const std::string& clientID, const std::string& key) const;
    void hangUnder(const std::shared_ptr<LockwellTreeNode>& parent, const std::shared_ptr<LockwellTreeNode>& node);
    void addSecretToSecretsTree(const nlohmann::json& password);
    bool searchInNode(LockwellTreeNode& node, bool inherited);
    void fillSearchTreeWithNode(const std::shared_ptr<LockwellTreeNode>& node, LockwellTreeIndex& searchIndex);
    std::shared_ptr<LockwellCredSelectModelProtocol> listener() const { return delegate_.lock(); }

    bool hasValidLockwellCredentials_ = false;
    bool isSSO_ = false;
    bool ViewPasspordEnabled_ = false;
    bool isSearching_ = false;
    std::string accountEmail_;
    std::weak_ptr<LockwellCredSelectModelProtocol> delegate_;
    std::weak_ptr<YelmSystemCommandsExecutor> commandsSession_;
    std::string techUsername_;
    std::string accountEndPoint_;
    std::string accountPassphrase_;
    std::string lockwellAPIKey_;
    std::string lockwellAPIPhrase_;
    std::string lockwellAPISecret_;
    std::string lockwellAPIToken_;
    std::string lockwellAccessToken_;
    std::string lockwellRefreshToken_;
    noxa::NoxaSimpleJsonParser JSONParser_;
    std::shared_ptr<VuComServerComm> getClientListComm_;
    std::shared_ptr<VuComServerComm> getUserPermissionsComm_;
    std::shared_ptr<VuComServerComm> getFoldersListComm_;
    std::shared_ptr<VuComServerComm> getPasswordComm_;
    std::shared_ptr<VuComServerComm> getPasswordCountComm_;
    std::vector<std::shared_ptr<VuComServerComm>> passwordsListCommArr_;
    std::shared_ptr<LockwellTreeNode> secretsTree_;
    std::shared_ptr<LockwellTreeNode> searchTree_;
    LockwellTreeIndex secretsIndex_;
    std::string searchText_;
    int64_t pagesCount_ = 0;
    std::set<std::string> secretsSet_;
    std::string appClientName_;
    Services services_;
    noxa::LockwellServiceSettings service_;
    // Bumped by every load: a stored record read for an older load is not
    // acted on.
    uint64_t loadGeneration_ = 0;
    platform::Timer clipboardTimer_;
};

}  // namespace viewer
