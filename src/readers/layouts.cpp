// Readers of mirk's object layouts. The header is the 16 bytes FF 00 06 01
// 10, length (3 bytes), origin (3 bytes), FF FF FF 00 0F; the other layouts
// wrap it or its length and origin.
#include "readers/layouts.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <utility>

namespace {

constexpr uint8_t header_start[] = {0xFF, 0x00, 0x06, 0x01, 0x10};
constexpr uint8_t header_end[] = {0xFF, 0xFF, 0xFF, 0x00, 0x0F};
constexpr size_t header_size = 16;
constexpr size_t wob_preamble = 5;
constexpr size_t hex_line_bytes = 32;
constexpr char qev_title[] = "----- QEV FOR E500 [A.OUT]";
constexpr char qev_end[] = "( end of line )";

uint32_t three_bytes(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16; }

bool is_header(const uint8_t* p, size_t size)
{
    return size >= header_size && std::memcmp(p, header_start, sizeof header_start) == 0 &&
           std::memcmp(p + 11, header_end, sizeof header_end) == 0;
}

std::string number(size_t n) { return std::to_string(n); }

std::string hex_address(uint32_t v)
{
    char text[16];
    std::snprintf(text, sizeof text, "%06Xh", v);
    return text;
}

// A length that counts more bytes than the file holds: the gap of a
// forward ORG, which the layout counts without saying where it lies. The
// bytes held are placed from the origin on, and the source ends with an
// ORG to the counted end, so that it assembles to the same file. False
// when the counted end lies past the address space.
bool take_gap(uint32_t length, size_t held, Image& image)
{
    if (int64_t{image.origin} + length > 0x1000000)
        return false;
    image.end = image.origin + static_cast<int32_t>(length);
    image.note = "the head counts " + number(length) + " bytes and " + number(held) +
                 " follow, as after a forward ORG, whose gap the layout does not place: the bytes are decoded from " +
                 hex_address(static_cast<uint32_t>(image.origin)) + " on, and an ORG to " + hex_address(static_cast<uint32_t>(image.end)) +
                 " closes the source";
    return true;
}

// The bytes of file from code on, after a length and origin at head: they
// must be length long, or fewer where a gap is counted. They are taken
// over with the file's memory.
std::string take_code(std::vector<uint8_t>& file, size_t head, size_t code, Image& image)
{
    uint32_t length = three_bytes(file.data() + head);
    image.origin = static_cast<int32_t>(three_bytes(file.data() + head + 3));
    size_t available = file.size() - code;
    if (length != available && (length < available || !take_gap(length, available, image)))
        return "the length " + number(length) + " in the head does not match the " + number(available) + " bytes that follow it";
    image.bytes = std::move(file);
    image.bytes.erase(image.bytes.begin(), image.bytes.begin() + static_cast<long>(code));
    return "";
}

// The lines of a text, without their line ends (LF or CR LF).
std::vector<std::string> text_lines(const std::vector<uint8_t>& file)
{
    std::vector<std::string> lines;
    std::string line;
    for (uint8_t c : file) {
        if (c == '\n') {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            lines.push_back(line);
            line.clear();
        } else {
            line += static_cast<char>(c);
        }
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

// The hex lines that a head of head bytes with length after it needs.
size_t lines_needed(size_t head, uint32_t length) { return (head + length + hex_line_bytes - 1) / hex_line_bytes; }

// The code of hex lines of 32 bytes each that hold head bytes of which the
// length sits at length_at, then the code, then fills of 00. Fewer lines
// than the length needs are a counted gap: every byte after the head is
// taken, the fill of the last line included.
std::string take_lines(const std::vector<uint8_t>& bytes, size_t lines, size_t head, size_t length_at, Image& image)
{
    uint32_t length = three_bytes(bytes.data() + length_at);
    image.origin = static_cast<int32_t>(three_bytes(bytes.data() + length_at + 3));
    size_t total = head + length;
    size_t needed = lines_needed(head, length);
    if (needed > lines && take_gap(length, bytes.size() - head, image)) {
        image.bytes.assign(bytes.begin() + static_cast<long>(head), bytes.end());
        return "";
    }
    if (needed != lines)
        return "the length " + number(length) + " in the head needs " + number(needed) + " lines of hexadecimal digits, the file has " +
               number(lines);
    for (size_t i = total; i < bytes.size(); ++i)
        if (bytes[i] != 0)
            return "the fill after the last byte is not 00";
    image.bytes.assign(bytes.begin() + static_cast<long>(head), bytes.begin() + static_cast<long>(total));
    return "";
}

std::string read_hex(std::vector<uint8_t>& file, Image& image)
{
    std::vector<std::string> lines = text_lines(file);
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].size() != 2 * hex_line_bytes || !hex_bytes(lines[i], bytes))
            return "line " + number(i + 1) + " is not 64 hexadecimal digits";
    }
    if (bytes.size() < 6)
        return "no length and origin";
    return take_lines(bytes, lines.size(), 6, 0, image);
}

