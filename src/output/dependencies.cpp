// The dependency file of -MD and -MF: a make rule naming the object file
// and every file the run read.
#include <cstdio>
#include <string>
#include <vector>

#include "output/output.h"

namespace {

// name as make reads it in a rule: a blank and '#' behind a backslash,
// '$' doubled.
std::string make_word(const std::string& name)
{
    std::string word;
    for (char c : name) {
        if (c == ' ' || c == '\t' || c == '#')
            word += '\\';
        else if (c == '$')
            word += '$';
        word += c;
    }
    return word;
}

}  // namespace

void write_dependency_rule(FILE* file, const char* target, const std::vector<std::string>& files, const char* source)
{
    std::string text = make_word(target) + ":";
    for (const std::string& name : files)
        text += " " + make_word(name);
    text += "\n";
    for (const std::string& name : files)
        if (source == nullptr || name != source)
            text += "\n" + make_word(name) + ":\n";
    write_bytes(text.data(), text.size(), file);
}
