// Runs of the passes inside the test's process: the reports they collect,
// a fatal report that returns, the editor's texts read in place of the
// files, the listing's address and bytes, and runs that repeat.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "driver/in_process.h"
#include "source/source.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

class InProcess : public ::testing::Test {
protected:
    fs::path folder;
    DocumentTexts documents;
    void SetUp() override
    {
        // Other tests leave the shared state pointing at their own records.
        reset_all_state();
        folder = make_temp_folder("mirk-in-process-");
    }
    void TearDown() override
    {
        release_assembly();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    std::string path(const char* name) const { return normal_file_name((folder / name).string().c_str()); }
    void write_file(const char* name, const std::string& text) const
    {
        std::ofstream out(folder / name, std::ios::binary);
        out << text;
    }
    void open(const char* name, const std::string& text) { documents[path(name)] = text; }
    AssemblyResult run(const char* name)
    {
        AssemblyRequest request;
        request.path = path(name);
        request.documents = &documents;
        return assemble_document(request);
    }
};

// The reports as "line:column: kind: text".
std::vector<std::string> shown(const AssemblyResult& result)
{
    std::vector<std::string> lines;
    for (const CollectedReport& r : result.reports)
        lines.push_back(std::to_string(r.line) + ":" + std::to_string(r.column) + ": " +
                        (r.warning ? "warning: " : "error: ") + r.text);
    return lines;
}

TEST_F(InProcess, CollectsEveryReportAndGivesTheSameOnEveryRun)
{
    open("main.asm", " NOP\n JRNZZ 0\nTWICE: NOP\nTWICE: NOP\n END\n");
    AssemblyResult first = run("main.asm");
    // Both come in the label pass, after which the run ends.
    std::vector<std::string> expected = {"2:2: error: Undefined instruction (JRNZZ)",
                                         "4:1: error: Duplicate label (TWICE)"};
    EXPECT_TRUE(first.aborted);
    EXPECT_EQ(shown(first), expected);
    EXPECT_EQ(first.reports[0].code, ErrorCode::undefined_instruction);
    EXPECT_EQ(first.reports[0].file, path("main.asm"));
    ASSERT_EQ(first.reports[1].notes.size(), 1U);
    EXPECT_EQ(first.reports[1].notes[0].line, 3);
    EXPECT_EQ(first.reports[1].notes[0].text, "first defined here");
    for (int i = 0; i < 3; ++i) {
        AssemblyResult again = run("main.asm");
        EXPECT_EQ(shown(again), shown(first));
        EXPECT_EQ(again.aborted, first.aborted);
    }
}

TEST_F(InProcess, FatalReportReturnsWithItsPlaceAndTheRunAfterItIsWhole)
{
    open("main.asm", " NOP\n INCLUDE nowhere.asm\n END\n");
    AssemblyResult result = run("main.asm");
    EXPECT_TRUE(result.aborted);
    ASSERT_EQ(result.reports.size(), 1U);
    EXPECT_EQ(result.reports[0].text, "File not found. (nowhere.asm)");
    EXPECT_EQ(result.reports[0].line, 2);
    EXPECT_EQ(result.reports[0].column, 10);
    EXPECT_EQ(result.reports[0].code, ErrorCode::none);

    // The file left open by the aborted run does not stand in the way.
    open("main.asm", " NOP\n END\n");
    AssemblyResult clean = run("main.asm");
    EXPECT_FALSE(clean.aborted);
    EXPECT_TRUE(clean.reports.empty());
}

TEST_F(InProcess, OpenDocumentsAreReadInPlaceOfTheirFiles)
{
    // On the disk the included file lacks VALUE; in the editor it has it.
    write_file("values.inc", " END\n");
    write_file("main.asm", " JRNZZ\n END\n");
    open("main.asm", " INCLUDE values.inc\n MV A,VALUE\n END\n");
    open("values.inc", "VALUE: EQU 5\n END\n");
    AssemblyResult result = run("main.asm");
    EXPECT_FALSE(result.aborted);
    EXPECT_TRUE(result.reports.empty()) << (result.reports.empty() ? "" : result.reports[0].text);

    // Without the editor's text the file on the disk is read.
    documents.erase(path("values.inc"));
    AssemblyResult from_disk = run("main.asm");
    ASSERT_FALSE(from_disk.reports.empty());
    EXPECT_EQ(from_disk.reports[0].text, "Label not found (VALUE)");
}

TEST_F(InProcess, IncludeReportsCarryTheirNotes)
{
    open("main.asm", " NOP\n INCLUDE part.inc\n END\n");
    open("part.inc", " MV A,NOWHERE\n END\n");
    AssemblyResult result = run("main.asm");
    ASSERT_FALSE(result.reports.empty());
    const CollectedReport& report = result.reports[0];
    EXPECT_EQ(report.file, path("part.inc"));
    EXPECT_EQ(report.line, 1);
    ASSERT_EQ(report.notes.size(), 1U);
    EXPECT_EQ(report.notes[0].file, path("main.asm"));
    EXPECT_EQ(report.notes[0].line, 2);
    EXPECT_EQ(report.notes[0].column, 10);
    EXPECT_EQ(report.notes[0].text, "included from here");
}

TEST_F(InProcess, ListingLinesGiveAddressAndBytesOfEachLine)
{
    open("main.asm", " ORG 100H\n NOP\n DB 1,2,3,4,5,6,7\n END\n");
    AssemblyResult result = run("main.asm");
    EXPECT_FALSE(result.aborted);
    const auto& lines = result.listing[path("main.asm")];
    ASSERT_GE(lines.size(), 4U);
    ASSERT_EQ(lines[2].size(), 1U);
    EXPECT_EQ(lines[2][0], "000100 00");
    // Seven bytes take a second listing line, headed by its own address.
    ASSERT_EQ(lines[3].size(), 2U);
    EXPECT_EQ(lines[3][0], "000101 01 02 03 04 05 06");
    EXPECT_EQ(lines[3][1], "000107 07");
}

TEST_F(InProcess, DefinesAndIncludeFoldersOfTheRequestAreUsed)
{
    fs::create_directory(folder / "inc");
    write_file("inc/lib.inc", "LIB: EQU 2\n END\n");
    open("main.asm", " INCLUDE lib.inc\n DB LIB+LEVEL\n END\n");
    AssemblyRequest request;
    request.path = path("main.asm");
    request.documents = &documents;
    request.include_folders = {(folder / "inc").string()};
    request.defines = {"LEVEL=3"};
    AssemblyResult result = assemble_document(request);
    EXPECT_FALSE(result.aborted);
    EXPECT_TRUE(result.reports.empty());
    const auto& lines = result.listing[path("main.asm")];
    ASSERT_GE(lines.size(), 3U);
    ASSERT_EQ(lines[2].size(), 1U);
    EXPECT_EQ(lines[2][0], "000000 05");
}

}  // namespace
