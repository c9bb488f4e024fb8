/*
 * Loads an account's clients, folders and passwords from the password service into one tree, then
 * serves a picker with search, single-password fetch, clipboard copy, credential injection and
 * sign-out. A load is a chain of HTTP requests: loadData checks the stored sign-in, then asks for
 * the password count and the permissions in parallel; the count answer asks for clients, the
 * clients answer asks for folders, and the folders answer queues one request per page of
 * passwords. Pages are posted a few at a time, and each answer posts the next; when the queue is
 * empty the picker gets the tree. Every answer arrives through the two VuComServerComm callbacks,
 * which route it by comparing the sender with the requests the model still holds, so a request
 * that was dropped or replaced is ignored. One JSON parser is shared by all answers, and
 * secretsIndex_ lets each new folder or password find its client or parent folder by ID.
 */
#include "viewer/lockwell/LockwellCredSelectModel.h"

#include <algorithm>

#include "noxautils/dates/Dates.h"
#include "noxautils/log/Log.h"
#include "noxautils/strings/Unicode.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"

namespace viewer {

namespace {

using nlohmann::json;

// Each path is appended to the account's base URL; the passwords path also takes "/<id>" for a
// single password.
constexpr const char* kPasswordsPath = "v2/passwords";
constexpr const char* kPermissionsPath = "v2/permissions";
constexpr const char* kClientsPath = "v2/clients";
constexpr const char* kFoldersPath = "v2/folders";

// False for a missing item as well as for a non-array, so the handlers can iterate whatever
// passes.
bool isList(const noxa::NoxaSimpleJsonParser::Item& item) { return item && item->is_array(); }

// An integer member of any width; `fallback` when absent or not a number.
int64_t wideInteger(const json& object, const char* name, int64_t fallback) {
    if (!object.is_object()) return fallback;
    const auto found = object.find(name);
    if (found == object.end()) return fallback;
    if (found->is_number_integer()) return found->get<int64_t>();
    // Unsigned values above the signed range saturate: 2^64-1 reads as INT64_MAX.
    if (found->is_number_unsigned()) return static_cast<int64_t>(std::min<uint64_t>(found->get<uint64_t>(), INT64_MAX));
    if (found->is_number_float()) {
        const double value = found->get<double>();
        // NaN is the only value not equal to itself, so NaN gives the fallback.
        if (!(value == value)) return fallback;
        // Casting a double outside the int64 range is undefined, so large values saturate first:
        // 1.5e19 gives INT64_MAX and 12.9 gives 12 (truncated toward zero).
        return value >= 9.2e18 ? INT64_MAX : value <= -9.2e18 ? INT64_MIN : static_cast<int64_t>(value);
    }
    return fallback;
}

// The needle must already be lower-case; only the text is lowered here, on every call.
bool contains(const std::string& text, const std::string& lowered) {
    return noxa::unicode::toLower(text).find(lowered) != std::string::npos;
}

}  // namespace

// --- LockwellTreeIndex ---

void LockwellTreeIndex::reset(const std::shared_ptr<LockwellTreeNode>& root) {
    // The root itself is indexed only if its type is Client or Folder.
    clients_.clear();
    folders_.clear();
    if (root) add(root);
}

void LockwellTreeIndex::add(const std::shared_ptr<LockwellTreeNode>& node) {
    // The first node placed for a key keeps answering for it.
    if (node->nodeType == LockwellTreeNode::Client) {
        // emplace never overwrites, so with two clients of the same ID the first stays findable.
        clients_.emplace(node->clientID, node);
    } else if (node->nodeType == LockwellTreeNode::Folder) {
        folders_.emplace(std::make_pair(node->clientID, node->folderID), node);
    }
}

std::shared_ptr<LockwellTreeNode> LockwellTreeIndex::find(const std::string& clientID, const std::string& key) const {
    // An empty or "0" key names a client's top level, so the client node is tried first; if the
    // client is unknown, the folder map is searched with that same key. For example, find("c1",
    // "") gives client c1, and find("c1", "f9") gives folder (c1, f9) or null.
    if (key.empty() || key == "0") {
        if (const auto found = clients_.find(clientID); found != clients_.end()) return found->second;
    }
    const auto found = folders_.find({clientID, key});
    return found == folders_.end() ? nullptr : found->second;
}

// --- LockwellCredSelectModel ---

std::shared_ptr<LockwellCredSelectModel> LockwellCredSelectModel::make(
    std::weak_ptr<LockwellCredSelectModelProtocol> delegate, std::weak_ptr<YelmSystemCommandsExecutor> commandsSession,
    std::string techUsername, std::string appClientName, Services services) {
    // The model must be owned by a shared_ptr because its methods call shared_from_this and
    // weak_from_this.
    return std::shared_ptr<LockwellCredSelectModel>(new LockwellCredSelectModel(
        std::move(delegate), std::move(commandsSession), std::move(techUsername), std::move(appClientName),
        std::move(services)));
}

LockwellCredSelectModel::LockwellCredSelectModel(std::weak_ptr<LockwellCredSelectModelProtocol> delegate,
                                                 std::weak_ptr<YelmSystemCommandsExecutor> commandsSession,
                                                 std::string techUsername, std::string appClientName,
                                                 Services services)
    : delegate_(std::move(delegate)),
      commandsSession_(std::move(commandsSession)),
      techUsername_(std::move(techUsername)),
      secretsTree_(LockwellTreeNode::init()),
      searchTree_(LockwellTreeNode::init()),
      appClientName_(std::move(appClientName)),
      services_(std::move(services)),
      service_(services_.service.value_or(noxa::LockwellServiceSettings::fromConfiguration())) {
    // Indexing the empty root up front lets lookups run safely before any load.
    secretsIndex_.reset(secretsTree_);
}

LockwellCredSelectModel::~LockwellCredSelectModel() {
    // Pending requests are cancelled so they do not call back into a model that is going away.
    cancelLoadRequests();
    if (getPasswordComm_) getPasswordComm_->setCancelled(true);
    // The trees are emptied level by level so that releasing a very deep tree does not recurse.
    clearSecretsTree(secretsTree_);
    clearSecretsTree(searchTree_);
}

void LockwellCredSelectModel::takeSettings(const LockwellSafeSettings& settings) {
    // Missing optional fields become empty strings, which credentialsComplete then treats as
    // absent.
    accountEmail_ = settings.email.value_or("");
    accountEndPoint_ = settings.datacenter.value_or("");
    accountPassphrase_ = settings.apiPassPhrase;
    lockwellAPIKey_ = settings.apiKey;
    lockwellAPIPhrase_ = settings.apiPhrase;
    lockwellAPISecret_ = settings.apiSecret;
    lockwellAPIToken_ = settings.apiToken;
    lockwellAccessToken_ = settings.accessToken.value_or("");
    lockwellRefreshToken_ = settings.refreshToken.value_or("");
    isSSO_ = settings.isSSO;
}

bool LockwellCredSelectModel::credentialsComplete() const {
    const bool common = !accountEmail_.empty() && !accountEndPoint_.empty() && !accountPassphrase_.empty() &&
                        !lockwellAPIPhrase_.empty() && !lockwellAPIToken_.empty();
    // SSO accounts need no API key or secret; every other account needs all seven fields.
    return common && (isSSO_ || (!lockwellAPIKey_.empty() && !lockwellAPISecret_.empty()));
}

void LockwellCredSelectModel::hasValidLoginCredentials(std::function<void(bool)> done) {
    // A cached true answers at once without reading the store; loadData clears the flag so that
    // every load reads the store again.
    if (hasValidLockwellCredentials_) {
        if (done) done(true);
        return;
    }
    LockwellSafeSettings stored(techUsername_, services_.store, services_.identity);
    stored.loadLockWellSettings(
        [weak = weak_from_this(), done = std::move(done)](bool loaded, const LockwellSafeSettings& settings) {
            const auto self = weak.lock();
            if (!self) return;
            if (loaded) {
                self->takeSettings(settings);
            } else {
                // An unloadable sign-in is deleted, and the in-memory fields keep what they held
                // before, which credentialsComplete then judges.
                settings.deleteLockWellSettings();
            }
            self->hasValidLockwellCredentials_ = self->credentialsComplete();
            if (done) done(self->hasValidLockwellCredentials_);
        });
}

std::optional<std::string> LockwellCredSelectModel::baseUrl() const {
    return noxa::NoxaLockwellLoginModelBase::baseUrlFor(accountEndPoint_, service_);
}

bool LockwellCredSelectModel::isSafeSecretID(const std::string& id) {
    // The ID becomes a URL path segment, so only ASCII letters, digits, '-' and '_' are allowed,
    // up to 128 characters: "ab-12" passes, "a/b" fails.
    if (id.empty() || id.size() > 128) return false;
    return std::all_of(id.begin(), id.end(), [](unsigned char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_';
    });
}

std::shared_ptr<VuComServerComm> LockwellCredSelectModel::makeRequest(
    const std::string& path, const std::vector<std::pair<std::string, std::string>>& query) {
    const auto base = baseUrl();
    // Every caller checks for null, so an unknown data centre stops that step without sending
    // anything.
    if (!base) {
        noxa::log::error("LockwellCredSelectModel - The account's data centre \"{}\" is not known; nothing is sent",
                         accountEndPoint_);
        return nullptr;
    }
    // The request holds the model weakly, so a request in flight does not keep the model alive.
    auto comm = std::make_shared<VuComServerComm>(
        std::weak_ptr<VuComServerCommDelegate>(std::static_pointer_cast<VuComServerCommDelegate>(shared_from_this())),
        *base, path, VuComServerComm::kStandardPort);
    comm->setSubmitMethodType(VuComServerComm::SubmitMethod::Get);
    comm->setRequestType(VuComServerComm::RequestType::Plain);
    // An expired token answers 401 (or a redirect to the sign-in): the
    // picker hears of it instead of waiting for ever.
    comm->setProcessUnauthorized(true);
    comm->setTextEncoding(noxa::TextEncoding::UTF8);
    for (const auto& [name, value] : query) comm->addParam(name, value);
    // Every request carries the access token; the optional client-app header is added only when a
    // name was given.
    comm->addHeader("x-access-token", lockwellAccessToken_);
    if (!appClientName_.empty()) comm->addHeader("x-client-app", appClientName_);
    return comm;
}

void LockwellCredSelectModel::cancelLoadRequests() {
    // Each held request is cancelled and then reset, so a late answer no longer matches any held
    // pointer and is dropped by the callbacks.
    for (auto* comm : {&getPasswordCountComm_, &getUserPermissionsComm_, &getClientListComm_, &getFoldersListComm_}) {
        if (*comm) (*comm)->setCancelled(true);
        comm->reset();
    }
    cancelPasswordFetchRequests();
}

void LockwellCredSelectModel::clearSecretsTree(const std::shared_ptr<LockwellTreeNode>& root) {
    if (!root) return;
    // Without recursion: the children are moved out before they are let go.
    std::vector<std::shared_ptr<LockwellTreeNode>> pending = std::move(root->childNodes);
    // The moved-from vector is cleared so the root is left with an empty, valid child list.
    root->childNodes.clear();
    while (!pending.empty()) {
        auto node = std::move(pending.back());
        pending.pop_back();
        // A node's children move to the pending list before the node is released, so each release
        // frees a single node and never a whole subtree.
        for (auto& child : node->childNodes) pending.push_back(std::move(child));
        node->childNodes.clear();
    }
}

void LockwellCredSelectModel::loadData() {
    // Callbacks capture the generation, so a sign-in check from an older load finds a mismatch and
    // stops.
    ++loadGeneration_;
    secretsSet_.clear();
    cancelLoadRequests();
    clearSecretsTree(secretsTree_);
    secretsIndex_.reset(secretsTree_);
    pagesCount_ = 0;
    // Forces hasValidLoginCredentials to read the store again rather than answer from the cache.
    hasValidLockwellCredentials_ = false;
    hasValidLoginCredentials([weak = weak_from_this(), generation = loadGeneration_](bool valid) {
        const auto self = weak.lock();
        if (!self || generation != self->loadGeneration_) return;
        if (!valid) {
            noxa::log::info("LockwellCredSelectModel::loadData - The stored sign-in is incomplete");
            return;
        }
        self->getPasswordCountComm_ = self->makeRequest(
            kPasswordsPath, {{"page", "1"}, {"limit", "0"}, {"state", "active"}, {"requestType", "total"}});
        self->getUserPermissionsComm_ = self->makeRequest(kPermissionsPath, {});
        // Only the count answer carries the chain forward; the permissions answer only sets
        // ViewPasspordEnabled_.
        if (self->getPasswordCountComm_) self->getPasswordCountComm_->postDataAsync();
        if (self->getUserPermissionsComm_) self->getUserPermissionsComm_->postDataAsync();
    });
}

size_t LockwellCredSelectModel::handleAPIErrors() {
    // Each listed error is logged and passed to the picker with its code; the return is how many
    // there were, or 0 when there is no list.
    const auto errors = JSONParser_.getObjectItem(JSONParser_.JSONRoot(), "errors");
    if (!isList(errors)) return 0;
    for (const auto& error : *errors) {
        const int32_t code = JSONParser_.getIntValue(error, "code", 0);
        const std::string text = JSONParser_.getStringValue(error, "error_text", "");
        noxa::log::info("Failed with code: {} | Msg: {}", code, text);
        if (const auto picker = listener()) picker->lockwellServerError(text, code);
    }
    return errors->size();
}

bool LockwellCredSelectModel::readAnswer(const std::string& text, std::string_view what) {
    // On success the parser's root is replaced, and the handlers then read it through JSONRoot.
    if (JSONParser_.parseJSON(text)) return true;
    noxa::log::error("LockwellCredSelectModel - The {} answer {}", what, text.empty() ? "is empty" : "is not JSON");
    return false;
}

void LockwellCredSelectModel::reportErrors() {
    // The picker gets a generic error only when the answer listed no errors of its own.
    if (handleAPIErrors() > 0) return;
    if (const auto picker = listener()) picker->lockwellServerError(std::nullopt, 0);
}

void LockwellCredSelectModel::stopLoad() {
    // Only page fetches are cancelled here; the other load requests have already answered by the
    // time this runs.
    cancelPasswordFetchRequests();
    reportErrors();
}

void LockwellCredSelectModel::handleCountAnswer(const std::string& text) {
    if (!readAnswer(text, "password count")) return stopLoad();
    const auto root = JSONParser_.JSONRoot();
    if (!JSONParser_.getBooleanValue(root, "success", false)) {
        noxa::log::info("Status is NO");
        return stopLoad();
    }
    // A negative or missing count becomes 0.
    const int64_t count = std::max<int64_t>(0, wideInteger(*root, "count", 0));
    // Ceiling division: with a fetch limit of 100, a count of 250 gives 2 + 1 = 3 pages, and a
    // count of 0 gives 0 pages.
    const int64_t pages = count / kFetchLimit + (count % kFetchLimit != 0 ? 1 : 0);
    if (pages > kMaxPages) {
        noxa::log::warning("Passwords count: {} needs {} pages; only the first {} are fetched", count, pages, kMaxPages);
    }
    // Pages beyond kMaxPages are never requested.
    pagesCount_ = std::min(pages, kMaxPages);
    noxa::log::info("Passwords count: {}, Fetching limit: {}", count, kFetchLimit);
    getClientListComm_ = makeRequest(kClientsPath, {});
    if (getClientListComm_) getClientListComm_->postDataAsync();
}

void LockwellCredSelectModel::handlePermissionsAnswer(const std::string& text) {
    // The load goes on without this answer: only the view permission
    // depends on it.
    if (!readAnswer(text, "permissions")) return;
    const auto root = JSONParser_.JSONRoot();
    if (!JSONParser_.getBooleanValue(root, "success", false)) {
        noxa::log::info("API returned false...");
        handleAPIErrors();
        return;
    }
    const auto data = JSONParser_.getObjectItem(root, "data");
    if (!isList(data)) {
        noxa::log::info("Results not found...");
        return;
    }
    // Set only when a list arrives, by comparing each entry's numeric id with
    // kViewPasswordPermission; a failed answer leaves the previous value.
    ViewPasspordEnabled_ = std::any_of(data->begin(), data->end(), [](const json& permission) {
        return permission.is_object() && permission.contains("id") && permission["id"].is_number() &&
               permission["id"] == kViewPasswordPermission;
    });
}

void LockwellCredSelectModel::handleClientsAnswer(const std::string& text) {
    if (!readAnswer(text, "client list")) return stopLoad();
    const auto root = JSONParser_.JSONRoot();
    if (!isList(root)) {
        noxa::log::info("API returned false...");
        return stopLoad();
    }
    for (const auto& client : *root) {
        // A client without an id is indexed under the empty ID.
        auto node = LockwellTreeNode::initWithClient(JSONParser_.getStringValue(client, "id", ""),
                                                     JSONParser_.getStringValue(client, "name", ""));
        hangUnder(secretsTree_, node);
    }
    noxa::log::info("Clients count: {}", root->size());
    noxa::log::info("Requesting folder list...");
    getFoldersListComm_ = makeRequest(kFoldersPath, {});
    if (getFoldersListComm_) getFoldersListComm_->postDataAsync();
}

void LockwellCredSelectModel::hangUnder(const std::shared_ptr<LockwellTreeNode>& parent,
                                        const std::shared_ptr<LockwellTreeNode>& node) {
    // Only clients and folders reach the index; passwords are attached directly in
    // addSecretToSecretsTree.
    parent->addChildNode(node);
    secretsIndex_.add(node);
}

std::shared_ptr<LockwellTreeNode> LockwellCredSelectModel::getParentSecretsNode(const std::string& clientID,
                                                                                const std::string& key) const {
    return secretsIndex_.find(clientID, key);
}

void LockwellCredSelectModel::handleFoldersAnswer(const std::string& text) {
    if (!readAnswer(text, "folder list")) return stopLoad();
    const auto root = JSONParser_.JSONRoot();
    const auto data = JSONParser_.getObjectItem(root, "data");
    const auto folders = JSONParser_.getObjectItem(data, "folders");
    if (isList(folders)) {
        for (const auto& folder : *folders) {
            const std::string clientID = JSONParser_.getStringValue(folder, "client_id", "");
            const std::string parentID = JSONParser_.getStringValue(folder, "parent_id", "");
            auto node = LockwellTreeNode::initWithFolderWithClientID(
                clientID, JSONParser_.getStringValue(folder, "id", ""), JSONParser_.getStringValue(folder, "name", ""),
                parentID);
            // Only folders placed earlier can be found, so a folder listed before its parent, or
            // with an unknown parent, hangs under the root. An empty or "0" parent hangs it under
            // its client.
            auto parent = getParentSecretsNode(clientID, parentID);
            // Capping depth here keeps the recursive search and copy bounded.
            if (parent && parent->depth() >= kMaxFolderDepth) {
                noxa::log::warning("LockwellCredSelectModel - A folder nested deeper than {} hangs under the root",
                                kMaxFolderDepth);
                parent = nullptr;
            }
            hangUnder(parent ? parent : secretsTree_, node);
        }
        noxa::log::info("Number of folder is {}", folders->size());
        noxa::log::info("Requesting passwords list...");
        handleDoGetPasswordsList();
    } else if (isList(data)) {
        noxa::log::info("It's and array with: {} elements", data->size());
        handleDoGetPasswordsList();
    } else {
        // Neither folders nor a list: the passwords would never be asked
        // for, and the clients alone are not the account.
        noxa::log::error("LockwellCredSelectModel - The folder list answer holds no folders");
        stopLoad();
    }
}

void LockwellCredSelectModel::handleDoGetPasswordsList() {
    // Cancels any earlier page queue, so only this load's pages are answered.
    cancelPasswordFetchRequests();
    // With pagesCount_ 0 no request is built.
    for (int64_t page = 1; page <= pagesCount_; ++page) {
        auto comm = makeRequest(kPasswordsPath, {{"requestType", "total"},
                                                 {"page", std::to_string(page)},
                                                 {"limit", std::to_string(kFetchLimit)},
                                                 {"state", "active"},
                                                 {"requestType", "total"}});
        // If a request cannot be built, queueing stops and nothing is posted.
        if (!comm) return;
        passwordsListCommArr_.push_back(std::move(comm));
    }
    // Empty only when there were no pages, so the tree is reported at once.
    if (passwordsListCommArr_.empty()) {
        // No passwords: the clients and folders are the whole tree.
        if (const auto picker = listener()) picker->didSecretsDataLoaded(secretsTree_, false);
        return;
    }
    postNextGetPasswordsList();
}

size_t LockwellCredSelectModel::pageRequestsSent() const {
    // A request counts as sent once its postTime is set; answered pages leave the array, so this
    // is the number still in flight.
    return size_t(std::count_if(passwordsListCommArr_.begin(), passwordsListCommArr_.end(),
                                [](const auto& comm) { return comm->postTime() != platform::WallTime{}; }));
}

void LockwellCredSelectModel::postNextGetPasswordsList() {
    // The budget is the free slots: with kPagesInFlight 3 and one page in flight, up to two unsent
    // pages are posted.
    int64_t budget = int64_t(kPagesInFlight) - int64_t(pageRequestsSent());
    for (const auto& comm : passwordsListCommArr_) {
        if (budget < 1) break;
        if (comm->postTime() != platform::WallTime{}) continue;
        noxa::log::info("Getting next passwords.... {} in queue", passwordsListCommArr_.size());
        comm->postDataAsync();
        --budget;
    }
}

void LockwellCredSelectModel::cancelPasswordFetchRequests() {
    // A cancelled page that still answers finds no match in the array and is dropped.
    for (const auto& comm : passwordsListCommArr_) comm->setCancelled(true);
    passwordsListCommArr_.clear();
}

void LockwellCredSelectModel::addSecretToSecretsTree(const json& password) {
    const std::string id = JSONParser_.getStringValue(password, "id", "");
    // Passwords repeated across pages are added once; IDs are compared as strings, so every
    // password with an empty id after the first is dropped.
    if (!secretsSet_.insert(id).second) return;
    const auto client = JSONParser_.getObjectItem(password, "client");
    LockwellTreeNode::SecretData data;
    data.secretID = id;
    data.secretName = JSONParser_.getStringValue(password, "description", "");
    data.secretUsername = JSONParser_.getStringValue(password, "username", "");
    data.secretType = JSONParser_.getStringValue(password, "credential_name", "");
    data.secretNote = JSONParser_.getStringValue(password, "notes", "");
    data.secretURL = JSONParser_.getStringValue(password, "url", "");
    // The later of the two change times is used; a missing one reads as 0.
    const int64_t changed = std::max(wideInteger(password, "dataChange", 0), wideInteger(password, "datePasswordChange", 0));
    // A date the clock cannot hold (before 1678 or after 2262) is unknown.
    data.lastModified = noxa::wallTimeFromSeconds(changed);
    data.clientID = JSONParser_.getStringValue(client, "id", "");
    data.clientName = JSONParser_.getStringValue(password, "name", "");
    data.folderID = JSONParser_.getStringValue(password, "folderId", "");
    data.folderName = JSONParser_.getStringValue(password, "folderName", "");
    auto node = LockwellTreeNode::initWithSecret(std::move(data));
    // An empty or "0" folderId places the password under its client, and an unknown one under the
    // root. Passwords are not indexed, so nothing can hang under one.
    const auto parent = getParentSecretsNode(node->clientID, node->folderID);
    (parent ? parent : secretsTree_)->addChildNode(node);
}

void LockwellCredSelectModel::handlePageAnswer(const std::string& text) {
    // A page that cannot be read ends the load: the tree would lack its
    // passwords.
    if (!readAnswer(text, "password page")) return stopLoad();
    const auto root = JSONParser_.JSONRoot();
    // The page's list is read in place: a page is the largest answer.
    const json* data = root && root->is_object() && root->contains("data") ? &(*root)["data"] : nullptr;
    // The success flag is checked before the list, so a failed answer reports its own errors.
    if (!JSONParser_.getBooleanValue(root, "success", false)) {
        noxa::log::info("API returned false...");
        return stopLoad();
    }
    if (!data || !data->is_array()) {
        noxa::log::error("LockwellCredSelectModel - The password page answer holds no list");
        return stopLoad();
    }
    noxa::log::info("Recieved {} passwords", data->size());
    for (const auto& password : *data) addSecretToSecretsTree(password);
    // The page's request left the array before this handler ran, so the last page to answer finds
    // the queue empty and reports the tree.
    if (passwordsListCommArr_.empty()) {
        if (const auto picker = listener()) picker->didSecretsDataLoaded(secretsTree_, false);
    }
}

void LockwellCredSelectModel::handleDoGetPassword(const std::shared_ptr<LockwellTreeNode>& node, bool view,
                                                  bool reveal) {
    // A null node is ignored without telling the picker.
    if (!node) return;
    noxa::log::info("Getting password {}for view, {} Reveal", view ? "" : "not ", reveal ? "" : "not ");
    if (!isSafeSecretID(node->secretID)) {
        noxa::log::error("LockwellCredSelectModel::handleDoGetPassword - Refused a password id that cannot stand in "
                         "a path");
        if (const auto picker = listener()) picker->lockwellServerError(std::nullopt, 0);
        return;
    }
    // decrypt=true asks for the password in the answer; the tags carry the node's fields to the
    // answer handler, which sees only the request.
    auto comm = makeRequest(std::string(kPasswordsPath) + "/" + node->secretID, {{"decrypt", "true"}});
    if (!comm) return;
    comm->tagStr = node->secretID;
    comm->tagStr2 = node->secretName;
    comm->tagStr3 = node->secretUsername;
    comm->boolTag = view;
    comm->boolTag1 = reveal;
    // Any earlier single-password request is cancelled, so only the latest answer reaches the
    // picker.
    if (getPasswordComm_) getPasswordComm_->setCancelled(true);
    getPasswordComm_ = std::move(comm);
    getPasswordComm_->postDataAsync();
}

void LockwellCredSelectModel::handlePasswordAnswer(const std::string& text, LockwellFetchedPassword fetched) {
    // Both failure paths report the answer's listed errors, or a generic error when there are
    // none.
    if (!readAnswer(text, "password")) return reportErrors();
    const auto root = JSONParser_.JSONRoot();
    if (!JSONParser_.getBooleanValue(root, "success", false)) {
        noxa::log::info("API returned false...");
        return reportErrors();
    }
    noxa::log::info("Password information recieved");
    fetched.password = JSONParser_.getStringValue(root, "password", "");
    // Nothing else needs the answer's copy of the password.
    JSONParser_.setJSONRoot(nlohmann::json::object());
    if (const auto picker = listener()) picker->didGetPasswordWithSecretID(fetched);
    // A PasswordViewed event is recorded only when the fetch was made for viewing.
    if (fetched.view) addSessionEvent(PasswordViewed);
}

void LockwellCredSelectModel::VuComServerCommResponseReceived(VuComServerComm& client, const std::string& responseText,
                                                              uint32_t /*preferredPort*/) {
    // Keeps the model alive even if a picker callback releases the last outside reference.
    const auto hold = shared_from_this();
    if (&client == getClientListComm_.get()) {
        handleClientsAnswer(responseText);
    } else if (&client == getPasswordCountComm_.get()) {
        handleCountAnswer(responseText);
    } else if (&client == getUserPermissionsComm_.get()) {
        handlePermissionsAnswer(responseText);
    } else if (&client == getFoldersListComm_.get()) {
        handleFoldersAnswer(responseText);
    } else if (const auto page = std::find_if(passwordsListCommArr_.begin(), passwordsListCommArr_.end(),
                                              [&client](const auto& comm) { return comm.get() == &client; });
               page != passwordsListCommArr_.end()) {
        // Keeps the request alive while it is erased from the array inside its own callback.
        const auto keep = *page;
        passwordsListCommArr_.erase(page);
        // The next page is posted before this one is parsed, and after the erase, so this finished
        // request no longer counts as in flight.
        postNextGetPasswordsList();
        handlePageAnswer(responseText);
    } else if (&client == getPasswordComm_.get()) {
        // The tags come back in the order handleDoGetPassword stored them, with the password left
        // empty for the handler to fill.
        handlePasswordAnswer(responseText, {client.tagStr, client.tagStr2, client.tagStr3, {}, client.boolTag,
                                            client.boolTag1});
    }
}

void LockwellCredSelectModel::VuComServerCommRequestFailed(VuComServerComm& client, int64_t responseCode) {
    const auto hold = shared_from_this();
    if (&client == getClientListComm_.get()) {
        noxa::log::error("Failed to get client list with error code: {}", responseCode);
    } else if (&client == getUserPermissionsComm_.get()) {
        noxa::log::error("Failed to get user permissions with error code: {}", responseCode);
    } else if (&client == getFoldersListComm_.get()) {
        noxa::log::error("Failed to get folders with error code: {}", responseCode);
    } else if (&client == getPasswordComm_.get()) {
        noxa::log::error("Failed to get password with error: {}", responseCode);
    } else if (&client == getPasswordCountComm_.get()) {
        noxa::log::error("Failed to get password count with error: {}", responseCode);
    } else if (std::any_of(passwordsListCommArr_.begin(), passwordsListCommArr_.end(),
                           [&client](const auto& comm) { return comm.get() == &client; })) {
        // One failed page ends the whole page load, so the picker never receives a partial tree as
        // finished.
        noxa::log::error("Failed to get list of passwords with error: {}", responseCode);
        cancelPasswordFetchRequests();
    } else {
        // A request that a newer load or fetch replaced.
        return;
    }
    // Every failure matched above, permissions included, reaches the picker with its response
    // code.
    if (const auto picker = listener()) picker->lockwellServerError(std::nullopt, responseCode);
}

// --- search ---

void LockwellCredSelectModel::handleSearchRequest(const std::string& text) {
    // Lowered once here so contains lowers only the text it searches.
    searchText_ = noxa::unicode::toLower(text);
    const auto picker = listener();
    // An empty search shows the full tree again.
    if (searchText_.empty()) {
        isSearching_ = false;
        if (picker) picker->didSecretsDataLoaded(secretsTree_, false);
        return;
    }
    // The previous search tree is emptied without recursion before it is replaced.
    clearSecretsTree(searchTree_);
    searchTree_ = LockwellTreeNode::init();
    isSearching_ = true;
    // This pass sets filterMatch on every node of secretsTree_, and the copy below reads those
    // flags.
    const bool found = searchInNode(*secretsTree_, false);
    if (found) {
        // A fresh index over the search tree lets each copy find its copied parent; the copy runs
        // parents before children, so parents are always indexed first.
        LockwellTreeIndex searchIndex;
        searchIndex.reset(searchTree_);
        fillSearchTreeWithNode(secretsTree_, searchIndex);
        if (picker) picker->didSecretsDataLoaded(searchTree_, true);
    } else if (picker) {
        // When nothing matches, the picker gets an empty root.
        picker->didSecretsDataLoaded(LockwellTreeNode::init(), false);
    }
    // isSearching_ is true only while this call runs.
    isSearching_ = false;
}

bool LockwellCredSelectModel::searchInNode(LockwellTreeNode& node, bool inherited) {
    // A matching client or folder makes all of its descendants match; a matching password does not
    // pass its match down, and the root never does. Any matching child marks its parent, so the
    // path to a match is kept: searching "tax" shows every password in a folder named "Taxes", but
    // only the matching password in a folder "Home".
    bool childrenInherit = inherited;
    if (inherited) {
        node.filterMatch = true;
    } else {
        switch (node.nodeType) {
            case LockwellTreeNode::Client:
                node.filterMatch = contains(node.clientName, searchText_);
                break;
            case LockwellTreeNode::Folder:
                node.filterMatch = contains(node.folderName, searchText_);
                break;
            case LockwellTreeNode::Secret:
                node.filterMatch = contains(node.secretName, searchText_) ||
                                   contains(node.secretUsername, searchText_) || contains(node.secretNote, searchText_);
                break;
            default:
                node.filterMatch = false;
                break;
        }
        childrenInherit = node.filterMatch && !node.isRoot && node.nodeType != LockwellTreeNode::Secret;
    }
    // Depth is bounded where folders are placed.
    for (const auto& child : node.childNodes) {
        // Every child is visited even after a match, so each node's flag is freshly set.
        if (searchInNode(*child, childrenInherit)) node.filterMatch = true;
    }
    return node.filterMatch;
}

void LockwellCredSelectModel::fillSearchTreeWithNode(const std::shared_ptr<LockwellTreeNode>& node,
                                                     LockwellTreeIndex& searchIndex) {
    if (!node->filterMatch) return;
    if (!node->isRoot) {
        auto copy = LockwellTreeNode::initWithNodeData(*node, false);
        std::shared_ptr<LockwellTreeNode> parent;
        if (node->nodeType == LockwellTreeNode::Folder) {
            // A folder's copy goes under its parent folder's copy, or under its client's copy when
            // the parent is empty or "0"; clients and unplaced nodes go under the search root.
            parent = searchIndex.find(node->clientID, node->folderParentID);
        } else if (node->nodeType == LockwellTreeNode::Secret) {
            parent = searchIndex.find(node->clientID, node->folderID);
        }
        (parent ? parent : searchTree_)->addChildNode(copy);
        searchIndex.add(copy);
    }
    for (const auto& child : node->childNodes) fillSearchTreeWithNode(child, searchIndex);
}

// --- actions ---

bool LockwellCredSelectModel::handleCopyToClipboard(const std::string& text, bool isPassword) {
    // Empty text is not copied and records no event.
    if (text.empty()) return false;
    if (!services_.clipboard) {
        noxa::log::error("LockwellCredSelectModel::handleCopyToClipboard - No clipboard");
        return false;
    }
    services_.clipboard->setText(text, isPassword);
    addSessionEvent(isPassword ? PasswordCopied : UsernameCopied);
    if (isPassword) {
        // Each password copy restarts the timer, so clearSecret runs kClipboardSecretLifetime
        // after the last password copy, and only while the model lives.
        clipboardTimer_.cancel();
        clipboardTimer_ = platform::MainQueue::shared().after(kClipboardSecretLifetime, [weak = weak_from_this()] {
            const auto self = weak.lock();
            if (self && self->services_.clipboard) self->services_.clipboard->clearSecret();
        });
    }
    return true;
}

InjectionStatus LockwellCredSelectModel::handleCredentialInjection(const std::string& /*secretName*/,
                                                                   const std::string& username,
                                                                   const std::string& password) {
    // NoKey is returned unchanged when the commands session is gone; a missing injection key is
    // passed on as no key.
    InjectionStatus status = InjectionStatus::NoKey;
    if (const auto executor = commandsSession_.lock()) {
        const auto key = executor->getCredentialInjectionKey();
        std::optional<noxa::ByteView> keyView;
        if (key) keyView = noxa::ByteView(*key);
        status = executor->unlockWithUsername(CredentialRoad::PasswordManager, username, password, keyView);
    }
    // The event is recorded through addSessionEvent, which also needs the session.
    addSessionEvent(CredentialsInjected);
    return status;
}

void LockwellCredSelectModel::handleLockwellLogout() {
    // The stored sign-in is deleted before the fields in memory are cleared, and the cleared flag
    // forces the next check to read the store.
    LockwellSafeSettings(techUsername_, services_.store, services_.identity).deleteLockWellSettings();
    hasValidLockwellCredentials_ = false;
    for (auto* field : {&accountEmail_, &accountEndPoint_, &accountPassphrase_, &lockwellAPIKey_, &lockwellAPIPhrase_,
                        &lockwellAPISecret_, &lockwellAPIToken_, &lockwellAccessToken_, &lockwellRefreshToken_}) {
        field->clear();
    }
}

void LockwellCredSelectModel::handleLockwellAdminOpenRequest() {
    auto base = baseUrl();
    if (!base || !services_.openUrl) return;
    // The base URL's last four characters ("api/") are cut and "login" appended, so the admin page
    // opens at the same host.
    base->resize(base->size() - std::string_view("api/").size());
    services_.openUrl(*base + "login");
}

void LockwellCredSelectModel::addFormShowEvent() { addSessionEvent(FormShown); }

void LockwellCredSelectModel::addSessionEvent(int32_t code) {
    if (const auto executor = commandsSession_.lock()) {
        // The event carries no text and zero values, stamped with the current wall time; with no
        // session nothing is recorded.
        executor->addEvent(code, "", 0, 0.0, platform::Clock::shared()->wallNow());
    }
}

}  // namespace viewer
