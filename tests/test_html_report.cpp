// SPDX-License-Identifier: GPL-3.0-or-later
// The contest's HTML report as written to disk: its files and only those, links at their names
// replaced and never followed, the failures in French, and data.js giving back the document.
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

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

std::set<std::string> Names(const fs::path& dir) {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

std::set<std::string> ReportNames() {
    std::set<std::string> names{std::string(kHtmlReportData)};
    for (const EmbeddedFile& file : HtmlReportFiles()) {
        names.insert(std::string(file.name));
    }
    return names;
}

// The document data.js holds: its string literal read back as JSON reads a string.
std::string DocumentOf(const std::string& script) {
    const std::string open = "window.torvixContest = JSON.parse(\"";
    const std::size_t start = script.find(open);
    const std::size_t end = script.rfind("\");");
    if (start == std::string::npos || end == std::string::npos || end < start + open.size()) {
        ADD_FAILURE() << "no JSON.parse call in " << script.substr(0, 200);
        return {};
    }
    const std::string literal = script.substr(start + open.size(), end - start - open.size());
    return nlohmann::json::parse("\"" + literal + "\"").get<std::string>();
}

class HtmlReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/torvix-html-report-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        fs::permissions(root_, fs::perms(0755));
    }
    void TearDown() override {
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
    for (const EmbeddedFile& file : HtmlReportFiles()) {
        EXPECT_EQ(ReadAll(dir / file.name), file.bytes) << file.name;
    }
    EXPECT_EQ(DocumentOf(ReadAll(dir / kHtmlReportData)), json);
    EXPECT_NE(ReadAll(dir / "index.html").find("script-src 'self'"), std::string::npos);

    // A second run over the first replaces its files, the other file still untouched.
    ASSERT_TRUE(WriteHtmlReport(dir.string(), "{\"bands\": []}", error)) << error;
    EXPECT_EQ(Names(dir), expected);
    EXPECT_EQ(DocumentOf(ReadAll(dir / kHtmlReportData)), "{\"bands\": []}");
    EXPECT_EQ(ReadAll(dir / "notes.txt"), "à garder");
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
    if (!c.dangling) {
        WriteAll(target, "ne pas toucher");
    }
    fs::create_symlink(target, dir / c.name);

    std::string error;
    ASSERT_TRUE(WriteHtmlReport(dir.string(), "{\"rules\": {}}", error)) << error;

    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / c.name))) << c.name;
    if (c.dangling) {
        EXPECT_FALSE(fs::exists(fs::symlink_status(target))) << "the link's target was made";
    } else {
        EXPECT_EQ(ReadAll(target), "ne pas toucher");
    }
    EXPECT_EQ(Names(dir), ReportNames());
}

