/*
 * Runs HTTP transfers on one curl multi handle per client, served by a single network thread, and
 * hands every result back to the main queue. HttpClient::start makes an HttpTransfer, which
 * registers a numbered attempt with the Engine. The Engine configures an easy handle, streams head
 * and body through onHeader and onBody, and posts deliverHead, deliverData, deliverRedirect or
 * deliverEnd tasks tagged with that attempt id. On the main thread, the transfer ignores tasks
 * from stale attempts, re-arms its timeout on each delivery, follows redirects by launching a new
 * attempt and calls onComplete at most once, through finish.
 */
#include "platform/net/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <map>
#include <mutex>
#include <thread>

#include "platform/MainQueue.h"

namespace platform {

namespace {

// Redirects one transfer may follow before it fails.
constexpr int kMaxRedirects = 10;
// The body of a 3xx answer is kept (not streamed) until the redirect is
// decided; a longer body is cut, since only its start can matter.
constexpr size_t kMaxRedirectBodyBytes = 64 * 1024;
// How long the network thread sleeps in curl when nothing happens; new work
// wakes it at once.
constexpr int kPollMilliseconds = 1000;

// Maps curl result codes onto the client's error kinds. Several codes share a kind: both resolve
// failures give CannotFindHost, and any code not listed gives Unknown.
HttpError errorFor(CURLcode code) {
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT: return HttpError::TimedOut;
    case CURLE_UNSUPPORTED_PROTOCOL: return HttpError::UnsupportedURL;
    case CURLE_URL_MALFORMAT: return HttpError::BadURL;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return HttpError::CannotFindHost;
    case CURLE_COULDNT_CONNECT: return HttpError::CannotConnectToHost;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE: return HttpError::NetworkConnectionLost;
    case CURLE_TOO_MANY_REDIRECTS: return HttpError::TooManyRedirects;
    case CURLE_WEIRD_SERVER_REPLY: return HttpError::BadServerResponse;
    case CURLE_PEER_FAILED_VERIFICATION: return HttpError::ServerCertificateUntrusted;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_CRL_BADFILE: return HttpError::SecureConnectionFailed;
    case CURLE_ABORTED_BY_CALLBACK: return HttpError::Cancelled;
    default: return HttpError::Unknown;
    }
}

// Runs the task later on the current main queue; when MainQueue::current() gives none, the task
// and the delivery it carries are dropped.
void postToMain(Task task) {
    if (auto queue = MainQueue::current()) queue->async(std::move(task));
}

// Strips spaces, tabs and line ends at both ends. A header line " Content-Type : text/html\r\n"
// split at its colon gives "Content-Type" and "text/html"; an all-blank text gives empty.
std::string trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// Compares byte by byte after tolower; texts of different lengths are never equal.
bool equalsIgnoringCase(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// Attempt ids are unique in the process, so that removing one transfer's
// attempt can never hit another's.
std::atomic<uint64_t> gNextAttempt{1};

std::once_flag gCurlInit;
std::mutex gSharedMutex;
std::shared_ptr<HttpClient> gShared;

}  // namespace

// One network attempt of a transfer, owned by the network thread from the
// moment it is added until curl reports its end.
struct NetAttempt {
    uint64_t id = 0;
    std::shared_ptr<HttpTransfer> transfer;
    HttpRequest request;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    curl_slist* connectTo = nullptr;
    HttpResponseHead head;
    // Set for a 3xx answer carrying a Location header. Its head and body are then kept here
    // instead of posted, until finishAttempt learns whether curl found a redirect URL.
    bool holdBody = false;
    std::vector<uint8_t> heldBody;
    // curl writes its detailed message here through CURLOPT_ERRORBUFFER, so the buffer lives in
    // the attempt alongside the easy handle.
    char errorText[CURL_ERROR_SIZE] = {};

    // run and finishAttempt both take the handle out of the multi handle before an attempt is
    // destroyed here.
    ~NetAttempt() {
        if (easy != nullptr) curl_easy_cleanup(easy);
        curl_slist_free_all(headers);
        curl_slist_free_all(connectTo);
    }
};

// Owns the multi handle and the network thread. add and remove may be called from any thread: they
// queue under mutex_ and wake the thread. Only the network thread touches running_ and the easy
// handles.
struct HttpClient::Engine {
    explicit Engine(Options options);
    ~Engine();

