#pragma once

#include <any>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "noxautils/Bytes.h"

namespace noxa {

class VuMultipartHTTP;

// Told the outcome of one multipart request, on the main thread.
class VuMultipartHTTPProtocol {
public:
    virtual ~VuMultipartHTTPProtocol() = default;
    // Any answer the server completed, whatever its status code.
    virtual void VuComServerCommMultipartResponseReceived(VuMultipartHTTP& request,
                                                          const std::string& responseText) = 0;
    // The request did not complete; the transport's error code.
    virtual void VuComServerCommMultipartRequestFailed(VuMultipartHTTP& request, long responseCode) = 0;
};

// Builds one multipart/form-data body and posts it. One object serves one
// request: add headers and parts, close the body, send, one delegate call.
//
// Thread safety: the fields are guarded by a mutex; the request is built by
// one thread at a time.
class VuMultipartHTTP : public std::enable_shared_from_this<VuMultipartHTTP> {
public:
    static constexpr long kTimeoutSeconds = 60;
    // Longest answer taken from the server.
    static constexpr size_t kMaxAnswerSize = 1 << 20;
    // An answer of this status or above without a body is a failure, with
    // the status as its code; any other answer goes to the delegate as text.
    static constexpr long kFirstErrorStatus = 400;

    // A new request with its own boundary, made from the local time.
    static std::shared_ptr<VuMultipartHTTP> initWithDelegate(std::weak_ptr<VuMultipartHTTPProtocol> delegate,
                                                             std::string comServer);

    void AddFormField(std::string_view name, std::string_view value);
    void AddStream(std::string_view name, std::string_view fileName, std::string_view contentType, ByteView fileData);
    // The whole file as a part; an unreadable file gives a part without bytes.
    void AddFile(std::string_view name, std::string_view fileName, std::string_view contentType,
                 const std::filesystem::path& filePath);
    // Closes the body.
    void PrepareStreamForDispatch();
    void addHeader(std::string_view name, std::string_view value);
    // Posts the body to `url`; the answer or failure reaches the delegate on
    // the main thread. Called on the main thread.
    void callURL(const std::string& url);

    std::string Boundary() const;
    Bytes postParams() const;
    std::map<std::string, std::string> headers() const;
    std::string comServer() const;
    std::any userData() const;
    void setUserData(std::any userData);

    // Exposed for tests: a request with a boundary of the caller's choosing.
    VuMultipartHTTP(std::weak_ptr<VuMultipartHTTPProtocol> delegate, std::string comServer, std::string boundary);

private:
    void append(std::string_view text);

    mutable std::mutex mutex_;
    bool FInitial_ = true;
    std::any userData_;
    const std::weak_ptr<VuMultipartHTTPProtocol> delegate_;
    const std::string comServer_;
    Bytes postParams_;
    std::map<std::string, std::string> headers_;
    const std::string Boundary_;
};

}  // namespace noxa
