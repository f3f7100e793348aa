// SPDX-License-Identifier: GPL-3.0-or-later
// The contest's HTML report as written to disk: its page and only that, one file that needs no
// other, a link at its name replaced and never followed, the failures in French, and its data
// block giving back the document.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "contest/HtmlReport.h"
#include "contest/HtmlReportFiles.h"
#include "support/Fixtures.h"

namespace torvix {
namespace {

namespace fs = std::filesystem;

// Writes reports into temporary folders and reads back what is left on disk: the folder's names,
// the page's text, and the JSON held in its data block. The folder tests share a fixture that
// makes a root under /tmp and removes it afterwards, and one of them writes from a child process
// to meet a folder it may not write in. The data block tests run over a list of awkward texts,
// comparing the block made directly with the one found in a page written whole or piece by piece.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A check that returns early is not possible in a function giving a value, so an unreadable
    // file is recorded as a failure and read as an empty string.
    EXPECT_TRUE(in.good()) << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// ASSERT needs a function returning void and leaves only this helper: after a failure here the
// calling test still goes on.
void WriteAll(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

// A set, because a directory is listed in no set order. Links and folders count by their own name,
// so a stray temporary file of whatever kind shows up in a comparison.
std::set<std::string> Names(const fs::path& dir) {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

std::set<std::string> ReportNames() {
    return {std::string(kHtmlReportPage)};
}

// The content of the page's data block.
std::string BlockOf(const std::string& page) {
    const std::string open = "<script type=\"application/json\" id=\"report-data\">";
    const std::size_t start = page.find(open);
    // When the opening tag is absent, start is npos and this search gives npos too; both are
    // tested before the subtraction below, which would otherwise work on npos.
    const std::size_t end = page.find("</script>", start);
    if (start == std::string::npos || end == std::string::npos) {
        ADD_FAILURE() << "no data block in " << page.substr(0, 200);
        return {};
    }
    return page.substr(start + open.size(), end - start - open.size());
}

// The contest document the page's data block holds, as JSON reads it.
nlohmann::json DocumentOf(const std::string& page) {
    // A block that does not parse, or has no "contest" key, throws here, and the test fails on the
    // exception.
    return nlohmann::json::parse(BlockOf(page)).at("contest");
}

class HtmlReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so the pattern has to be a modifiable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/torvix-html-report-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        // mkdtemp gives the folder to its owner alone. The test that writes as 'nobody' must be
        // able to pass through it, or it would fail at the root and not at the folder under test.
        fs::permissions(root_, fs::perms(0755));
    }
    void TearDown() override {
        // The overloads taking an error code do not throw, so a cleanup that fails does not turn
        // into a test failure.
        std::error_code ignored;
        fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(root_, ignored);
    }
    fs::path root_;
};

TEST_F(HtmlReportTest, WritesItsOwnFilesBesideOthersAndReplacesAnEarlierReport) {
    const fs::path dir = root_ / "rapport" / "concours";
    fs::create_directories(dir);
    WriteAll(dir / "notes.txt", "à garder");
    WriteAll(dir / "index.html", "un ancien rapport");

    const std::string json = ReadAll(testing::FixturePath("report-contest.json"));
    std::string error;
    ASSERT_TRUE(WriteHtmlReport(dir.string(), json, error)) << error;

    std::set<std::string> expected = ReportNames();
    expected.insert("notes.txt");
    EXPECT_EQ(Names(dir), expected) << "no temporary file is left, nothing else is written";
    EXPECT_EQ(ReadAll(dir / "notes.txt"), "à garder");
    const std::string page = ReadAll(dir / kHtmlReportPage);
    // Compared as JSON values, so spacing and key order do not count.
    EXPECT_EQ(DocumentOf(page), nlohmann::json::parse(json));
    // rfind limited to position 0 can match only at the very start, which makes this a "starts
    // with" test: the page opens with the first fixed piece and closes with the second.
    EXPECT_EQ(page.rfind(HtmlReportPagePieces()[0].bytes, 0), 0U);
    EXPECT_TRUE(page.ends_with(HtmlReportPagePieces()[1].bytes));

    // A second run over the first replaces its page, the other file still untouched.
    ASSERT_TRUE(WriteHtmlReport(dir.string(), "{\"bands\": []}", error)) << error;
    EXPECT_EQ(Names(dir), expected);
    EXPECT_EQ(DocumentOf(ReadAll(dir / kHtmlReportPage)), nlohmann::json::parse("{\"bands\": []}"));
    EXPECT_EQ(ReadAll(dir / "notes.txt"), "à garder");
}

// Opened from file:, a page may read no file beside it: the report's page names none, and its
// policy allows its own scripts and style by their hashes, never any inline text.
TEST_F(HtmlReportTest, ThePageNeedsNoOtherFileAndAllowsOnlyItsOwnScripts) {
    std::string error;
    ASSERT_TRUE(WriteHtmlReport(root_.string(), "{}", error)) << error;
    const std::string page = ReadAll(root_ / kHtmlReportPage);
    // The whole page is searched, the text of its scripts included, so a library that merely
    // contains one of these strings fails the test as well.
    for (const char* reference : {" src=", "<link", "@import", "url("}) {
        EXPECT_EQ(page.find(reference), std::string::npos) << reference;
    }
    const std::size_t policy = page.find("Content-Security-Policy");
    ASSERT_NE(policy, std::string::npos);
    // Takes the text from the policy's name to the next '>', the end of its tag. A '>' inside the
    // policy would cut it short.
    const std::string csp = page.substr(policy, page.find('>', policy) - policy);
    EXPECT_NE(csp.find("default-src 'none'"), std::string::npos) << csp;
    EXPECT_EQ(csp.find("unsafe"), std::string::npos) << csp;
    EXPECT_EQ(csp.find("'self'"), std::string::npos) << csp;
    std::size_t hashes = 0;
    for (std::size_t at = csp.find("'sha256-"); at != std::string::npos;
         at = csp.find("'sha256-", at + 1)) {
        ++hashes;
    }
    std::size_t inline_texts = 0;
    // The exact tags without attributes are counted, which leaves out the data block: its script
    // tag carries a type and an id.
    for (const char* open : {"<script>", "<style>"}) {
        for (std::size_t at = page.find(open); at != std::string::npos;
             at = page.find(open, at + 1)) {
            ++inline_texts;
        }
    }
    EXPECT_EQ(hashes, inline_texts) << "a hash for each script and style sheet of the page";
    // Equal counts alone would also hold for a page with no hash and no script; the fixed number
    // rules that out, and must change when a script or style sheet is added.
    EXPECT_EQ(inline_texts, 4U)
        << "the table library, its number sorter, the page's script, its style";
}

TEST_F(HtmlReportTest, MakesTheFolderAndItsParentsWhenMissing) {
    const fs::path dir = root_ / "a" / "b" / "rapport";
    std::string error;
    ASSERT_TRUE(WriteHtmlReport(dir.string(), "{}", error)) << error;
    EXPECT_EQ(Names(dir), ReportNames());
}

struct PlantedLink {
    const char* name; // the report's file name where the link is planted
    bool dangling;    // whether the link's target exists
};

class LinkAtReportName : public HtmlReportTest,
                         public ::testing::WithParamInterface<PlantedLink> {};

TEST_P(LinkAtReportName, IsReplacedByTheFileNeverFollowed) {
    const PlantedLink& c = GetParam();
    const fs::path dir = root_ / "rapport";
    fs::create_directories(dir);
    const fs::path target = root_ / "cible.txt";
    // The link is planted in both cases, but cible.txt is made only for the case that is not
    // dangling. It lies outside the report's folder, so it does not appear in the names compared
    // at the end.
    if (!c.dangling) {
        WriteAll(target, "ne pas toucher");
    }
    fs::create_symlink(target, dir / c.name);

    std::string error;
    ASSERT_TRUE(WriteHtmlReport(dir.string(), "{\"rules\": {}}", error)) << error;

    // symlink_status looks at the entry itself. Plain status would follow a link left in place and
    // find a regular file at its target.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / c.name))) << c.name;
    if (c.dangling) {
        EXPECT_FALSE(fs::exists(fs::symlink_status(target))) << "the link's target was made";
    } else {
        EXPECT_EQ(ReadAll(target), "ne pas toucher");
    }
    EXPECT_EQ(Names(dir), ReportNames());
}

INSTANTIATE_TEST_SUITE_P(Names, LinkAtReportName,
                         ::testing::Values(PlantedLink{"index.html", false},
                                           PlantedLink{"index.html", true}),
                         [](const auto& param) {
                             // Test names take only letters, digits and underscores, so the
                             // extension is cut off: "index.html" gives "indexToAFile" and
                             // "indexDangling".
                             std::string name = param.param.name;
                             name = name.substr(0, name.find('.'));
                             return name + (param.param.dangling ? "Dangling" : "ToAFile");
                         });

TEST_F(HtmlReportTest, FailuresNameTheFolderOrFileAndLeaveNoTemporaryFile) {
    // The folder's name is a file.
    const fs::path file = root_ / "fichier";
    WriteAll(file, "x");
    std::string error;
    EXPECT_FALSE(WriteHtmlReport(file.string(), "{}", error));
    EXPECT_NE(error.find("Impossible de créer le dossier « " + file.string() + " »"),
              std::string::npos)
        << error;
    EXPECT_EQ(ReadAll(file), "x");

    // A folder stands at the page's name: the page's temporary file is removed, the folder stays.
    const fs::path dir = root_ / "rapport";
    fs::create_directories(dir / "index.html");
    WriteAll(dir / "index.html" / "dedans.txt", "y");
    // Emptied so that the message checked below can only come from the second failure.
    error.clear();
    EXPECT_FALSE(WriteHtmlReport(dir.string(), "{}", error));
    EXPECT_NE(error.find("« " + (dir / "index.html").string() + " »"), std::string::npos) << error;
    // The one name expected, index.html, is here the folder itself; a temporary file left behind
    // would add a second.
    EXPECT_EQ(Names(dir), ReportNames());
    EXPECT_EQ(ReadAll(dir / "index.html" / "dedans.txt"), "y");
}

TEST_F(HtmlReportTest, AnUnwritableFolderGivesAFrenchErrorNamingIt) {
    const fs::path dir = root_ / "protege";
    fs::create_directories(dir);
    fs::permissions(dir, fs::perms(0555));
    const bool root = ::geteuid() == 0;
    // Looked up before the fork; the child reads the entry from its own copy of the memory.
    const passwd* nobody = root ? ::getpwnam("nobody") : nullptr;
    if (root && nobody == nullptr) {
        GTEST_SKIP() << "running as root, and there is no user 'nobody' to write as";
    }
    // The write runs in a child, as 'nobody' when the tests run as root, who may write anywhere.
    int channel[2];
    // A check failing in the child would not reach the parent's test run, so the child only sends
    // its result through this pipe and the parent does the checking.
    ASSERT_EQ(::pipe(channel), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves by _exit on each path, so it runs neither the fixture's cleanup nor the
    // remaining tests.
    if (child == 0) {
        ::close(channel[0]);
        // The order matters: once the user id is dropped, the process may no longer change its
        // groups. Setting the real, effective and saved ids together leaves no way back to root.
        if (root && (::setgroups(0, nullptr) != 0 ||
                     ::setresgid(nobody->pw_gid, nobody->pw_gid, nobody->pw_gid) != 0 ||
                     ::setresuid(nobody->pw_uid, nobody->pw_uid, nobody->pw_uid) != 0)) {
            ::_exit(3);
        }
        std::string error;
        const bool written = WriteHtmlReport(dir.string(), "{}", error);
        // The first byte tells whether the write succeeded and the rest is the error text, so a
        // message arrives even when the error is empty.
        const std::string message = (written ? "1" : "0") + error;
        const bool sent = ::write(channel[1], message.data(), message.size()) ==
                          static_cast<ssize_t>(message.size());
        ::_exit(sent ? 0 : 4);
    }
    ::close(channel[1]);
    std::string message;
    char buffer[512];
    // read gives 0 only once no write end is open, which is why the parent has closed its own
    // first. Reading before waitpid also keeps a child with a full pipe from blocking both.
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;) {
        message.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(channel[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Status 3 means the child could not become 'nobody', 4 that its message was not sent whole;
    // neither says anything about the report.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    ASSERT_FALSE(message.empty());
    EXPECT_EQ(message[0], '0') << "the write succeeded in a folder without write permission";
    const std::string error = message.substr(1);
    EXPECT_EQ(error.rfind("Impossible d’écrire « ", 0), 0U) << error;
    EXPECT_NE(error.find("dans le dossier « " + dir.string() + " » : "), std::string::npos)
        << error;
    EXPECT_TRUE(Names(dir).empty());
}

struct DocumentText {
    const char* name;
    std::string json;
};

class DataBlock : public ::testing::TestWithParam<DocumentText> {};

// Nothing in the document ends the block early or opens markup in it, and the page reads the
// document back as it was.
TEST_P(DataBlock, HoldsTheDocumentWithoutMarkup) {
    const std::string& json = GetParam().json;
    const std::string block = HtmlReportDataBlock(json);
    // With no '<' at all in the block, neither a closing tag nor a comment opening can appear,
    // whatever its letter case.
    EXPECT_EQ(block.find('<'), std::string::npos);
    // With exceptions turned off, a text that does not parse gives a discarded value; the
    // "Malformed" and "Empty" texts take the second branch.
    const nlohmann::json document = nlohmann::json::parse(json, nullptr, false);
    if (!document.is_discarded()) {
        EXPECT_EQ(nlohmann::json::parse(block).at("contest"), document);
    } else {
        EXPECT_TRUE(nlohmann::json::parse(block, nullptr, false).is_discarded())
            << "a malformed document stays malformed for the page to say so";
    }
}

// The document handed over in pieces, cut anywhere, gives the page the whole document does.
TEST_P(DataBlock, IsTheSameWhenTheDocumentComesInPieces) {
    const std::string& json = GetParam().json;
    char pattern[] = "/tmp/torvix-html-pieces-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path dir = pattern;
    // Writes the page with the document cut at the given offsets and returns it, each call
    // replacing the last page. Offsets must rise and stay within the text: for five bytes, {2}
    // sends bytes 0-1 then 2-4, and {} sends one piece.
    const auto written = [&](const std::vector<std::size_t>& cuts) {
        std::string error;
        const bool ok = WriteHtmlReport(
            dir.string(),
            [&](const DocumentSink& sink) {
                std::size_t from = 0;
                for (const std::size_t cut : cuts) {
                    sink(std::string_view(json).substr(from, cut - from));
                    from = cut;
                }
                // After a cut at the very end this sends an empty piece, since substr accepts an
                // offset equal to the size.
                sink(std::string_view(json).substr(from));
            },
            error);
        EXPECT_TRUE(ok) << error;
        return ReadAll(dir / kHtmlReportPage);
    };
    const std::string whole = written({});
    EXPECT_EQ(BlockOf(whole), HtmlReportDataBlock(json));
    std::vector<std::size_t> everyByte;
    // Cuts run from 1 to size - 1: a text of four bytes is cut at 1, 2 and 3, giving four pieces
    // of one byte.
    for (std::size_t cut = 1; cut < json.size(); ++cut) {
        everyByte.push_back(cut);
    }
    EXPECT_EQ(written(everyByte), whole) << "one byte a piece";
    // Each cut writes and reads a whole page, so only short texts are tried at every offset. Cuts
    // at 0 and at the size cover an empty first and last piece.
    if (json.size() < 200) {
        for (std::size_t cut = 0; cut <= json.size(); ++cut) {
            EXPECT_EQ(written({cut}), whole) << "cut at " << cut;
        }
    }
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, DataBlock,
    ::testing::Values(
        DocumentText{"QuotesAndBackslashes", R"({"call": "F1\"AAA\\", "x": "\"); alert(1); (\""})"},
        DocumentText{"EndOfBlockInAText",
                     R"({"call": "</script><script>window.injected = 1</script>", "c": "<!--"})"},
        DocumentText{"EscapedLessThan", R"({"a": "\\u003c", "b": "\u003c/SCRIPT"})"},
        DocumentText{"LineAndParagraphSeparators",
                     "{\"a\": \"x\xE2\x80\xA8y\xE2\x80\xA9z\xE2\x80\xAA\"}"},
        DocumentText{"MarkupAndAccents", "{\"call\": \"</ScRiPt ><b>é€\", \"n\": \"\\u00e9\"}"},
        DocumentText{"Malformed", "{\"bands\": [<"}, DocumentText{"Empty", ""},
        // '<' astride the places where the writer hands its text over in pieces.
        DocumentText{"LargerThanAPiece",
                     [] {
                         std::string text = "[";
                         // Each entry is 19 bytes, about 5.7 MB in all. As 19 is odd, the '<'
                         // falls at shifting places against boundaries that are a power of two
                         // apart.
                         for (int i = 0; i < 300'000; ++i) {
                             text += "\"a<\\\"\xE2\x80\xA8</script>\",";
                         }
                         // The final 1 follows the last entry's comma and keeps the array valid
                         // JSON, so this text takes the branch that compares documents.
                         return text + "1]";
                     }()}),
    [](const auto& param) { return std::string(param.param.name); });

} // namespace
} // namespace torvix