std::string read_qev(std::vector<uint8_t>& file, Image& image)
{
    std::vector<std::string> lines = text_lines(file);
    if (lines.size() < 3 || lines[0] != qev_title)
        return "the first line is not the QEV title";
    if (lines.back() != qev_end)
        return "the last line is not \"" + std::string(qev_end) + "\"";
    // The count of lines: those that follow, or more where a gap is counted.
    size_t count = lines.size() - 3, counted = 0;
    const std::string before = "---( ", after = " lines )---";
    const std::string& second = lines[1];
    bool well_formed = second.size() > before.size() + after.size() && second.compare(0, before.size(), before) == 0 &&
                       second.compare(second.size() - after.size(), after.size(), after) == 0;
    for (size_t i = before.size(); well_formed && i < second.size() - after.size(); ++i) {
        well_formed = second[i] >= '0' && second[i] <= '9' && counted < 100000000;
        counted = counted * 10 + static_cast<size_t>(second[i] - '0');
    }
    if (!well_formed || counted < count)
        return "the second line does not give the " + number(count) + " lines of hexadecimal digits that follow";
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < count; ++i) {
        std::vector<uint8_t> line;
        if (lines[i + 2].size() != 2 * hex_line_bytes + 2 || !hex_bytes(lines[i + 2], line))
            return "line " + number(i + 3) + " is not 66 hexadecimal digits";
        uint8_t sum = 0;
        for (size_t k = 0; k < hex_line_bytes; ++k)
            sum = static_cast<uint8_t>(sum + line[k]);
        if (sum != line[hex_line_bytes])
            return "the sum at the end of line " + number(i + 3) + " does not match its bytes";
        bytes.insert(bytes.end(), line.begin(), line.begin() + hex_line_bytes);
    }
    if (!is_header(bytes.data(), bytes.size()))
        return "the first line does not start with the object header";
    if (size_t needed = lines_needed(header_size, three_bytes(bytes.data() + 5)); counted != count && counted != needed)
        return "the second line counts " + number(counted) + " lines, the length in the head needs " + number(needed);
    return take_lines(bytes, count, header_size, 5, image);
}

// ---------------------------------------------------------------- the standard record formats

// Intel HEX and S-records: lines of records, each with its address and a
// checksum. The records may come in any order and leave gaps, but must
// not overlap; each stretch without a gap is a run of the image.
struct Run {
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> pieces;
};

std::string join_pieces(Run& run, Image& image)
{
    std::stable_sort(run.pieces.begin(), run.pieces.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Records without data place nothing.
    std::erase_if(run.pieces, [](const auto& piece) { return piece.second.empty(); });
    if (run.pieces.empty())
        return "no data records";
    uint32_t next = run.pieces.front().first;
    image.origin = static_cast<int32_t>(next);
    for (const auto& [address, bytes] : run.pieces) {
        if (address < next)
            return "the records overlap at " + hex_address(address);
        // Counted past the last byte, so that a record at address 0 does not wrap.
        if (uint64_t{address} + bytes.size() > 0x1000000u)
            return "the records reach past address FFFFFFh";
        if (image.runs.empty() || address != next)
            image.runs.push_back({static_cast<int32_t>(address), 0});
        image.runs.back().size += bytes.size();
        image.bytes.insert(image.bytes.end(), bytes.begin(), bytes.end());
        next = address + static_cast<uint32_t>(bytes.size());
    }
    return "";
}

std::string read_intel_hex(std::vector<uint8_t>& file, Image& image)
{
    std::vector<std::string> lines = text_lines(file);
    Run run;
    uint32_t base = 0;
    bool ended = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.empty())
            continue;
        std::string at = "line " + number(i + 1);
        std::vector<uint8_t> r;
        if (ended)
            return at + " follows the end record";
        if (line[0] != ':' || !hex_bytes(line.substr(1), r) || r.size() < 5 || r.size() != 5u + r[0])
            return at + " is not an Intel HEX record";
        uint8_t sum = 0;
        for (uint8_t b : r)
            sum = static_cast<uint8_t>(sum + b);
        if (sum != 0)
            return "the checksum of " + at + " does not match its bytes";
        uint32_t offset = static_cast<uint32_t>(r[1] << 8 | r[2]);
        switch (r[3]) {
        case 0x00: run.pieces.push_back({base + offset, std::vector<uint8_t>(r.begin() + 4, r.end() - 1)}); break;
        case 0x01: ended = true; break;
        case 0x02:
            if (r[0] != 2)
                return at + ": an extended segment address has two bytes";
            base = static_cast<uint32_t>(r[4] << 8 | r[5]) << 4;
            break;
        case 0x04:
            if (r[0] != 2)
                return at + ": an extended linear address has two bytes";
            base = static_cast<uint32_t>(r[4] << 8 | r[5]) << 16;
            break;
        case 0x03:
        case 0x05: break;  // a start address: not part of the image
        default: return at + ": unknown record type " + hex_address(r[3]);
        }
    }
    if (!ended)
        return "no end record";
    return join_pieces(run, image);
}

