// The command line: derived file names, the option letters, the output
// files they create, and the refusal of output files that would
// overwrite the source.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "driver/driver.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

TEST(FindExtension, CountsUpToTheLastDotOfTheLastComponent)
{
    struct Case {
        const char* name;
        int expected;
    };
    const Case cases[] = {
        {"prog", 0},
        {"PROG.ASM", 5},
        {"prog.a.b", 7},
        {"prog.", 5},
        {".asm", 1},
        {"", 0},
        {"src.old\\prog", 0},
        {"src.old/prog", 0},
        {"src.old\\prog.s", 13},
        {"a.b/c.d\\e", 0},
        {"a\\b/.x", 5},
        {"dir.d/", 0},
        // A drive letter is neither an extension nor a folder.
        {"C:prog", 0},
        {"C:prog.s", 7},
        {"C:\\src\\prog.asm", 12},
        {"C:src.d\\prog", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(find_extension(c.name), c.expected) << c.name;
}

TEST(DeriveFileNames, AddLowerCaseExtensionsToTheTypedName)
{
    const std::string long_stem(200, 'n');
    struct Case {
        std::string argument, source, object, listing;
    };
    const Case cases[] = {
        {"prog", "prog.asm", "prog.obj", "prog.lst"},
        {"PROG.ASM", "PROG.ASM", "PROG.obj", "PROG.lst"},
        {"prog.a.b", "prog.a.b", "prog.a.obj", "prog.a.lst"},
        {"prog.", "prog.", "prog.obj", "prog.lst"},
        {"src.old\\prog", "src.old\\prog.asm", "src.old\\prog.obj", "src.old\\prog.lst"},
        {"src.old/prog", "src.old/prog.asm", "src.old/prog.obj", "src.old/prog.lst"},
        {"C:prog", "C:prog.asm", "C:prog.obj", "C:prog.lst"},
        {"C:\\src\\prog.asm", "C:\\src\\prog.asm", "C:\\src\\prog.obj", "C:\\src\\prog.lst"},
        {"-L", "-L.asm", "-L.obj", "-L.lst"},
        // Names of more than 127 characters are used whole.
        {long_stem, long_stem + ".asm", long_stem + ".obj", long_stem + ".lst"},
        {long_stem + ".Src", long_stem + ".Src", long_stem + ".obj", long_stem + ".lst"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        char *source = nullptr, *object = nullptr, *listing = nullptr;
        derive_file_names(c.argument.c_str(), &source, &object, &listing);
        EXPECT_EQ(source, c.source);
        EXPECT_EQ(object, c.object);
        EXPECT_EQ(listing, c.listing);
        std::free(source);
        std::free(object);
        std::free(listing);
    }
}

// Runs in a fresh temporary folder of its own and leaves it afterwards.
class CommandLine : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_all_state();
        folder = make_death_test_folder("mirk-options-");
        home = fs::current_path();
        fs::current_path(folder);
    }
    void TearDown() override
    {
        if (listing_file != nullptr)
            std::fclose(listing_file);
        if (object_file != nullptr)
            std::fclose(object_file);
        listing_file = object_file = nullptr;
        fs::current_path(home);
        remove_death_test_folder(folder);
    }
    static void run(std::vector<std::string> words)
    {
        words.insert(words.begin(), "mirk");
        std::vector<char*> argv;
        for (std::string& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        read_command_line(static_cast<int>(words.size()), argv.data());
    }
    static void write(const char* name, const std::string& text)
    {
        std::ofstream(name, std::ios::binary) << text;
    }
    static std::string read(const char* name)
    {
        std::ifstream in(name, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The targets that the temporary files in folder are made for, sorted.
    std::vector<std::string> targets_of_temporaries(const fs::path& in = ".") const
    {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(in)) {
            std::string name = entry.path().filename().string();
            size_t infix = name.rfind(".mirk-");
            if (infix != std::string::npos && name.size() == infix + 12)
                found.push_back(name.substr(0, infix));
        }
        std::sort(found.begin(), found.end());
        return found;
    }
    // The names in the folder, sorted.
    std::vector<std::string> names() const
    {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder))
            found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    }
    fs::path folder, home;
};

TEST_F(CommandLine, FlagLettersInEitherCase)
{
    run({"prog", "-e", "-S", "-c", "-W", "-h"});
    EXPECT_EQ(errors_only_listing, 1);
    EXPECT_EQ(list_symbols, 1);
    EXPECT_EQ(show_count, 1);
    EXPECT_EQ(show_warnings, 1);
    EXPECT_EQ(hash_size, 1);
    EXPECT_EQ(write_listing, 0);
    EXPECT_EQ(write_object, 0);
    EXPECT_EQ(object_layout, ObjectLayout::header);
    EXPECT_EQ(names(), std::vector<std::string>{});
}

TEST_F(CommandLine, DefaultsWithoutOptions)
{
    run({"prog"});
    EXPECT_EQ(errors_only_listing + list_symbols + show_count + show_warnings + write_listing + write_object, 0);
    EXPECT_EQ(hash_size, 64);
    EXPECT_EQ(object_layout, ObjectLayout::header);
    EXPECT_STREQ(source_name, "prog.asm");
    EXPECT_EQ(names(), std::vector<std::string>{});
}

TEST_F(CommandLine, ObjectTypeIsTheThirdCharacter)
{
    struct Case {
        const char* option;
        ObjectLayout layout;
    };
    const Case cases[] = {
        {"-tz", ObjectLayout::qev},
        {"-TB", ObjectLayout::binary},
        {"-T", ObjectLayout::header},
        {"-THX", ObjectLayout::hex},
        {"-tf", ObjectLayout::wob},
        {"-Ti", ObjectLayout::intel_hex},
        {"-TS", ObjectLayout::srecord},
        {"-TQ", ObjectLayout::header},
        {"-T1", ObjectLayout::header},
        {"-t\xE9", ObjectLayout::header},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        reset_all_state();
        run({"prog", c.option});
        EXPECT_EQ(object_layout, c.layout);
    }
    // The last -T decides.
    reset_all_state();
    run({"prog", "-TZ", "-T"});
    EXPECT_EQ(object_layout, ObjectLayout::header);
}

TEST_F(CommandLine, OtherArgumentsAreIgnored)
{
    run({"prog", "junk", "-Y", "-", "", "-#", "L", "O", "-?x"});
    EXPECT_EQ(errors_only_listing + list_symbols + show_count + show_warnings + write_listing + write_object, 0);
    EXPECT_EQ(hash_size, 64);
    EXPECT_EQ(names(), std::vector<std::string>{});
}

TEST_F(CommandLine, ErrorOptionIgnoresItsName)
{
    run({"prog", "-Efoo.err"});
    EXPECT_EQ(errors_only_listing, 1);
    EXPECT_EQ(write_listing, 0);
    EXPECT_EQ(names(), std::vector<std::string>{});
}

TEST_F(CommandLine, OutputFilesGetTemporaryFilesAsTheirOptionsAreRead)
{
    struct Case {
        std::vector<std::string> words;
        const char* listing;  // listing_name afterwards, or none
        const char* object;
        std::vector<std::string> targets;  // those with a temporary file beside them
    };
    const Case cases[] = {
        {{"prog", "-l"}, "prog.lst", nullptr, {"prog.lst"}},
        {{"prog", "-lout.txt"}, "out.txt", nullptr, {"out.txt"}},
        {{"prog", "-O"}, nullptr, "prog.obj", {"prog.obj"}},
        {{"PROG.ASM", "-L", "-o"}, "PROG.lst", "PROG.obj", {"PROG.lst", "PROG.obj"}},
        {{"prog.a.b", "-L", "-O"}, "prog.a.lst", "prog.a.obj", {"prog.a.lst", "prog.a.obj"}},
        {{"prog", "-Oa.bin", "-Lb"}, "b", "a.bin", {"a.bin", "b"}},
        // Each occurrence makes a file; the last one is used, and the ones
        // before are discarded.
        {{"prog", "-Lone", "-Ltwo"}, "two", nullptr, {"two"}},
        // Without a name the name of the last occurrence stays.
        {{"prog", "-Lone", "-L"}, "one", nullptr, {"one"}},
        // The first argument is the source, even when it starts with '-'.
        {{"-L", "prog"}, nullptr, nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words[0] + " " + (c.words.size() > 1 ? c.words[1] : ""));
        TearDown();
        SetUp();
        run(c.words);
        EXPECT_EQ(write_listing, c.listing != nullptr ? 1 : 0);
        EXPECT_EQ(write_object, c.object != nullptr ? 1 : 0);
        if (c.listing != nullptr) {
            EXPECT_STREQ(listing_name, c.listing);
            EXPECT_NE(listing_file, nullptr);
        }
        if (c.object != nullptr) {
            EXPECT_STREQ(object_name, c.object);
            EXPECT_NE(object_file, nullptr);
        }
        EXPECT_EQ(targets_of_temporaries(), c.targets);
    }
    EXPECT_STREQ(source_name, "-L.asm");
}

TEST_F(CommandLine, DerivedSlashNamesLandInTheFolder)
{
    fs::create_directory("src.old");
    run({"src.old/prog", "-L", "-O"});
    EXPECT_STREQ(source_name, "src.old/prog.asm");
    EXPECT_EQ(targets_of_temporaries("src.old"), (std::vector<std::string>{"prog.lst", "prog.obj"}));
    finish_outputs();
    EXPECT_TRUE(fs::exists("src.old/prog.lst"));
    EXPECT_TRUE(fs::exists("src.old/prog.obj"));
    EXPECT_EQ(targets_of_temporaries("src.old"), std::vector<std::string>{});
}

// The end of a successful run renames the temporary files over their
// targets; until then the targets are as they were.
TEST_F(CommandLine, OutputsArePutInPlaceAtTheEnd)
{
#ifdef _WIN32
    GTEST_SKIP() << "makes a symbolic link, which the Windows runs here cannot";
#endif
    write("prog.obj", "earlier object\n");
    fs::permissions("prog.obj", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_directory("sub");
    // A dangling link: the listing is made where it leads.
    fs::create_symlink("sub/real.lst", "link.lst");
    run({"prog", "-Llink.lst", "-O"});
    std::fputs("listing\n", listing_file);
    std::fputs("object\n", object_file);
    EXPECT_EQ(read("prog.obj"), "earlier object\n");
    EXPECT_FALSE(fs::exists("sub/real.lst"));
    EXPECT_EQ(targets_of_temporaries("sub"), std::vector<std::string>{"real.lst"});
    finish_outputs();
    EXPECT_EQ(listing_file, nullptr);
    EXPECT_EQ(object_file, nullptr);
    EXPECT_EQ(read("prog.obj"), "object\n");
    EXPECT_EQ(fs::status("prog.obj").permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_TRUE(fs::is_symlink("link.lst"));
    EXPECT_EQ(read("sub/real.lst"), "listing\n");
    EXPECT_EQ(names(), (std::vector<std::string>{"link.lst", "prog.obj", "sub"}));
    EXPECT_EQ(targets_of_temporaries("sub"), std::vector<std::string>{});
}

// An aborted run puts the listing in place when it is kept on abort (the
// run got as far as assembling) and removes every other temporary file.
TEST_F(CommandLine, AbandonedOutputsLeaveOnlyAKeptListing)
{
    for (bool kept : {false, true}) {
        SCOPED_TRACE(kept);
        TearDown();
        SetUp();
        write("prog.obj", "earlier object\n");
        run({"prog", "-L", "-O"});
        std::fputs("listing\n", listing_file);
        std::fputs("object\n", object_file);
        listing_place.keep_on_abort = kept;
        abandon_outputs();
        EXPECT_EQ(read("prog.obj"), "earlier object\n");
        EXPECT_EQ(fs::exists("prog.lst"), kept);
        if (kept) {
            EXPECT_EQ(read("prog.lst"), "listing\n");
        }
        EXPECT_EQ(targets_of_temporaries(), std::vector<std::string>{});
    }
}

// A name that is no regular file is written directly, with no temporary file.
TEST_F(CommandLine, DevicesAreWrittenDirectly)
{
#ifdef _WIN32
    run({"prog", "-LNUL"});
    EXPECT_EQ(listing_place.temp_name, nullptr);
    EXPECT_NE(listing_file, nullptr);
    EXPECT_EQ(names(), std::vector<std::string>{});
    return;
#endif
    run({"prog", "-L/dev/null", "-O/dev/stdout"});
    EXPECT_EQ(listing_place.temp_name, nullptr);
    EXPECT_EQ(object_place.temp_name, nullptr);
    EXPECT_NE(listing_file, nullptr);
    EXPECT_EQ(names(), std::vector<std::string>{});
    std::fclose(object_file);
    object_file = nullptr;
}

// A run that the command line ends: its console text and what it left.
struct Refusal {
    const char* what;
    std::vector<std::string> words;
    const char* refused;             // the name in the message
    std::vector<std::string> files;  // the folder afterwards
};

TEST_F(CommandLine, OutputOverTheSourceIsRefusedBeforeAnythingIsCreated)
{
    const std::string source = " NOP\n END\n";
    const Refusal cases[] = {
        {"derived listing name", {"prog.lst", "-L"}, "prog.lst", {"prog.lst"}},
        {"derived object name", {"x.obj", "-O"}, "x.obj", {"x.obj"}},
        {"object named as the source", {"prog.asm", "-Oprog.asm"}, "prog.asm", {"prog.asm"}},
        {"./ spelling", {"prog.asm", "-L", "-O./prog.asm"}, "./prog.asm", {"prog.asm"}},
        {"derived source name", {"prog", "-Lprog.asm"}, "prog.asm", {"prog.asm"}},
#ifndef _WIN32  // a symbolic link needs a privilege on Windows, and Wine makes none
        {"symbolic link", {"prog.asm", "-Llink.lst"}, "link.lst", {"link.lst", "prog.asm"}},
#endif
        {"hard link", {"prog.asm", "-Ohard.obj"}, "hard.obj", {"hard.obj", "prog.asm"}},
        {"path through a folder", {"prog.asm", "-Lsub/../prog.asm"}, "sub/../prog.asm", {"prog.asm", "sub"}},
        {"after other files", {"prog.asm", "-Lfine.lst", "-Ofine.obj", "-Lprog.asm"}, "prog.asm", {"prog.asm"}},
#ifdef _WIN32
        // The file system ignores case, and the backslash separates folders.
        {".\\ spelling", {"prog.asm", "-L", "-O.\\prog.asm"}, ".\\prog.asm", {"prog.asm"}},
        {"upper case", {"prog.asm", "-OPROG.ASM"}, "PROG.ASM", {"prog.asm"}},
        {"path through a folder, backslashes", {"prog", "-Lsub\\..\\Prog.Asm"}, "sub\\..\\Prog.Asm", {"prog.asm", "sub"}},
#endif
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        // The source under its derived name.
        const char* source_file = c.words[0] == "prog" ? "prog.asm" : c.words[0].c_str();
        write(source_file, source);
        const std::string what = c.what;
        if (what == "symbolic link")
            fs::create_symlink("prog.asm", "link.lst");
        if (what == "hard link")
            fs::create_hard_link("prog.asm", "hard.obj");
        if (what.rfind("path through a folder", 0) == 0)
            fs::create_directory("sub");
        EXPECT_EXIT(
            {
                std::freopen("console.txt", "wb", stdout);
                run(c.words);
            },
            ::testing::ExitedWithCode(1), "");
        std::string console = read("console.txt");
        fs::remove("console.txt");
        EXPECT_EQ(console, std::string(" File cannot create. (") + c.refused + ")\n Assemble aborted.\n");
        EXPECT_EQ(names(), c.files);
        EXPECT_EQ(read(source_file), source);
    }
}

TEST_F(CommandLine, ListingAndObjectOfOneFileAreRefused)
{
    const Refusal cases[] = {
        {"same name", {"prog", "-Lout", "-Oout"}, "out", {}},
        {"object first", {"prog", "-Oout", "-Lout"}, "out", {}},
        {"./ spelling", {"prog", "-Lout", "-O./out"}, "./out", {}},
        {"an existing file", {"prog", "-Lkeep", "-Okeep"}, "keep", {"keep"}},
#ifdef _WIN32
        {"upper case", {"prog", "-Lout", "-OOUT"}, "OUT", {}},
        {".\\ spelling of an existing file", {"prog", "-Lkeep", "-O.\\KEEP"}, ".\\KEEP", {"keep"}},
        {"slash and backslash", {"prog", "-Lsub/out", "-Osub\\out"}, "sub\\out", {}},
    };
    // A symbolic link needs a privilege on Windows, and Wine makes none.
    const std::vector<std::string> always_there = {"keep"};
#else
        {"a link to an existing file", {"prog", "-Lkeep", "-Olink"}, "link", {"keep", "link"}},
    };
    const std::vector<std::string> always_there = {"keep", "link"};
#endif
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        write("keep", "kept\n");
        if (always_there.size() > 1)
            fs::create_symlink("keep", "link");
        EXPECT_EXIT(
            {
                std::freopen("console.txt", "wb", stdout);
                run(c.words);
            },
            ::testing::ExitedWithCode(1), "");
        std::string console = read("console.txt");
        fs::remove("console.txt");
        EXPECT_EQ(console, std::string(" File cannot create. (") + c.refused + ")\n Assemble aborted.\n");
        std::vector<std::string> files = c.files;
        for (const std::string& always : always_there)
            if (std::find(files.begin(), files.end(), always) == files.end())
                files.push_back(always);
        std::sort(files.begin(), files.end());
        EXPECT_EQ(names(), files);
        EXPECT_EQ(read("keep"), "kept\n");
    }
}

// Two names that the check of the options cannot join while neither file
// exists (a folder mounted twice, a file system that ignores case; here a
// link made during the run) are still found to be one file at the end,
// before the object file would replace the listing.
TEST_F(CommandLine, OneFileByTwoNamesIsFoundBeforeTheObjectReplacesTheListing)
{
#ifdef _WIN32
    GTEST_SKIP() << "makes a symbolic link, which the Windows runs here cannot";
#endif
    EXPECT_EXIT(
        {
            std::freopen("console.txt", "wb", stdout);
            run({"prog", "-Lout.lst", "-Oalias"});
            fs::create_symlink("out.lst", "alias");
            std::fputs("listing\n", listing_file);
            std::fputs("object\n", object_file);
            finish_outputs();
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(read("console.txt"), " File cannot create. (alias)\n Assemble aborted.\n");
    fs::remove("console.txt");
    EXPECT_EQ(read("out.lst"), "listing\n");
    EXPECT_TRUE(fs::is_symlink("alias"));
    EXPECT_EQ(names(), (std::vector<std::string>{"alias", "out.lst"}));
}

// A writable file in a folder that takes no new file is written where it
// stands, from a temporary file in the system's folder, once the run has
// succeeded. A folder's permissions do not stop the superuser, so the
// test needs another user.
TEST_F(CommandLine, WritableFileInAFolderWithoutRoomIsWrittenInPlace)
{
#ifdef _WIN32
    GTEST_SKIP() << "folder permissions work otherwise on Windows";
#else
    if (geteuid() == 0)
        GTEST_SKIP() << "the superuser may make files in any folder";
    fs::create_directory("locked");
    write("locked/prog.obj", "earlier object\n");
    fs::permissions("locked", fs::perms::owner_read | fs::perms::owner_exec);
    run({"prog", "-Olocked/prog.obj"});
    EXPECT_EQ(targets_of_temporaries("locked"), std::vector<std::string>{});
    std::fputs("object\n", object_file);
    finish_outputs();
    EXPECT_EQ(read("locked/prog.obj"), "object\n");
    fs::permissions("locked", fs::perms::owner_all);
#endif
}

TEST_F(CommandLine, OutputFileThatCannotBeCreatedEndsTheOptions)
{
    EXPECT_EXIT(
        {
            std::freopen("console.txt", "wb", stdout);
            run({"prog", "-Lno/such/folder.lst", "-Oprog.obj"});
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(read("console.txt"), " File cannot create. (no/such/folder.lst)\n Assemble aborted.\n");
    fs::remove("console.txt");
    EXPECT_EQ(names(), std::vector<std::string>{});
}

}  // namespace

TEST_F(CommandLine, IncludeFoldersDefinesAndMessageForm)
{
    // The options keep pointers into the arguments, which live as long as
    // the run: here as long as the test.
    struct Arguments {
        std::vector<std::string> words;
        std::vector<char*> argv;
        explicit Arguments(std::vector<std::string> w) : words(std::move(w))
        {
            for (std::string& word : words)
                argv.push_back(word.data());
            argv.push_back(nullptr);
        }
        void read() { read_command_line(static_cast<int>(words.size()), argv.data()); }
    };
    // -I takes the rest of its argument, or else the next argument unless
    // that is an option; -D keeps its argument whole; -D alone is ignored.
    Arguments first({"mirk", "prog", "-Ione", "-i", "two", "-I", "-Lout.lst", "-D", "-DX=1", "-dy", "-I", "--messages=gnu", "-q", "-I"});
    first.read();
    std::vector<std::string> folders(include_folders.begin(), include_folders.end());
    std::vector<std::string> defines(define_arguments.begin(), define_arguments.end());
    EXPECT_EQ(folders, (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(defines, (std::vector<std::string>{"-DX=1", "-dy"}));
    EXPECT_EQ(write_listing, 1);
    EXPECT_EQ(messages_gnu, 1);
    EXPECT_EQ(quiet_run, 1);
    EXPECT_EQ(targets_of_temporaries(), std::vector<std::string>{"out.lst"});

    std::fclose(listing_file);
    listing_file = nullptr;
    reset_all_state();
    Arguments second({"mirk", "prog", "--messages=gnu", "--messages=plain", "--messages=other"});
    second.read();
    EXPECT_EQ(messages_gnu, 0);
    EXPECT_TRUE(include_folders.empty());
    EXPECT_TRUE(define_arguments.empty());
}

TEST(QuietRequested, FromTheSecondArgumentOn)
{
    std::string words[] = {"mirk", "-q", "prog", "-Quiet"};
    char* argv[] = {words[0].data(), words[1].data(), words[2].data(), words[3].data(), nullptr};
    EXPECT_FALSE(quiet_requested(3, argv));  // -q as the source name is a name
    EXPECT_TRUE(quiet_requested(4, argv));
}

namespace {

// The command line as main gets it, kept alive for the run: the options
// keep pointers into the arguments.
struct Words {
    std::vector<std::string> words;
    std::vector<char*> argv;
    explicit Words(std::vector<std::string> w) : words(std::move(w))
    {
        words.insert(words.begin(), "mirk");
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
    }
    int argc() const { return static_cast<int>(words.size()); }
};

TEST_F(CommandLine, SideOutputsTakeTheirNamesAndGetTemporaryFiles)
{
    struct Case {
        std::vector<std::string> words;
        const char* dependencies;  // the names afterwards, or none
        const char* symbols;
        const char* bnida;
        const char* object;  // the object file's, when -O is given
    };
    const Case cases[] = {
        {{"prog", "-MD"}, "prog.d", nullptr, nullptr, nullptr},
        // Beside the object file, named after the last -O; -MF wins.
        {{"prog", "-Oout.bin", "-md"}, "out.d", nullptr, nullptr, "out.bin"},
        {{"prog", "-Onoext", "-MD"}, "noext.d", nullptr, nullptr, "noext"},
        {{"prog", "-MD", "-MF", "deps.mk"}, "deps.mk", nullptr, nullptr, nullptr},
        {{"prog", "-MFjoined.mk"}, "joined.mk", nullptr, nullptr, nullptr},
        // The value of -MF, --sym and --bnida is the next argument whatever
        // it is, never an option of its own.
        {{"prog", "--sym", "-Lx.sym", "--bnida=b.json"}, nullptr, "-Lx.sym", "b.json", nullptr},
        {{"prog", "--sym=a.sym", "--bnida", "c.json", "--sym", "last.sym"}, nullptr, "last.sym", "c.json", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words.size() > 1 ? c.words[1] : "");
        reset_all_state();
        Words w(c.words);
        read_command_line(w.argc(), w.argv.data());
        const SideOutput* sides = side_outputs;
        std::vector<std::string> expected;
        for (const char* name : {c.dependencies, c.symbols, c.bnida, c.object})
            if (name != nullptr)
                expected.push_back(name);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(targets_of_temporaries(), expected);
        EXPECT_EQ(write_listing, 0);
        auto name_of = [&](SideOutputId id) { return std::string(sides[id].name != nullptr ? sides[id].name : ""); };
        EXPECT_EQ(name_of(side_dependencies), c.dependencies != nullptr ? c.dependencies : "");
        EXPECT_EQ(name_of(side_symbols), c.symbols != nullptr ? c.symbols : "");
        EXPECT_EQ(name_of(side_bnida), c.bnida != nullptr ? c.bnida : "");
        abandon_outputs();
        EXPECT_EQ(targets_of_temporaries(), std::vector<std::string>{});
    }
}

TEST_F(CommandLine, WerrorIsWarningsThatFail)
{
    struct Case {
        const char* option;
        int fail;
    };
    const Case cases[] = {{"-Werror", 1}, {"-werror", 1}, {"-WERROR", 1}, {"-W", 0}, {"-Wall", 0}, {"-Werrors", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        reset_all_state();
        run({"prog", c.option});
        EXPECT_EQ(show_warnings, 1);
        EXPECT_EQ(warnings_fail, c.fail);
    }
}

TEST_F(CommandLine, StandardInputAsTheSourceNeedsNamedOutputs)
{
    run({"-", "-Oprog.obj", "--sym", "prog.sym"});
    EXPECT_EQ(source_from_stdin, 1);
    EXPECT_EQ(targets_of_temporaries(), (std::vector<std::string>{"prog.obj", "prog.sym"}));
    abandon_outputs();

    struct Case {
        std::vector<std::string> words;
        const char* message;
    };
    const Case cases[] = {
        {{"-", "-O"}, " Output needs a name. (-O)\n Assemble aborted.\n"},
        {{"-", "-Ox.obj", "-L"}, " Output needs a name. (-L)\n Assemble aborted.\n"},
        {{"-", "-MD"}, " Output needs a name. (-O)\n Assemble aborted.\n"},
        {{"prog", "-O-", "-MD"}, " Output needs a name. (-O)\n Assemble aborted.\n"},
        // Two outputs on standard output, and one over the source.
        {{"prog", "-O-", "--sym", "-"}, " File cannot create. (-)\n Assemble aborted.\n"},
        {{"prog", "--bnida", "prog.asm"}, " File cannot create. (prog.asm)\n Assemble aborted.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words.back());
        EXPECT_EXIT(
            {
                std::freopen("console.txt", "wb", stdout);
                reset_all_state();
                run(c.words);
            },
            ::testing::ExitedWithCode(1), "");
        EXPECT_EQ(read("console.txt"), c.message);
        fs::remove("console.txt");
        EXPECT_EQ(names(), std::vector<std::string>{});
    }
}

TEST(ChooseConsole, StandardErrorWhenAnOutputIsStandardOutput)
{
    struct Case {
        std::vector<std::string> words;
        bool on_stderr;
    };
    const Case cases[] = {
        {{"prog", "-L", "-O"}, false},
        {{"prog", "-O-"}, true},
        {{"prog", "-l-"}, true},
        {{"prog", "--sym", "-"}, true},
        {{"prog", "-MF-"}, true},
        // A value of another option, and the source, are no outputs.
        {{"prog", "-MF", "-O-"}, false},
        {{"-", "-Oprog.obj"}, false},
#ifndef _WIN32
        {{"prog", "-O/dev/stdout"}, true},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words.back());
        reset_all_state();
        Words w(c.words);
        choose_console(w.argc(), w.argv.data());
        EXPECT_EQ(console, c.on_stderr ? stderr : stdout);
    }
    reset_all_state();
}

}  // namespace
