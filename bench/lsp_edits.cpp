// mirk-lsp under edits: a generated program open in the server, changed
// one line at a time as an editor changes it, each change answered with
// its diagnostics. The benchmark times a change of a 30,000-line
// document; with --memory N it instead makes N changes of a smaller one
// and prints the resident memory after 100 of them and after all N.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lsp/server.h"
#include "program.h"

namespace {

using nlohmann::json;

constexpr char document_uri[] = "file:///tmp/mirk-lsp-bench/prog.asm";

// A server with the generated program of lines lines open in it.
struct OpenProgram {
    long diagnostics_seen = 0;
    LanguageServer server{[this](const json& message) {
        if (message.value("method", "") == "textDocument/publishDiagnostics")
            ++diagnostics_seen;
    }};
    int version = 1;
    explicit OpenProgram(long lines)
    {
        ProgramShape shape;
        shape.lines = lines;
        std::string text;
        generate_program(shape, text);
        server.handle(json{{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"}, {"params", json::object()}}.dump());
        server.handle(json{{"jsonrpc", "2.0"},
                           {"method", "textDocument/didOpen"},
                           {"params",
                            {{"textDocument",
                              {{"uri", document_uri}, {"languageId", "mirk"}, {"version", 1}, {"text", text}}}}}}
                          .dump());
    }
    // Types one character at the start of line 0 (a comment), or takes it
    // away again: the document is assembled whole after each.
    void edit()
    {
        bool insert = version % 2 == 1;
        json range = {{"start", {{"line", 0}, {"character", 0}}},
                      {"end", {{"line", 0}, {"character", insert ? 0 : 1}}}};
        ++version;
        server.handle(json{{"jsonrpc", "2.0"},
                           {"method", "textDocument/didChange"},
                           {"params",
                            {{"textDocument", {{"uri", document_uri}, {"version", version}}},
                             {"contentChanges", json::array({{{"range", range}, {"text", insert ? ";" : ""}}})}}}}
                          .dump());
    }
};

void change_and_diagnose(benchmark::State& state)
{
    OpenProgram program(state.range(0));
    for (auto _ : state)
        program.edit();
    if (program.diagnostics_seen != static_cast<long>(state.iterations()) + 1)
        state.SkipWithError("a change was not answered with diagnostics");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(change_and_diagnose)->Arg(1000)->Arg(30000)->Unit(benchmark::kMillisecond);

// The resident set of the process now, in kilobytes (Linux).
long resident_kb()
{
    FILE* statm = std::fopen("/proc/self/statm", "r");
    long pages = 0, resident = 0;
    if (statm == nullptr || std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
        resident = -1;
    if (statm != nullptr)
        std::fclose(statm);
    return resident < 0 ? -1 : resident * (sysconf(_SC_PAGESIZE) / 1024);
}

long peak_kb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

int memory_run(long edits, long lines)
{
    OpenProgram program(lines);
    for (long i = 1; i <= edits; ++i) {
        program.edit();
        if (i == 100 || i == edits)
            std::printf("after %ld changes of a %ld-line document: resident %ld KB, peak %ld KB\n", i, lines,
                        resident_kb(), peak_kb());
    }
    return program.diagnostics_seen == edits + 1 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--memory") == 0)
        return memory_run(std::atol(argv[2]), argc >= 4 ? std::atol(argv[3]) : 2000);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
