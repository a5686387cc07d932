// mirk-lsp: the language server of mirk's assembly language, speaking
// LSP on standard input and output.
#include <cstdio>
#include <string>

#include "lsp/json_rpc.h"
#include "lsp/server.h"
#include "platform/platform.h"

int main()
{
    use_binary_mode(stdin);
    use_binary_mode(stdout);
    LanguageServer server([](const nlohmann::json& message) {
        std::string text = frame(message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
    });
    std::string body;
    while (!server.exited()) {
        FrameResult got = read_frame(stdin, body);
        if (got == FrameResult::end)
            break;
        if (got == FrameResult::bad_header)
            server.bad_header();
        else
            server.handle(body);
    }
    return server.exited() ? server.exit_status() : 1;
}
