// The options of a run, the run, and its expectations checked.
#include "sim/session.h"

#include <cctype>
#include <cstdio>

#include "readers/layouts.h"
#include "readers/symbols_file.h"

namespace {

std::string upper(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// "NAME=VALUE" cut at the first '='; false without one or with an empty side.
bool split_pair(const std::string& text, std::string& name, std::string& value)
{
    size_t eq = text.find('=');
    if (eq == std::string::npos || eq == 0 || eq + 1 == text.size())
        return false;
    name = text.substr(0, eq);
    value = text.substr(eq + 1);
    return true;
}

// "ADDR=BYTES" for memory (up to FFFFF) or internal RAM (up to FF).
std::string read_bytes_pair(const std::string& option, const std::string& text, const Symbols& symbols, uint32_t max, Bytes& out)
{
    std::string where, bytes;
    if (!split_pair(text, where, bytes))
        return option + " " + text + ": not ADDR=BYTES";
    if (std::string why = read_number(where, symbols, max, out.at); !why.empty())
        return option + " " + text + ": " + why;
    // Hexadecimal bytes, two digits each: "0102FF".
    if (bytes.empty() || !hex_bytes(bytes, out.bytes))
        return option + " " + text + ": \"" + bytes + "\" is not bytes in hexadecimal, two digits each";
    if (out.at + out.bytes.size() > max + 1u)
        return option + " " + text + ": the bytes run past " + hex_text(max, max > 0xFF ? 5 : 2);
    return "";
}

std::string bytes_text(const std::vector<uint8_t>& bytes)
{
    std::string s;
    for (uint8_t b : bytes) {
        if (!s.empty())
            s += ' ';
        s += hex_text(b, 2);
    }
    return s;
}

}  // namespace

std::string hex_text(uint32_t v, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, v);
    return text;
}

const FieldRow* field_named(const std::string& name)
{
    std::string u = upper(name);
    for (const FieldRow& row : field_rows)
        if (u == row.name)
            return &row;
    return nullptr;
}

uint32_t field_value(const Machine& m, Field f)
{
    switch (f) {
    case Field::a: return m.a;
    case Field::b: return m.b;
    case Field::ba: return m.reg(reg_ba);
    case Field::il: return m.il;
    case Field::ih: return m.ih;
    case Field::i: return m.reg(reg_i);
    case Field::x: return m.x;
    case Field::y: return m.y;
    case Field::u: return m.u;
    case Field::s: return m.s;
    case Field::pc: return m.pc;
    case Field::c: return m.c ? 1 : 0;
    case Field::z: return m.z ? 1 : 0;
    }
    return 0;
}

// Setting IL here sets it alone: IH is a field of its own.
void set_field(Machine& m, Field f, uint32_t v)
{
    switch (f) {
    case Field::a: m.a = static_cast<uint8_t>(v); break;
    case Field::b: m.b = static_cast<uint8_t>(v); break;
    case Field::ba: m.set_reg(reg_ba, v); break;
    case Field::il: m.il = static_cast<uint8_t>(v); break;
    case Field::ih: m.ih = static_cast<uint8_t>(v); break;
    case Field::i: m.set_reg(reg_i, v); break;
    case Field::x: m.x = v & address_mask; break;
    case Field::y: m.y = v & address_mask; break;
    case Field::u: m.u = v & address_mask; break;
    case Field::s: m.s = v & address_mask; break;
    case Field::pc: m.pc = v & address_mask; break;
    case Field::c: m.c = v != 0; break;
    case Field::z: m.z = v != 0; break;
    }
}

std::string read_number(const std::string& text, const Symbols& symbols, uint32_t max, uint32_t& value)
{
    int32_t v = 0;
    if (parse_address(text.c_str(), v)) {
        if (static_cast<uint32_t>(v) > max)
            return text + " is larger than " + hex_text(max, max > 0xFFFF ? 5 : max > 0xFF ? 4
                                                                                           : 2) +
                   "H";
        value = static_cast<uint32_t>(v);
        return "";
    }
    if (!text.empty() && (std::isalpha(static_cast<unsigned char>(text[0])) || text[0] == '_')) {
        auto found = symbols.find(upper(text));
        if (found == symbols.end())
            return symbols.empty() ? "no symbol " + text + " (no --symbols file was given)" : "no symbol " + text + " in the symbol file";
        if (found->second > max)
            return text + " is " + hex_text(found->second, 6) + "H, larger than " + hex_text(max, 5) + "H";
        value = found->second;
        return "";
    }
    return "\"" + text + "\" is no number (0B8000H, $B8000, 0xB8000 or decimal) and no name";
}

