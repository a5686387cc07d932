// Reading the names of a symbol file.
#include "readers/symbols_file.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <sstream>

#include "expr/expr.h"
#include "source/source.h"
#include "source/text.h"
#include "state.h"

namespace {

bool is_hex_text(const std::string& s)
{
    if (s.empty())
        return false;
    for (char c : s)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

bool parse_digits(const std::string& digits, int base, int32_t& value)
{
    if (digits.empty() || digits.size() > 8)
        return false;
    char* end = nullptr;
    unsigned long v = std::strtoul(digits.c_str(), &end, base);
    if (*end != '\0' || v > 0xFFFFFF)
        return false;
    value = static_cast<int32_t>(v);
    return true;
}

// A name that an operand can refer to as a label.
bool usable_name(const std::string& name)
{
    if (name.empty() || name.size() > max_label_length || std::isdigit(static_cast<unsigned char>(name[0])))
        return false;
    for (char c : name)
        if (!(std::isupper(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) || c == '_'))
            return false;
    for (const char* r : register_names)
        if (name == r)
            return false;
    // L_ and six hexadecimal digits is the spelling of mirkdis's own labels.
    if (name.size() == 8 && name.compare(0, 2, "L_") == 0 && is_hex_text(name.substr(2)))
        return false;
    for (int id = 0; id < keyword_count; ++id)
        if (name == keyword_names[id])
            return false;
    return true;
}

// The name that labels a line of a listing ("VVVVVV BYTES<TAB>SOURCE"),
// in upper case: "" when the source has no label, or when the line is an
// EQU, whose name need not be the name of the code at its value.
std::string label_of_listing_line(const std::string& line)
{
    size_t tab = line.find('\t');
    if (line.size() < 6 || !is_hex_text(line.substr(0, 6)) || tab == std::string::npos)
        return "";
    size_t i = tab + 1, start = i;
    while (i < line.size() && (std::isalnum(static_cast<unsigned char>(line[i])) || line[i] == '_'))
        ++i;
    if (i == start || i >= line.size() || line[i] != ':')
        return "";
    std::string name = line.substr(start, i - start);
    ++i;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
        ++i;
    std::string word;
    while (i < line.size() && std::isalpha(static_cast<unsigned char>(line[i])))
        word += static_cast<char>(std::toupper(static_cast<unsigned char>(line[i++])));
    if (word == "EQU" && (i == line.size() || line[i] == ' ' || line[i] == '\t' || line[i] == ';'))
        return "";
    for (char& c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

}  // namespace

bool parse_address(const char* text, int32_t& value)
{
    std::string s = text;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
        return is_hex_text(s.substr(2)) && parse_digits(s.substr(2), 16, value);
    if (s.size() > 1 && s[0] == '$')
        return is_hex_text(s.substr(1)) && parse_digits(s.substr(1), 16, value);
    if (s.size() > 1 && (s.back() == 'H' || s.back() == 'h'))
        return is_hex_text(s.substr(0, s.size() - 1)) && parse_digits(s.substr(0, s.size() - 1), 16, value);
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    return parse_digits(s, 10, value);
}

std::string read_all_symbols(const std::vector<uint8_t>& text, std::vector<KnownName>& names)
{
    std::string all(text.begin(), text.end());
    std::istringstream lines(all);
    std::map<std::string, int32_t> found;
    std::map<std::string, int> count;
    std::set<std::string> line_labels;  // the names that label lines of the listing
    std::string line;
    int number = 0;
    bool listing = all.find(" - Symbols -") != std::string::npos;
    bool in_symbols = !listing;
    while (std::getline(lines, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.find(" - Symbols -") != std::string::npos) {
            in_symbols = true;
            continue;
        }
        if (!in_symbols) {
            if (std::string label = label_of_listing_line(line); !label.empty())
                line_labels.insert(label);
            continue;
        }
        if (line.empty() || line[0] == ';')
            continue;
        std::string name;
        int32_t value = 0;
        if (line.size() > 9 && is_hex_text(line.substr(0, 6)) && line.compare(6, 3, " : ") == 0) {
            size_t bang = line.rfind(" ! ");
            name = bang == std::string::npos ? line.substr(9) : line.substr(bang + 3);
            parse_digits(line.substr(0, 6), 16, value);
        } else {
            std::istringstream fields(line);
            std::string address, rest;
            if (!(fields >> name >> address) || (fields >> rest)) {
                if (listing)
                    continue;
                return "line " + std::to_string(number) + " is neither \"VVVVVV : NAME\" nor \"NAME ADDR\"";
            }
            if (!parse_address(address.c_str(), value)) {
                if (listing)
                    continue;
                return "line " + std::to_string(number) + ": \"" + address + "\" is no address";
            }
            // A name qualified by its blocks (mirk --sym: SUB1!LOOP) is
            // taken by its own name, as in the symbol list.
            if (size_t bang = name.rfind('!'); bang != std::string::npos)
                name.erase(0, bang + 1);
        }
        for (char& c : name)
            c = upper_case(c);
        found[name] = value;
        ++count[name];
    }
    for (const auto& [name, value] : found)
        if (count[name] == 1 && usable_name(name))
            names.push_back({name, value});
    // By address; of one address, a name that labels a line of the
    // listing before one that does not (an EQU's), then in alphabetical
    // order.
    std::stable_sort(names.begin(), names.end(), [&](const KnownName& a, const KnownName& b) {
        if (a.address != b.address)
            return a.address < b.address;
        return line_labels.count(a.name) > line_labels.count(b.name);
    });
    return "";
}

std::string read_symbols(const std::vector<uint8_t>& text, std::vector<KnownName>& names)
{
    std::vector<KnownName> all;
    if (std::string why = read_all_symbols(text, all); !why.empty())
        return why;
    size_t first = names.size();
    names.insert(names.end(), all.begin(), all.end());
    auto same_address = [](const KnownName& a, const KnownName& b) { return a.address == b.address; };
    names.erase(std::unique(names.begin() + static_cast<long>(first), names.end(), same_address), names.end());
    return "";
}
