// The language server answering messages, as an editor sends them, on
// small documents: the errors of the protocol, the diagnostics with their
// ranges, hover, definition, references, the outline and completion.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lsp/documents.h"
#include "lsp/server.h"
#include "source/source.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class Server : public ::testing::Test {
protected:
    fs::path folder;
    std::vector<json> sent;
    LanguageServer server{[this](const json& message) { sent.push_back(message); }};
    int next_id = 1;

    void SetUp() override
    {
        folder = make_temp_folder("mirk-lsp-");
        call("initialize", {{"capabilities", json::object()}});
        notify("initialized", json::object());
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    std::string uri(const char* name) const
    {
        return uri_of_path(normal_file_name((folder / name).string().c_str()));
    }
    void write_file(const char* name, const std::string& text) const
    {
        std::ofstream out(folder / name, std::ios::binary);
        out << text;
    }
    void send(const json& message)
    {
        sent.clear();
        server.handle(message.dump());
    }
    void notify(const std::string& method, const json& params)
    {
        send({{"jsonrpc", "2.0"}, {"method", method}, {"params", params}});
    }
    // The whole answer to a request.
    json answer(const std::string& method, const json& params)
    {
        int id = next_id++;
        send({{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}});
        for (const json& m : sent)
            if (m.contains("id") && m["id"] == id)
                return m;
        ADD_FAILURE() << "no answer to " << method;
        return json::object();
    }
    json call(const std::string& method, const json& params) { return answer(method, params).value("result", json()); }
    json at(const char* name, long line, long character)
    {
        return {{"textDocument", {{"uri", uri(name)}}}, {"position", {{"line", line}, {"character", character}}}};
    }
    void open(const char* name, const std::string& text)
    {
        notify("textDocument/didOpen",
               {{"textDocument", {{"uri", uri(name)}, {"languageId", "mirk"}, {"version", 1}, {"text", text}}}});
    }
    // The diagnostics last published for name.
    json diagnostics(const char* name) const
    {
        for (auto m = sent.rbegin(); m != sent.rend(); ++m)
            if (m->value("method", "") == "textDocument/publishDiagnostics" && (*m)["params"]["uri"] == uri(name))
                return (*m)["params"]["diagnostics"];
        return nullptr;
    }
};

json range(long line, long start, long end)
{
    return {{"start", {{"line", line}, {"character", start}}}, {"end", {{"line", line}, {"character", end}}}};
}

TEST_F(Server, ProtocolErrorsAreAnsweredAndTheServerGoesOn)
{
    // Messages that are no request, and requests it cannot answer.
    struct Case {
        std::string body;
        int code;
    };
    const std::vector<Case> cases = {
        {"{not json", -32700},
        {"[1, 2]", -32600},
        {R"({"jsonrpc": "2.0", "id": 7})", -32600},
        {R"({"jsonrpc": "2.0", "id": 8, "method": 5})", -32600},
        {R"({"jsonrpc": "2.0", "id": 9, "method": "textDocument/unknown"})", -32601},
        {R"({"jsonrpc": "2.0", "id": 10, "method": "textDocument/hover", "params": {}})", -32602},
        {R"({"jsonrpc": "2.0", "id": 11, "method": "initialize", "params": {}})", -32600},
    };
    for (const Case& c : cases) {
        sent.clear();
        server.handle(c.body);
        ASSERT_EQ(sent.size(), 1U) << c.body;
        EXPECT_EQ(sent[0]["error"]["code"], c.code) << c.body;
    }
    // An unknown notification and one with bad parameters get no answer.
    notify("$/setTrace", {{"value", "off"}});
    EXPECT_TRUE(sent.empty());
    notify("textDocument/didChange", {{"textDocument", 3}});
    EXPECT_TRUE(sent.empty());

    open("main.asm", "LATER: NOP\n END\n");
    EXPECT_EQ(call("textDocument/hover", at("main.asm", 0, 1))["contents"]["value"],
              "**LATER** = 0H (0)\n\ndefined at main.asm:1");
    EXPECT_FALSE(server.exited());
    EXPECT_EQ(call("shutdown", nullptr), nullptr);
    EXPECT_EQ(answer("textDocument/hover", at("main.asm", 0, 1))["error"]["code"], -32600);
    notify("exit", nullptr);
    EXPECT_TRUE(server.exited());
    EXPECT_EQ(server.exit_status(), 0);
}