std::string read_srecords(std::vector<uint8_t>& file, Image& image)
{
    std::vector<std::string> lines = text_lines(file);
    Run run;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.empty())
            continue;
        std::string at = "line " + number(i + 1);
        std::vector<uint8_t> r;
        if (line.size() < 4 || line[0] != 'S' || !hex_bytes(line.substr(2), r) || r.empty() || r.size() != 1u + r[0])
            return at + " is not an S-record";
        uint8_t sum = 0;
        for (size_t k = 0; k + 1 < r.size(); ++k)
            sum = static_cast<uint8_t>(sum + r[k]);
        if (static_cast<uint8_t>(~sum) != r.back())
            return "the checksum of " + at + " does not match its bytes";
        char type = line[1];
        size_t address_bytes = type == '1' ? 2 : type == '2' ? 3
                                             : type == '3'   ? 4
                                                             : 0;
        if (address_bytes == 0) {
            // The header, the counts and the start addresses place no bytes;
            // a type that is none of these may hold data of its own.
            if (type != '0' && type != '5' && type != '6' && type != '7' && type != '8' && type != '9')
                return at + ": unknown record type S" + std::string(1, type);
            continue;
        }
        if (r.size() < 2 + address_bytes)
            return at + " is too short for its address";
        uint32_t address = 0;
        for (size_t k = 0; k < address_bytes; ++k)
            address = address << 8 | r[1 + k];
        run.pieces.push_back({address, std::vector<uint8_t>(r.begin() + 1 + static_cast<long>(address_bytes), r.end() - 1)});
    }
    return join_pieces(run, image);
}

bool looks_like_hex(const std::vector<uint8_t>& file)
{
    if (file.size() < 2 * hex_line_bytes)
        return false;
    for (uint8_t c : file)
        if (hex_value(c) < 0 && c != '\n' && c != '\r')
            return false;
    return true;
}

// The layouts that hold a head before the code as it is.
std::string read_header(std::vector<uint8_t>& file, Image& image)
{
    if (!is_header(file.data(), file.size()))
        return "the file does not start with the 16-byte object header";
    return take_code(file, 5, header_size, image);
}

std::string read_binary(std::vector<uint8_t>& file, Image& image)
{
    if (file.size() < 6)
        return "the file is shorter than its 6-byte head";
    return take_code(file, 0, 6, image);
}

bool is_wob(const uint8_t* p, size_t size)
{
    return size >= wob_preamble + header_size && p[0] == 0x01 && p[4] == 0x01 && is_header(p + wob_preamble, size - wob_preamble);
}

std::string read_wob(std::vector<uint8_t>& file, Image& image)
{
    const uint8_t* p = file.data();
    size_t size = file.size();
    if (!is_wob(p, size))
        return "the file does not start with the WOB preamble and the object header";
    // The total counts the header and the length, gap and all: it must
    // agree with the length, and where no gap is counted with the bytes
    // that follow.
    uint32_t total = three_bytes(p + 1), length = three_bytes(p + wob_preamble + 5);
    if (total != size - wob_preamble && total != header_size + length)
        return "the total " + number(total) + " in the preamble does not match the " + number(size - wob_preamble) + " bytes that follow it";
    if (total != header_size + length)
        return "the total " + number(total) + " in the preamble does not match the length " + number(length) + " in the head";
    return take_code(file, wob_preamble + 5, wob_preamble + header_size, image);
}

