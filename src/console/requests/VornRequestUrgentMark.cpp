#include "console/requests/VornRequestUrgentMark.h"

#include "console/backend/ComServerAnswer.h"
#include "console/common/NoxaLanguage.h"
#include "console/signin/UserData.h"
#include "noxautils/endpoints/NoxaEndpointsManager.h"
#include "noxautils/log/Log.h"

namespace console {

void VornRequestUrgentMark::toggle(const std::shared_ptr<UserData>& userData,
                                   const std::shared_ptr<VornRequestData>& request, const std::string& url,
                                   Completion completion) {
    if (!request) return;
    auto mark = std::make_shared<VornRequestUrgentMark>(request, std::move(completion));
    std::string page = url;
    if (page.empty()) page = noxa::NoxaEndpointsManager::sharedInstance().consoleWSURL().value_or("");
    // The session's "username" and "loginkey" come with the call.
    mark->call_ = VuComServerComm::create(mark, userData);
    mark->call_->addParam("action", kAction);
    mark->call_->addParam("lang", NoxaLanguage::getCurrentLanguage());
    mark->call_->addParam("id", request->identifier.value_or(""));
    mark->call_->addParam("urgent", request->important ? "0" : "1");
    mark->keepAlive_ = mark;
    mark->call_->callComServerURL(page);
}

void VornRequestUrgentMark::VuComServerCommResponseReceived(VuComServerComm&, const std::string& response) {
    if (!responseWithSuccess(response)) {
        noxa::log::error("VornRequestListCellView - VuComServerCommResponseReceived - Mark as urgent Error");
        finish(Outcome::Refused);
        return;
    }
    request_->important = !request_->important;
    finish(Outcome::Marked);
}

void VornRequestUrgentMark::VuComServerCommRequestFailed(VuComServerComm&, const ComServerError& error) {
    noxa::log::error("VornRequestListCellView - VuComServerCommRequestFailed - Mark as urgent Error - Error Code: {}",
                     error.code);
    finish(Outcome::Failed);
}

void VornRequestUrgentMark::finish(Outcome outcome) {
    const auto self = keepAlive_;
    keepAlive_.reset();
    if (completion_) {
        auto completion = std::move(completion_);
        completion(outcome);
    }
    call_.reset();
}

}  // namespace console