    void add(std::shared_ptr<HttpTransfer> transfer, uint64_t id, HttpRequest request);
    void remove(uint64_t id);

private:
    void run();
    bool configure(NetAttempt& attempt);
    void finishAttempt(CURL* easy, CURLcode code);

    static size_t onHeader(char* data, size_t size, size_t count, void* user);
    static size_t onBody(char* data, size_t size, size_t count, void* user);

    const Options options_;
    CURLM* multi_ = nullptr;
    std::mutex mutex_;
    bool stopping_ = false;
    // Filled by add and remove, and taken whole by run on its next turn.
    std::vector<std::unique_ptr<NetAttempt>> toAdd_;
    std::vector<uint64_t> toRemove_;
    // Network thread only.
    std::map<CURL*, std::unique_ptr<NetAttempt>> running_;
    std::thread thread_;
};

// curl_global_init runs once per process before the first multi handle. The thread starts last,
// after multi_ exists.
HttpClient::Engine::Engine(Options options) : options_(std::move(options)) {
    std::call_once(gCurlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    multi_ = curl_multi_init();
    thread_ = std::thread([this] { run(); });
}

// Sets stopping_ under the lock, then wakes curl_multi_poll so run sees the flag without waiting
// out kPollMilliseconds. The multi handle is cleaned up only after the thread has joined and
// detached its easy handles.
HttpClient::Engine::~Engine() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    curl_multi_wakeup(multi_);
    thread_.join();
    curl_multi_cleanup(multi_);
}

// The attempt carries the transfer's shared pointer, which keeps the transfer alive while the
// network thread holds it.
void HttpClient::Engine::add(std::shared_ptr<HttpTransfer> transfer, uint64_t id, HttpRequest request) {
    auto attempt = std::make_unique<NetAttempt>();
    attempt->id = id;
    attempt->transfer = std::move(transfer);
    attempt->request = std::move(request);
    {
        std::lock_guard lock(mutex_);
        toAdd_.push_back(std::move(attempt));
    }
    curl_multi_wakeup(multi_);
}

// An id that is no longer running when run reaches it, because it already finished or was never
// added, is ignored there.
void HttpClient::Engine::remove(uint64_t id) {
    {
        std::lock_guard lock(mutex_);
        toRemove_.push_back(id);
    }
    curl_multi_wakeup(multi_);
}

// Builds the easy handle for one attempt and returns false only when curl cannot create one.
// Callbacks and private data point at the attempt, whose address is fixed because a unique_ptr
// holds it.
bool HttpClient::Engine::configure(NetAttempt& attempt) {
    attempt.easy = curl_easy_init();
    if (attempt.easy == nullptr) return false;
    CURL* easy = attempt.easy;
    const HttpRequest& request = attempt.request;
    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    // Any scheme other than http or https fails with CURLE_UNSUPPORTED_PROTOCOL, reported as
    // UnsupportedURL.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps curl from using signals, which a multithreaded program must avoid.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // curl never follows redirects itself: onHeader holds 3xx answers and HttpTransfer decides
    // whether to follow.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!request.caFile.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, request.caFile.c_str());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, attempt.errorText);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Engine::onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &attempt);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Engine::onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &attempt);
    curl_easy_setopt(easy, CURLOPT_PRIVATE, &attempt);

    for (const auto& [name, value] : request.headers) {
        // curl drops "Name:" with nothing after it; "Name;" sends the header
        // with an empty value.
        const std::string line = value.empty() ? name + ";" : name + ": " + value;
        attempt.headers = curl_slist_append(attempt.headers, line.c_str());
    }
    if (request.method == "POST") {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        // curl reads the body from request.body without copying it, so the request stays in the
        // attempt until the handle is freed.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        // No "100 continue" round trip before the body.
        attempt.headers = curl_slist_append(attempt.headers, "Expect:");
    } else if (request.method == "GET") {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else {
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, attempt.headers);
    // The client's connectTo entries apply to every attempt it runs.
    for (const auto& entry : options_.connectTo) attempt.connectTo = curl_slist_append(attempt.connectTo, entry.c_str());
    if (attempt.connectTo != nullptr) curl_easy_setopt(easy, CURLOPT_CONNECT_TO, attempt.connectTo);
    return true;
}

// curl calls this once per header line of every answer, including interim ones. A status line
// starts a fresh head and the blank line ends it. Colon lines become trimmed name/value pairs, and
// any other line is ignored. Returning size * count tells curl the line was taken.
size_t HttpClient::Engine::onHeader(char* data, size_t size, size_t count, void* user) {
    auto& attempt = *static_cast<NetAttempt*>(user);
    const std::string line(data, size * count);
    if (line.rfind("HTTP/", 0) == 0) {
        attempt.head = {};
    } else if (line == "\r\n" || line == "\n") {
        long status = 0;
        curl_easy_getinfo(attempt.easy, CURLINFO_RESPONSE_CODE, &status);
        // Answers below 200, such as 100 Continue, are skipped; their head is reset by the next
        // status line.
        if (status < 200) return size * count;  // an interim answer; the real one follows
        attempt.head.status = status;
        // For example, a 302 with Location is held, while a 302 without Location, or a 200, is
        // posted at once.
        attempt.holdBody = status >= 300 && status < 400 && headerValue(attempt.head.headers, "Location");
        if (!attempt.holdBody) {
            postToMain([transfer = attempt.transfer, id = attempt.id, head = attempt.head] {
                transfer->deliverHead(id, head);
            });
        }
    } else if (const auto colon = line.find(':'); colon != std::string::npos) {
        attempt.head.headers.emplace_back(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
    }
    return size * count;
}

// Held bodies are capped at kMaxRedirectBodyBytes. With 65000 bytes held and a 1000-byte chunk,
// room is 65536 − 65000 = 536, so 536 bytes are kept. The full length is returned either way,
// because a smaller count would make curl fail the transfer.
size_t HttpClient::Engine::onBody(char* data, size_t size, size_t count, void* user) {
    auto& attempt = *static_cast<NetAttempt*>(user);
    const size_t length = size * count;
    if (attempt.holdBody) {
        const size_t room = kMaxRedirectBodyBytes - std::min(kMaxRedirectBodyBytes, attempt.heldBody.size());
        attempt.heldBody.insert(attempt.heldBody.end(), data, data + std::min(room, length));
    } else if (length > 0) {
        // The chunk is copied because data is curl's buffer, valid only during this call.
        postToMain([transfer = attempt.transfer, id = attempt.id, chunk = std::vector<uint8_t>(data, data + length)] {
            transfer->deliverData(id, chunk);
        });
    }
    return length;
}

// Takes the attempt out of running_ and the multi handle, so its easy handle is freed when this
// returns; an unknown handle is ignored. On success, a held 3xx with a redirect URL is posted as
// deliverRedirect and ends the attempt with no deliverEnd. A held 3xx without a URL is posted as
// an ordinary head and body, followed by deliverEnd as for every other answer.
void HttpClient::Engine::finishAttempt(CURL* easy, CURLcode code) {
    auto found = running_.find(easy);
    if (found == running_.end()) return;
    std::unique_ptr<NetAttempt> attempt = std::move(found->second);
    running_.erase(found);
    curl_multi_remove_handle(multi_, easy);

    HttpResult result;
    result.url = attempt->request.url;
    if (code != CURLE_OK) {
        result.error = static_cast<int64_t>(errorFor(code));
        // Prefers curl's detailed text and falls back to the generic text for the code.
        result.errorText = attempt->errorText[0] != '\0' ? attempt->errorText : curl_easy_strerror(code);
    } else {
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &result.status);
        char* location = nullptr;
        // location is the absolute URL curl would go to, or null when there is none.
        curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &location);
        if (attempt->holdBody && location != nullptr) {
            postToMain([transfer = attempt->transfer, id = attempt->id, head = attempt->head,
                        body = std::move(attempt->heldBody), target = std::string(location)] {
                transfer->deliverRedirect(id, head, body, target);
            });
            return;
        }
        if (attempt->holdBody) {
            // A Location that names no usable URL: an ordinary answer.
            postToMain([transfer = attempt->transfer, id = attempt->id, head = attempt->head,
                        body = std::move(attempt->heldBody)] {
                transfer->deliverHead(id, head);
                transfer->deliverData(id, body);
            });
        }
    }
    postToMain([transfer = attempt->transfer, id = attempt->id, result] { transfer->deliverEnd(id, result); });
}

// Each turn takes the queued adds and removes under the lock and configures and adds new attempts;
// one that cannot be configured ends at once with Unknown. Removed attempts are dropped with no
// delivery. The turn then lets curl progress, finishes completed transfers, and sleeps in
// curl_multi_poll until woken or kPollMilliseconds pass. On stop, remaining handles are detached
// before running_ frees them.
void HttpClient::Engine::run() {
    for (;;) {
        std::vector<std::unique_ptr<NetAttempt>> added;
        std::vector<uint64_t> removed;
        {
            std::lock_guard lock(mutex_);
            if (stopping_) break;
            added.swap(toAdd_);
            removed.swap(toRemove_);
        }
        for (auto& attempt : added) {
            if (!configure(*attempt)) {
                HttpResult result{static_cast<int64_t>(HttpError::Unknown), "cannot create a transfer", 0,
                                  attempt->request.url};
                postToMain([transfer = attempt->transfer, id = attempt->id, result] { transfer->deliverEnd(id, result); });
                continue;
            }
            CURL* easy = attempt->easy;
            curl_multi_add_handle(multi_, easy);
            running_.emplace(easy, std::move(attempt));
        }
        for (uint64_t id : removed) {
            // running_ is keyed by handle, so finding an id is a linear search.
            auto found = std::find_if(running_.begin(), running_.end(),
                                      [id](const auto& entry) { return entry.second->id == id; });
            if (found == running_.end()) continue;
            curl_multi_remove_handle(multi_, found->first);
            running_.erase(found);
        }
        int active = 0;
        curl_multi_perform(multi_, &active);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
            if (message->msg == CURLMSG_DONE) finishAttempt(message->easy_handle, message->data.result);
        }
        curl_multi_poll(multi_, nullptr, 0, kPollMilliseconds, nullptr);
    }
    for (auto& [easy, attempt] : running_) curl_multi_remove_handle(multi_, easy);
    running_.clear();
}