INSTANTIATE_TEST_SUITE_P(Names, LinkAtReportName,
                         ::testing::Values(PlantedLink{"data.js", false},
                                           PlantedLink{"data.js", true},
                                           PlantedLink{"index.html", false}),
                         [](const auto& param) {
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

    // A folder stands at data.js's name: the other files are written, data.js's temporary file
    // is removed, the folder stays.
    const fs::path dir = root_ / "rapport";
    fs::create_directories(dir / "data.js");
    WriteAll(dir / "data.js" / "dedans.txt", "y");
    error.clear();
    EXPECT_FALSE(WriteHtmlReport(dir.string(), "{}", error));
    EXPECT_NE(error.find("« " + (dir / "data.js").string() + " »"), std::string::npos) << error;
    EXPECT_EQ(Names(dir), ReportNames());
    EXPECT_EQ(ReadAll(dir / "data.js" / "dedans.txt"), "y");
}

TEST_F(HtmlReportTest, AnUnwritableFolderGivesAFrenchErrorNamingIt) {
    const fs::path dir = root_ / "protege";
    fs::create_directories(dir);
    fs::permissions(dir, fs::perms(0555));
    const bool root = ::geteuid() == 0;
    const passwd* nobody = root ? ::getpwnam("nobody") : nullptr;
    if (root && nobody == nullptr) {
        GTEST_SKIP() << "running as root, and there is no user 'nobody' to write as";
    }
    // The write runs in a child, as 'nobody' when the tests run as root, who may write anywhere.
    int channel[2];
    ASSERT_EQ(::pipe(channel), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(channel[0]);
        if (root && (::setgroups(0, nullptr) != 0 ||
                     ::setresgid(nobody->pw_gid, nobody->pw_gid, nobody->pw_gid) != 0 ||
                     ::setresuid(nobody->pw_uid, nobody->pw_uid, nobody->pw_uid) != 0)) {
            ::_exit(3);
        }
        std::string error;
        const bool written = WriteHtmlReport(dir.string(), "{}", error);
        const std::string message = (written ? "1" : "0") + error;
        const bool sent = ::write(channel[1], message.data(), message.size()) ==
                          static_cast<ssize_t>(message.size());
        ::_exit(sent ? 0 : 4);
    }
    ::close(channel[1]);
    std::string message;
    char buffer[512];
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;) {
        message.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(channel[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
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

class DataScript : public ::testing::TestWithParam<DocumentText> {};

// The page reads the document back from the script's string whatever it holds, and nothing in
// it ends the string or the line early.
TEST_P(DataScript, HoldsTheDocumentAsOneStringOnOneLine) {
    const std::string& json = GetParam().json;
    const std::string script = HtmlReportDataScript(json);
    EXPECT_EQ(DocumentOf(script), json);
    const std::string call = script.substr(script.find("JSON.parse"));
    EXPECT_EQ(call.find('\n'), call.size() - 1) << "a line end inside the string";
    EXPECT_EQ(call.find('\r'), std::string::npos);
    EXPECT_EQ(call.find("\xE2\x80\xA8"), std::string::npos);
    EXPECT_EQ(call.find("\xE2\x80\xA9"), std::string::npos);
}

// The document handed over in pieces, cut anywhere (inside an escape, inside a line separator,
// inside another character of the same first byte), gives data.js as the whole document does.
TEST_P(DataScript, IsTheSameWhenTheDocumentComesInPieces) {
    const std::string& json = GetParam().json;
    const std::string whole = HtmlReportDataScript(json);
    char pattern[] = "/tmp/torvix-html-pieces-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path dir = pattern;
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
                sink(std::string_view(json).substr(from));
            },
            error);
        EXPECT_TRUE(ok) << error;
        return ReadAll(dir / kHtmlReportData);
    };
    std::vector<std::size_t> everyByte;
    for (std::size_t cut = 1; cut < json.size(); ++cut) {
        everyByte.push_back(cut);
    }
    EXPECT_EQ(written(everyByte), whole) << "one byte a piece";
    if (json.size() < 200) {
        for (std::size_t cut = 0; cut <= json.size(); ++cut) {
            EXPECT_EQ(written({cut}), whole) << "cut at " << cut;
        }
    }
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, DataScript,
    ::testing::Values(
        DocumentText{"QuotesAndBackslashes", R"({"call": "F1\"AAA\\", "x": "\"); alert(1); (\""})"},
        DocumentText{"ControlBytes", std::string("{\"a\": \"\x01\",\n\t\"b\": 1\r}\x7f")},
        DocumentText{"LineAndParagraphSeparators",
                     "{\"a\": \"x\xE2\x80\xA8y\xE2\x80\xA9z\xE2\x80\xAA\"}"},
        DocumentText{"MarkupAndAccents", "{\"call\": \"</script><b>é€\", \"n\": \"\\u00e9\"}"},
        DocumentText{"Empty", ""},
        // Escapes astride the places where the writer hands its text over in pieces.
        DocumentText{"LargerThanAPiece",
                     [] {
                         std::string text;
                         for (int i = 0; i < 300'000; ++i) {
                             text += "a\"\xE2\x80\xA8\\\n";
                         }
                         return text;
                     }()}),
    [](const auto& param) { return std::string(param.param.name); });

} // namespace
} // namespace torvix
