// Answers of the password-manager service to the picker's requests, read by
// its model: the password count, the permissions, the clients, the folders,
// one page of passwords and one clear password, then a search over
// whatever tree they built.
//
// Input: a byte choosing the answer's handler, then the answer's text.

#include <memory>

#include "FuzzTarget.h"
#include "fixtures/lockwell/LockwellService.h"
#include "viewer/lockwell/LockwellCredSelectModel.h"

namespace {

// Answers that build the tree the later ones hang under.
const char* const kClients = R"([{"id":1,"name":"Acme"},{"id":2,"name":"Beta"}])";
const char* const kFolders =
    R"({"success":true,"data":{"folders":[{"id":"10","client_id":"1","name":"Servers","parent_id":"0"}]}})";

}  // namespace

// Each input builds a fresh model with an in-memory secret store, so only what the main queue
// holds could carry over between inputs, and that is drained at the end.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input(data, size);
    const uint8_t mode = input.byte();
    const std::string text(fuzz::textOf(input.rest()));
    viewer::LockwellCredSelectModel::Services services;
    services.store = std::make_shared<platform::MemorySecretStore>();
    services.service = noxa::LockwellServiceSettings{"{region}.lockwell.example.com", "app"};
    // No stored account: no data centre, so nothing is ever sent.
    auto model = viewer::LockwellCredSelectModel::make({}, {}, "tech", "fuzz", services);
    // The folder's client_id "1" matches the first client here, so the fuzzed answer meets a tree
    // with one client holding one folder.
    model->handleClientsAnswer(kClients);
    model->handleFoldersAnswer(kFolders);
    // Mode picks the handler by remainder: 10 gives 4 (the page), while 5 and 11 both give the
    // clear-password handler.
    switch (mode % 6) {
        case 0:
            model->handleCountAnswer(text);
            break;
        case 1:
            model->handlePermissionsAnswer(text);
            break;
        case 2:
            model->handleClientsAnswer(text);
            break;
        case 3:
            model->handleFoldersAnswer(text);
            break;
        case 4:
            model->handlePageAnswer(text);
            break;
        default:
            model->handlePasswordAnswer(text, {"p1", "name", "user", {}, true, false});
            break;
    }
    // The same text is then read as a page whatever the mode, so a seed meant for another handler
    // also reaches the page reader.
    model->handlePageAnswer(text);
    // substr on a text shorter than three bytes gives the whole text, the empty one included, so
    // an empty search is asked too.
    model->handleSearchRequest(text.substr(0, 3));
    model->handleSearchRequest("a");
    fuzz::mainQueue().drain();
    return 0;
}

// Seeds are the fixture service's own answers to the picker's requests, so they follow whatever
// that fixture currently produces.
std::vector<fuzz::Seed> fuzz::seeds() {
    fixtures::LockwellService service("app", {});
    fixtures::LockwellService::Contents contents;
    contents.clients = {{"1", "Acme"}, {"2", "Beta"}};
    contents.folders = {{"10", "1", "Servers", "0"}, {"11", "1", "Linux", "10"}};
    // Three passwords of client 1: p0 sits in folder 11, which hangs under folder 10, and p1 and
    // p2 sit at folder "0".
    for (int i = 0; i < 3; ++i) {
        fixtures::LockwellService::Password password;
        password.id = "p" + std::to_string(i);
        password.clientID = "1";
        password.folderID = i == 0 ? "11" : "0";
        password.description = "Caf\xC3\xA9 " + std::to_string(i);
        password.username = "user";
        password.notes = "note";
        password.password = "\xD0\xBF\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB\xD1\x8C";
        password.dataChange = 1700000000 + i;
        contents.passwords.push_back(password);
    }
    service.setContents(contents);
    const auto body = [&service](const std::string& target) {
        fixtures::ReceivedRequest request;
        request.method = "GET";
        request.target = "/api/" + target;
        // The fixture's own access token goes in the header, so each request is answered as for a
        // signed-in client.
        request.headers = {{"x-access-token", service.accessToken()}};
        // A request the fixture does not answer gives the body of a default ScriptedAnswer.
        return service.answer(request).value_or(fixtures::ScriptedAnswer{}).body;
    };
    const auto seed = [](const char* name, uint8_t mode, const std::string& text) {
        fuzz::Records input;
        input.byte(mode).text(text);
        return fuzz::Seed{name, input.take()};
    };
    // Each seed's mode byte is the switch case of the handler its answer is for; "errors" sends a
    // failure body to the count handler.
    return {
        seed("count", 0, body("v2/passwords?page=1&limit=0&state=active&requestType=total")),
        seed("permissions", 1, body("v2/permissions")),
        seed("clients", 2, body("v2/clients")),
        seed("folders", 3, body("v2/folders")),
        seed("page", 4, body("v2/passwords?requestType=total&page=1&limit=100&state=active&requestType=total")),
        seed("password", 5, body("v2/passwords/p0?decrypt=true")),
        seed("errors", 0, R"({"success":false,"errors":[{"code":2001,"error_text":"Token expired"}]})"),
    };
}