// Transfers get only a weak pointer to the engine, so once this client is destroyed, any later
// launch ends with Cancelled.
HttpClient::HttpClient(Options options) : engine_(std::make_shared<Engine>(std::move(options))) {}

HttpClient::~HttpClient() = default;

std::shared_ptr<HttpTransfer> HttpClient::start(HttpRequest request, HttpTransferHandlers handlers) {
    // Launching before returning means a transfer whose engine is already gone has called
    // onComplete by the time start returns.
    auto transfer = std::make_shared<HttpTransfer>(engine_, std::move(request), std::move(handlers));
    transfer->launch();
    return transfer;
}

// Lazily creates a client with default options on first use.
HttpClient& HttpClient::shared() {
    std::lock_guard lock(gSharedMutex);
    if (!gShared) gShared = std::make_shared<HttpClient>();
    return *gShared;
}

void HttpClient::install(std::shared_ptr<HttpClient> client) {
    std::shared_ptr<HttpClient> previous;
    {
        std::lock_guard lock(gSharedMutex);
        previous = std::exchange(gShared, std::move(client));
    }
    // The old client's network thread is joined outside the lock.
    previous.reset();
}

HttpTransfer::HttpTransfer(std::weak_ptr<HttpClient::Engine> engine, HttpRequest request,
                           HttpTransferHandlers handlers)
    : engine_(std::move(engine)), request_(std::move(request)), handlers_(std::move(handlers)) {}

