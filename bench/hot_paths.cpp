// Google Benchmark harness for the functions every source line of every
// pass goes through: keyword lookup, label lookup (64 buckets and a single
// chain), the evaluator, the operand classifier, a code pass of a
// generated program through the library, and whole runs of the program.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "directives/directives.h"
#include "driver/driver.h"
#include "expr/expr.h"
#include "output/output.h"
#include "program.h"
#include "source/source.h"
#include "symbols/symbols.h"

namespace {

// A fresh assembler with the tables the driver builds at start-up.
void start_assembler(int buckets)
{
    reset_all_state();
    hash_size = buckets;
    initialise_assembler();
}

// Operation fields as they reach the keyword table: the common mnemonics,
// a few directives, and words that are no keyword (macro names).
const char* const operations[] = {"MVW", "ADD", "JRNZ", "CALL", "PUSHS", "DB", "LOCAL", "ENDL",
                                  "SETW", "DELAY", "AND", "DW", "RET", "JP", "POPS", "CMP"};

void keyword_lookup(benchmark::State& state)
{
    start_assembler(64);
    int sum = 0;
    for (auto _ : state)
        for (const char* op : operations)
            sum += keyword_id(op);
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(std::size(operations)));
}
BENCHMARK(keyword_lookup);

// Names as the generator writes them, defined in the root table.
std::vector<std::string> define_root_labels(int count)
{
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        names.push_back((i % 3 == 0 ? "SUB" : i % 3 == 1 ? "U"
                                                         : "MSG") +
                        std::to_string(i) + (i % 3 == 1 ? "_L1" : ""));
        define_label(names.back().c_str(), i);
    }
    return names;
}

// find_label of every name in turn; argument 0 the bucket count, 1 the
// number of labels in the table.
void label_lookup(benchmark::State& state)
{
    start_assembler(static_cast<int>(state.range(0)));
    std::vector<std::string> names = define_root_labels(static_cast<int>(state.range(1)));
    size_t i = 0;
    int32_t value = 0;
    LabelTable* table = nullptr;
    for (auto _ : state) {
        ErrorCode e = find_label(names[i].c_str(), value, table);
        benchmark::DoNotOptimize(e);
        i = i + 7 < names.size() ? i + 7 : (i + 7) % names.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(label_lookup)->Args({64, 100})->Args({64, 5000})->Args({1, 100})->Args({1, 5000});

// Operand texts of the kinds a program is made of.
const char* const expressions[] = {"12H", "0FFH", "2+3*4", "K5*4+1", "BUFFER+0FFH", "'A'", "(1+2)*3", "-1", "SUB12", "$1F"};

void evaluate_expressions(benchmark::State& state)
{
    start_assembler(64);
    pass = Pass::labels;
    define_root_labels(100);
    define_label("K5", 0x20);
    define_label("BUFFER", 0xB8000);
    for (auto _ : state) {
        for (const char* text : expressions) {
            // evaluate works on the text where it stands, as the line loop
            // hands it a field of the line.
            char field[line_buffer_size];
            size_t length = std::strlen(text);
            std::memcpy(field, text, length + 1);
            int32_t value = 0;
            ErrorCode e = evaluate(field, length, value);
            benchmark::DoNotOptimize(e);
            benchmark::DoNotOptimize(value);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(std::size(expressions)));
}
BENCHMARK(evaluate_expressions);

const char* const operands[] = {"A", "X", "0A5H", "(BP+12H)", "(20H)", "[X++]", "[--U]", "[0B8010H]",
                                "[X+05H]", "[(20H)+3]", "!K5", "SUB12", "IL", "(BP+PX)"};

void classify_operands(benchmark::State& state)
{
    start_assembler(64);
    pass = Pass::labels;
    define_root_labels(100);
    define_label("K5", 0x20);
    for (auto _ : state) {
        for (const char* text : operands) {
            // classify_operand may change the field it is given.
            char field[line_buffer_size];
            size_t length = std::strlen(text);
            std::memcpy(field, text, length + 1);
            OperandInfo info{};
            ErrorCode e = classify_operand(field, length, info);
            benchmark::DoNotOptimize(e);
            benchmark::DoNotOptimize(info);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(std::size(operands)));
}
BENCHMARK(classify_operands);

// A temporary folder holding one generated program, removed at exit.
struct ProgramFile {
    std::string folder;
    std::string path;
    long lines = 0;

    ProgramFile(long line_count, bool flat, long labels)
    {
        char pattern[] = "/tmp/mirk-bench-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            std::abort();
        folder = pattern;
        path = folder + "/prog.asm";
        ProgramShape shape;
        shape.lines = line_count;
        shape.flat = flat;
        shape.labels = labels;
        std::string text;
        lines = generate_program(shape, text).lines;
        FILE* f = std::fopen(path.c_str(), "w");
        if (f == nullptr || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0)
            std::abort();
    }
    ~ProgramFile()
    {
        std::remove(path.c_str());
        for (const char* name : {"prog.obj", "prog.lst"})
            std::remove((folder + "/" + name).c_str());
        rmdir(folder.c_str());
    }
};

// One pass, as the driver runs it.
void run_one_pass()
{
    start_pass();
    assemble_lines();
}

// The code pass of a generated program without output files, after the
// label pass has built the tables once. Argument: the number of lines.
void code_pass(benchmark::State& state)
{
    ProgramFile program(state.range(0), false, 0);
    start_assembler(64);
    source_name = program.path.data();
    pass = Pass::labels;
    run_one_pass();
    if (fatal_seen)
        state.SkipWithError("the label pass failed");
    pass = Pass::code;
    for (auto _ : state)
        run_one_pass();
    state.SetItemsProcessed(state.iterations() * program.lines);
}
BENCHMARK(code_pass)->Arg(1000)->Arg(30000)->Unit(benchmark::kMillisecond);

// Whole runs of the program on a generated source, start-up included.
// Arguments: lines, then 1 for -L -O -S (0 for -O), then 1 for a flat
// program of 5,000 labels assembled with -H.
void whole_run(benchmark::State& state)
{
    bool flat = state.range(2) != 0;
    ProgramFile program(state.range(0), flat, flat ? 5000 : 0);
    std::vector<std::string> args = {MIRK_PROGRAM_PATH, program.path};
    if (state.range(1) != 0)
        args.insert(args.end(), {"-L", "-O", "-S"});
    else
        args.push_back("-O");
    if (flat)
        args.push_back("-H");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto _ : state) {
        pid_t child = fork();
        if (child == 0) {
            if (chdir(program.folder.c_str()) != 0 || std::freopen("/dev/null", "w", stdout) == nullptr)
                _exit(3);
            execv(argv[0], argv.data());
            _exit(3);
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            state.SkipWithError("mirk failed");
    }
    state.SetItemsProcessed(state.iterations() * program.lines);
}
BENCHMARK(whole_run)
    ->Args({1000, 0, 0})
    ->Args({30000, 0, 0})
    ->Args({30000, 1, 0})
    ->Args({30000, 1, 1})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
