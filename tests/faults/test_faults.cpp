// SPDX-License-Identifier: GPL-3.0-or-later
// Injected input/output faults and files that are not logs: every load ends with its box and the
// panels of an empty QSO section, and nothing of the log loaded before it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "faults/ChildRun.h"
#include "faults/FaultLogs.h"
#include "faults/FaultyFiles.h"
#include "faults/TempDir.h"
#include "fuzz/FuzzCheck.h"
#include "load/LoadLog.h"

namespace torvix {
namespace {

using Lines = std::vector<std::string>;
using testing::FaultyFiles;
using testing::MakeLog;
using testing::QsoLineStart;
using testing::RunInChild;
using testing::TempDir;

constexpr auto kGuard = std::chrono::seconds(30); // only there to stop a load that hangs

void WriteFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

// The earlier log every test loads first: its call and its locators must never show again.
constexpr std::string_view kEarlierCall = "F6PRV";
const Lines kEarlierLocators{"JN18AB", "JN18DQ", "JO20XA"};

void ExpectNothingOfTheEarlierLog(const LoadResult& r) {
    for (const std::string& line : r.panels.info) {
        EXPECT_EQ(line.find(kEarlierCall), std::string::npos) << line;
    }
}

// What mends 2, 4 and 5 leave: the box of `kind`, the 24 summary lines ending with a count of 0,
// no locator, and the square panel of an empty QSO section.
void ExpectEmptySection(const LoadResult& r, LoadErrorKind kind) {
    ASSERT_TRUE(r.error.has_value());
    EXPECT_EQ(LoadErrorKindName(r.error->kind), LoadErrorKindName(kind));
    if (kind == LoadErrorKind::Io) {
        EXPECT_EQ(r.error->message, "Erreur d'E-S fichier.");
    }
    ASSERT_EQ(r.panels.info.size(), 24U);
    EXPECT_EQ(r.panels.info.back(), "Nombre de Contact : 0");
    EXPECT_EQ(r.panels.locators, Lines{});
    EXPECT_EQ(r.panels.squares, (Lines{"", "Total : 0"}));
    ExpectNothingOfTheEarlierLog(r);
}

void ExpectValidUtf8(const LoadResult& r) {
    for (const Lines* panel : {&r.panels.info, &r.panels.locators, &r.panels.squares}) {
        for (const std::string& line : *panel) {
            EXPECT_TRUE(fuzz::IsValidUtf8(line)) << line;
        }
    }
}

class FaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        earlierPath_ = dir_.File("precedent.edi");
        WriteFile(earlierPath_, MakeLog(kEarlierCall, 4));
        const LoadResult earlier = LoadLog(data_, earlierPath_);
        ASSERT_FALSE(earlier.error.has_value());
        ASSERT_EQ(earlier.panels.locators, kEarlierLocators);
    }

    LoadResult Load(const std::string& path, const FileOpener& files = SystemFiles()) {
        LoadOptions options;
        options.files = &files;
        return LoadLog(data_, path, options);
    }

    TempDir dir_;
    std::string earlierPath_;
    ProgramData data_;
};

// ---- A read that fails part-way ---------------------------------------------------------------

struct ReadFault {
    const char* name;
    std::function<std::size_t(const std::string& log)> offset; // bytes handed out before it fails
};

void PrintTo(const ReadFault& fault, std::ostream* os) {
    *os << fault.name;
}

// Which opens the failure hits: the medium fails for both, or only once the header is read.
enum class FaultScope { EveryOpen, QsoSectionOpen };

void PrintTo(FaultScope scope, std::ostream* os) {
    *os << (scope == FaultScope::EveryOpen ? "EveryOpen" : "QsoSectionOpen");
}

class FailingRead : public FaultTest,
                    public ::testing::WithParamInterface<std::tuple<ReadFault, FaultScope>> {
protected:
    static constexpr int kQsos = 3000; // several buffers of QSO lines before the middle one
};

