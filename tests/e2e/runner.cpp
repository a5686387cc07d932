// Runs one end-to-end case: copies the case's input files into a fresh
// temporary folder, runs mirk there and compares what it printed and wrote
// with the hand-written expectations under expect/.
//
// A mismatch prints both texts in full (hex dumps for binary files) and,
// for the first text file that differs, a line diff with line numbers.
//
// A case folder holds:
//   args            line 1: the arguments, split at blanks ("..." quotes one);
//                   further lines: "exit N" (expected status, default 0),
//                   "vmem KiB" (address-space limit for the run; POSIX
//                   only), "input PATH" (a file outside the case, relative
//                   to the case folder, copied in under its own name),
//                   "posix REASON" or "windows REASON" (the case runs only
//                   there; elsewhere it is skipped, printing the reason),
//                   "link NAME TARGET" (a symbolic link made before the
//                   run, which need not lead to a file; POSIX only),
//                   "hardlink NAME TARGET" (a second name of an input),
//                   "only-named-files" (after the run the folder holds
//                   only the inputs, the links and the files named
//                   under expect/: nothing else is left behind)
//   expect/stdout   the console text after the banner (missing: empty)
//   expect/stdout.full  the whole console text, banner included, instead
//   expect/stderr   what the run wrote to standard error (missing: nothing)
//   expect/NAME     a file that must exist with exactly these bytes
//   expect/NAME.hex the same for a binary file, as hex bytes ('#' comments)
//   expect/absent   names of files that must not exist, one a line
//   anything else   input, copied; inputs not named under expect/ must
//                   come out of the run unchanged
//
// A skipped case exits with skipped_status. On Windows the console is in
// text mode, which writes each line end as CR LF: the console text has
// them turned back into LF before it is compared, and every file is
// compared as it is.
#ifdef _WIN32
#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <process.h>
#else
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int skipped_status = 77;

#ifdef _WIN32
constexpr bool on_windows = true;
#else
constexpr bool on_windows = false;
#endif

// The banner that mirk prints before everything else, with the version of
// the build (two blanks after it, as mirk puts them).
const std::string banner = "\n<<< MIRK Ver" MIRK_VERSION "  for CPU-SC62015 by the mirk developers >>>\n\n";

std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string parse_hex(const std::string& text)
{
    std::string bytes;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string word;
        while (words >> word)
            bytes.push_back(static_cast<char>(std::stoul(word, nullptr, 16)));
    }
    return bytes;
}

std::string hex_dump(const std::string& bytes)
{
    std::string out;
    char buf[8];
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%02X%s", static_cast<unsigned char>(bytes[i]), (i % 16 == 15) ? "\n" : " ");
        out += buf;
    }
    return out + "\n";
}

std::string visible(const std::string& text)
{
    std::string out;
    for (unsigned char c : text) {
        if (c == '\n')
            out += "\\n\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (c < 0x20 || c >= 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else
            out += static_cast<char>(c);
    }
    return out;
}

std::vector<std::string> split_lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// One line of a line diff: ' ' both, '-' expected only, '+' actual only,
// with its line numbers (from 1; 0 where the line is not in that side).
struct DiffLine {
    char kind;
    size_t expected_line;
    size_t actual_line;
};

