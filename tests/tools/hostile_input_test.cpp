// The tools given what a file name can hold besides a file, inputs built to
// exhaust memory, and interruptions: each ends at once with a clear message,
// within bounded memory, and leaves no file of its own behind.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/harness.h"
#include "support/processes.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ChildEnd;

// The build has to supply these three macros as string literals. The tests work with names
// relative to a temporary folder, so a relative path to a tool or to the designs would no longer
// resolve from there.
const std::string kDesignTool = FACETLIGHT_DESIGN_TOOL;
const std::string kRenderTool = FACETLIGHT_RENDER_TOOL;
const fs::path kDesigns = FACETLIGHT_DESIGNS_DIR;

// A tiny design that the design tool accepts. It gives the tests a run that succeeds, and its peak
// memory is the baseline that refusals are measured against.
const char kCube[] = "x\ng 4 0\na 90 1 0 1 2 3\na 0 1 0\na -0.0 1 0\n";

// What one run left behind: how the process ended, with its exit code, ending signal and peak
// memory, and the whole text of its standard error.
struct ToolRun {
  ChildEnd end;
  std::string err;
};

ToolRun Tool(std::vector<std::string> argv, double deadline = 5.0) {
  ToolRun r;
  r.end = testing_support::WaitForChild(testing_support::StartProgram(argv, "out.txt", "err.txt"), deadline);
  r.err = testing_support::FileText("err.txt");
  return r;
}

TEST(HostileInput, ASpecialFileAsDesignOrStoneIsRefusedAtOnce) {
  for (const auto& special : testing_support::kSpecialFiles) {
    testing_support::TempFolder folder;
    std::ofstream("cube.asc") << kCube;
    // The same kind of file is made under a design's name and under a stone's name, so each tool
    // meets it through both ways of reading.
    testing_support::MakeSpecial(special.kind, "odd.asc");
    testing_support::MakeSpecial(special.kind, "ODD.XYZ");
    const std::vector<std::vector<std::string>> runs = {
        {kDesignTool, "odd.asc", "XYZ/OUT.XYZ"},
        {kDesignTool, "--dump", "ODD.XYZ"},
        {kRenderTool, "ODD.XYZ", "--view", "C 0 0", "--png", "out.png"},
        {kRenderTool, "odd.asc", "--view", "C 0 0", "--png", "out.png"},
    };
    for (const auto& argv : runs) {
      // Opening or reading some special files can block for good, as a named pipe with no writer
      // does. The short deadline turns such a hang into a failed expectation instead of a stuck
      // test.
      const ToolRun r = Tool(argv, 1.0);
      // Keeps only what follows the last slash of the tool's path. Without a slash, rfind gives
      // npos, and npos + 1 wraps to 0, so the whole name is kept.
      const std::string what = std::string(special.label) + ": " + argv[0].substr(argv[0].rfind('/') + 1) + " " + argv[1];
      EXPECT_TRUE(r.end.finished) << what << ": still running after a second";
      EXPECT_EQ(r.end.code, 1) << what;
      EXPECT_NE(r.err.find(special.phrase), std::string::npos) << what << ": " << r.err;
    }
    EXPECT_FALSE(fs::exists("XYZ/OUT.XYZ")) << special.label;
    EXPECT_FALSE(fs::exists("out.png")) << special.label;
    // And never written over: a built stone does not replace what holds its name.
    const ToolRun into = Tool({kDesignTool, "cube.asc", "ODD.XYZ"}, 1.0);
    // A dangling link under the output's name is the one kind expected to succeed, with code 0;
    // the others must be refused with 1. That is also why the check below, that the special file
    // is still in place, leaves this kind out.
    EXPECT_EQ(into.end.code, special.kind == testing_support::Special::DanglingLink ? 0 : 1)
        << special.label << ": " << into.err;
    if (special.kind != testing_support::Special::DanglingLink) {
      EXPECT_TRUE(testing_support::StillSpecial(special.kind, "ODD.XYZ")) << special.label;
    }
  }
}

