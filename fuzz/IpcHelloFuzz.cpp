// The two hello parsers of the local link: the client reading the server's
// hello (key and four salts) and the server reading the client's answer.
// Whatever the text, a parser refuses it or agrees on keys.
//
// Input: a byte choosing the parser (even: the client's, odd: the
// server's), then the hello text.

#include "FuzzTarget.h"
#include "MemoryIpc.h"

namespace {

using ipcfixture::MemoryIpc;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input(data, size);
    const bool serverParses = (input.byte() & 1) != 0;
    const std::string_view text = fuzz::textOf(input.rest());
    if (serverParses) {
        MemoryIpc server(true);
        if (!server.Start(true) || server.FormServerHello().empty()) return 0;
        server.ParseClientHello(ipc::kHelloType, noxa::bytesOf(text));
    } else {
        MemoryIpc client(true);
        if (!client.Start(false)) return 0;
        client.ParseServerHello(text);
    }
    return 0;
}

std::vector<fuzz::Seed> fuzz::seeds() {
    MemoryIpc server(true), client(true);
    server.Start(true);
    client.Start(false);
    const std::string serverHello = server.FormServerHello();
    const std::string clientHello = client.FormClientHello();
    const auto seed = [](const char* name, uint8_t parser, std::string_view text) {
        fuzz::Records input;
        input.byte(parser).text(text);
        return fuzz::Seed{name, input.take()};
    };
    return {
        seed("server-hello", 0, serverHello),
        seed("client-hello", 1, clientHello),
        seed("server-hello-equals-padding", 0, [&] {
            std::string text = serverHello;
            for (size_t at = text.find("-<"); at != std::string::npos; at = text.find("-<", at)) text[at] = '=';
            return text;
        }()),
    };
}