// The lines of both texts as a shortest edit script: the common head and
// tail, and between them a longest common subsequence (or, when both
// middles are long, all of one side replaced by the other).
std::vector<DiffLine> diff_lines(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    size_t head = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head])
        ++head;
    size_t tail = 0;
    while (tail < a.size() - head && tail < b.size() - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail])
        ++tail;
    size_t n = a.size() - head - tail, m = b.size() - head - tail;

    std::vector<DiffLine> script;
    for (size_t i = 0; i < head; ++i)
        script.push_back({' ', i + 1, i + 1});
    if (n * m <= 4'000'000) {
        // common[i][j]: longest common subsequence of the middles from a line i and b line j on.
        std::vector<std::vector<uint32_t>> common(n + 1, std::vector<uint32_t>(m + 1, 0));
        for (size_t i = n; i-- > 0;)
            for (size_t j = m; j-- > 0;)
                common[i][j] = a[head + i] == b[head + j] ? common[i + 1][j + 1] + 1 : std::max(common[i + 1][j], common[i][j + 1]);
        size_t i = 0, j = 0;
        while (i < n || j < m) {
            if (i < n && j < m && a[head + i] == b[head + j]) {
                script.push_back({' ', head + i + 1, head + j + 1});
                ++i;
                ++j;
            } else if (j == m || (i < n && common[i + 1][j] >= common[i][j + 1])) {
                script.push_back({'-', head + i + 1, 0});
                ++i;
            } else {
                script.push_back({'+', 0, head + j + 1});
                ++j;
            }
        }
    } else {
        for (size_t i = 0; i < n; ++i)
            script.push_back({'-', head + i + 1, 0});
        for (size_t j = 0; j < m; ++j)
            script.push_back({'+', 0, head + j + 1});
    }
    for (size_t k = 0; k < tail; ++k)
        script.push_back({' ', a.size() - tail + k + 1, b.size() - tail + k + 1});
    return script;
}

// Prints the line diff of two texts in the manner of a unified diff: each
// changed line with three lines of context, every line with its numbers in
// the expected and the actual text, control characters escaped.
void print_line_diff(const std::string& what, const std::string& expected, const std::string& actual)
{
    constexpr size_t context = 3;
    constexpr size_t most_lines_printed = 200;
    std::vector<std::string> a = split_lines(expected), b = split_lines(actual);
    std::vector<DiffLine> script = diff_lines(a, b);
    std::vector<bool> shown(script.size(), false);
    for (size_t k = 0; k < script.size(); ++k)
        if (script[k].kind != ' ')
            for (size_t c = k >= context ? k - context : 0; c < script.size() && c <= k + context; ++c)
                shown[c] = true;

    std::cerr << "--- line diff of " << what << " (-: expected only, +: actual only)\n";
    size_t printed = 0;
    for (size_t k = 0; k < script.size(); ++k) {
        if (!shown[k])
            continue;
        if (k > 0 && !shown[k - 1])
            std::cerr << "@@\n";
        if (++printed > most_lines_printed) {
            std::cerr << "... (diff cut after " << most_lines_printed << " lines)\n";
            break;
        }
        const DiffLine& d = script[k];
        const std::string& text = d.kind == '+' ? b[d.actual_line - 1] : a[d.expected_line - 1];
        char numbers[40];
        std::snprintf(numbers, sizeof numbers, "%c %5s %5s | ", d.kind,
                      d.expected_line ? std::to_string(d.expected_line).c_str() : "",
                      d.actual_line ? std::to_string(d.actual_line).c_str() : "");
        std::cerr << numbers << visible(text) << "\n";
    }
    bool a_ends = expected.empty() || expected.back() == '\n', b_ends = actual.empty() || actual.back() == '\n';
    if (a_ends != b_ends)
        std::cerr << (a_ends ? "the actual text" : "the expected text") << " has no newline at its end\n";
}

// Whether a line diff has been printed: only the first text that differs gets one.
bool line_diff_printed = false;

bool compare(const std::string& what, const std::string& expected, const std::string& actual, bool binary)
{
    if (expected == actual)
        return true;
    size_t at = 0;
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at])
        ++at;
    std::cerr << "MISMATCH in " << what << " at byte " << at << "\n";
    std::cerr << "--- expected (" << expected.size() << " bytes)\n"
              << (binary ? hex_dump(expected) : visible(expected));
    std::cerr << "\n--- actual (" << actual.size() << " bytes)\n"
              << (binary ? hex_dump(actual) : visible(actual)) << "\n";
    if (!binary && !line_diff_printed) {
        print_line_diff(what, expected, actual);
        line_diff_printed = true;
    }
    return false;
}

std::vector<std::string> split_arguments(const std::string& line)
{
    std::vector<std::string> words;
    std::string word;
    bool quoted = false, any = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (any)
                words.push_back(word);
            word.clear();
            any = false;
        } else {
            word += c;
            any = true;
        }
    }
    if (any)
        words.push_back(word);
    return words;
}