TEST_P(FailingRead, EndsWithTheIoBoxAndAnEmptySection) {
    const auto& [fault, scope] = GetParam();
    const std::string log = MakeLog("F6ABC", kQsos);
    const std::string path = dir_.File("journal.edi");
    WriteFile(path, log);

    FaultyFiles files;
    files.FailReadsAt(fault.offset(log), scope == FaultScope::EveryOpen ? 0 : 2);
    const LoadResult r = Load(path, files);

    EXPECT_EQ(files.OpenCount(), 2);
    ExpectEmptySection(r, LoadErrorKind::Io);
    ASSERT_EQ(r.panels.info.size(), 24U);
    EXPECT_EQ(r.panels.info[0], path);
    if (scope == FaultScope::QsoSectionOpen) {
        EXPECT_EQ(r.panels.info[4], "Call : F6ABC"); // the header was read whole before
    }
    // The next good load is whole again.
    const LoadResult next = Load(earlierPath_);
    EXPECT_FALSE(next.error.has_value());
    EXPECT_EQ(next.panels.locators, kEarlierLocators);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FailingRead,
    ::testing::Combine(
        ::testing::Values(
            ReadFault{"AtTheFirstByte", [](const std::string&) { return std::size_t{0}; }},
            ReadFault{"InTheFirstLine", [](const std::string&) { return std::size_t{5}; }},
            ReadFault{"InTheSectionLine",
                      [](const std::string& log) { return log.find("[QSORecords") + 6; }},
            ReadFault{"InTheMiddleOfTheQsoLines",
                      [](const std::string& log) { return QsoLineStart(log, 1500) + 20; }}),
        ::testing::Values(FaultScope::EveryOpen, FaultScope::QsoSectionOpen)),
    [](const ::testing::TestParamInfo<std::tuple<ReadFault, FaultScope>>& p) {
        return std::string(std::get<0>(p.param).name) +
               (std::get<1>(p.param) == FaultScope::EveryOpen ? "_EveryOpen" : "_QsoSectionOpen");
    });

// The header is read through one open and the QSO section through a second one; the file can go
// in between.
TEST_F(FaultTest, FileRemovedBetweenHeaderAndQsoSection) {
    const std::string path = dir_.File("journal.edi");
    WriteFile(path, MakeLog("F6ABC", 20));
    FaultyFiles files;
    files.BeforeOpen(2, [](const std::string& p) { ASSERT_TRUE(std::filesystem::remove(p)); });

    const LoadResult r = Load(path, files);
    EXPECT_EQ(files.OpenCount(), 2);
    ExpectEmptySection(r, LoadErrorKind::Io);
    ASSERT_EQ(r.panels.info.size(), 24U);
    EXPECT_EQ(r.panels.info[4], "Call : F6ABC");
}

// A count that does not convert shows in the application's standard error box with its text; a
// text longer than 255 bytes shows cut, or a section line followed by megabytes without a line
// end would give a box that takes minutes to lay out.
struct CountText {
    const char* name;
    std::size_t tail; // bytes after "[QSORecords;1]", on the same line
    std::string shown;
};

void PrintTo(const CountText& c, std::ostream* os) {
    *os << c.name;
}

class LongCountText : public FaultTest, public ::testing::WithParamInterface<CountText> {};

TEST_P(LongCountText, ShowsAtMost255BytesOfIt) {
    const CountText& c = GetParam();
    const std::string path = dir_.File("compte.edi");
    {
        std::ofstream out(path, std::ios::binary);
        out << "[REG1TEST;1]\r\nPCall=F6ABC\r\n[QSORecords;1]";
        const std::string chunk(1 << 20, 'A');
        for (std::size_t left = c.tail; left > 0; left -= std::min(left, chunk.size())) {
            out.write(chunk.data(), static_cast<std::streamsize>(std::min(left, chunk.size())));
        }
    }
    const LoadResult r = Load(path);
    ASSERT_TRUE(r.error.has_value());
    EXPECT_EQ(r.error->kind, LoadErrorKind::Conversion);
    EXPECT_EQ(r.error->message, "'" + c.shown + "' n'est pas une valeur entière correcte.");
    EXPECT_EQ(r.panels.info, (Lines{path, ""}));
    EXPECT_EQ(r.panels.locators, Lines{});
    EXPECT_EQ(r.panels.squares, Lines{});
}

