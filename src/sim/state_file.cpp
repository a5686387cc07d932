// The state file: a small JSON reader for the one shape it has (objects,
// strings of hexadecimal digits, whole numbers), and its writer.
#include "sim/state_file.h"

#include <cctype>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "readers/layouts.h"
#include "sim/session.h"

namespace {

struct Value {
    enum Kind : uint8_t { object,
                          string,
                          number } kind = number;
    std::vector<Value> members;  // of an object, each with its name
    std::string name;
    std::string text;
    uint64_t n = 0;
};

class Parser {
public:
    explicit Parser(const std::string& t) : t_(t) {}

    std::string parse(Value& v)
    {
        if (std::string why = value(v, 0); !why.empty())
            return why;
        blanks();
        return i_ == t_.size() ? "" : at("text after the end of the state");
    }

private:
    std::string at(const std::string& what) const { return what + " (at character " + std::to_string(i_ + 1) + ")"; }
    void blanks()
    {
        while (i_ < t_.size() && (t_[i_] == ' ' || t_[i_] == '\t' || t_[i_] == '\n' || t_[i_] == '\r'))
            ++i_;
    }
    std::string string(std::string& out)
    {
        ++i_;
        while (i_ < t_.size() && t_[i_] != '"') {
            if (t_[i_] == '\\' || static_cast<unsigned char>(t_[i_]) < 0x20)
                return at("a character that the state's strings do not hold");
            out += t_[i_++];
        }
        if (i_ == t_.size())
            return at("a string without its end");
        ++i_;
        return "";
    }
    std::string value(Value& v, int depth)
    {
        blanks();
        if (i_ == t_.size())
            return at("the state ends where a value should be");
        char c = t_[i_];
        if (c == '"') {
            v.kind = Value::string;
            return string(v.text);
        }
        if (std::isdigit(static_cast<unsigned char>(c))) {
            v.kind = Value::number;
            size_t start = i_;
            while (i_ < t_.size() && std::isdigit(static_cast<unsigned char>(t_[i_])))
                ++i_;
            if (i_ - start > 15)
                return at("a number too large");
            v.n = std::stoull(t_.substr(start, i_ - start));
            return "";
        }
        if (c != '{' || depth > 2)
            return at("a value that is no object, string of hexadecimal digits or whole number");
        v.kind = Value::object;
        ++i_;
        blanks();
        if (i_ < t_.size() && t_[i_] == '}') {
            ++i_;
            return "";
        }
        for (;;) {
            blanks();
            if (i_ == t_.size() || t_[i_] != '"')
                return at("a member without a name in quotes");
            std::string name;
            if (std::string why = string(name); !why.empty())
                return why;
            blanks();
            if (i_ == t_.size() || t_[i_] != ':')
                return at("no ':' after \"" + name + "\"");
            ++i_;
            Value member;
            if (std::string why = value(member, depth + 1); !why.empty())
                return why;
            member.name = std::move(name);
            v.members.push_back(std::move(member));
            blanks();
            if (i_ < t_.size() && t_[i_] == ',') {
                ++i_;
                continue;
            }
            if (i_ < t_.size() && t_[i_] == '}') {
                ++i_;
                return "";
            }
            return at("no ',' or '}' after a member");
        }
    }