// Each launch, first or after a redirect, takes a new process-wide attempt id, and deliveries
// tagged with an older id are then ignored. The timeout is armed before the engine sees the
// attempt.
void HttpTransfer::launch() {
    auto engine = engine_.lock();
    if (!engine) {
        finish({static_cast<int64_t>(HttpError::Cancelled), "the HTTP client is gone", 0, request_.url});
        return;
    }
    attempt_ = gNextAttempt++;
    armTimeout();
    engine->add(shared_from_this(), attempt_, request_);
}

// Replaces any pending timer, so the transfer times out only once request_.timeout passes with no
// head or data delivery. The timer holds a weak pointer and keeps no transfer alive. When it
// fires, it withdraws the attempt from the engine and finishes with TimedOut.
void HttpTransfer::armTimeout() {
    timeout_.cancel();
    timeout_ = MainQueue::shared().after(request_.timeout, [weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self || self->finished_) return;
        if (auto engine = self->engine_.lock()) engine->remove(self->attempt_);
        self->finish({static_cast<int64_t>(HttpError::TimedOut), "The request timed out.", 0, self->request_.url});
    });
}

// Ends the transfer without calling onComplete: the timer is stopped, the attempt withdrawn and
// the handlers dropped. A second call, or a call after finish, does nothing.
void HttpTransfer::cancel() {
    if (finished_) return;
    finished_ = true;
    timeout_.cancel();
    if (auto engine = engine_.lock()) engine->remove(attempt_);
    handlers_ = {};
}