TEST(ServerStart, RequestsBeforeInitializeAreRefusedAndExitWithoutShutdownFails)
{
    std::vector<json> sent;
    LanguageServer server([&](const json& message) { sent.push_back(message); });
    server.handle(R"({"jsonrpc": "2.0", "id": 1, "method": "textDocument/hover", "params": {}})");
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_EQ(sent[0]["error"]["code"], -32002);
    server.handle(R"({"jsonrpc": "2.0", "method": "exit"})");
    EXPECT_TRUE(server.exited());
    EXPECT_EQ(server.exit_status(), 1);
}

TEST_F(Server, DiagnosticsFollowFullAndPartialChanges)
{
    open("main.asm", " NOP\n JRNZZ 0\nTWICE: NOP\nTWICE: NOP\n END\n");
    json found = diagnostics("main.asm");
    ASSERT_EQ(found.size(), 2U);
    EXPECT_EQ(found[0]["range"], range(1, 1, 6));
    EXPECT_EQ(found[0]["message"], "Undefined instruction (JRNZZ)");
    EXPECT_EQ(found[0]["code"], 7);
    EXPECT_EQ(found[0]["severity"], 1);
    EXPECT_EQ(found[1]["range"], range(3, 0, 5));
    EXPECT_EQ(found[1]["message"], "Duplicate label (TWICE)");
    ASSERT_EQ(found[1]["relatedInformation"].size(), 1U);
    EXPECT_EQ(found[1]["relatedInformation"][0]["message"], "first defined here");
    EXPECT_EQ(found[1]["relatedInformation"][0]["location"]["range"]["start"]["line"], 2);

    // The misspelt word replaced: only the duplicate is left.
    notify("textDocument/didChange", {{"textDocument", {{"uri", uri("main.asm")}, {"version", 2}}},
                                      {"contentChanges", json::array({{{"range", range(1, 1, 6)}, {"text", "JRNZ"}}})}});
    found = diagnostics("main.asm");
    ASSERT_EQ(found.size(), 1U);
    EXPECT_EQ(found[0]["message"], "Duplicate label (TWICE)");

    // A whole text, then a warning, which shows with its own severity.
    notify("textDocument/didChange",
           {{"textDocument", {{"uri", uri("main.asm")}, {"version", 3}}},
            {"contentChanges", json::array({{{"text", " ORG 10H\n ORG 20H\n END\n"}}})}});
    found = diagnostics("main.asm");
    ASSERT_EQ(found.size(), 1U);
    EXPECT_EQ(found[0]["severity"], 2);
    EXPECT_EQ(found[0]["message"], "Location counter already set");
}

TEST_F(Server, IncludedFilesAreReadFromTheirUnsavedTextAndReportAtTheInclude)
{
    write_file("values.inc", " END\n");
    open("main.asm", " INCLUDE values.inc\n MV A,VALUE\n END\n");
    json found = diagnostics("main.asm");
    ASSERT_EQ(found.size(), 1U);
    EXPECT_EQ(found[0]["message"], "Label not found (VALUE)");
    EXPECT_EQ(found[0]["range"], range(1, 6, 11));

    // Opened with a text that is not saved: the main file reads it.
    open("values.inc", "VALUE: EQU 5\n MV A,OTHER\n END\n");
    found = diagnostics("main.asm");
    EXPECT_EQ(found.size(), 1U);
    // The report of the included file: at its own line there, and at
    // the INCLUDE line in the main file.
    json own = diagnostics("values.inc");
    ASSERT_EQ(own.size(), 1U);
    EXPECT_EQ(own[0]["message"], "Label not found (OTHER)");
    EXPECT_EQ(own[0]["range"], range(1, 6, 11));
    ASSERT_EQ(found.size(), 1U);
    EXPECT_EQ(found[0]["message"], "values.inc:2: Label not found (OTHER)");
    EXPECT_EQ(found[0]["range"], range(0, 9, 19));

    // Closed, its diagnostics are cleared and the file on the disk is
    // read again; once that file is saved with the label, a save of the
    // main file finds it.
    notify("textDocument/didClose", {{"textDocument", {{"uri", uri("values.inc")}}}});
    EXPECT_EQ(diagnostics("values.inc"), json::array());
    ASSERT_EQ(diagnostics("main.asm").size(), 1U);
    EXPECT_EQ(diagnostics("main.asm")[0]["message"], "Label not found (VALUE)");
    write_file("values.inc", "VALUE: EQU 5\n END\n");
    notify("textDocument/didSave", {{"textDocument", {{"uri", uri("main.asm")}}}});
    EXPECT_EQ(diagnostics("main.asm"), json::array());
}

