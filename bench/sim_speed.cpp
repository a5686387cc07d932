// Google Benchmark harness of mirksim: simulated instructions per second
// on a loop of ordinary instructions with the trace off, and the time
// from starting mirksim to its end on a program of one HALT.
//
//   mirksim_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "sim/cpu.h"
#include "sim/machine.h"

namespace {

// The loop, at 0B8000h: loads, stores through moving pointers, internal
// RAM, arithmetic, a compare and a branch, 10 instructions a round, 65,536
// rounds before it starts again.
//
//   START: MV   X,0B9000H      0C 00 90 0B
//          MV   Y,0B9100H      0D 00 91 0B
//          MV   I,0            0B 00 00
//   LOOP:  MV   A,[X++]        90 24
//          ADD  A,3            40 03
//          MV   (BP+10H),A     A0 10
//          XOR  A,(BP+11H)     6F 11
//          MV   [Y++],A        B0 25
//          INC  BA             6C 02
//          CMP  A,5            60 05
//          DEC  I              7C 03
//          JRNZ LOOP           1B 12
//          JR   START          13 1F
const uint8_t loop_program[] = {0x0C, 0x00, 0x90, 0x0B, 0x0D, 0x00, 0x91, 0x0B, 0x0B, 0x00, 0x00, 0x90, 0x24, 0x40, 0x03, 0xA0,
                                0x10, 0x6F, 0x11, 0xB0, 0x25, 0x6C, 0x02, 0x60, 0x05, 0x7C, 0x03, 0x1B, 0x12, 0x13, 0x1F};
constexpr uint32_t origin = 0xB8000;

void simulated_loop(benchmark::State& state)
{
    static const PatternTable patterns;
    auto m = std::make_unique<Machine>();
    for (size_t k = 0; k < sizeof loop_program; ++k)
        m->put_ext(origin + static_cast<uint32_t>(k), loop_program[k]);
    m->pc = origin;
    Cpu cpu(*m, patterns);
    const auto steps = static_cast<uint64_t>(state.range(0));
    for (auto _ : state) {
        if (cpu.run(steps) != Stop::steps)
            state.SkipWithError("the loop stopped");
        benchmark::DoNotOptimize(m->a);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * steps));
}
BENCHMARK(simulated_loop)->Arg(10'000'000)->Unit(benchmark::kMillisecond);

// mirksim started on a program of one HALT, as a test script starts it
// for each routine it tries: reading the options and the image, building
// the decoder's patterns, the run and its end.
void start_up(benchmark::State& state)
{
    char pattern[] = "/tmp/mirksim-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        std::abort();
    std::string folder = pattern, image = folder + "/halt.bin";
    FILE* f = std::fopen(image.c_str(), "wb");
    if (f == nullptr || std::fputc(0xDE, f) == EOF || std::fclose(f) != 0)
        std::abort();
    std::vector<std::string> args = {MIRKSIM_PROGRAM_PATH, "--origin", "0B8000H", image, "--expect", "PC=0B8001H"};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto _ : state) {
        pid_t child = fork();
        if (child == 0) {
            if (std::freopen("/dev/null", "w", stdout) == nullptr)
                _exit(3);
            execv(argv[0], argv.data());
            _exit(3);
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            state.SkipWithError("mirksim failed");
    }
    std::remove(image.c_str());
    rmdir(folder.c_str());
}
BENCHMARK(start_up)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