INSTANTIATE_TEST_SUITE_P(
    Faults, LongCountText,
    ::testing::Values(CountText{"Of255Bytes", 254, "1" + std::string(254, 'A')},
                      CountText{"Of256Bytes", 255, "1" + std::string(254, 'A') + "…"},
                      CountText{"OfAHundredMegabytes", 100U << 20,
                                "1" + std::string(254, 'A') + "…"}),
    [](const ::testing::TestParamInfo<CountText>& p) { return std::string(p.param.name); });

// ---- Files that are not logs, and logs with odd bytes -------------------------------------------

struct OddFile {
    const char* name;
    std::function<std::string(const TempDir&)> make; // makes the file, gives its path
    std::optional<LoadErrorKind> error;              // none: the load succeeds
    std::function<void(const LoadResult&)> check = {};
};

void PrintTo(const OddFile& c, std::ostream* os) {
    *os << c.name;
}

class OddFileLoad : public FaultTest, public ::testing::WithParamInterface<OddFile> {};

// Each load runs in a child under a time limit: opening a pipe or a device must not block, and
// reading one must not go on forever.
TEST_P(OddFileLoad, EndsWithTheRightBoxAndPanels) {
    const OddFile& c = GetParam();
    const std::string path = c.make(dir_);
    const auto outcome = RunInChild([&] { return std::vector<LoadResult>{Load(path)}; }, kGuard);
    ASSERT_TRUE(outcome.finished) << outcome.failure;
    ASSERT_EQ(outcome.results.size(), 1U);
    const LoadResult& r = outcome.results[0];

    ExpectValidUtf8(r);
    if (c.error) {
        ExpectEmptySection(r, *c.error);
    } else {
        EXPECT_FALSE(r.error.has_value()) << r.error->message;
        ASSERT_EQ(r.panels.info.size(), 24U);
    }
    if (c.check) {
        c.check(r);
    }
}

std::string MakeFile(const TempDir& dir, std::string_view bytes) {
    const std::string path = dir.File("journal.edi");
    WriteFile(path, bytes);
    return path;
}

std::string MakeLongLine(const TempDir& dir) {
    const std::string path = dir.File("ligne.edi");
    std::ofstream out(path, std::ios::binary);
    const std::string chunk(1 << 20, 'A');
    for (int k = 0; k < 100; ++k) {
        out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    }
    EXPECT_TRUE(out.good());
    return path;
}