std::string read_run_option(const std::vector<std::string>& args, size_t& k, const Symbols& symbols, Settings& settings)
{
    const std::string& option = args[k];
    static const char* const with_value[] = {"--reg", "--iram", "--mem", "--entry", "--call", "--until",
                                             "--steps", "--stub", "--expect", "--expect-mem", "--expect-iram"};
    bool known = false;
    for (const char* o : with_value)
        known = known || option == o;
    if (!known)
        return "?";
    if (k + 1 >= args.size())
        return option + " needs a value";
    const std::string& text = args[k + 1];
    k += 2;
    auto address = [&](uint32_t& out) -> std::string {
        std::string why = read_number(text, symbols, address_mask, out);
        return why.empty() ? "" : option + " " + why;
    };
    if (option == "--reg" || option == "--expect") {
        std::string name, value;
        if (!split_pair(text, name, value))
            return option + " " + text + ": not NAME=VALUE";
        const FieldRow* row = field_named(name);
        if (row == nullptr)
            return option + " " + text + ": " + name + " is no register (A, B, BA, IL, IH, I, X, Y, U, S, PC) or flag (C, Z)";
        uint32_t v = 0;
        if (std::string why = read_number(value, symbols, row->max, v); !why.empty())
            return option + " " + text + ": " + why;
        if (option == "--reg")
            settings.fields.push_back({row->field, v});
        else
            settings.expectations.push_back({Expectation::field, row->field, {}, v, text});
        return "";
    }
    if (option == "--iram" || option == "--mem" || option == "--expect-mem" || option == "--expect-iram") {
        bool internal = option == "--iram" || option == "--expect-iram";
        Bytes b;
        if (std::string why = read_bytes_pair(option, text, symbols, internal ? 0xFF : address_mask, b); !why.empty())
            return why;
        if (option == "--iram")
            settings.iram.push_back(b);
        else if (option == "--mem")
            settings.mem.push_back(b);
        else
            settings.expectations.push_back({internal ? Expectation::iram : Expectation::mem, Field::a, b, 0, text});
        return "";
    }
    uint32_t at = 0;
    if (option == "--steps") {
        // A count in decimal may go past what an address holds.
        int32_t n = 0;
        bool decimal = !text.empty() && text.size() <= 18 && text.find_first_not_of("0123456789") == std::string::npos;
        uint64_t count = decimal ? std::stoull(text) : parse_address(text.c_str(), n) ? static_cast<uint64_t>(n)
                                                                                      : 0;
        if (count == 0)
            return "--steps " + text + ": not a count of instructions from 1 on";
        settings.steps = count;
        return "";
    }
    if (std::string why = address(at); !why.empty())
        return why;
    if (option == "--entry")
        settings.entry = at;
    else if (option == "--call")
        settings.call = at;
    else if (option == "--until")
        settings.until.push_back(at);
    else
        settings.stubs.push_back(at);
    return "";
}

Outcome run_settings(Machine& m, const PatternTable& patterns, const Settings& settings, Trace* trace)
{
    for (const auto& [field, value] : settings.fields)
        set_field(m, field, value);
    for (const Bytes& b : settings.iram)
        for (size_t k = 0; k < b.bytes.size(); ++k)
            m.put_in(b.at + static_cast<uint32_t>(k), b.bytes[k]);
    for (const Bytes& b : settings.mem)
        for (size_t k = 0; k < b.bytes.size(); ++k)
            m.put_ext(b.at + static_cast<uint32_t>(k), b.bytes[k]);
    if (settings.entry)
        m.pc = *settings.entry;
    Cpu cpu(m, patterns);
    for (uint32_t at : settings.until)
        cpu.add_until(at);
    for (uint32_t at : settings.stubs)
        cpu.add_stub(at);
    if (settings.call)
        cpu.call(*settings.call);
    cpu.set_trace(trace);
    Outcome out;
    out.stop = cpu.run(settings.steps);
    out.message = cpu.message();
    for (const Expectation& e : settings.expectations) {
        if (e.kind == Expectation::field) {
            uint32_t got = field_value(m, e.which);
            if (got != e.value) {
                const FieldRow* row = field_named(e.text.substr(0, e.text.find('=')));
                out.failed.push_back(std::string(row->name) + " is " + hex_text(got, row->digits) + ", expected " +
                                     hex_text(e.value, row->digits));
            }
            continue;
        }
        std::vector<uint8_t> got;
        for (size_t k = 0; k < e.bytes.bytes.size(); ++k) {
            auto at = e.bytes.at + static_cast<uint32_t>(k);
            got.push_back(e.kind == Expectation::iram ? m.in(at) : m.ext(at));
        }
        if (got != e.bytes.bytes)
            out.failed.push_back(std::string(e.kind == Expectation::iram ? "internal RAM at " + hex_text(e.bytes.at, 2)
                                                                         : "memory at " + hex_text(e.bytes.at, 5)) +
                                 " holds " + bytes_text(got) + ", expected " + bytes_text(e.bytes.bytes));
    }
    return out;
}

const char* stop_name(Stop stop)
{
    switch (stop) {
    case Stop::halt: return "HALT";
    case Stop::off: return "OFF";
    case Stop::until: return "until";
    case Stop::steps: return "steps";
    case Stop::returned: return "return";
    case Stop::undefined: return "undefined";
    case Stop::unloaded: return "unloaded";
    case Stop::none: break;
    }
    return "running";
}

std::string fields_line(const Machine& m)
{
    std::string s;
    for (const FieldRow& row : field_rows) {
        if (row.field == Field::ba || row.field == Field::i)
            continue;  // shown as their halves
        if (!s.empty())
            s += ' ';
        s += row.name;
        s += '=';
        s += hex_text(field_value(m, row.field), row.digits);
    }
    return s;
}