TEST_F(Server, HoverShowsValuesBytesAndMacros)
{
    open("main.asm",
         " ORG 100H\n"
         " CALL LATER\n"
         " MACRO PAIR, P, Q\n"
         " DB P\n"
         " DB Q\n"
         " ENDM\n"
         " PAIR 1, 2\n"
         "LATER: EQU 0ABCDH\n"
         " END\n");
    // A label defined further down.
    json hover = call("textDocument/hover", at("main.asm", 1, 7));
    EXPECT_EQ(hover["contents"]["value"], "**LATER** = 0ABCDH (43981)\n\ndefined at main.asm:8");
    EXPECT_EQ(hover["range"], range(1, 6, 11));
    // The instruction's address and bytes, as the listing shows them.
    EXPECT_EQ(call("textDocument/hover", at("main.asm", 1, 2))["contents"]["value"], "```\n000100 04 CD AB\n```");
    // A macro call: its parameters and lines.
    EXPECT_EQ(call("textDocument/hover", at("main.asm", 6, 2))["contents"]["value"],
              "macro **PAIR** P, Q\n```mirk\n DB P\n DB Q\n```");
    // Nothing under a comment.
    open("other.asm", "; LATER\n END\n");
    EXPECT_EQ(call("textDocument/hover", at("other.asm", 0, 3)), nullptr);
}

TEST_F(Server, DefinitionFollowsBlocksQualifiersMacrosAndFiles)
{
    write_file("lib.inc", " END\n");
    open("main.asm",
         "OUTER: LOCAL\n"            // 0
         "INNER: LOCAL\n"            // 1
         "SPOT: NOP\n"               // 2
         " JR SPOT\n"                // 3
         " ENDL\n"                   // 4
         "SPOT: NOP\n"               // 5
         " ENDL\n"                   // 6
         " CALL OUTER!INNER!SPOT\n"  // 7
         " CALL OUTER!SPOT\n"        // 8
         " MACRO TWICE\n"            // 9
         " NOP\n"                    // 10
         " ENDM\n"                   // 11
         " TWICE\n"                  // 12
         " INCLUDE lib.inc\n"        // 13
         " END\n");
    auto line_of = [&](long line, long character) {
        json place = call("textDocument/definition", at("main.asm", line, character));
        return place.is_null() ? -1 : place["range"]["start"]["line"].get<long>();
    };
    EXPECT_EQ(line_of(3, 5), 2);   // the block's own SPOT
    EXPECT_EQ(line_of(7, 20), 2);  // OUTER!INNER!SPOT
    EXPECT_EQ(line_of(8, 14), 5);  // OUTER!SPOT
    EXPECT_EQ(line_of(12, 2), 9);  // the macro
    json file = call("textDocument/definition", at("main.asm", 13, 11));
    EXPECT_EQ(file["uri"], uri("lib.inc"));
    EXPECT_EQ(line_of(14, 2), -1);
}

TEST_F(Server, ReferencesAreThoseOfTheSameLabel)
{
    open("main.asm",
         "LOOP: NOP\n"
         " JR LOOP\n"
         "BLOCK: LOCAL\n"
         "LOOP: NOP\n"
         " JR LOOP\n"
         " ENDL\n"
         " JR BLOCK!LOOP\n"
         " JR LOOP ; LOOP\n"
         " END\n");
    json found = call("textDocument/references",
                      {{"textDocument", {{"uri", uri("main.asm")}}},
                       {"position", {{"line", 4}, {"character", 5}}},
                       {"context", {{"includeDeclaration", true}}}});
    std::vector<json> expected = {range(3, 0, 4), range(4, 4, 8), range(6, 4, 14)};
    ASSERT_EQ(found.size(), expected.size()) << found.dump();
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(found[i]["range"], expected[i]);
    found = call("textDocument/references", {{"textDocument", {{"uri", uri("main.asm")}}},
                                             {"position", {{"line", 1}, {"character", 5}}},
                                             {"context", {{"includeDeclaration", false}}}});
    EXPECT_EQ(found.size(), 2U);
}

