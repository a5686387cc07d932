// Reading and running the cases of a test file.
#include "sim/test_file.h"

#include <cstdio>
#include <memory>
#include <sstream>
#include <vector>

namespace {

struct Case {
    std::string name;
    Settings settings;
};

std::string trimmed(const std::string& s)
{
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos)
        return "";
    size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

}  // namespace

int run_test_file(const std::string& name, const std::string& text, const Machine& base, const PatternTable& patterns,
                  const Symbols& symbols, const Settings& common, bool tap, Trace* trace)
{
    std::vector<Case> cases;
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        line = trimmed(line);
        if (line.empty() || line[0] == '#')
            continue;
        auto where = [&] { return name + ":" + std::to_string(number) + ": "; };
        size_t colon = line.find(':');
        if (colon == std::string::npos || trimmed(line.substr(0, colon)).empty()) {
            std::fprintf(stderr, "mirksim: %sa case is \"NAME: OPTIONS\"\n", where().c_str());
            return 2;
        }
        Case c{trimmed(line.substr(0, colon)), common};
        std::istringstream words(line.substr(colon + 1));
        std::vector<std::string> args;
        for (std::string w; words >> w;)
            args.push_back(w);
        for (size_t k = 0; k < args.size();) {
            std::string why = read_run_option(args, k, symbols, c.settings);
            if (why == "?")
                why = args[k] + " is no option of a case";
            if (!why.empty()) {
                std::fprintf(stderr, "mirksim: %s%s\n", where().c_str(), why.c_str());
                return 2;
            }
        }
        cases.push_back(std::move(c));
    }
    if (tap)
        std::printf("1..%zu\n", cases.size());
    size_t failed = 0, number = 0;
    for (const Case& c : cases) {
        ++number;
        auto m = std::make_unique<Machine>(base);
        if (trace != nullptr)
            trace->note("case " + c.name);
        Outcome out = run_settings(*m, patterns, c.settings, trace);
        std::string why;
        if (out.stop == Stop::undefined || out.stop == Stop::unloaded)
            why = out.message;
        for (const std::string& f : out.failed) {
            if (!why.empty())
                why += "; ";
            why += f;
        }
        bool ok = why.empty();
        failed += ok ? 0 : 1;
        if (tap)
            std::printf("%s %zu - %s%s%s\n", ok ? "ok" : "not ok", number, c.name.c_str(), ok ? "" : ": ", why.c_str());
        else
            std::printf("%s %s%s%s\n", ok ? "PASS" : "FAIL", c.name.c_str(), ok ? "" : ": ", why.c_str());
    }
    if (tap)
        std::printf("# %zu passed, %zu failed\n", cases.size() - failed, failed);
    else
        std::printf("%zu cases: %zu passed, %zu failed\n", cases.size(), cases.size() - failed, failed);
    return failed == 0 ? 0 : 1;
}