void HttpTransfer::deliverHead(uint64_t attempt, const HttpResponseHead& head) {
    if (finished_ || attempt != attempt_) return;
    armTimeout();
    if (handlers_.onResponse) handlers_.onResponse(head);
}

void HttpTransfer::deliverData(uint64_t attempt, const std::vector<uint8_t>& data) {
    if (finished_ || attempt != attempt_) return;
    armTimeout();
    if (handlers_.onData) handlers_.onData(data);
}

// Asks onRedirect whether to follow; with no handler the redirect is not followed. With
// kMaxRedirects at 10, the eleventh follow finishes with TooManyRedirects. When not following, the
// held 3xx answer becomes the final one: head, body, then an end carrying its status.
void HttpTransfer::deliverRedirect(uint64_t attempt, const HttpResponseHead& head, const std::vector<uint8_t>& body,
                                   const std::string& location) {
    if (finished_ || attempt != attempt_) return;
    const bool follow = handlers_.onRedirect && handlers_.onRedirect(location);
    if (finished_) return;  // the handler cancelled
    if (follow) {
        if (++redirects_ > kMaxRedirects) {
            finish({static_cast<int64_t>(HttpError::TooManyRedirects), "too many redirects", 0, request_.url});
            return;
        }
        // Later results report the last hop's URL.
        request_.url = location;
        launch();
        return;
    }
    deliverHead(attempt, head);
    deliverData(attempt, body);
    deliverEnd(attempt, {0, {}, head.status, request_.url});
}

void HttpTransfer::deliverEnd(uint64_t attempt, HttpResult result) {
    if (finished_ || attempt != attempt_) return;
    finish(result);
}

void HttpTransfer::finish(const HttpResult& result) {
    if (finished_) return;
    finished_ = true;
    timeout_.cancel();
    // Dropped before the call returns, so that handlers holding their owner
    // do not keep it alive through this transfer.
    auto onComplete = std::move(handlers_.onComplete);
    handlers_ = {};
    if (onComplete) onComplete(result);
}

// Returns the first case-insensitive match; later duplicates are never seen.
std::optional<std::string> headerValue(const HttpHeaders& headers, const std::string& name) {
    auto found = std::find_if(headers.begin(), headers.end(),
                              [&name](const auto& header) { return equalsIgnoringCase(header.first, name); });
    if (found == headers.end()) return std::nullopt;
    return found->second;
}

// Overwrites the value of the first case-insensitive match and keeps that header's own spelling of
// the name; otherwise appends a new header.
void setHeader(HttpHeaders& headers, const std::string& name, const std::string& value) {
    auto found = std::find_if(headers.begin(), headers.end(),
                              [&name](const auto& header) { return equalsIgnoringCase(header.first, name); });
    if (found != headers.end()) {
        found->second = value;
    } else {
        headers.emplace_back(name, value);
    }
}

// Parses with curl's URL parser and returns scheme and host in lower case. Gives nothing when the
// URL does not parse or lacks either part. The frees run on every path, including when a part was
// never set.
std::optional<UrlOrigin> urlOrigin(const std::string& url) {
    CURLU* parsed = curl_url();
    if (parsed == nullptr) return std::nullopt;
    std::optional<UrlOrigin> origin;
    char* scheme = nullptr;
    char* host = nullptr;
    if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
        origin = UrlOrigin{scheme, host};
        for (std::string* text : {&origin->scheme, &origin->host}) {
            std::transform(text->begin(), text->end(), text->begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        }
    }
    curl_free(scheme);
    curl_free(host);
    curl_url_cleanup(parsed);
    return origin;
}

// True only when the target uses https and names the same host as the source, compared after
// lower-casing. The source's scheme and either URL's port are not compared. Going from http to
// https on one host passes; going to another host, or to plain http, fails.
bool redirectStaysOnHostOverTls(const std::string& from, const std::string& to) {
    const auto origin = urlOrigin(from);
    const auto target = urlOrigin(to);
    return origin && target && target->scheme == "https" && target->host == origin->host;
}

}  // namespace platform
