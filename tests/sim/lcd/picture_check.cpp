// Compares the picture of the display that mirksim wrote, pixel by pixel,
// with the expected one: a text grid of 32 rows of 240 characters, '#'
// for a lit pixel and '.' for a dark one (lines that start with ';' are
// comments). The PNG file is decoded by stb_image, which shares no code
// with the writer; the drawing of --lcd-text, where given, is read back
// from its block characters, two rows to a line inside the frame.
//
//   picture_check EXPECTED PICTURE.png [LCD_TEXT]
//
// Exit status 0 when each matches, 1 with the pixels that differ.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#include <stb_image.h>

namespace {

constexpr int width = 240, height = 32;
using Picture = std::vector<std::string>;  // rows of '#' and '.'

bool read_text(const char* name, std::string& text)
{
    std::ifstream in(name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
    return static_cast<bool>(in);
}

bool read_expected(const char* name, Picture& picture)
{
    std::string text;
    if (!read_text(name, text))
        return false;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line[0] != ';')
            picture.push_back(line);
    return true;
}

std::string read_png(const char* name, Picture& picture)
{
    std::string bytes;
    if (!read_text(name, bytes))
        return "cannot read " + std::string(name);
    int w = 0, h = 0, channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), static_cast<int>(bytes.size()), &w, &h,
                                            &channels, 1);
    if (pixels == nullptr)
        return std::string(name) + " is no PNG file: " + stbi_failure_reason();
    if (w != width || h != height || channels != 1) {
        stbi_image_free(pixels);
        return std::string(name) + " is " + std::to_string(w) + " x " + std::to_string(h) + " in " + std::to_string(channels) +
               " channels, not 240 x 32 grey";
    }
    std::string why;
    for (int y = 0; y < h; ++y) {
        std::string row;
        for (int x = 0; x < w; ++x) {
            stbi_uc v = pixels[y * w + x];
            if (v != 0x00 && v != 0xFF)
                why = "a pixel neither black nor white";
            row += v == 0 ? '#' : '.';
        }
        picture.push_back(row);
    }
    stbi_image_free(pixels);
    return why;
}

// The block characters of --lcd-text, by the upper and the lower pixel.
std::string read_drawing(const char* name, Picture& picture)
{
    std::string text;
    if (!read_text(name, text))
        return "cannot read " + std::string(name);
    const std::string bar = "\u2502", blocks[4] = {" ", "\u2580", "\u2584", "\u2588"};
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.compare(0, bar.size(), bar) != 0)
            continue;
        std::string upper, lower;
        size_t at = bar.size();
        while (at < line.size() && line.compare(at, bar.size(), bar) != 0) {
            int found = -1;
            for (int k = 0; k < 4; ++k)
                if (line.compare(at, blocks[k].size(), blocks[k]) == 0)
                    found = k;
            if (found < 0)
                return "a character that is no block in " + line;
            upper += (found & 1) != 0 ? '#' : '.';
            lower += (found & 2) != 0 ? '#' : '.';
            at += blocks[found].size();
        }
        picture.push_back(upper);
        picture.push_back(lower);
    }
    return "";
}

// The differences, the first twenty of them.
int compare(const char* what, const Picture& expected, const Picture& got)
{
    if (got.size() != expected.size()) {
        std::printf("%s: %zu rows, expected %zu\n", what, got.size(), expected.size());
        return 1;
    }
    int wrong = 0;
    for (size_t y = 0; y < expected.size(); ++y) {
        if (got[y].size() != expected[y].size()) {
            std::printf("%s: row %zu has %zu pixels, expected %zu\n", what, y, got[y].size(), expected[y].size());
            return 1;
        }
        for (size_t x = 0; x < expected[y].size(); ++x)
            if (got[y][x] != expected[y][x] && ++wrong <= 20)
                std::printf("%s: pixel %zu of row %zu is %s, expected %s\n", what, x, y, got[y][x] == '#' ? "lit" : "dark",
                            expected[y][x] == '#' ? "lit" : "dark");
    }
    if (wrong > 0)
        std::printf("%s: %d pixels differ\n", what, wrong);
    return wrong > 0 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 4) {
        std::fputs("usage: picture_check EXPECTED PICTURE.png [LCD_TEXT]\n", stderr);
        return 2;
    }
    Picture expected, png, drawing;
    if (!read_expected(argv[1], expected) || expected.size() != height) {
        std::printf("%s: cannot read 32 rows of the expected picture\n", argv[1]);
        return 2;
    }
    for (const std::string& row : expected)
        if (row.size() != width || row.find_first_not_of("#.") != std::string::npos) {
            std::printf("%s: a row that is not 240 of '#' and '.'\n", argv[1]);
            return 2;
        }
    if (std::string why = read_png(argv[2], png); !why.empty()) {
        std::printf("%s\n", why.c_str());
        return 1;
    }
    int status = compare(argv[2], expected, png);
    if (argc == 4) {
        if (std::string why = read_drawing(argv[3], drawing); !why.empty()) {
            std::printf("%s\n", why.c_str());
            return 1;
        }
        status |= compare(argv[3], expected, drawing);
    }
    return status;
}
