// A run ended by a signal halfway through a large DS leaves no temporary
// file behind and the earlier output as it was, whichever signal of those
// that end a process it is. The run writes one output
// to a FIFO that the test stops reading once the DS bytes come through:
// the run then waits in the middle of the DS, with the other output's
// temporary file open, until the signal ends it.
// Signals and FIFOs are POSIX only; the test has no Windows form.
#ifndef _WIN32

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "driver/driver.h"

namespace fs = std::filesystem;

namespace {

// How long the test waits for the run to reach each point before it
// gives up: far longer than any of them takes.
constexpr auto patience = std::chrono::seconds(30);

std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> names_in(const fs::path& folder)
{
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder))
        found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
}

bool has_temporary_for(const fs::path& folder, const std::string& target)
{
    for (const std::string& name : names_in(folder))
        if (name.rfind(target + ".mirk-", 0) == 0)
            return true;
    return false;
}

struct SignalCase {
    int signal_number;
    std::vector<std::string> options;  // after the source name
    const char* regular_output;        // the output written to a temporary file
    const char* marker;                // what the FIFO shows of the DS bytes
};

TEST(SignalDuringRun, LeavesNoTemporaryFileAndTheEarlierOutput)
{
    const SignalCase cases[] = {
        {SIGTERM, {"-Lpipe", "-O"}, "big.obj", "AA AA AA"},
        {SIGTERM, {"-L", "-Opipe", "-TH"}, "big.lst", "AAAAAA"},
        {SIGINT, {"-Lpipe", "-O", "-TB"}, "big.obj", "AA AA AA"},
        {SIGHUP, {"-L", "-Opipe", "-TZ"}, "big.lst", "AAAAAA"},
        {SIGQUIT, {"-Lpipe", "-O"}, "big.obj", "AA AA AA"},
        {SIGPIPE, {"-L", "-Opipe", "-TH"}, "big.lst", "AAAAAA"},
        {SIGUSR1, {"-Lpipe", "-O", "-TI"}, "big.obj", "AA AA AA"},
        {SIGALRM, {"-Lpipe", "-O"}, "big.obj", "AA AA AA"},
        {SIGXFSZ, {"-L", "-Opipe", "-TH"}, "big.lst", "AAAAAA"},
    };
    for (const SignalCase& c : cases) {
        SCOPED_TRACE(std::string(c.regular_output) + " " + c.options[0] + ", signal " + std::to_string(c.signal_number));
        std::string pattern = (fs::temp_directory_path() / "mirk-signal-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        fs::path folder = pattern;
        std::ofstream(folder / "big.asm") << " ORG 1000H\n DS 100000H,0AAH\n DS 100000H,0BBH\n END\n";
        const std::string earlier = "the output of an earlier run\n";
        std::ofstream(folder / c.regular_output) << earlier;
        ASSERT_EQ(mkfifo((folder / "pipe").c_str(), 0600), 0);

        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The run as the program makes it, with the signals as a shell
            // leaves them.
            for (int s : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1, SIGALRM, SIGXFSZ})
                std::signal(s, SIG_DFL);
            // SIGQUIT would leave a core file in the folder.
            struct rlimit no_core = {0, 0};
            setrlimit(RLIMIT_CORE, &no_core);
            if (chdir(folder.c_str()) != 0 || std::freopen("/dev/null", "w", stdout) == nullptr)
                _exit(126);
            std::vector<std::string> words = {"mirk", "big"};
            words.insert(words.end(), c.options.begin(), c.options.end());
            std::vector<char*> argv;
            for (std::string& w : words)
                argv.push_back(w.data());
            argv.push_back(nullptr);
            _exit(mirk_main(static_cast<int>(words.size()), argv.data()));
        }

        // Opening the FIFO waits for the run to open it as an output; the
        // alarm ends the test should the run never get there.
        alarm(static_cast<unsigned>(patience.count()));
        int pipe_fd = open((folder / "pipe").c_str(), O_RDONLY);
        alarm(0);
        ASSERT_GE(pipe_fd, 0);
        std::string seen;
        char buffer[4096];
        while (seen.find(c.marker) == std::string::npos) {
            ssize_t n = read(pipe_fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            seen.append(buffer, static_cast<size_t>(n));
        }
        EXPECT_NE(seen.find(c.marker), std::string::npos) << "the DS bytes never came through the FIFO";
        // No more is read: the run now waits inside the DS. Its temporary
        // file was made as the options were read.
        auto deadline = std::chrono::steady_clock::now() + patience;
        while (!has_temporary_for(folder, c.regular_output) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_TRUE(has_temporary_for(folder, c.regular_output));

        kill(child, c.signal_number);
        int status = 0;
        pid_t ended = 0;
        while ((ended = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (ended == 0) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            ADD_FAILURE() << "the run did not end on the signal";
        }
        close(pipe_fd);
        EXPECT_TRUE(WIFSIGNALED(status));
        if (WIFSIGNALED(status)) {
            EXPECT_EQ(WTERMSIG(status), c.signal_number);
        }
        EXPECT_EQ(names_in(folder), (std::vector<std::string>{"big.asm", c.regular_output, "pipe"}));
        EXPECT_EQ(read_file(folder / c.regular_output), earlier);
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
}

}  // namespace

#endif