std::string without_carriage_returns_before_line_feeds(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            out += text[i];
    return out;
}

// Whether the folder holds a file of exactly this name: where the file
// system ignores case, fs::exists finds other spellings too.
bool exists_as_spelled(const fs::path& path)
{
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(path.parent_path(), error))
        if (entry.path().filename() == path.filename())
            return true;
    return false;
}

// A new empty folder under the system's folder for temporary files.
fs::path make_work_folder()
{
#ifdef _WIN32
    fs::path root = fs::temp_directory_path();
    for (unsigned n = 0;; ++n) {
        fs::path folder = root / ("mirk-e2e-" + std::to_string(_getpid()) + "-" + std::to_string(n));
        if (fs::create_directory(folder))
            return folder;
    }
#else
    const char* tmp_root = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp_root != nullptr && *tmp_root ? tmp_root : "/tmp") + "/mirk-e2e-XXXXXX";
    std::vector<char> pattern_buf(pattern.begin(), pattern.end());
    pattern_buf.push_back('\0');
    if (mkdtemp(pattern_buf.data()) == nullptr) {
        std::perror("mkdtemp");
        std::exit(2);
    }
    return pattern_buf.data();
#endif
}

struct RunResult {
    bool exited;      // false: ended by a signal or could not start
    int status;       // the exit status when it exited
    std::string how;  // otherwise, what ended it
};

#ifdef _WIN32
// One argument as the C runtime of the started program splits its command
// line: in quotes when it holds a blank or a quote, a quote and the
// backslashes before it escaped.
std::string quoted_argument(const std::string& argument)
{
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos)
        return argument;
    std::string out = "\"";
    size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        out.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    out.append(2 * backslashes, '\\');
    return out + "\"";
}