TEST_F(Server, OutlineNestsBlocksAndListsEquAndMacros)
{
    open("main.asm",
         "START: NOP\n"
         "OUTER: LOCAL\n"
         "INNER: LOCAL\n"
         "DEEP: NOP\n"
         " ENDL\n"
         "SIZE: EQU 4\n"
         " ENDL\n"
         " MACRO SHOW, X\n"
         " DB X\n"
         " ENDM\n"
         " END\n");
    json symbols = call("textDocument/documentSymbol", {{"textDocument", {{"uri", uri("main.asm")}}}});
    ASSERT_EQ(symbols.size(), 3U) << symbols.dump();
    EXPECT_EQ(symbols[0]["name"], "START");
    EXPECT_EQ(symbols[0]["kind"], 12);
    EXPECT_EQ(symbols[1]["name"], "OUTER");
    EXPECT_EQ(symbols[1]["kind"], 3);
    EXPECT_EQ(symbols[1]["range"]["end"]["line"], 6);
    ASSERT_EQ(symbols[1]["children"].size(), 2U);
    EXPECT_EQ(symbols[1]["children"][0]["name"], "INNER");
    EXPECT_EQ(symbols[1]["children"][0]["range"]["end"]["line"], 4);
    EXPECT_EQ(symbols[1]["children"][0]["children"][0]["name"], "DEEP");
    EXPECT_EQ(symbols[1]["children"][1]["name"], "SIZE");
    EXPECT_EQ(symbols[1]["children"][1]["kind"], 14);
    EXPECT_EQ(symbols[2]["name"], "SHOW");
    EXPECT_EQ(symbols[2]["kind"], 6);
    EXPECT_EQ(symbols[2]["range"]["start"]["line"], 7);
}

TEST_F(Server, CompletionOffersKeywordsRegistersVisibleLabelsAndMacros)
{
    open("main.asm",
         "CAT: NOP\n"
         "BLOCK: LOCAL\n"
         "CARRY: NOP\n"
         " CA\n"
         " ENDL\n"
         "OTHER: LOCAL\n"
         "CAVE: NOP\n"
         " ENDL\n"
         " MACRO CALLS\n"
         " NOP\n"
         " ENDM\n"
         " END\n");
    auto labels = [&](long line, long character) {
        std::vector<std::string> names;
        json list = call("textDocument/completion", at("main.asm", line, character));
        for (const json& item : list["items"])
            names.push_back(item["label"]);
        std::sort(names.begin(), names.end());
        return names;
    };
    // Inside BLOCK: its own CARRY and the root's CAT, not OTHER's CAVE.
    EXPECT_EQ(labels(3, 3), (std::vector<std::string>{"CALL", "CALLF", "CALLS", "CARRY", "CAT"}));
    // With nothing typed yet, the registers too.
    std::vector<std::string> all = labels(3, 1);
    for (const char* name : {"IMR", "PX", "CAVE"})
        EXPECT_NE(std::find(all.begin(), all.end(), name) != all.end(), std::string(name) == "CAVE") << name;
}

TEST_F(Server, SettingsFileGivesFoldersAndDefines)
{
    fs::create_directory(folder / "inc");
    write_file("inc/lib.inc", "LIB: EQU 2\n END\n");
    write_file("mirk_flags.txt", "# the project's settings\n-I\ninc\n-DLEVEL=3\n");
    open("main.asm", " INCLUDE lib.inc\n DB LIB+LEVEL\n END\n");
    EXPECT_EQ(diagnostics("main.asm"), json::array());
    EXPECT_EQ(call("textDocument/hover", at("main.asm", 1, 1))["contents"]["value"], "```\n000000 05\n```");
}

}  // namespace