// The reader of each layout of mirk's table, by its ObjectLayout. A
// reader may take the file's memory over for the image's bytes.
struct LayoutReader {
    ObjectLayout layout;
    std::string (*read)(std::vector<uint8_t>& file, Image& image);
};
constexpr LayoutReader layout_readers[] = {
    {ObjectLayout::header, read_header},
    {ObjectLayout::binary, read_binary},
    {ObjectLayout::hex, read_hex},
    {ObjectLayout::qev, read_qev},
    {ObjectLayout::wob, read_wob},
    {ObjectLayout::intel_hex, read_intel_hex},
    {ObjectLayout::srecord, read_srecords},
};

constexpr bool every_layout_has_a_reader()
{
    if (std::size(layout_readers) != object_layout_count)
        return false;
    for (int i = 0; i < object_layout_count; ++i)
        if (static_cast<int>(layout_readers[i].layout) != i)
            return false;
    return true;
}
static_assert(every_layout_has_a_reader(), "a reader for every ObjectLayout, in order");

// The word that --layout takes for a row: its letter, or its name for the
// layout without one.
std::string layout_word(const LayoutRow& row) { return row.letter != '\0' ? std::string(1, row.letter) : row.name; }

}  // namespace

int hex_value(uint8_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool hex_bytes(const std::string& line, std::vector<uint8_t>& out)
{
    if (line.size() % 2 != 0)
        return false;
    for (size_t i = 0; i < line.size(); i += 2) {
        int hi = hex_value(static_cast<uint8_t>(line[i])), lo = hex_value(static_cast<uint8_t>(line[i + 1]));
        if (hi < 0 || lo < 0)
            return false;
        out.push_back(static_cast<uint8_t>(hi << 4 | lo));
    }
    return true;
}


bool layout_named(const std::string& name, FileLayout& layout)
{
    if (name == "raw") {
        layout = raw_bytes;
        return true;
    }
    for (const LayoutRow& row : object_layouts)
        if (name == layout_word(row)) {
            layout = row.layout;
            return true;
        }
    return false;
}

std::string layout_names()
{
    std::string names = "raw";
    for (const LayoutRow& row : object_layouts)
        names += ", " + layout_word(row);
    return names;
}

std::string layout_choices(const char* indent)
{
    std::string text = "raw";
    std::vector<std::string> standard;
    for (const LayoutRow& row : object_layouts) {
        if (row.type_line != 0)
            text += ", " + layout_word(row);
        else
            standard.push_back(layout_word(row) + " (" + row.name + ")");
    }
    text += ",\n";
    text += indent;
    for (size_t i = 0; i < standard.size(); ++i) {
        if (i > 0)
            text += i + 1 == standard.size() ? " or " : ", ";
        text += standard[i];
    }
    return text;
}

FileLayout recognised_layout(const std::vector<uint8_t>& file)
{
    const uint8_t* p = file.data();
    size_t size = file.size();
    if (is_wob(p, size))
        return ObjectLayout::wob;
    if (is_header(p, size))
        return ObjectLayout::header;
    if (size >= sizeof qev_title - 1 && std::memcmp(p, qev_title, sizeof qev_title - 1) == 0)
        return ObjectLayout::qev;
    if (size > 0 && p[0] == ':')
        return ObjectLayout::intel_hex;
    if (size > 1 && p[0] == 'S' && p[1] >= '0' && p[1] <= '9')
        return ObjectLayout::srecord;
    if (looks_like_hex(file))
        return ObjectLayout::hex;
    if (size >= 6 && three_bytes(p) == size - 6)
        return ObjectLayout::binary;
    return raw_bytes;
}

std::string read_image(std::vector<uint8_t> file, FileLayout layout, int32_t raw_origin, Image& image)
{
    image = Image{};
    image.layout = layout;
    std::string why;
    if (layout) {
        why = layout_readers[static_cast<int>(*layout)].read(file, image);
    } else {
        image.bytes = std::move(file);
        image.origin = raw_origin;
    }
    if (why.empty() && image.runs.empty())
        image.runs.push_back({image.origin, image.bytes.size()});
    return why;
}
