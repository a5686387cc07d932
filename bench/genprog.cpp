// mirk_genprog: writes a generated source program to standard output.
//   mirk_genprog [-f] [-e] [-m] [-l LABELS] [-s SEED] LINES
// -f puts every label at the outer level (no LOCAL blocks), -e adds an EQU
// that needs an EQU pass, -m writes the heavy mix (more labels, qualified
// references and operators per line, long comments, many macro calls), -l
// asks for about LABELS labels. A summary line goes to standard error.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "program.h"

namespace {

[[noreturn]] void usage()
{
    std::fprintf(stderr, "usage: mirk_genprog [-f] [-e] [-m] [-l LABELS] [-s SEED] LINES\n");
    std::exit(2);
}

long number(const char* text)
{
    char* end = nullptr;
    long n = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || n < 0)
        usage();
    return n;
}

}  // namespace

int main(int argc, char** argv)
{
    ProgramShape shape;
    shape.lines = -1;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "-f") == 0)
            shape.flat = true;
        else if (std::strcmp(a, "-e") == 0)
            shape.equ_pass = true;
        else if (std::strcmp(a, "-m") == 0)
            shape.heavy = true;
        else if (std::strcmp(a, "-l") == 0 && i + 1 < argc)
            shape.labels = number(argv[++i]);
        else if (std::strcmp(a, "-s") == 0 && i + 1 < argc)
            shape.seed = static_cast<uint64_t>(number(argv[++i]));
        else if (a[0] != '-' && shape.lines < 0)
            shape.lines = number(a);
        else
            usage();
    }
    if (shape.lines < 200) {
        std::fprintf(stderr, "mirk_genprog: at least 200 lines\n");
        return 2;
    }
    std::string text;
    ProgramFacts facts = generate_program(shape, text);
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
        return 1;
    std::fprintf(stderr, "%ld lines, %ld labels (%ld in the root table), %ld subroutines\n", facts.lines, facts.labels,
                 facts.root_labels, facts.units);
    return 0;
}
