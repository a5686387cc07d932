// The disassembler: hand-checked decodings, and the round trip (disassemble,
// assemble with `mirk FILE -O` in this process, compare) over every
// pattern, the example programs, the objects of the end-to-end cases and
// random images.
// The round trips run each batch in a child process of its own (fork),
// which Windows lacks; the Linux builds run them.
#ifndef _WIN32
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <sstream>

#include "readers/layouts.h"
#include "disasm/disassembler.h"
#include "roundtrip.h"

namespace {

using namespace roundtrip;

const Disassembler& disassembler()
{
    static const Disassembler d;
    return d;
}

std::string disassemble(const std::vector<uint8_t>& bytes, int32_t origin, bool listing = false, DisassemblyOptions options = {})
{
    options.listing = listing;
    std::string out;
    disassembler().disassemble(bytes.data(), {{origin, bytes.size()}}, -1, options, out);
    return out;
}

// The lines between PRE_ON and END.
std::string body(const std::string& source)
{
    const std::string start = "\tPRE_ON\n";
    size_t from = source.find(start) + start.size();
    size_t to = source.rfind("\tEND\n");
    return source.substr(from, to - from);
}

// Disassembles, assembles and compares: "" when the object holds the
// image, else what went wrong.
std::string round_trip(const TempFolder& folder, const std::vector<uint8_t>& bytes, int32_t origin, const DisassemblyOptions& options = {})
{
    std::string source = disassemble(bytes, origin, false, options);
    std::vector<uint8_t> object = assemble(folder, source);
    if (object == object_of(bytes, origin))
        return "";
    char at[16];
    std::snprintf(at, sizeof at, "%X", static_cast<unsigned>(origin));
    return "image " + hex_text(bytes) + "at " + at + "\nsource:\n" + source + "object " + hex_text(object);
}

struct Case {
    std::vector<uint8_t> bytes;
    int32_t origin;
    const char* lines;
};

// Texts written from the documented encodings and the spelling of the
// README: numbers in hexadecimal with H, (BP+n) where no prebyte stands.
const Case hand_cases[] = {
    {{0x08, 0x12}, 0, "\tMV\tA,12H\n"},
    {{0x0C, 0x45, 0x23, 0x01}, 0, "\tMV\tX,012345H\n"},
    {{0xFD, 0x45}, 0, "\tMV\tX,Y\n"},
    {{0x74}, 0, "\tMV\tA,B\n"},
    {{0x90, 0x24}, 0, "\tMV\tA,[X++]\n"},
    {{0xB0, 0x36}, 0, "\tMV\t[--U],A\n"},
    {{0x56, 0x84, 0x10, 0x05}, 0, "\tMVL\t(BP+10H),[X+05H]\n"},
    {{0x5E, 0xC5, 0x20, 0x03}, 0, "\tMVL\t[Y-03H],(BP+20H)\n"},
    {{0x32, 0xC8, 0x10, 0x20}, 0, "\tMV\t(10H),(20H)\n"},
    {{0x37, 0xCF, 0x01, 0x02}, 0, "\tMVLD\t(PX+01H),(PY+02H)\n"},
    {{0x24, 0x84, 0x00}, 0, "\tMV\tX,(BP+PX)\n"},
    {{0x30, 0xF0, 0x80, 0x10, 0x20, 0x03}, 0, "\tMV\t(10H),[(BP+20H)+03H]\n"},
    {{0x72, 0x45, 0x23, 0x01, 0x0F}, 0, "\tAND\t[012345H],0FH\n"},
    {{0x45, 0x76}, 0, "\tADD\tS,U\n"},
    {{0x46, 0x45}, 0, "\tADDB\tX,Y\n"},
    {{0xDD}, 0, "\tEX\tA,B\n"},
    {{0xD6, 0x02, 0x10}, 0, "\tCMPW\t(BP+10H),BA\n"},
    {{0x4F}, 0, "\tPUSHS\tF\n"},
    {{0xB4, 0x37}, 0, "\tPUSHS\tX\n"},
    {{0x2F}, 0, "\tPUSHU\tIMR\n"},
    {{0x6C, 0x04}, 0, "\tINC\tX\n"},
    {{0xFC, 0x10}, 0, "\tDSRL\t(BP+10H)\n"},
    {{0x02, 0x34, 0x12}, 0, "\tJP\t1234H\n"},
    {{0x05, 0x45, 0x23, 0x01}, 0, "\tCALLF\t012345H\n"},
    {{0x06}, 0, "\tRET\n"},
    {{0xFF}, 0, "\tRESET\n"},
    // Relative branches: a target inside the image gets a label, one
    // outside is a number; a branch to itself is backward 2.
    {{0x13, 0x02}, 0x1000, "L_001000:\n\tJR\tL_001000\n"},
    {{0x12, 0x0E}, 0x1000, "\tJR\t001010H\n"},
    {{0x1E, 0xFF}, 0x1000, "\tJRNC\t001101H\n"},
    // A target below address 0 cannot be written: data.
    {{0x13, 0x05}, 0, "\tDB\t13H,05H\n"},
    // The backward opcode with distance 0 is not what mirk writes for a
    // branch to the next instruction (it writes the forward one).
    {{0x13, 0x00}, 0x1000, "\tDB\t13H\n\tNOP\n"},
    // No instruction: 20h, BFh, a prebyte before a prebyte, an image that
    // ends inside an instruction, a prebyte before an instruction without
    // internal-RAM operands.
    {{0x20}, 0, "\tDB\t20H\n"},
    {{0xBF}, 0, "\tDB\t0BFH\n"},
    {{0x08}, 0, "\tDB\t08H\n"},
    {{0x30, 0x30, 0x80, 0x10}, 0, "\tDB\t30H\n\tMV\tA,(10H)\n"},
    {{0x30, 0x00}, 0, "\tDB\t30H\n\tNOP\n"},
    // A prebyte that mirk would not choose: written with PRE, the operands
    // as (n) with automatic prebytes off.
    {{0x32, 0x41, 0x10, 0x05}, 0, "\tPRE_OFF\n\tPRE\t32H\n\tADD\t(10H),05H\n\tPRE_ON\n"},
    // (BP+PX) with an offset byte other than 0 has no spelling of its own.
    {{0x24, 0x84, 0x05}, 0, "\tPRE_OFF\n\tPRE\t24H\n\tMV\tX,(05H)\n\tPRE_ON\n"},
};

TEST(Decode, HandWrittenCases)
{
    for (const Case& c : hand_cases)
        EXPECT_EQ(body(disassemble(c.bytes, c.origin)), c.lines) << hex_text(c.bytes);
}

TEST(Decode, WholeSourceWithListing)
{
    std::string source = disassemble({0x08, 0x12, 0x20}, 0xB8000, true);
    EXPECT_EQ(source, "\tORG\t0B8000H\n\tPRE_ON\n\tMV\tA,12H\t; 0B8000: 08 12\n\tDB\t20H\t; 0B8002: 20\n\tEND\n");
}

TEST(Decode, JumpTargetsInTheImageGetLabels)
{
    // JP 0B8003H in the page of the instruction; CALLF to itself.
    std::string source = disassemble({0x02, 0x03, 0x80, 0x06, 0x05, 0x04, 0x80, 0x0B}, 0xB8000);
    EXPECT_EQ(body(source), "\tJP\tL_0B8003\nL_0B8003:\n\tRET\nL_0B8004:\n\tCALLF\tL_0B8004\n");
}

// Every encoding of the encoders' forms: the bytes of each pattern, with
// its operand bytes set three ways, at an address where the branches stay
// in range, decode as an instruction of the same length and round-trip.
TEST(Decode, EveryPatternRoundTrips)
{
    TempFolder folder;
    const Disassembler& d = disassembler();
    ASSERT_GT(d.patterns().size(), 0u);
    for (size_t i = 0; i < d.patterns().size(); ++i) {
        for (uint8_t fill : {0x01, 0x80, 0xFF}) {
            std::vector<uint8_t> bytes = d.patterns().bytes_of(i, fill);
            Decoded one = d.patterns().decode(bytes.data(), bytes.size(), 0x40000);
            EXPECT_NE(one.kind, Decoded::data) << hex_text(bytes);
            EXPECT_EQ(one.length, bytes.size()) << hex_text(bytes);
        }
    }
    EXPECT_EQ(in_child(folder,
                       [&] {
                           for (size_t i = 0; i < d.patterns().size(); ++i)
                               for (uint8_t fill : {0x01, 0x80, 0xFF})
                                   if (std::string failure = round_trip(folder, d.patterns().bytes_of(i, fill), 0x40000); !failure.empty())
                                       return failure;
                           return std::string();
                       }),
              "");
}

// Random images of 1 to 64 bytes, at random origins and near the ends of
// the address space: 100,000 of them in four parts of a seed each, which
// ctest runs side by side.
class RandomImages : public ::testing::TestWithParam<int> {};

TEST_P(RandomImages, RoundTrip)
{
    TempFolder folder;
    constexpr int images = 25000;
    constexpr int batch = 5000;
    const int32_t origins[] = {0, 0x10, 0xB8000, 0xFFF00, 0xFFFC0, 0xFFFFF};
    for (int first = 0; first < images; first += batch) {
        ASSERT_EQ(in_child(folder,
                           [&] {
                               // A seed of its own for each batch.
                               std::mt19937 random(static_cast<unsigned>(20261220 + GetParam() * images + first));
                               for (int n = first; n < first + batch; ++n) {
                                   size_t size = 1 + random() % 64;
                                   std::vector<uint8_t> bytes(size);
                                   for (uint8_t& b : bytes)
                                       b = static_cast<uint8_t>(random());
                                   int32_t origin = n % 2 == 0 ? origins[random() % 6] : static_cast<int32_t>(random() % 0x100000);
                                   if (std::string failure = round_trip(folder, bytes, origin); !failure.empty())
                                       return "image " + std::to_string(n) + ": " + failure;
                               }
                               return std::string();
                           }),
                  "");
    }
}

INSTANTIATE_TEST_SUITE_P(Decode, RandomImages, ::testing::Range(0, 4));

// Names, entries and data ranges change the text, never the bytes.
TEST(Decode, OptionsKeepTheRoundTrip)
{
    TempFolder folder;
    std::mt19937 random(7);
    EXPECT_EQ(in_child(folder, [&] {
                  for (int n = 0; n < 3000; ++n) {
                      size_t size = 1 + random() % 64;
                      std::vector<uint8_t> bytes(size);
                      for (uint8_t& b : bytes)
                          b = static_cast<uint8_t>(random());
                      auto origin = static_cast<int32_t>(0xB8000 + random() % 16);
                      DisassemblyOptions options;
                      auto address = [&] { return origin - 4 + static_cast<int32_t>(random() % (size + 8)); };
                      for (int k = 0; k < 3; ++k) {
                          int32_t a = address();
                          options.names.push_back({"N" + std::to_string(n) + "_" + std::to_string(k), a});
                      }
                      std::sort(options.names.begin(), options.names.end(), [](const KnownName& x, const KnownName& y) { return x.address < y.address; });
                      options.names.erase(std::unique(options.names.begin(), options.names.end(),
                                                      [](const KnownName& x, const KnownName& y) { return x.address == y.address; }),
                                          options.names.end());
                      if (n % 2 == 0)
                          options.entries = {origin, address()};
                      if (n % 3 == 0) {
                          int32_t a = address();
                          options.data.push_back({a, a + static_cast<int32_t>(random() % 6)});
                      }
                      if (std::string failure = round_trip(folder, bytes, origin, options); !failure.empty())
                          return "image " + std::to_string(n) + ": " + failure;
                  }
                  return std::string();
              }),
              "");
}

TEST(Decode, EntriesFollowTheFlow)
{
    DisassemblyOptions options;
    options.entries = {0x1000};
    // JR over two bytes of data to RET; the bytes after RET are not reached.
    std::string source = disassemble({0x12, 0x02, 'A', 'B', 0x06, 0x08, 0x12, 'x', 'y', 'z'}, 0x1000, false, options);
    EXPECT_EQ(body(source), "\tJR\tL_001004\n\tDB\t41H,42H\nL_001004:\n\tRET\n\tDB\t08H,12H,'xyz'\n");
    options.entries.clear();
    options.data = {{0x1000, 0x1001}};
    options.names = {{"START", 0x1002}, {"FAR", 0x2000}};
    source = disassemble({0x08, 0x12, 0x02, 0x00, 0x20}, 0x1000, false, options);
    EXPECT_EQ(source, "FAR:\tEQU\t002000H\n\tORG\t001000H\n\tPRE_ON\n\tDB\t08H,12H\nSTART:\n\tJP\tFAR\n\tEND\n");
}

// Data lines: strings hold every printable character, the comma, the
// semicolon and the quote (twice) among them; a run of three starts one,
// and after a string a run of any length after a byte that no string
// holds is a string again. Each image is data from end to end.
TEST(Decode, DataLinesWriteTextAsStrings)
{
    struct Text {
        std::string bytes;
        const char* lines;
    };
    const Text cases[] = {
        {"Hello, E500", "\tDB\t'Hello, E'\n\tDB\t'500'\n"},
        {"it's", "\tDB\t'it''s'\n"},
        {"a;b", "\tDB\t'a;b'\n"},
        {"'''", "\tDB\t''''''''\n"},
        {"Hi!\r\nOK", "\tDB\t'Hi!',0DH,0AH,'OK'\n"},
        {std::string("abc\0'", 5), "\tDB\t'abc',00H,''''\n"},
        // Two characters are no string, and nothing comes before them.
        {"AB\r\ncd", "\tDB\t41H,42H,0DH,0AH,63H,64H\n"},
        {"\xFF,,x", "\tDB\t0FFH,',,x'\n"},
    };
    for (const Text& t : cases) {
        DisassemblyOptions options;
        options.data = {{0x1000, 0x1000 + static_cast<int32_t>(t.bytes.size()) - 1}};
        std::vector<uint8_t> bytes(t.bytes.begin(), t.bytes.end());
        EXPECT_EQ(body(disassemble(bytes, 0x1000, false, options)), t.lines) << t.bytes;
    }
}

// Text with every printable character, quotes, commas and semicolons
// often, and bytes that no string holds between them, written as data:
// the strings assemble to the same bytes.
TEST(Decode, TextRoundTrips)
{
    TempFolder folder;
    std::mt19937 random(1225);
    EXPECT_EQ(in_child(folder,
                       [&] {
                           const uint8_t often[] = {'\'', ',', ';', ' ', 0x00, 0x0D, 0x7F, 0xFF};
                           for (int n = 0; n < 2000; ++n) {
                               std::vector<uint8_t> bytes(1 + random() % 40);
                               for (uint8_t& b : bytes)
                                   b = random() % 3 == 0 ? often[random() % 8] : static_cast<uint8_t>(0x20 + random() % 0x5F);
                               DisassemblyOptions options;
                               options.data = {{0x2000, 0x2000 + static_cast<int32_t>(bytes.size()) - 1}};
                               if (std::string failure = round_trip(folder, bytes, 0x2000, options); !failure.empty())
                                   return "image " + std::to_string(n) + ": " + failure;
                           }
                           return std::string();
                       }),
              "");
}

// The -T type that writes a layout: its letter, none for the header layout.
std::string type_letter(ObjectLayout layout)
{
    char letter = layout_row(layout).letter;
    return letter != '\0' ? std::string(1, letter) : "";
}

// The source of an image read from an object.
std::string disassemble(const Image& image)
{
    std::string out;
    disassembler().disassemble(image.bytes.data(), image.runs, image.end, DisassemblyOptions{}, out);
    return out;
}

// After a forward ORG the records of Intel HEX and S-records leave a gap,
// and the other layouts count the gap without placing it: in each, the
// object read back, disassembled and assembled again is the same file.
// The second source's gap ends at 1000000h, one past the last address.
TEST(Decode, GapsKeepTheObject)
{
    TempFolder folder;
    const std::string sources[] = {
        "\tORG\t1000H\n\tDB\t08H,12H,06H,32H\n\tORG\t1040H\n\tDB\t02H,00H,10H\n\tORG\t2FFFEH\n\tDB\t0AAH,55H,0CH\n\tEND\n",
        "\tORG\t0FFFFF0H\n\tDB\t06H\n\tORG\t1000000H\n\tEND\n",
    };
    for (const std::string& source : sources) {
        for (const LayoutRow& row : object_layouts) {
            std::string type = type_letter(row.layout);
            EXPECT_EQ(in_child(folder,
                               [&]() -> std::string {
                                   std::vector<uint8_t> object = assemble(folder, source, type);
                                   Image image;
                                   if (std::string why = read_image(object, row.layout, 0, image); !why.empty())
                                       return why;
                                   std::string again = disassemble(image);
                                   if (assemble(folder, again, type) != object)
                                       return "source:\n" + again;
                                   return "";
                               }),
                      "")
                << "-T" << type << "\n"
                << source;
        }
    }
}

// A gap that the head counts up to the top of the address space ends the
// source with an ORG to 1000000h, which takes seven digits.
TEST(Decode, CountedEndAtTheTopOfTheAddressSpace)
{
    const std::vector<uint8_t> ret = {0x06};
    std::string out;
    disassembler().disassemble(ret.data(), {{0xFFFFF0, 1}}, 0x1000000, DisassemblyOptions{}, out);
    EXPECT_EQ(out, "\tORG\t0FFFFF0H\n\tPRE_ON\n\tRET\n\tORG\t1000000H\n\tEND\n");
}

// Random images in two to four runs with gaps between them, written as
// Intel HEX (which keeps every address): the records read back,
// disassembled and assembled again are the same file.
TEST(Decode, RandomRunsRoundTrip)
{
    TempFolder folder;
    EXPECT_EQ(in_child(folder, [&] {
                  std::mt19937 random(1220);
                  for (int n = 0; n < 3000; ++n) {
                      std::string source;
                      int64_t next = random() % 0x100000;
                      int runs = 2 + static_cast<int>(random() % 3);
                      for (int r = 0; r < runs; ++r) {
                          char org[32];
                          std::snprintf(org, sizeof org, "\tORG\t0%06XH\n", static_cast<unsigned>(next));
                          source += org;
                          size_t size = 1 + random() % 24;
                          for (size_t k = 0; k < size; ++k) {
                              std::snprintf(org, sizeof org, "\tDB\t0%02XH\n", static_cast<unsigned>(random() & 0xFF));
                              source += org;
                          }
                          next += static_cast<int64_t>(size + 1 + random() % 300);
                      }
                      source += "\tEND\n";
                      std::vector<uint8_t> object = assemble(folder, source, "I");
                      Image image;
                      if (std::string why = read_image(object, recognised_layout(object), 0, image); !why.empty())
                          return "image " + std::to_string(n) + ": " + why;
                      if (image.runs.size() != static_cast<size_t>(runs))
                          return "image " + std::to_string(n) + ": " + std::to_string(image.runs.size()) + " runs";
                      std::string again = disassemble(image);
                      if (assemble(folder, again, "I") != object)
                          return "image " + std::to_string(n) + ":\n" + source + "source:\n" + again;
                  }
                  return std::string();
              }),
              "");
}

// The objects that the end-to-end cases expect mirk to write, in every
// layout, read back, disassembled and assembled again.
TEST(Decode, EndToEndObjectsRoundTrip)
{
    TempFolder folder;
    int read = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(MIRK_SOURCE_DIR "/tests/e2e")) {
        std::string name = entry.path().string();
        if (entry.path().parent_path().filename() != "expect")
            continue;
        std::vector<uint8_t> file;
        if (name.size() > 8 && name.compare(name.size() - 8, 8, ".obj.hex") == 0) {
            std::ifstream in(name);
            std::string line;
            while (std::getline(in, line)) {
                line = line.substr(0, line.find('#'));
                std::istringstream words(line);
                std::string w;
                while (words >> w)
                    file.push_back(static_cast<uint8_t>(std::stoul(w, nullptr, 16)));
            }
        } else if (name.size() > 4 && name.compare(name.size() - 4, 4, ".obj") == 0) {
            file = read_bytes(name);
        } else {
            continue;
        }
        Image image;
        if (!read_image(file, recognised_layout(file), 0, image).empty() || image.layout == raw_bytes || image.bytes.empty())
            continue;
        ++read;
        EXPECT_EQ(in_child(folder, [&] { return round_trip(folder, image.bytes, image.origin); }), "") << name;
        // Read with its runs and counted end, it assembles to the same file.
        EXPECT_EQ(in_child(folder, [&] { return assemble(folder, disassemble(image), type_letter(*image.layout)) == file ? "" : "not the same file"; }),
                  "")
            << name;
    }
    EXPECT_GT(read, 0);
}

// The example programs: assembled, disassembled and assembled again give
// the same object.
TEST(Decode, ExampleProgramsRoundTrip)
{
    TempFolder folder;
    for (const auto& entry : std::filesystem::directory_iterator(MIRK_SOURCE_DIR "/examples"))
        std::filesystem::copy(entry.path(), folder.path() + "/" + entry.path().filename().string());
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(folder.path().c_str()), 0);
    for (const char* program : {"fill", "bcdadd", "lookup", "macdemo", "prepx"}) {
        std::string name = program, option = "-O", mirk = "mirk";
        char* argv[] = {mirk.data(), name.data(), option.data(), nullptr};
        ASSERT_EQ(in_child(folder, [&] { return mirk_main(3, argv) == 0 ? std::string() : std::string("failed"); }), "");
        std::vector<uint8_t> object = read_bytes(name + ".obj");
        Image image;
        ASSERT_EQ(read_image(object, recognised_layout(object), 0, image), "");
        EXPECT_EQ(image.layout, ObjectLayout::header);
        EXPECT_EQ(in_child(folder, [&] { return round_trip(folder, image.bytes, image.origin); }), "") << program;
    }
    ASSERT_EQ(chdir(old), 0);
}

}  // namespace

#endif