// Peak memory of a refusal beyond a small design's, in MB.
TEST(HostileInput, MemoryStaysWithinAFewTimesTheReadLimit) {
  // Matches the 16 MB in the refusal of large.asc. The expectation below allows three times this,
  // 48 MB, on top of the small run.
  constexpr double kLimitMb = 16;
  testing_support::TempFolder folder;
  std::ofstream("cube.asc") << kCube;
  // One line of 7.5 million facet positions, 15 MB in all.
  {
    std::ofstream line("line.asc", std::ios::binary);
    line << "x\ng 96 0\na 40 1";
    std::string positions;
    // Each pass adds two bytes, so 2^19 passes make exactly 1 MiB, and fifteen copies stay under
    // the 16 MB read limit. The refusal must therefore come from counting positions, not from the
    // size of the file.
    for (int i = 0; i < (1 << 19); ++i) positions += " 1";
    for (int i = 0; i < 15; ++i) line << positions;
    line << "\n";
  }
  // Reading /dev/zero reaches neither a line end nor an end of file, so a reader without a bound
  // would grow until memory ran out. The expected message names a device, which means the check
  // has to look through the link at its target.
  fs::create_symlink("/dev/zero", "zero.asc");
  // Just over the limit: read no further than it.
  std::ofstream("large.asc", std::ios::binary) << "x\n" << std::string((16u << 20) + 10, '\n');

  // Taken from the design tool alone and used for both tools, so whatever more the render tool
  // needs just to start counts against its allowance. If this run failed, the comparisons below
  // would mean nothing, hence the ASSERT.
  const ToolRun small = Tool({kDesignTool, "cube.asc", "XYZ/CUBE.XYZ"});
  ASSERT_EQ(small.end.code, 0) << small.err;
  struct Case {
    const char* file;
    const char* message;
  };
  for (const Case& c : {Case{"line.asc", "more than 10000 facet positions"},
                        Case{"zero.asc", "is a device, not a regular file"},
                        Case{"large.asc", "is larger than 16 MB"}}) {
    for (const std::string& tool : {kDesignTool, kRenderTool}) {
      const ToolRun r = tool == kDesignTool ? Tool({tool, c.file, "XYZ/OUT.XYZ"})
                                        : Tool({tool, c.file, "--view", "C 0 0", "--png", "out.png"});
      EXPECT_EQ(r.end.code, 1) << c.file << ": " << r.err;
      EXPECT_NE(r.err.find(c.message), std::string::npos) << c.file << ": " << r.err;
      // Kilobytes to megabytes: a baseline of 10240 KB and a refusal peaking at 51200 KB give 40
      // MB extra, which passes under the 48 MB bound.
      const double extraMb = static_cast<double>(r.end.peakKb - small.end.peakKb) / 1024.0;
      EXPECT_LT(extraMb, 3 * kLimitMb) << c.file << " with " << tool;
    }
  }
}

