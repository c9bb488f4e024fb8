#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "viewer/files/FTPElement.h"

namespace viewer {

class FTPModel;

// A pending upload or download on its way to the technician's confirmation,
// and the prompt's text.
//
// Threads: filled and read on the main thread.
class FTPTransferOperationInfo {
public:
    // The language table's text of a key (the key itself when missing).
    using Lookup = std::function<std::string(const std::string& key)>;

    template <typename Info = FTPTransferOperationInfo>
    static std::shared_ptr<Info> infoWithModel(std::shared_ptr<FTPModel> model) {
        auto info = std::make_shared<Info>();
        info->initWithModel(std::move(model));
        return info;
    }
    virtual ~FTPTransferOperationInfo() = default;

    void initWithModel(std::shared_ptr<FTPModel> model) { model_ = std::move(model); }

    // "confirm_<suffix>" with "#filename#", "confirm_<suffix>_folder" for a
    // folder, "confirm_<suffix>_multi" with "#filecount#" for two or more;
    // nothing without files.
    std::optional<std::string> message(const Lookup& lookup) const;
    virtual std::string localizationSuffix() const { return {}; }

    const std::shared_ptr<FTPModel>& model() const { return model_; }
    void setModel(std::shared_ptr<FTPModel> model) { model_ = std::move(model); }
    const std::optional<FTPElementList>& files() const { return files_; }
    void setFiles(std::optional<FTPElementList> files) { files_ = std::move(files); }
    // The target folder.
    const std::string& path() const { return path_; }
    void setPath(std::string path) { path_ = std::move(path); }

private:
    std::shared_ptr<FTPModel> model_;
    std::optional<FTPElementList> files_;
    std::string path_;
};

class FTPUploadOperationInfo : public FTPTransferOperationInfo {
public:
    std::string localizationSuffix() const override { return "upload"; }
};

class FTPDownloadOperationInfo : public FTPTransferOperationInfo {
public:
    std::string localizationSuffix() const override { return "download"; }

    bool openOnCompletion() const { return openOnCompletion_; }
    void setOpenOnCompletion(bool value) { openOnCompletion_ = value; }
    bool showOnCompletion() const { return showOnCompletion_; }
    void setShowOnCompletion(bool value) { showOnCompletion_ = value; }

private:
    bool openOnCompletion_ = false;
    bool showOnCompletion_ = false;
};

}  // namespace viewer