    const std::string& t_;
    size_t i_ = 0;
};

std::string hex_of(const uint8_t* p, size_t n)
{
    std::string s;
    for (size_t k = 0; k < n; ++k)
        s += hex_text(p[k], 2);
    return s;
}

std::string apply(const Value& root, Machine& m)
{
    if (root.kind != Value::object)
        return "the state is no object";
    for (const Value& v : root.members) {
        const std::string& name = v.name;
        if (name == "regs" || name == "flags") {
            if (v.kind != Value::object)
                return "\"" + name + "\" is no object";
            for (const Value& n : v.members) {
                const std::string& field = n.name;
                const FieldRow* row = field_named(field);
                bool flag = row != nullptr && (row->field == Field::c || row->field == Field::z);
                if (row == nullptr || field != row->name || flag != (name == "flags") || row->field == Field::ba || row->field == Field::i)
                    return "\"" + field + "\" is no member of \"" + name + "\"";
                if (n.kind != Value::number || n.n > row->max)
                    return "\"" + field + "\" is no number from 0 to " + std::to_string(row->max);
                set_field(m, row->field, static_cast<uint32_t>(n.n));
            }
        } else if (name == "iram") {
            std::vector<uint8_t> bytes;
            if (v.kind != Value::string || !hex_bytes(v.text, bytes) || bytes.size() != 256)
                return "\"iram\" is not 512 hexadecimal digits";
            for (size_t k = 0; k < 256; ++k)
                m.iram[k] = bytes[k];
        } else if (name == "mem") {
            if (v.kind != Value::object)
                return "\"mem\" is no object";
            for (const Value& bytes_text : v.members) {
                const std::string& where = bytes_text.name;
                std::vector<uint8_t> bytes;
                size_t used = 0;
                bool ok = where.size() == 5 && std::isxdigit(static_cast<unsigned char>(where[0]));
                uint32_t at = ok ? static_cast<uint32_t>(std::stoul(where, &used, 16)) : 0;
                if (!ok || used != 5)
                    return "\"" + where + "\" in \"mem\" is not an address of 5 hexadecimal digits";
                if (bytes_text.kind != Value::string || !hex_bytes(bytes_text.text, bytes))
                    return "the bytes at \"" + where + "\" are not hexadecimal digits, two a byte";
                if (at + bytes.size() > address_space)
                    return "the bytes at \"" + where + "\" run past FFFFF";
                for (size_t k = 0; k < bytes.size(); ++k)
                    m.put_ext(at + static_cast<uint32_t>(k), bytes[k]);
            }
        } else if (name == "steps") {
            if (v.kind != Value::number)
                return "\"steps\" is no number";
            m.steps = v.n;
        } else {
            return "\"" + name + "\" is no member of a state";
        }
    }
    return "";
}

}  // namespace

std::string read_state(const std::string& text, Machine& m)
{
    Value root;
    if (std::string why = Parser(text).parse(root); !why.empty())
        return why;
    // Applied to a copy, so that a state refused halfway leaves m alone.
    auto copy = std::make_unique<Machine>(m);
    if (std::string why = apply(root, *copy); !why.empty())
        return why;
    m = std::move(*copy);
    return "";
}

std::string write_state(const Machine& m)
{
    std::string s = "{\n  \"regs\": {";
    const char* names[] = {"A", "B", "IL", "IH", "X", "Y", "U", "S", "PC"};
    for (const char* name : names) {
        const FieldRow* row = field_named(name);
        s += std::string(name == names[0] ? "" : ", ") + "\"" + name + "\": " + std::to_string(field_value(m, row->field));
    }
    s += "},\n  \"flags\": {\"C\": " + std::to_string(m.c ? 1 : 0) + ", \"Z\": " + std::to_string(m.z ? 1 : 0) + "},\n";
    s += "  \"iram\": \"" + hex_of(m.iram.data(), m.iram.size()) + "\",\n  \"mem\": {";
    bool first = true;
    for (uint32_t at = 0; at < address_space;) {
        if (m.set[at] == 0) {
            ++at;
            continue;
        }
        uint32_t end = at;
        while (end < address_space && m.set[end] != 0)
            ++end;
        s += std::string(first ? "\n    " : ",\n    ") + "\"" + hex_text(at, 5) + "\": \"" + hex_of(&m.mem[at], end - at) + "\"";
        first = false;
        at = end;
    }
    s += first ? "},\n" : "\n  },\n";
    s += "  \"steps\": " + std::to_string(m.steps) + "\n}\n";
    return s;
}