std::string MakePipe(const TempDir& dir) {
    const std::string path = dir.File("tube.edi");
    EXPECT_EQ(::mkfifo(path.c_str(), 0644), 0);
    return path;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, OddFileLoad,
    ::testing::Values(
        OddFile{"Directory", [](const TempDir& d) { return d.path().string(); }, LoadErrorKind::Io},
        OddFile{"NamedPipeWithoutWriter", MakePipe, LoadErrorKind::Io},
        OddFile{"DevNull", [](const TempDir&) { return std::string("/dev/null"); },
                LoadErrorKind::Io},
        OddFile{"DevZero", [](const TempDir&) { return std::string("/dev/zero"); },
                LoadErrorKind::Io},
        OddFile{"EmptyFile", [](const TempDir& d) { return MakeFile(d, ""); },
                LoadErrorKind::NoSection},
        OddFile{"HundredMegabytesWithoutLineEnd", MakeLongLine, LoadErrorKind::NoSection},
        OddFile{"OnlyNulBytes",
                [](const TempDir& d) { return MakeFile(d, std::string(70000, '\0')); },
                LoadErrorKind::NoSection},
        // NUL bytes inside a log: a header value ends at one (as the profile lookup reads C
        // strings); in a QSO line it is an ordinary byte of its field.
        OddFile{"LogWithNulBytes",
                [](const TempDir& d) {
                    std::string log = MakeLog(std::string("F6NUL\0XX", 8), 5,
                                              std::string("PAdr1=\0hidden\r\n", 15));
                    log.replace(log.find("F0ABC"), 5, std::string("F0\0BC", 5));
                    return MakeFile(d, log);
                },
                std::nullopt,
                [](const LoadResult& r) {
                    EXPECT_EQ(r.panels.info[4], "Call : F6NUL");
                    EXPECT_EQ(r.panels.info[6], "Lieu   :  ");
                    EXPECT_EQ(r.panels.info.back(), "Nombre de Contact : 5");
                    EXPECT_EQ(r.panels.locators, (Lines{"IO80WR", "JN18AB", "JN18DQ", "JO20XA"}));
                }},
        // Bytes that are not UTF-8 show as Windows-1252, line by line.
        OddFile{"LogWithInvalidUtf8",
                [](const TempDir& d) {
                    std::string log = MakeLog("F6ABC", 5,
                                              "PAdr1=Orl\xE9"
                                              "ans\r\nPAdr2=\xC3(\r\n");
                    log.replace(log.find("JO20XA"), 6, "JN18\xE9X");
                    return MakeFile(d, log);
                },
                std::nullopt,
                [](const LoadResult& r) {
                    EXPECT_EQ(r.panels.info[6], "Lieu   : Orléans Ã(");
                    EXPECT_EQ(r.panels.locators, (Lines{"IO80WR", "JN18AB", "JN18DQ", "JN18éX"}));
                    EXPECT_EQ(r.panels.squares, (Lines{"1 x IO80W", "3 x JN18A", "", "Total : 2"}));
                }}),
    [](const ::testing::TestParamInfo<OddFile>& p) { return std::string(p.param.name); });

// Read permission is what refuses the file: a readable log in the same folder loads, as the same
// user. Root reads everything, so as root the loads run as 'nobody'.
TEST_F(FaultTest, FileWithoutReadPermission) {
    std::filesystem::permissions(dir_.path(), std::filesystem::perms(0755));
    const std::string readable = dir_.File("lisible.edi");
    const std::string locked = dir_.File("interdit.edi");
    WriteFile(readable, MakeLog("F6ABC", 3));
    WriteFile(locked, MakeLog("F6ABC", 3));
    ASSERT_EQ(::chmod(readable.c_str(), 0644), 0);
    ASSERT_EQ(::chmod(locked.c_str(), 0000), 0);

    const bool root = ::geteuid() == 0;
    const passwd* nobody = root ? ::getpwnam("nobody") : nullptr;
    if (root && nobody == nullptr) {
        GTEST_SKIP() << "running as root, and there is no user 'nobody' to run the loads as";
    }
    if (!root && ::access(locked.c_str(), R_OK) == 0) {
        GTEST_SKIP() << "this user can read files without read permission";
    }
    const uid_t uid = root ? nobody->pw_uid : 0;
    const gid_t gid = root ? nobody->pw_gid : 0;

    const auto outcome = RunInChild(
        [&] {
            if (root && (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 ||
                         ::setresuid(uid, uid, uid) != 0)) {
                throw std::runtime_error("cannot become 'nobody'");
            }
            return std::vector<LoadResult>{Load(readable), Load(locked)};
        },
        kGuard);
    ASSERT_TRUE(outcome.finished) << outcome.failure;
    ASSERT_EQ(outcome.results.size(), 2U);
    ASSERT_FALSE(outcome.results[0].error.has_value())
        << "the user cannot read even the readable log (is the temporary folder private?)";
    EXPECT_EQ(outcome.results[0].panels.info.back(), "Nombre de Contact : 3");
    ExpectEmptySection(outcome.results[1], LoadErrorKind::Io);
}

} // namespace
} // namespace torvix