// Reads the bytes unchanged, line ends included. A file that cannot be opened yields an empty
// string, so comparing with non-empty text also fails when the file has vanished.
std::string Contents(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A name with a byte no UTF-8 text holds, on a design, a folder and a
// file of light sources: every JSON writer mends it and none aborts.
TEST(HostileInput, NamesThatAreNotUtf8ReachEveryJsonWriterMended) {
  testing_support::TempFolder folder;
  // A hex escape runs on for as long as hex digits follow. In these names \xFF is followed by a
  // slash, a dot or the end of the literal; a letter from a to f directly after it would be
  // swallowed into the escape.
  const std::string odd = "r\xFF";
  fs::create_directory("d\xFF");
  fs::copy_file(kDesigns / "src" / "round.asc", "d\xFF/" + odd + ".asc");
  fs::copy_file(kDesigns / "src" / "oval.asc", "d\xFF/o\xFF.asc");
  std::ofstream("s\xFF.txt") << "25 45 5\n";
  const std::string design = "d\xFF/" + odd + ".asc";
  // The range starts and ends at 0, so a single tilt is computed and these runs stay short.
  const std::vector<std::string> oneTilt = {"--tilt-curve", "0:0:1", "--tilt-axes", "0", "--quiet"};
  // Takes the first list by value and appends to that copy, so oneTilt can be reused by several
  // runs. The shared options end up last on the command line.
  auto with = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // Each of these runs sends its JSON to the standard output, the catalogue through an explicit
  // \"-\", so one check of out.txt serves them all.
  const std::vector<std::vector<std::string>> runs = {
      {kRenderTool, design, "--light", "iso", "--material", "diamond", "--json"},
      with({kRenderTool, design, "--material", "diamond", "--json"}, oneTilt),
      {kRenderTool, design, "--light", "spots", "--spots", "s\xFF.txt", "--material", "diamond", "--size", "32", "--json"},
      with({kRenderTool, "--compare", design, "d\xFF/o\xFF.asc", "--material", "diamond", "--json"}, oneTilt),
      with({kRenderTool, "--compare", design, "d\xFF/o\xFF.asc", "--material", "diamond", "--light", "spots",
            "--size", "32", "--json"}, oneTilt),
      {kRenderTool, design, "--view", "C 0 0", "--ri", "2.42", "--stats", "--json"},
      {kRenderTool, "--catalogue", "d\xFF", "--json", "-", "--tilts", "0:0:1", "--quiet"},
  };
  for (const auto& argv : runs) {
    const ToolRun r = Tool(argv, 20);
    const std::string what = argv[1] + " " + argv[2] + " " + argv.back();
    ASSERT_EQ(r.end.code, 0) << what << ": " << r.err;
    const std::string out = testing_support::FileText("out.txt");
    // accept reports bad input as false instead of throwing. It also rejects ill-formed UTF-8
    // inside strings, so a raw 0xFF copied from a name fails here.
    EXPECT_TRUE(nlohmann::json::accept(out)) << what << ": " << out.substr(0, 200);
    // These three bytes are U+FFFD, the replacement character, in UTF-8. Finding them shows that
    // the odd name was carried into the output with its bad byte replaced, not dropped along with
    // the name.
    EXPECT_NE(out.find("\xEF\xBF\xBD"), std::string::npos) << what << ": the name is not in the JSON, mended";
  }
  // A .gem text longer than its length byte loses its end, not half a character.
  {
    std::ofstream asc("long.asc");
    std::ifstream round(kDesigns / "src" / "round.asc");
    std::string line;
    while (std::getline(round, line)) {
      // The title becomes 253 letters and one four-byte character, 257 bytes in all. A length byte
      // reaches 255, so a plain cut there would keep two of the character's four bytes; the
      // expected result gives up the whole character and keeps 253. Searching with rfind from
      // position 0 tests for a prefix only.
      if (line.rfind("H ", 0) == 0) line = "H " + std::string(253, 'a') + "\xF0\x9F\x92\x8E";
      asc << line << "\n";
    }
  }
  ASSERT_EQ(Tool({kDesignTool, "long.asc", "long.gem"}).end.code, 0);
  ASSERT_EQ(Tool({kDesignTool, "long.gem", "back.asc"}).end.code, 0);
  const std::string back = Contents("back.asc");
  EXPECT_EQ(back.find("\xC3\x83"), std::string::npos) << "read back as another encoding";
  // The line end has to follow the 253 letters directly, so a stray byte of the cut character
  // would break the match. The text also fixes that designs are written with CRLF line ends.
  EXPECT_NE(back.find("H " + std::string(253, 'a') + "\r\n"), std::string::npos);
}

// An output named as an input, as a link to another file, or as what is
// not a regular file is refused before any work, and nothing it names changes.
TEST(HostileInput, OutputsNeverReplaceTheirInputsNorWriteThroughLinks) {
  testing_support::TempFolder folder;
  fs::copy_file(kDesigns / "src" / "round.asc", "round.asc");
  // The target of both links made below. It must still read \"keep\" at the end, which shows that
  // no run wrote through a link.
  std::ofstream("victim.txt") << "keep";
  std::ofstream("lamps.txt") << "25 45 5\n";
  fs::create_symlink("victim.txt", "link.png");
  fs::create_symlink("victim.txt", "link.csv");
  ::mkfifo("pipe.png", 0600);
  fs::create_directory("cat");
  fs::copy_file(kDesigns / "src" / "round.asc", "cat/round.asc");
  const std::string lit[] = {"--light", "iso", "--material", "diamond"};
  struct Case {
    std::vector<std::string> argv;
    // Text that the refusal must contain. It also selects the expected exit code: a phrase with
    // the word \"would\" expects 2, which only the last case has, and the others expect 1.
    // Rewording a phrase can therefore change what its case checks.
    std::string phrase;
  };
  // An input is meant here as a file, not as a spelling: ./lamps.txt names the same file as
  // lamps.txt, which comparing the two arguments as text would miss. Files read indirectly count
  // as well, such as the --spots file and a design inside the catalogue's folder.
  const std::vector<Case> cases = {
      {{kRenderTool, "round.asc", "--tilt-curve", "0:0:1", "--material", "diamond", "--csv", "round.asc"}, "is an input"},
      {{kRenderTool, "round.asc", "--light", "spots", "--spots", "lamps.txt", "--material", "diamond", "--png", "./lamps.txt"},
       "is an input"},
      {{kRenderTool, "round.asc", lit[0], lit[1], lit[2], lit[3], "--png", "link.png"}, "is a link to another file"},
      {{kRenderTool, "round.asc", lit[0], lit[1], lit[2], lit[3], "--png", "pipe.png"}, "is a named pipe"},
      {{kRenderTool, "round.asc", "--view", "C 0 0", "--ri", "2.42", "--svg", "round.asc"}, "is an input"},
      {{kRenderTool, "--catalogue", "cat", "--csv", "cat/round.asc"}, "is an input"},
      {{kRenderTool, "--catalogue", "cat", "--csv", "link.csv"}, "is a link to another file"},
      {{kDesignTool, "round.asc", "round.asc"}, "is an input"},
      {{kDesignTool, "round.asc", "--angle-map", "round.asc"}, "is an input"},
      {{kDesignTool, "round.asc", "--angle-map", "link.png"}, "is a link to another file"},
      {{kRenderTool, "round.asc", lit[0], lit[1], lit[2], lit[3], "--png", "-", "--svg", "-"}, "already taken"},
      {{kRenderTool, "round.asc", "--tilt-curve", "0:0:1", "--material", "diamond", "--csv", "-", "--json"},
       "--json and --figures would too"},
  };
  // Taken before the first run. cat/round.asc was copied from the same source, so this one
  // snapshot serves for both files afterwards.
  const std::string round = Contents("round.asc");
  for (const Case& c : cases) {
    const ToolRun r = Tool(c.argv, 2);
    const std::string what = c.argv[c.argv.size() - 2] + " " + c.argv.back();
    // The deadline matters for pipe.png: opening a pipe for writing waits for a reader, and there
    // is none here.
    EXPECT_TRUE(r.end.finished) << what;
    // A file that cannot take the output, or a command line asking for two reports at once.
    EXPECT_EQ(r.end.code, c.phrase.find("would") != std::string::npos ? 2 : 1) << what;
    EXPECT_NE(r.err.find(c.phrase), std::string::npos) << what << ": " << r.err;
  }
  EXPECT_EQ(Contents("round.asc"), round);
  EXPECT_EQ(Contents("cat/round.asc"), round);
  EXPECT_EQ(Contents("victim.txt"), "keep");
  EXPECT_EQ(Contents("lamps.txt"), "25 45 5\n");
  // is_symlink looks at the name itself and does not follow it. Together with the check of
  // victim.txt it covers both ways to go wrong: replacing the link with a new file, and writing
  // into its target.
  EXPECT_TRUE(fs::is_symlink("link.png"));
  for (const auto& e : fs::directory_iterator(".")) {
    EXPECT_EQ(e.path().filename().string().find(".part"), std::string::npos) << e.path();
  }
}

// "-" names the standard output for every option that writes a file.
TEST(HostileInput, ADashWritesToTheStandardOutput) {
  testing_support::TempFolder folder;
  fs::copy_file(kDesigns / "src" / "round.asc", "round.asc");
  fs::create_directory("cat");
  fs::copy_file(kDesigns / "src" / "round.asc", "cat/round.asc");
  struct Case {
    std::vector<std::string> argv;
    // The first bytes expected on the standard output. Since they are compared from position 0, a
    // stray message printed ahead of the file's content fails the case too.
    std::string starts;
  };
  // The first four bytes of the PNG signature.
  const std::string png = "\x89PNG";
  const std::vector<Case> cases = {
      {{kRenderTool, "round.asc", "--light", "iso", "--material", "diamond", "--png", "-"}, png},
      {{kRenderTool, "round.asc", "--light", "iso", "--material", "diamond", "--svg", "-"}, "<?xml"},
      {{kRenderTool, "round.asc", "--colour", "--light", "iso", "--material", "diamond", "--size", "32", "--pdf", "-"},
       "%PDF"},
      {{kRenderTool, "round.asc", "--tilt-curve", "0:0:1", "--material", "diamond", "--quiet", "--csv", "-"}, "stone,axis"},
      {{kRenderTool, "round.asc", "--tilt-curve", "0:0:1", "--material", "diamond", "--quiet", "--plot", "-"}, png},
      {{kRenderTool, "round.asc", "--view", "C 0 0", "--ri", "2.42", "--png", "-"}, png},
      {{kRenderTool, "--catalogue", "cat", "--tilts", "0:0:1", "--quiet", "--csv", "-"}, "file,title"},
      {{kRenderTool, "--catalogue", "cat", "--tilts", "0:0:1", "--quiet", "--png", "-"}, png},
      {{kDesignTool, "round.asc", "--angle-map", "-", "--steps", "2", "--tilts", "0:0:1", "--quiet"}, png},
  };
  for (const Case& c : cases) {
    const ToolRun r = Tool(c.argv, 20);
    const std::string what = c.argv[c.argv.size() - 2] + " " + c.argv.back();
    ASSERT_EQ(r.end.code, 0) << what << ": " << r.err;
    // substr stops at the end of a shorter text, so empty or cut-off output compares as unequal
    // and does not throw.
    EXPECT_EQ(testing_support::FileText("out.txt").substr(0, c.starts.size()), c.starts) << what;
  }
  for (const auto& e : fs::directory_iterator(".")) {
    EXPECT_EQ(e.path().filename().string().find(".part"), std::string::npos) << e.path();
  }
}

// Every amount of work has a limit, every number read is finite and in its
// range, and an option that would do nothing is refused: each at once,
// naming the option, before any work.
TEST(HostileInput, AmountsAndNumbersBeyondTheirRangeAndIdleOptionsAreRefused) {
  testing_support::TempFolder folder;
  fs::copy_file(kDesigns / "src" / "round.asc", "round.asc");
  {
    std::ifstream round(kDesigns / "src" / "round.asc");
    // A copy of the round design in which each line starting with \"I \" becomes \"I 1e300\". That
    // number is finite as a double but far above a float's largest value, about 3.4e38, and one
    // refusal below is expected to print it as inf.
    std::ofstream huge("huge.asc");
    std::string line;
    while (std::getline(round, line)) huge << (line.rfind("I ", 0) == 0 ? "I 1e300" : line) << "\n";
  }
  fs::create_directory("cat");
  fs::copy_file("round.asc", "cat/round.asc");
  struct Case {
    std::vector<std::string> argv;
    std::string phrase;
    // 2 where the command line itself is at fault, 1 where the argument is fine but the design it
    // names, huge.asc, holds the bad number.
    int code;
  };
  // Several values sit where a weaker check would let them through. From -30 to 30 in steps of
  // 0.001 is 60001 tilts, over the 20000 allowed. 1e308 is still a finite double, so only a range
  // check can refuse it. \"0:30:10junk\" begins as a valid range, so the parser has to insist on
  // using up the whole text.
  const std::vector<Case> cases = {
      {{kDesignTool, "round.asc", "--angle-map", "m.png", "--steps", "401"}, "more than 100000", 2},
      {{kDesignTool, "round.asc", "o.asc", "--optimise", "--tilts", "-30:30:0.1"}, "more than 100000", 2},
      {{kRenderTool, "--catalogue", "cat", "--csv", "c.csv", "--tilts", "-30:30:0.001"}, "more than 20000", 2},
      {{kDesignTool, "--report", "round.asc", "--width", "nan", "--sg", "3"}, "--width: a finite number", 2},
      {{kDesignTool, "--report", "round.asc", "--width", "5", "--sg", "1e308"}, "--sg", 2},
      {{kDesignTool, "round.asc", "--angle-map", "m.png", "--range", "inf"}, "--range: a finite number", 2},
      {{kRenderTool, "--catalogue", "cat", "--csv", "c.csv", "--head-shadow", "nan"}, "--head-shadow: a finite", 2},
      // One limit of threads, in one message, in every program that takes them.
      {{kDesignTool, "round.asc", "--angle-map", "m.png", "--threads", "257"}, "--threads: give a number from 1 to 256", 2},
      {{kRenderTool, "round.asc", "--light", "iso", "--figures", "--threads", "257"}, "--threads: give a number from 1 to 256", 2},
      {{kRenderTool, "round.asc", "--view", "C 0 0", "--png", "g.png", "--threads", "-1"}, "--threads: give a number from 1 to 256", 2},
      {{kRenderTool, "huge.asc", "--light", "iso", "--figures"}, "refractive index inf is not one", 1},
      {{kRenderTool, "huge.asc", "--view", "C 0 0", "--png", "g.png"}, "is not one", 1},
      {{kDesignTool, "--retarget", "diamond", "huge.asc", "o.asc"}, "is not one", 1},
      {{kDesignTool, "--retarget", "", "round.asc", "o.asc"}, "--retarget \"\"", 2},
      {{kDesignTool, "round.asc", "--angle-map", "m.png", "--tiers", "6,6"}, "named twice", 2},
      {{kDesignTool, "round.asc", "--angle-map", "m.png", "--tilts", "0:30:10junk"}, "--tilts 0:30:10junk", 2},
      {{kRenderTool, "--catalogue", "cat", "--csv", "c.csv", "--tilts", "0:30:10junk"}, "--tilts 0:30:10junk", 2},
  };
  for (const Case& c : cases) {
    const ToolRun r = Tool(c.argv, 2);
    std::string what;
    // Starts at 1 to leave out the path of the program.
    for (std::size_t k = 1; k < c.argv.size(); ++k) what += c.argv[k] + " ";
    EXPECT_TRUE(r.end.finished) << what;
    EXPECT_EQ(r.end.code, c.code) << what << ": " << r.err;
    EXPECT_NE(r.err.find(c.phrase), std::string::npos) << what << ": " << r.err;
  }
  // These are the output names used in the cases above. The check runs once after all of them, so
  // a failure names the file but not the run that made it; a new case with another output name
  // needs that name added here.
  for (const char* made : {"m.png", "o.asc", "c.csv", "g.png"}) EXPECT_FALSE(fs::exists(made)) << made;
}

// The head shadow has one range in every program that takes it, refused
// with one message: 0 and the last angle below 45 are taken, 45 and a
// negative angle are not.
TEST(HostileInput, TheHeadShadowHasOneRangeInEveryProgram) {
  testing_support::TempFolder folder;
  fs::create_directory("cat");
  fs::copy_file(kDesigns / "src" / "single.asc", "cat/single.asc");
  const std::vector<std::vector<std::string>> programs = {
      {kRenderTool, "cat/single.asc", "--light", "iso", "--figures"},
      {kRenderTool, "--catalogue", "cat", "--csv", "c.csv", "--tilts", "0:0:1", "--quiet"},
      {kDesignTool, "--angle-map", "m.png", "cat/single.asc", "--steps", "2", "--tilts", "0:0:1", "--quiet"},
  };
  const std::string refusal = "--head-shadow: give an angle from 0 to below 45 degrees";
  for (const auto& program : programs) {
    // Only the first entry spells out std::pair; the element type is deduced from it and the other
    // braces convert to it. 44.99 and 45 sit on the two sides of the open upper end.
    for (const auto& [angle, taken] : {std::pair{"0", true}, {"44.99", true}, {"45", false}, {"-0.5", false}}) {
      std::vector<std::string> argv = program;
      // The value goes in as an argument of its own, so -0.5 has to be read as the option's value
      // despite its leading dash, and be refused for its range.
      argv.insert(argv.end(), {"--head-shadow", angle});
      const ToolRun r = Tool(argv, 20);
      const std::string what = program[1] + " --head-shadow " + angle;
      ASSERT_TRUE(r.end.finished) << what;
      EXPECT_EQ(r.end.code, taken ? 0 : 2) << what << ": " << r.err;
      // Checks both directions at once: the message must be there when the angle is refused and
      // absent when it is taken.
      EXPECT_EQ(r.err.find(refusal) != std::string::npos, !taken) << what << ": " << r.err;
    }
  }
}

// A --spots file is read only when it is a regular file, up to its limits,
// and what it holds is never echoed raw to a terminal.
TEST(HostileInput, ASpotsFileIsBoundedAndNeverEchoedRaw) {
  testing_support::TempFolder folder;
  fs::copy_file(kDesigns / "src" / "round.asc", "round.asc");
  ::mkfifo("pipe.txt", 0600);
  fs::create_symlink("/dev/zero", "zero.txt");
  // One byte more than 1 MB, all of it line ends, so that the size is the only thing to object to.
  std::ofstream("big.txt") << std::string((1u << 20) + 1, '\n');
  {
    std::ofstream many("many.txt");
    // The loop includes 10000 and so writes 10001 lines, one over the limit. At no more than 9
    // bytes a line the file stays under 100 KB, which keeps the size limit from answering first.
    for (int k = 0; k <= 10000; ++k) many << "10 " << k % 360 << " 1\n";
  }
  std::ofstream("escape.txt") << "25 45 5\n10 \x1B]0;owned\x07\x1B[2J 3\n";
  struct Case {
    std::string file, phrase;
  };
  for (const Case& c : {Case{"pipe.txt", "is a named pipe, not a regular file"},
                        Case{"zero.txt", "is a device, not a regular file"}, Case{"big.txt", "is larger than 1 MB"},
                        Case{"many.txt", "more than 10000 light sources"},
                        Case{"escape.txt", "escape.txt:2: '\\x1B]0;owned\\x07\\x1B[2J' is not a number"}}) {
    const ToolRun r = Tool({kRenderTool, "round.asc", "--light", "spots", "--spots", c.file, "--material", "diamond",
                            "--size", "32", "--figures"},
                           2);
    EXPECT_TRUE(r.end.finished) << c.file;
    EXPECT_EQ(r.end.code, 1) << c.file << ": " << r.err;
    EXPECT_NE(r.err.find(c.phrase), std::string::npos) << c.file << ": " << r.err;
    // Looks for the raw escape byte itself; the spelled-out form in the message consists of
    // ordinary characters and does not match.
    EXPECT_EQ(r.err.find('\x1B'), std::string::npos) << c.file;
    // A fixed ceiling of 200 MB, which a reader that kept collecting from /dev/zero would soon
    // pass.
    EXPECT_LT(r.end.peakKb, 200 * 1024) << c.file;
  }
}

// Text output keeps its form whatever the names: a CSV row has the fields of
// its header, and nothing but the program's own words reach standard error.
TEST(HostileInput, TextOutputKeepsItsFormWhateverTheNames) {
  testing_support::TempFolder folder;
  fs::copy_file(kDesigns / "src" / "round.asc", "a,\"b\".asc");
  fs::copy_file(kDesigns / "src" / "oval.asc", "oval.asc");
  // Counts the commas outside quotes, plus one. A doubled quote inside a quoted field flips the
  // state twice and so leaves it unchanged: \"a,\"\"b\"\".asc\",0 counts as 2 fields, because its
  // first comma lies inside the quotes.
  auto fields = [](const std::string& line) {
    int n = 1;
    bool quoted = false;
    for (char c : line) {
      if (c == '"') quoted = !quoted;
      if (c == ',' && !quoted) ++n;
    }
    return n;
  };
  // The runs below pick out these seven elements by index, so an option added here reaches none of
  // them until each run is extended. The range 0:1:1 covers the tilts 0 and 1.
  const std::vector<std::string> tilt = {"--tilt-curve", "0:1:1", "--material", "diamond", "--quiet", "--csv", "-"};
  const std::vector<std::vector<std::string>> runs = {
      {kRenderTool, "a,\"b\".asc", tilt[0], tilt[1], tilt[2], tilt[3], tilt[4], tilt[5], tilt[6]},
      {kRenderTool, "a,\"b\".asc", tilt[0], tilt[1], tilt[2], tilt[3], tilt[4], tilt[5], tilt[6], "--light", "spots",
       "--size", "32"},
      {kRenderTool, "--compare", "a,\"b\".asc", "oval.asc", tilt[0], tilt[1], tilt[2], tilt[3], tilt[4], tilt[5], tilt[6]},
      {kRenderTool, "--compare", "a,\"b\".asc", "oval.asc", tilt[0], tilt[1], tilt[2], tilt[3], tilt[4], tilt[5], tilt[6],
       "--light", "spots", "--size", "32"},
      {kRenderTool, "a,\"b\".asc", tilt[0], tilt[1], tilt[2], tilt[3], tilt[4], tilt[5], tilt[6], "--threads", "256"},
  };
  for (const auto& argv : runs) {
    const ToolRun r = Tool(argv, 20);
    const std::string what = argv[1] + " " + argv.back();
    ASSERT_EQ(r.end.code, 0) << what << ": " << r.err;
    // With --quiet a successful run must print nothing at all here, so even a harmless notice
    // fails the test.
    EXPECT_EQ(r.err, "") << what;
    std::istringstream csv(testing_support::FileText("out.txt"));
    std::string header, line;
    ASSERT_TRUE(std::getline(csv, header)) << what;
    int rows = 0;
    while (std::getline(csv, line)) {
      ++rows;
      EXPECT_EQ(fields(line), fields(header)) << what << ": " << line;
      // A properly quoted field doubles its inner quotes, giving a,\"\"b\"\".asc, so the name as
      // it stands on disk can appear only where a row was written without quoting.
      EXPECT_EQ(line.find("a,\"b\".asc"), std::string::npos) << what << ": the name is not quoted: " << line;
    }
    // Without this, output consisting of a header alone would pass, since the loop above would
    // have had nothing to check.
    EXPECT_GE(rows, 1) << what;
  }
}

// A disk that fills (here: a limit on the size of any file written, which
// fails writes as a full disk does) leaves every existing output as it was,
// no temporary, and a run of frames without any of its frames.
TEST(HostileInput, AFullDiskLeavesOutputsAsTheyWere) {
  testing_support::TempFolder folder;
  fs::copy_file(kDesigns / "src" / "round.asc", "round.asc");
  fs::create_directory("cat");
  fs::copy_file(kDesigns / "src" / "round.asc", "cat/round.asc");
  fs::create_directory("frames");
  const std::vector<std::vector<std::string>> runs = {
      {kRenderTool, "round.asc", "--colour", "--light", "iso", "--material", "diamond", "--png", "old.png"},
      {kRenderTool, "round.asc", "--colour", "--light", "iso", "--material", "diamond", "--pdf", "old.pdf"},
      {kRenderTool, "round.asc", "--light", "spots", "--material", "diamond", "--tilt-curve", "0:3:1", "--frames", "frames",
       "--quiet"},
      {kDesignTool, "round.asc", "--angle-map", "old.png", "--steps", "3", "--tilts", "0:0:1", "--quiet"},
      {kRenderTool, "--catalogue", "cat", "--png", "old.png", "--tilts", "0:0:1", "--quiet"},
  };
  for (const auto& run : runs) {
    // Both files are written anew before each run, so every run starts from the same old content,
    // and both are checked afterwards whichever one the run names.
    std::ofstream("old.png") << "old";
    std::ofstream("old.pdf") << "old";
    // 16 blocks of 512 bytes: any picture is larger.
    std::vector<std::string> argv = {"/bin/sh", "-c", "trap '' XFSZ; ulimit -f 16; exec \"$0\" \"$@\""};
    argv.insert(argv.end(), run.begin(), run.end());
    const ToolRun r = Tool(argv, 30);
    const std::string what = run[1] + " " + run[run.size() - 2];
    EXPECT_EQ(r.end.code, 1) << what << ": " << r.err;
    // The system's text for EFBIG, the error a write gives past the size limit. Finding it shows
    // that the run failed for the intended reason and not for some other one.
    EXPECT_NE(r.err.find("File too large"), std::string::npos) << what << ": " << r.err;
    EXPECT_EQ(Contents("old.png"), "old") << what;
    EXPECT_EQ(Contents("old.pdf"), "old") << what;
    EXPECT_TRUE(fs::is_empty("frames")) << what;
    for (const auto& e : fs::directory_iterator(".")) {
      EXPECT_EQ(e.path().filename().string().find(".part"), std::string::npos) << what << ": " << e.path();
    }
  }
}

// Names in a folder, leaving out those given.
std::vector<std::string> Entries(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  // With an error code passed in, a folder that cannot be opened gives no names instead of an
  // exception, so a missing folder looks the same as an empty one. The order of the names is
  // unspecified.
  for (const auto& e : fs::directory_iterator(folder, ec)) names.push_back(e.path().filename().string());
  return names;
}

// Tells unfinished files from finished ones by name alone: a leading dot or \".part\" anywhere.
// The stale file planted in the next test, .03984000.154.<pid>-0.part, matches on both counts.
bool Temporary(const std::string& name) {
  return name.starts_with(".") || name.find(".part") != std::string::npos;
}

// Times one undisturbed run, then repeats it and sends a signal at eight evenly spaced moments of
// that time, once round for SIGTERM and once for SIGINT. After each, finished files may remain,
// but no temporary may.
TEST(HostileInput, AnInterruptedRendererLeavesNoFileBehind) {
  testing_support::TempFolder folder;
  fs::copy_file(kDesigns / "XYZ" / "ROUND.XYZ", "XYZ/ROUND.XYZ");
  // Only tmp and out are made here. XYZ, which the copy above needs, and RAYS, which is written to
  // below, must already be provided by TempFolder.
  fs::create_directory("tmp");
  fs::create_directory("out");
  const std::vector<std::string> argv = {kRenderTool, "XYZ/ROUND.XYZ", "--view", "C 0 0", "--ri", "2.42",
                                         "--tilt", "0:40:4", "--png", "out/sheet.png", "--rays", "RAYS",
                                         "--quiet"};
  // Sends the tool's general temporaries to a folder that starts empty, so that anything left
  // there can be blamed on the run.
  const std::vector<std::string> env = {"TMPDIR=" + (folder.path() / "tmp").string()};
  // Empties both folders but keeps the folders themselves. Without it, files finished by an
  // earlier run would still be there when the next one starts.
  auto clear = [] {
    for (const char* f : {"RAYS", "out"}) {
      for (const auto& e : fs::directory_iterator(f)) fs::remove(e.path());
    }
  };

  // A whole run first, to know how long one takes; it also sweeps RAYS of a
  // temporary a dead process left there.
  // A child's process number is free again once it has been waited for.
  const pid_t deadPid = [] {
    const pid_t pid = ::fork();
    // _exit skips the exit handlers and the flushing of buffers copied from the parent, which
    // would otherwise run a second time in this child.
    if (pid == 0) ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
  }();
  // The name carries the number of a process that has ended and been reaped, so nothing alive owns
  // the file and the next run is expected to remove it.
  std::ofstream("RAYS/.03984000.154." + std::to_string(deadPid) + "-0.part") << "stale";
  const auto start = std::chrono::steady_clock::now();
  ChildEnd whole = testing_support::WaitForChild(testing_support::StartProgram(argv, "o.txt", "e.txt", env), 30);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_EQ(whole.code, 0) << testing_support::FileText("e.txt");
  for (const std::string& name : Entries("RAYS")) EXPECT_FALSE(Temporary(name)) << name;
  // From 0 to 40 in steps of 4 there are 11 tilts, and each leaves one file.
  EXPECT_EQ(Entries("RAYS").size(), 11u);

  int interrupted = 0;
  constexpr int kPoints = 8;
  for (int signal : {SIGTERM, SIGINT}) {
    for (int k = 0; k < kPoints; ++k) {
      clear();
      const pid_t pid = testing_support::StartProgram(argv, "o.txt", "e.txt", env);
      // With a whole run of 4 seconds the signals fall at 0, 0.5, 1 and so on up to 3.5 seconds.
      // Should the program finish earlier, its process number stays reserved until the wait below,
      // so the signal cannot hit an unrelated process.
      std::this_thread::sleep_for(std::chrono::duration<double>(seconds * k / kPoints));
      ::kill(pid, signal);
      const ChildEnd end = testing_support::WaitForChild(pid, 30);
      ASSERT_TRUE(end.finished);
      const std::string at = std::string(signal == SIGTERM ? "SIGTERM" : "SIGINT") + " at " +
                             std::to_string(k) + "/" + std::to_string(kPoints);
      if (end.signal == signal) ++interrupted;
      // Two endings are accepted: death by the very signal sent, or a normal finish when the
      // signal came too late. Catching the signal and then exiting with an error code is not among
      // them.
      EXPECT_TRUE(end.signal == signal || end.code == 0) << at << ": " << testing_support::FileText("e.txt");
      EXPECT_EQ(Entries("tmp"), std::vector<std::string>{}) << at;
      for (const char* f : {"RAYS", "out"}) {
        for (const std::string& name : Entries(f)) EXPECT_FALSE(Temporary(name)) << at << ": " << f << "/" << name;
      }
    }
  }
  // At least 4 of the 16 runs must have died by their signal; otherwise the checks above would
  // mostly have looked at completed runs.
  EXPECT_GE(interrupted, kPoints / 2) << "the signals came too late to interrupt much";
}

// The colour picture's writer had a temporary of its own no signal removed.
TEST(HostileInput, AnInterruptedColourPictureLeavesNoFileBehind) {
  testing_support::TempFolder folder;
  fs::copy_file(kDesigns / "src" / "round.asc", "round.asc");
  const std::vector<std::string> argv = {kRenderTool, "round.asc", "--colour", "--light", "iso", "--material",
                                         "diamond", "--size", "1500", "--png", "big.png"};
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(testing_support::WaitForChild(testing_support::StartProgram(argv, "o.txt", "e.txt"), 60).code, 0);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The reference for the comparison below, which relies on repeated runs writing identical bytes.
  // The file is then removed, so that a big.png found later comes from an interrupted run.
  const std::string whole = testing_support::FileText("big.png");
  fs::remove("big.png");
  constexpr int kPoints = 4;
  int interrupted = 0;
  for (int k = 0; k < kPoints; ++k) {
    const pid_t pid = testing_support::StartProgram(argv, "o.txt", "e.txt");
    // The signals fall in the middle of four equal parts, at 1/8, 3/8, 5/8 and 7/8 of the measured
    // time, away from the start and the end of the run.
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds * (k + 0.5) / kPoints));
    ::kill(pid, SIGINT);
    const ChildEnd end = testing_support::WaitForChild(pid, 60);
    ASSERT_TRUE(end.finished);
    interrupted += end.signal == SIGINT;
    for (const std::string& name : Entries(".")) {
      EXPECT_FALSE(Temporary(name)) << "SIGINT at " << k << "/" << kPoints << ": " << name;
    }
    // A signal after the rename, while the program ends, finds the picture
    // already whole; before it, there is none.
    if (end.signal == SIGINT && fs::exists("big.png")) {
      // Comparing inside EXPECT_TRUE keeps a failure from printing both pictures in full.
      EXPECT_TRUE(testing_support::FileText("big.png") == whole) << "SIGINT at " << k << " left a partial picture";
    }
    // Clears the way for the next round; removing a file that does not exist is not an error here.
    fs::remove("big.png");
  }
  EXPECT_GE(interrupted, kPoints / 2) << "the signals came too late to interrupt much";
}

}  // namespace