// Runs mirk in the work folder with its console going to the file console
// and no input: the runner's own descriptors are pointed there while mirk
// runs, and put back after.
RunResult run_mirk(const fs::path& mirk, const std::vector<std::string>& arguments, const fs::path& work,
                   const fs::path& console, const fs::path& console_errors, long)
{
    std::fflush(stdout);
    std::fflush(stderr);
    int saved_out = _dup(1), saved_err = _dup(2), saved_in = _dup(0);
    int out = _open(console.string().c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, 0600);
    int err = _open(console_errors.string().c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, 0600);
    int in = _open("NUL", _O_RDONLY | _O_BINARY);
    if (out < 0 || err < 0 || in < 0)
        return {false, 0, "cannot open the console file"};
    _dup2(out, 1);
    _dup2(err, 2);
    _dup2(in, 0);
    _close(out);
    _close(err);
    _close(in);
    fs::path here = fs::current_path();
    fs::current_path(work);
    std::string program = mirk.string();
    std::vector<std::string> words = {quoted_argument(program)};
    for (const std::string& a : arguments)
        words.push_back(quoted_argument(a));
    std::vector<const char*> av;
    for (const std::string& w : words)
        av.push_back(w.c_str());
    av.push_back(nullptr);
    intptr_t status = _spawnv(_P_WAIT, program.c_str(), av.data());
    fs::current_path(here);
    _dup2(saved_out, 1);
    _dup2(saved_err, 2);
    _dup2(saved_in, 0);
    _close(saved_out);
    _close(saved_err);
    _close(saved_in);
    if (status == -1)
        return {false, 0, "could not be started"};
    return {true, static_cast<int>(status), ""};
}
#else
RunResult run_mirk(const fs::path& mirk, std::vector<std::string> arguments, const fs::path& work,
                   const fs::path& console, const fs::path& console_errors, long vmem_kib)
{
    pid_t child = fork();
    if (child == 0) {
        if (chdir(work.c_str()) != 0)
            _exit(126);
        FILE* out = std::fopen(console.c_str(), "wb");
        if (out == nullptr)
            _exit(126);
        dup2(fileno(out), 1);
        FILE* errors = std::fopen(console_errors.c_str(), "wb");
        if (errors == nullptr)
            _exit(126);
        dup2(fileno(errors), 2);
        FILE* in = std::fopen("/dev/null", "rb");
        if (in != nullptr)
            dup2(fileno(in), 0);
        if (vmem_kib > 0) {
            struct rlimit limit = {static_cast<rlim_t>(vmem_kib) * 1024, static_cast<rlim_t>(vmem_kib) * 1024};
            setrlimit(RLIMIT_AS, &limit);
        }
        std::vector<char*> av;
        std::string program = mirk.string();
        av.push_back(program.data());
        for (std::string& a : arguments)
            av.push_back(a.data());
        av.push_back(nullptr);
        execv(program.c_str(), av.data());
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status))
        return {false, 0, "signal " + std::to_string(WIFSIGNALED(status) ? WTERMSIG(status) : 0)};
    return {true, WEXITSTATUS(status), ""};
}
#endif

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: e2e_runner MIRK CASE_DIR\n";
        return 2;
    }
    fs::path mirk = fs::absolute(argv[1]);
    fs::path case_dir = fs::absolute(argv[2]);

    std::istringstream args_text(read_file(case_dir / "args"));
    std::string args_line;
    std::getline(args_text, args_line);
    std::vector<std::string> arguments = split_arguments(args_line);
    int expected_status = 0;
    long vmem_kib = 0;
    std::vector<fs::path> extra_inputs;
    std::string only_on, skip_reason;
    std::vector<std::pair<std::string, std::string>> links;
    std::vector<std::pair<std::string, std::string>> hard_links;
    bool only_named_files = false;
    for (std::string extra; std::getline(args_text, extra);) {
        std::istringstream words(extra);
        std::string key;
        words >> key;
        if (key == "exit")
            words >> expected_status;
        else if (key == "vmem")
            words >> vmem_kib;
        else if (key == "posix" || key == "windows") {
            only_on = key;
            std::getline(words >> std::ws, skip_reason);
        } else if (key == "input") {
            std::string path;
            words >> path;
            extra_inputs.push_back(case_dir / path);
        } else if (key == "link") {
            std::string name, target;
            words >> name >> target;
            links.emplace_back(name, target);
        } else if (key == "hardlink") {
            std::string name, target;
            words >> name >> target;
            hard_links.emplace_back(name, target);
        } else if (key == "only-named-files") {
            only_named_files = true;
        } else if (!key.empty()) {
            std::cerr << "unknown line in args: " << extra << "\n";
            return 2;
        }
    }

    if (!only_on.empty() && only_on != (on_windows ? "windows" : "posix")) {
        std::cout << "SKIPPED: " << only_on << " only: " << skip_reason << "\n";
        return skipped_status;
    }
    if (on_windows && !links.empty()) {
        std::cout << "SKIPPED: the case makes symbolic links, which the Windows runs here cannot\n";
        return skipped_status;
    }
    if (on_windows && vmem_kib > 0) {
        std::cout << "SKIPPED: the address-space limit (vmem) needs setrlimit, which Windows lacks\n";
        return skipped_status;
    }
    fs::path work = make_work_folder();

    // Copy the inputs and remember them, to check that the run left them alone.
    std::map<std::string, std::string> inputs;
    for (const auto& entry : fs::recursive_directory_iterator(case_dir)) {
        fs::path rel = fs::relative(entry.path(), case_dir);
        std::string first = rel.begin()->string();
        if (first == "expect" || rel == "args")
            continue;
        if (entry.is_directory()) {
            fs::create_directories(work / rel);
        } else {
            fs::create_directories((work / rel).parent_path());
            fs::copy_file(entry.path(), work / rel);
            inputs[rel.generic_string()] = read_file(entry.path());
        }
    }

    for (const fs::path& path : extra_inputs) {
        std::string name = path.filename().string();
        fs::copy_file(path, work / name);
        inputs[name] = read_file(path);
    }

    for (const auto& [name, target] : links)
        fs::create_symlink(target, work / name);
    // A second name of an input is an input too: it must stay as it was.
    for (const auto& [name, target] : hard_links) {
        fs::create_hard_link(work / target, work / name);
        inputs[name] = inputs[target];
    }

    fs::path console = work.string() + ".stdout";
    fs::path console_errors = work.string() + ".stderr";
    RunResult run = run_mirk(mirk, arguments, work, console, console_errors, vmem_kib);

    bool ok = true;
    if (!run.exited) {
        std::cerr << "mirk did not exit normally (" << run.how << ")\n";
        ok = false;
    } else if (run.status != expected_status) {
        std::cerr << "exit status " << run.status << ", expected " << expected_status << "\n";
        ok = false;
    }

    std::string printed = read_file(console);
    if (on_windows)
        printed = without_carriage_returns_before_line_feeds(printed);
    fs::path expect = case_dir / "expect";
    if (fs::exists(expect / "stdout.full")) {
        ok &= compare("console", read_file(expect / "stdout.full"), printed, false);
    } else {
        if (printed.compare(0, banner.size(), banner) != 0) {
            ok &= compare("banner", banner, printed.substr(0, banner.size()), false);
        } else {
            std::string wanted = fs::exists(expect / "stdout") ? read_file(expect / "stdout") : "";
            ok &= compare("console", wanted, printed.substr(banner.size()), false);
        }
    }

    std::string printed_errors = read_file(console_errors);
    if (on_windows)
        printed_errors = without_carriage_returns_before_line_feeds(printed_errors);
    std::string wanted_errors = fs::exists(expect / "stderr") ? read_file(expect / "stderr") : "";
    ok &= compare("standard error", wanted_errors, printed_errors, false);

    std::map<std::string, bool> expected_names;
    if (fs::exists(expect)) {
        for (const auto& entry : fs::recursive_directory_iterator(expect)) {
            if (!entry.is_regular_file())
                continue;
            std::string rel = fs::relative(entry.path(), expect).generic_string();
            if (rel == "stdout" || rel == "stdout.full" || rel == "stderr")
                continue;
            if (rel == "absent") {
                std::istringstream names(read_file(entry.path()));
                for (std::string name; std::getline(names, name);) {
                    if (!name.empty() && exists_as_spelled(work / name)) {
                        std::cerr << "file " << name << " exists but should not\n";
                        ok = false;
                    }
                }
                continue;
            }
            bool binary = rel.size() > 4 && rel.compare(rel.size() - 4, 4, ".hex") == 0;
            std::string name = binary ? rel.substr(0, rel.size() - 4) : rel;
            expected_names[name] = true;
            if (!fs::exists(work / name)) {
                std::cerr << "file " << name << " was not written\n";
                ok = false;
                continue;
            }
            std::string wanted = read_file(entry.path());
            ok &= compare(name, binary ? parse_hex(wanted) : wanted, read_file(work / name), binary);
        }
    }
    if (only_named_files) {
        for (const auto& entry : fs::recursive_directory_iterator(work)) {
            // Named lexically: a link in a loop has no canonical name.
            std::string name = entry.path().lexically_relative(work).generic_string();
            bool is_link = std::any_of(links.begin(), links.end(), [&](const auto& l) { return l.first == name; });
            // A link in a loop leads nowhere: it is no folder.
            std::error_code no_folder;
            if (!entry.is_directory(no_folder) && inputs.count(name) == 0 && expected_names.count(name) == 0 && !is_link) {
                std::cerr << "file " << name << " was left behind\n";
                ok = false;
            }
        }
    }
    for (const auto& [name, bytes] : inputs) {
        if (expected_names.count(name) == 0 && read_file(work / name) != bytes) {
            std::cerr << "input file " << name << " was changed by the run\n";
            ok = false;
        }
    }

    if (ok) {
        std::error_code ignored;
        fs::remove_all(work, ignored);
        fs::remove(console, ignored);
        fs::remove(console_errors, ignored);
    } else {
        std::cerr << "work folder kept: " << work << "\n";
    }
    return ok ? 0 : 1;
}
