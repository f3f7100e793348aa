// SPDX-License-Identifier: GPL-3.0-or-later
// A contest as input: the folders walked (letter case, subfolders, links, loops), the logs read and
// grouped, resubmissions resolved, each file left out reported; and the rules files, shipped and
// broken.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "check/ContestRules.h"
#include "check/FieldReading.h"
#include "contest/ContestInput.h"
#include "faults/TempDir.h"
#include "support/CaseName.h"
#include "support/MemoryFiles.h"

namespace torvix {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// The single source of options for these tests: defaults as the reader defines them. A test that
// needs a limit or a set of rules takes this result and changes its own copy, as the walk test
// does with maxFiles and the grouping test with rules, so nothing carries over from one test to
// the next.
ContestReadOptions Options() {
    ContestReadOptions options;
    return options;
}

// The text of an EDI log, with defaults that give a well-formed log of one QSO, so a test sets
// only the field it is about. Values go into the text as they are, with no check, which lets a
// test write an empty PCall or a band that does not exist. Two untouched LogText give
// byte-identical logs of the same station, band and date, which the reader takes as a
// resubmission.
struct LogText {
    std::string call = "F1AAA";
    std::string band = "144 MHz";
    std::string section = "SINGLE";
    std::string tdate = "20260502;20260503";
    std::string locator = "JN18AA";
    std::string moreHeader; // lines after PSect, each ending in CR LF
    // The QSO's date, 260502, is the first day of the default TDate. A test that moves tdate moves
    // this line too unless the mismatch is its point, since the contest's date is drawn from the
    // QSOs.
    std::vector<std::string> qsos = {"260502;1400;DL0XX;1;59;001;59;001;;JO40AA;600;;N;N;"};

    // Builds the header, the empty remarks section and the QSO records in that order, with CR LF
    // line ends. The count in [QSORecords;n] is the number of elements in qsos, not of records: an
    // empty element gives a blank line and one holding a line feed gives two records, so the
    // declared count can differ on purpose. moreHeader must end in CR LF, or [Remarks] would be
    // glued to its last line.
    std::string Text() const {
        std::string out = "[REG1TEST;1]\r\nTName=Essai\r\nTDate=" + tdate + "\r\nPCall=" + call +
                          "\r\nPWWLo=" + locator + "\r\nPBand=" + band + "\r\nPSect=" + section +
                          "\r\n" + moreHeader + "[Remarks]\r\n[QSORecords;" +
                          std::to_string(qsos.size()) + "]\r\n";
        for (const std::string& qso : qsos) {
            out += qso + "\r\n";
        }
        return out;
    }
};

LogText Call(std::string call) {
    LogText log;
    log.call = std::move(call);
    return log;
}

// Creates the missing parent folders, then writes the bytes unchanged; binary mode is what keeps
// CR LF and NUL bytes as given. The stream is a temporary, so it is flushed and closed at the end
// of the statement and the file is complete before a test goes on to read it or change its
// permissions. An existing file is replaced.
void Write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Keeps the order of input.logs, so comparing the result with a list checks the sorting by call as
// well as which logs were kept.
std::vector<std::string> Calls(const ContestInput& input) {
    std::vector<std::string> calls;
    for (const ContestLog& log : input.logs) {
        calls.push_back(log.call);
    }
    return calls;
}

// Finds the first note whose path is exactly this string, so the caller must spell the path as the
// reader reports it. Returns null when there is none, which some tests expect. The pointer goes
// into input.notes and is valid only while that input lives unchanged.
const InputNote* NoteFor(const ContestInput& input, const std::string& path) {
    for (const InputNote& note : input.notes) {
        if (note.path == path) {
            return &note;
        }
    }
    return nullptr;
}

// Flattens the result to text, one line for each log, note and group. It serves as the message of
// failed expectations, and as the compared value itself in the grouping order test and the thread
// test, so a change of its format must be carried into their expected strings. Numbers on a group
// line are indices into input.logs.
std::string Describe(const ContestInput& input) {
    std::string out;
    for (const ContestLog& log : input.logs) {
        out += "log " + log.path + " " + log.call + " " + log.band + " " + log.date + "\n";
    }
    for (const InputNote& note : input.notes) {
        // The kind is printed as its number, because the enumeration has no text here. The thread
        // test looks for "note 4 ", so moving the enumerators of InputNote::Kind changes what it
        // finds.
        out += "note " + std::to_string(static_cast<int>(note.kind)) + " " + note.path + " " +
               note.reason + " kept=" + note.kept + "\n";
    }
    for (const BandGroup& group : input.groups) {
        out += "group " + group.band + " " + group.date;
        for (const std::size_t i : group.logs) {
            out += " " + std::to_string(i);
        }
        out += "\n";
    }
    return out;
}

// The three files that must be left out, notes.txt, f5ccc.edi.bak and edi, hold valid logs of
// F5CCC. Only their names can exclude them, and F5CCC among the calls would show that one got in.
TEST(ContestFolders, EveryEdiOfAnyCaseInEverySubfolderAndOnlyThose) {
    TempDir dir;
    Write(dir.path() / "f1aaa.edi", Call("F1AAA").Text());
    Write(dir.path() / "DL0XX.EDI", Call("DL0XX").Text());
    Write(dir.path() / "sub" / "OK1ZZZ.Edi", Call("OK1ZZZ").Text());
    Write(dir.path() / "sub" / "deeper" / "f6bbb.eDi", Call("F6BBB").Text());
    Write(dir.path() / "notes.txt", Call("F5CCC").Text());
    Write(dir.path() / "f5ccc.edi.bak", Call("F5CCC").Text());
    // A name that is the bare word without a dot: it has no .edi extension and must not match.
    Write(dir.path() / "edi", Call("F5CCC").Text());
    const ContestInput input = ReadContest({dir.path().string()}, Options());
    // The order is that of the calls, not of the folders: F6BBB comes from the deepest folder, yet
    // stands before OK1ZZZ.
    EXPECT_EQ(Calls(input), (std::vector<std::string>{"DL0XX", "F1AAA", "F6BBB", "OK1ZZZ"}))
        << Describe(input);
    // Files of another extension are passed over in silence; a note is for an entry that looked
    // like part of the contest and could not be used.
    EXPECT_TRUE(input.notes.empty()) << Describe(input);
    for (const ContestLog& log : input.logs) {
        EXPECT_TRUE(fs::path(log.path).is_absolute()) << log.path;
        EXPECT_EQ(log.checked.qsoLines, 1U) << log.path;
    }
}

// The extension filter belongs to the folder walk. log.txt would be skipped inside a folder, but a
// path given explicitly is read. The second argument is a folder, so this also shows files and
// folders mixed in one call.
TEST(ContestFolders, AFileNamedDirectlyIsReadWhateverItsName) {
    TempDir dir;
    Write(dir.path() / "log.txt", Call("F1AAA").Text());
    Write(dir.path() / "other" / "DL0XX.edi", Call("DL0XX").Text());
    const ContestInput input =
        ReadContest({dir.File("log.txt"), (dir.path() / "other").string()}, Options());
    EXPECT_EQ(Calls(input), (std::vector<std::string>{"DL0XX", "F1AAA"})) << Describe(input);
}

TEST(ContestFolders, AFolderNamedTwiceIsReadOnce) {
    TempDir dir;
    Write(dir.path() / "F1AAA.edi", Call("F1AAA").Text());
    // The second path is the same folder spelled with "/./" at the end. The strings differ, so
    // comparing the paths as text would not be enough to see that the folder was already walked.
    // The repeat costs one Loop note and no second copy of the log.
    const ContestInput input =
        ReadContest({dir.path().string(), (dir.path() / "." / "").string()}, Options());
    EXPECT_EQ(Calls(input), std::vector<std::string>{"F1AAA"}) << Describe(input);
    ASSERT_EQ(input.notes.size(), 1U) << Describe(input);
    EXPECT_EQ(input.notes[0].kind, InputNote::Kind::Loop);
}

// A link planted in a contest folder walks no further than the folders given: a link to a folder
// outside them (a log there, as "/" would hold) is reported and skipped, one into another folder
// given is followed. Too many files stop the walk, and nothing is read.
TEST(ContestFolders, LinksToFoldersAreFollowedOnlyInsideTheFoldersGiven) {
    // The folder autres is reached in two ways, by its own name and through the link vers-autres,
    // and its log must appear once. The folder dehors is reached only through racine and is not
    // among the arguments, so OK1ZZZ must not appear.
    TempDir dir;
    const fs::path given = dir.path() / "concours", more = dir.path() / "autres",
                   outside = dir.path() / "dehors";
    Write(given / "F1AAA.edi", Call("F1AAA").Text());
    Write(more / "DL0XX.edi", Call("DL0XX").Text());
    Write(outside / "OK1ZZZ.edi", Call("OK1ZZZ").Text());
    fs::create_directory_symlink(outside, given / "racine");
    fs::create_directory_symlink(more, given / "vers-autres");
    const ContestInput input = ReadContest({given.string(), more.string()}, Options());
    EXPECT_EQ(Calls(input), (std::vector<std::string>{"DL0XX", "F1AAA"})) << Describe(input);
    const InputNote* note = NoteFor(input, (given / "racine").string());
    // Stops the test here when the note is missing, since the next lines dereference the pointer.
    ASSERT_NE(note, nullptr) << Describe(input);
    EXPECT_EQ(note->kind, InputNote::Kind::Unreadable);
    // The reason names the folder the link leads to, not only the link, so the user can see where
    // it pointed and give that folder explicitly if it belongs to the contest.
    EXPECT_NE(note->reason.find("hors des dossiers donnés (" + outside.string() + ")"),
              std::string::npos)
        << note->reason;
    EXPECT_EQ(NoteFor(input, (given / "vers-autres").string()), nullptr) << Describe(input);
    for (const ContestLog& log : input.logs) {
        EXPECT_EQ(log.path.find(outside.string()), std::string::npos) << log.path;
    }

    ContestReadOptions bounded = Options();
    // The two folders given hold two logs. A limit of 1 is exceeded and the result is empty, not a
    // first part of the contest; a limit of 2 is met exactly and passes, so the limit is
    // inclusive. The log behind racine does not count towards it, or 2 would be exceeded as well.
    bounded.maxFiles = 1;
    const ContestInput tooMany = ReadContest({given.string(), more.string()}, bounded);
    EXPECT_TRUE(tooMany.tooManyFiles);
    EXPECT_TRUE(tooMany.logs.empty());
    bounded.maxFiles = 2;
    EXPECT_FALSE(ReadContest({given.string(), more.string()}, bounded).tooManyFiles);
}

// A folder holding bad entries beside one good log: each bad one reported by name and reason,
// the good one read.
struct BadEntry {
    std::string name;
    std::function<void(const fs::path&)> make; // makes the entry (and what it needs) in the folder
    std::string noted;                         // the entry's path in the folder
    InputNote::Kind kind;
    // A fragment to be found anywhere in the note's reason, so the wording around it can change
    // without touching the table.
    std::string reasonPart;
    bool needsNonRoot = false; // permissions mean nothing to root
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// BadEntry. Without it, a failure would print the parameter as raw bytes.
void PrintTo(const BadEntry& entry, std::ostream* os) {
    *os << entry.name;
}

class BadEntries : public ::testing::TestWithParam<BadEntry> {};

// The good log sits in its own subfolder, so a bad entry beside it must stop neither the walk nor
// the descent into other folders. The order is fixed: make the entry, read, restore the
// permissions, and only then check, because a failed ASSERT leaves the function at once and would
// skip the restoring.
TEST_P(BadEntries, AreReportedByNameAndTheRestIsRead) {
    const BadEntry& entry = GetParam();
    // Root passes the permission checks, so the locked folder would be read and its DL0XX log
    // would be found. The case is skipped because it cannot occur for that user.
    if (entry.needsNonRoot && ::geteuid() == 0) {
        GTEST_SKIP() << "root reads files without permission";
    }
    TempDir dir;
    Write(dir.path() / "good" / "F1AAA.edi", Call("F1AAA").Text());
    entry.make(dir.path());
    const ContestInput input = ReadContest({dir.path().string()}, Options());
    // Given back its permissions, so that the folder can be removed.
    std::error_code ignored;
    // This runs for all the rows, not only for the locked folder. The call follows links, so it
    // cannot resolve the row where a link points to itself; the error_code overload keeps that
    // from throwing.
    fs::permissions(dir.path() / entry.noted, fs::perms::owner_all, fs::perm_options::add, ignored);
    EXPECT_EQ(Calls(input), std::vector<std::string>{"F1AAA"}) << Describe(input);
    const InputNote* note = NoteFor(input, (dir.path() / entry.noted).string());
    ASSERT_NE(note, nullptr) << Describe(input);
    EXPECT_EQ(note->kind, entry.kind) << Describe(input);
    EXPECT_NE(note->reason.find(entry.reasonPart), std::string::npos) << note->reason;
    // One bad entry gives one note: a loop met again or a folder listed twice would show here as
    // extra notes.
    EXPECT_EQ(input.notes.size(), 1U) << Describe(input);
}

// The rows cover a link back to the walked folder, a link to an ancestor from further down, a link
// that resolves to nothing but itself, and a folder without permissions. The first two are seen by
// recognising a folder already walked, the third by the failure to resolve the link, hence the two
// different reasons for the same kind.
INSTANTIATE_TEST_SUITE_P(
    ContestFolders, BadEntries,
    ::testing::Values(
        BadEntry{"LinkToItsOwnFolder",
                 [](const fs::path& d) { fs::create_directory_symlink(d, d / "loop"); }, "loop",
                 InputNote::Kind::Loop, "déjà parcouru"},
        BadEntry{"LinkToAnAncestorFromASubfolder",
                 [](const fs::path& d) {
                     // The link leads to sub, not to the folder given, so remembering only the
                     // starting folders would not stop the walk: sub/deeper/up/deeper/up and so
                     // on.
                     fs::create_directories(d / "sub" / "deeper");
                     fs::create_directory_symlink(d / "sub", d / "sub" / "deeper" / "up");
                 },
                 "sub/deeper/up", InputNote::Kind::Loop, "déjà parcouru"},
        BadEntry{"LinkToItself", [](const fs::path& d) { fs::create_symlink(d / "me", d / "me"); },
                 "me", InputNote::Kind::Loop, "boucle"},
        BadEntry{"UnreadableFolder",
                 [](const fs::path& d) {
                     // The log must be written before the permissions go, as nothing can be
                     // created in the folder afterwards. If the folder were read after all, DL0XX
                     // would appear among the calls.
                     Write(d / "locked" / "DL0XX.edi", Call("DL0XX").Text());
                     fs::permissions(d / "locked", fs::perms::none);
                 },
                 "locked", InputNote::Kind::Unreadable, "dossier illisible", true}),
    [](const auto& test) { return CaseName(test.param.name); });

// Entries whose name ends in ".edi" and that cannot be read as a log.
struct BadLog {
    // Unlike BadEntry there is no path field: the rows all create bad.edi directly in the folder,
    // and the test looks for the note under that name.
    std::string name;
    std::function<void(const fs::path&)> make; // makes "bad.edi" in the folder
    InputNote::Kind kind;
    std::string reasonPart;
    bool needsNonRoot = false;
};

void PrintTo(const BadLog& entry, std::ostream* os) {
    *os << entry.name;
}

class BadLogs : public ::testing::TestWithParam<BadLog> {};

// The good log lies in the same folder as bad.edi, so a failure on one file must not lose its
// neighbour. No permissions are restored here, because removing a file needs rights on its folder
// and not on the file itself.
TEST_P(BadLogs, AreReportedByNameAndTheRestIsRead) {
    const BadLog& entry = GetParam();
    if (entry.needsNonRoot && ::geteuid() == 0) {
        GTEST_SKIP() << "root reads files without permission";
    }
    TempDir dir;
    Write(dir.path() / "F1AAA.edi", Call("F1AAA").Text());
    entry.make(dir.path());
    const ContestInput input = ReadContest({dir.path().string()}, Options());
    EXPECT_EQ(Calls(input), std::vector<std::string>{"F1AAA"}) << Describe(input);
    const InputNote* note = NoteFor(input, (dir.path() / "bad.edi").string());
    ASSERT_NE(note, nullptr) << Describe(input);
    EXPECT_EQ(note->kind, entry.kind) << Describe(input);
    EXPECT_NE(note->reason.find(entry.reasonPart), std::string::npos) << note->reason;
    EXPECT_EQ(input.notes.size(), 1U) << Describe(input);
}

// The reasons run from content to access: text that is not EDI, EDI without a usable call or band,
// then links and special files, then reads that fail. LinkToALogAlreadyRead is last: it points to
// a valid log, but one already read under its own name, so it is reported as a Loop and not as a
// resubmission with the same content.
INSTANTIATE_TEST_SUITE_P(
    ContestFolders, BadLogs,
    ::testing::Values(
        BadLog{"Text", [](const fs::path& d) { Write(d / "bad.edi", "Bonjour\r\n"); },
               InputNote::Kind::NotEdi, "pas un journal EDI"},
        BadLog{"Empty", [](const fs::path& d) { Write(d / "bad.edi", ""); },
               InputNote::Kind::NotEdi, "pas un journal EDI"},
        BadLog{"Binary",
               [](const fs::path& d) {
                   // The literal is split after \x7f because a hexadecimal escape takes as many
                   // hex digits as follow, and the E of ELF is one. The explicit length of 7 keeps
                   // the two NUL bytes; built from the pointer alone, the string would end after 4
                   // bytes.
                   Write(d / "bad.edi", std::string("\x7f"
                                                    "ELF\0\0\x01",
                                                    7));
               },
               InputNote::Kind::NotEdi, "pas un journal EDI"},
        BadLog{"NoCall", [](const fs::path& d) { Write(d / "bad.edi", Call("").Text()); },
               InputNote::Kind::NotEdi, "PCall"},
        BadLog{"BandNotUnderstood",
               [](const fs::path& d) {
                   LogText log = Call("DL0XX");
                   // A value that is present but names no known band. The reason must quote it
                   // back, whereas the next row, with an empty PBand, must be told that the band
                   // is absent.
                   log.band = "77 MHz";
                   Write(d / "bad.edi", log.Text());
               },
               InputNote::Kind::NoBand, "« 77 MHz »"},
        BadLog{"NoBand",
               [](const fs::path& d) {
                   LogText log = Call("DL0XX");
                   // The line PBand= is still written, with nothing after the sign. An empty value
                   // is treated as a missing band, not as an unknown one.
                   log.band = "";
                   Write(d / "bad.edi", log.Text());
               },
               InputNote::Kind::NoBand, "absente"},
        BadLog{"DanglingLink",
               [](const fs::path& d) { fs::create_symlink(d / "gone.edi", d / "bad.edi"); },
               InputNote::Kind::Unreadable, "fichier absent"},
        BadLog{"SelfLink",
               [](const fs::path& d) { fs::create_symlink(d / "bad.edi", d / "bad.edi"); },
               InputNote::Kind::Loop, "boucle"},
        BadLog{"NamedPipe",
               [](const fs::path& d) { ASSERT_EQ(::mkfifo((d / "bad.edi").c_str(), 0600), 0); },
               InputNote::Kind::Unreadable, "pas un fichier ordinaire"},
        BadLog{"NoReadPermission",
               [](const fs::path& d) {
                   // Written first and locked afterwards, since the file could not be opened for
                   // writing once its permissions are gone.
                   Write(d / "bad.edi", Call("DL0XX").Text());
                   fs::permissions(d / "bad.edi", fs::perms::none);
               },
               InputNote::Kind::Unreadable, "lecture impossible", true},
        BadLog{"ReadFails", // even for root: reading this process's memory at 0 fails
               [](const fs::path& d) { fs::create_symlink("/proc/self/mem", d / "bad.edi"); },
               InputNote::Kind::Unreadable, "lecture impossible"},
        BadLog{"LinkToALogAlreadyRead",
               [](const fs::path& d) { fs::create_symlink(d / "F1AAA.edi", d / "bad.edi"); },
               InputNote::Kind::Loop, "autre chemin"}),
    [](const auto& test) { return CaseName(test.param.name); });

// The band as the log checker names it, from the ways logs write PBand.
struct BandCase {
    std::string pband, band;
};

class BandNames : public ::testing::TestWithParam<BandCase> {};

// Checks the name on the log and on its group, as the two are matched by this text. Logs that
// write the same band as 2m, 144 or 145 MHz fall into one group only because they all become "145
// MHz".
TEST_P(BandNames, AreTheCheckersNames) {
    MemoryFiles files;
    LogText log;
    log.band = GetParam().pband;
    files.Add("/c/a.edi", log.Text());
    const ContestInput input = ReadContestFiles({"/c/a.edi"}, files, Options());
    ASSERT_EQ(input.logs.size(), 1U) << Describe(input);
    EXPECT_EQ(input.logs[0].band, GetParam().band);
    ASSERT_EQ(input.groups.size(), 1U);
    EXPECT_EQ(input.groups[0].band, GetParam().band);
}

// The names follow the checker's own spelling, with a decimal comma: both 1296 MHz and 1.3 GHz
// become "1,3 GHz". A rules file's band is looked up by the same names.
INSTANTIATE_TEST_SUITE_P(
    ContestFolders, BandNames,
    ::testing::Values(BandCase{"2m", "145 MHz"}, BandCase{"144", "145 MHz"},
                      BandCase{"144 MHz", "145 MHz"}, BandCase{"145 MHz", "145 MHz"},
                      BandCase{"432 MHz", "435 MHz"}, BandCase{"70cm", "435 MHz"},
                      BandCase{"1296 MHz", "1,3 GHz"}, BandCase{"1.3 GHz", "1,3 GHz"},
                      BandCase{"10 GHz", "10 GHz"}),
    [](const auto& test) { return CaseName(test.param.pband, test.index); });

TEST(ContestFolders, ChecklogsAreKeptAndMarked) {
    MemoryFiles files;
    // Each section as a log may write it, with whether it marks a checklog. The letter case varies
    // and the short form Check counts too.
    const std::vector<std::pair<std::string, bool>> sections = {
        {"CHECKLOG", true}, {"Check", true}, {"checklog", true},
        {"SINGLE", false},  {"MO", false},   {"Multi operator", false}};
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        // The calls F1AAA to F6AAA sort in the order of the table, which is what lets the checks
        // below pair logs[i] with sections[i]. A tenth row would break this, as F10AAA comes
        // before F1AAA in text order.
        LogText log = Call("F" + std::to_string(i + 1) + "AAA");
        log.section = sections[i].first;
        paths.push_back("/c/" + std::to_string(i) + ".edi");
        files.Add(paths.back(), log.Text());
    }
    const ContestInput input = ReadContestFiles(paths, files, Options());
    ASSERT_EQ(input.logs.size(), sections.size()) << Describe(input);
    for (std::size_t i = 0; i < sections.size(); ++i) {
        EXPECT_EQ(input.logs[i].checklog, sections[i].second) << sections[i].first;
        // The section is normalised as well as the flag: Check and checklog both become
        // "CHECKLOG", and the other sections must not.
        EXPECT_EQ(input.logs[i].section == "CHECKLOG", sections[i].second) << sections[i].first;
    }
}

TEST(ContestFolders, LogsAreGroupedByBandInTheFormatsOrderThenDateAndSortedByCall) {
    MemoryFiles files;
    // Adds one log and returns its path, so the list of paths and the files in memory are built
    // together. The QSO's date is cut from the TDate: characters 2 to 7 of "20260606;20260607"
    // give 260606. The QSO must move with the TDate because it is the QSOs that place a log in a
    // contest.
    const auto add = [&](const std::string& path, std::string call, std::string band,
                         std::string tdate) {
        LogText log = Call(std::move(call));
        log.band = std::move(band);
        log.tdate = std::move(tdate);
        // Its QSO on its TDate's first day.
        log.qsos = {log.tdate.substr(2, 6) + ";1400;DL0XX;1;59;001;59;001;;JO40AA;600;;N;N;"};
        files.Add(path, log.Text());
        return path;
    };
    const std::vector<std::string> paths = {
        add("/c/1.edi", "OK1ZZZ", "432 MHz", "20260502;20260503"),
        add("/c/2.edi", "F1AAA", "2m", "20260606;20260607"),
        add("/c/3.edi", "DL0XX", "145", "20260502;20260503"),
        add("/c/4.edi", "F1AAA", "144 MHz", "20260502;20260503"),
        add("/c/5.edi", "F1AAA", "10 GHz", "20260502;20260503"),
        add("/c/6.edi", "DL0XX", "1296 MHz", "20260502;20260503"),
    };
    const ContestInput input = ReadContestFiles(paths, files, Options());
    // The files are numbered in an order unlike the expected one. File 2 has its band written as
    // 2m and its date in June, so it comes third, after both May logs of the band. The band order
    // is that of the format and not of the text, where "1,3 GHz" would come before "145 MHz". The
    // numbers ending the group lines are positions in the sorted list, not file numbers.
    EXPECT_EQ(Describe(input), "log /c/3.edi DL0XX 145 MHz 20260502\n"
                               "log /c/4.edi F1AAA 145 MHz 20260502\n"
                               "log /c/2.edi F1AAA 145 MHz 20260606\n"
                               "log /c/1.edi OK1ZZZ 435 MHz 20260502\n"
                               "log /c/6.edi DL0XX 1,3 GHz 20260502\n"
                               "log /c/5.edi F1AAA 10 GHz 20260502\n"
                               "group 145 MHz 20260502 0 1\n"
                               "group 145 MHz 20260606 2\n"
                               "group 435 MHz 20260502 3\n"
                               "group 1,3 GHz 20260502 4\n"
                               "group 10 GHz 20260502 5\n");
}

TEST(ContestFolders, WithoutTDateTheEarliestQsoGivesTheDate) {
    MemoryFiles files;
    LogText log;
    log.tdate = "";
    // The later QSO is written first, so taking the date of the first line would give 20260503.
    // The two-digit year is completed to 2026.
    log.qsos = {"260503;0900;DL0XX;1;59;002;59;002;;JO40AA;600;;N;N;",
                "260502;1400;OK1ZZZ;1;59;001;59;001;;JN79AA;500;;N;N;"};
    files.Add("/c/a.edi", log.Text());
    const ContestInput input = ReadContestFiles({"/c/a.edi"}, files, Options());
    ASSERT_EQ(input.logs.size(), 1U);
    EXPECT_EQ(input.logs[0].date, "20260502");
}

// The contest a log belongs to comes from its QSOs, never from its TDate alone: without a monthly
// day in the rules, logs whose QSOs overlap are one contest, of the day most TDates give; with
// one, the occurrence holding most of a log's QSOs.
struct Grouping {
    // A row gives the logs and the expected groups as compact text: "20260517:OK1AAA
    // 20260621:OK1BBB,OK1CCC" stands for two contests, the second holding two logs.
    std::string name;
    bool monthly; // the rules' day: the third Sunday, 08:00 to 11:00
    std::vector<std::tuple<std::string, std::string, std::vector<std::string>>>
        logs;                           // call,
                                        // TDate, QSO date+time
    std::string groups;                 // "date:calls date:calls"
    std::vector<std::string> differing; // the calls whose TDate is not their contest's
};

void PrintTo(const Grouping& g, std::ostream* os) {
    *os << g.name;
}

class Groupings : public ::testing::TestWithParam<Grouping> {};

// Builds one log for each entry, reads them with rules of a single band, then turns the groups
// back into the row's notation. The call is also the file name, so a row must not repeat a call.
TEST_P(Groupings, ByTheQsosOfEachLog) {
    const Grouping& g = GetParam();
    MemoryFiles files;
    std::vector<std::string> paths;
    for (const auto& [call, tdate, moments] : g.logs) {
        LogText log = Call(call);
        log.tdate = tdate;
        log.qsos.clear();
        for (const std::string& moment : moments) {
            log.qsos.push_back(moment + ";DL0XX;1;59;001;59;001;;JO40AA;600;;N;N;");
        }
        paths.push_back("/c/" + call + ".edi");
        files.Add(paths.back(), log.Text());
    }
    ContestRules rules;
    rules.name = "Essai";
    // The band opens at 8 * 60 minutes, 08:00, and lasts 3 * 60, to 11:00, with factor 1. The rows
    // without a monthly day get this band too; there the overlap of the QSOs decides.
    rules.bands.push_back(BandRule{"145 MHz", 8 * 60, 3 * 60, 1});
    if (g.monthly) {
        // Third occurrence in the month of weekday 6, with Monday as 0, hence the third Sunday.
        rules.monthlyDay = MonthlyDay{3, 6};
    }
    ContestReadOptions options = Options();
    // The options hold only a pointer, so rules must outlive the read. Both are locals of this
    // function.
    options.rules = &rules;
    const ContestInput input = ReadContestFiles(paths, files, options);
    std::string groups;
    for (const BandGroup& group : input.groups) {
        groups += (groups.empty() ? "" : " ") + group.date + ":";
        for (const std::size_t i : group.logs) {
            // A colon at the end of the text means the group has no call yet, so the comma is left
            // out before the first one.
            groups += (groups.back() == ':' ? "" : ",") + input.logs[i].call;
        }
    }
    EXPECT_EQ(groups, g.groups) << Describe(input);
    std::vector<std::string> differing;
    for (const ContestLog& log : input.logs) {
        if (log.dateDiffers) {
            differing.push_back(log.call);
        }
    }
    EXPECT_EQ(differing, g.differing);
    // One warning for each log whose date differs, in the order of the logs, which is why the loop
    // below can match them by index.
    ASSERT_EQ(input.warnings.size(), g.differing.size());
    for (std::size_t i = 0; i < differing.size(); ++i) {
        EXPECT_NE(input.warnings[i].find("(" + differing[i] + ", 145 MHz)"), std::string::npos)
            << input.warnings[i];
    }
}

// In the first row F1CCC's only QSO, at 10:30 on the 3rd, overlaps F1BBB (09:00 to 11:00) but not
// F1AAA, which ends at 10:00. The three still form one contest, as overlap carries from log to
// log. Two TDates say the 2nd and one says the 1st, so the 2nd wins and F1CCC is the one that
// differs. In ThirdSundaysOfTwoMonths, OK1CCC has no TDate and so is not counted as differing.
INSTANTIATE_TEST_SUITE_P(
    ContestFolders, Groupings,
    ::testing::Values(
        Grouping{"TDateADayEarlyJoinsTheLogsItOverlaps",
                 false,
                 {{"F1AAA", "20260502;20260503", {"260502;1400", "260503;1000"}},
                  {"F1BBB", "20260502;20260503", {"260503;0900", "260503;1100"}},
                  {"F1CCC", "20260501;20260502", {"260503;1030"}}},
                 "20260502:F1AAA,F1BBB,F1CCC",
                 {"F1CCC"}},
        // F1AAA's QSO of the 6th of June is a typo: it does not pull F1BBB into May.
        Grouping{"AStrayDateDoesNotJoinTwoContests",
                 false,
                 {{"F1AAA", "20260502;20260503", {"260502;1400", "260606;1500", "260503;1000"}},
                  {"F1BBB", "20260606;20260607", {"260606;1400", "260606;1600"}}},
                 "20260502:F1AAA 20260606:F1BBB",
                 {}},
        Grouping{"LogsThatDoNotOverlapKeepTheirDays",
                 false,
                 {{"F1AAA", "20260502;20260503", {"260502;1400"}},
                  {"F1BBB", "20260606;20260607", {"260606;1400"}}},
                 "20260502:F1AAA 20260606:F1BBB",
                 {}},
        Grouping{"ThirdSundaysOfTwoMonths",
                 true,
                 {{"OK1AAA", "20260517", {"260517;0800", "260517;1059"}},
                  {"OK1BBB", "20260517", {"260621;0900", "260621;1000"}}, // TDate not updated
                  {"OK1CCC", "", {"260621;0930"}}},
                 "20260517:OK1AAA 20260621:OK1BBB,OK1CCC",
                 {"OK1BBB"}},
        Grouping{"MostQsosDecide",
                 true,
                 {{"OK1AAA", "20260517", {"260517;0800", "260621;0900", "260621;0901"}}},
                 "20260621:OK1AAA",
                 {"OK1AAA"}},
        Grouping{"NoQsoInAnyPeriodFallsBackOnOverlap",
                 true,
                 {{"OK1AAA", "20260517", {"260517;1400"}},
                  {"OK1BBB", "20260516", {"260517;1300", "260517;1500"}}},
                 "20260516:OK1AAA,OK1BBB", // equal votes: the earlier day
                 {"OK1AAA"}}),
    [](const auto& test) { return CaseName(test.param.name); });

// Two submissions of one call on one band and date: which is kept, and what is said of the other.
struct Resubmission {
    // Both logs keep the default call, band and TDate, so only their QSO lines can decide between
    // them.
    std::string name;
    std::vector<std::string> first, second; // QSO lines of a.edi and of b.edi
    std::string kept;                       // "a" or "b"
    InputNote::Kind kind;
    std::string reasonPart;
};

void PrintTo(const Resubmission& r, std::ostream* os) {
    *os << r.name;
}

class Resubmissions : public ::testing::TestWithParam<Resubmission> {};

// Each row is read with the two files named in both orders, and the same one must win. The file
// times are set against the expected winner, so a choice by modification time would fail in all
// the rows.
TEST_P(Resubmissions, KeepTheLatestByTheLogNeverByTheFileTime) {
    const Resubmission& r = GetParam();
    TempDir dir;
    LogText a, b;
    a.qsos = r.first;
    b.qsos = r.second;
    Write(dir.path() / "a.edi", a.Text());
    Write(dir.path() / "b.edi", b.Text());
    // The file that should lose is the newer on disk.
    const auto now = fs::file_time_type::clock::now();
    const std::string loser = r.kept == "a" ? "b.edi" : "a.edi";
    const std::string winner = r.kept == "a" ? "a.edi" : "b.edi";
    fs::last_write_time(dir.path() / loser, now);
    // Thirty days older than the loser, far beyond the resolution of a file system's timestamps.
    fs::last_write_time(dir.path() / winner, now - std::chrono::hours(24 * 30));
    // With identical contents a.edi is kept in both orders, so the choice does not fall to
    // whichever file was named first.
    for (const auto& order : {std::vector<std::string>{dir.File("a.edi"), dir.File("b.edi")},
                              std::vector<std::string>{dir.File("b.edi"), dir.File("a.edi")}}) {
        const ContestInput input = ReadContest(order, Options());
        ASSERT_EQ(input.logs.size(), 1U) << Describe(input);
        EXPECT_EQ(input.logs[0].path, dir.File(winner)) << Describe(input);
        ASSERT_EQ(input.notes.size(), 1U) << Describe(input);
        EXPECT_EQ(input.notes[0].path, dir.File(loser));
        EXPECT_EQ(input.notes[0].kind, r.kind);
        // The note sits on the file left out and names the one kept in its place, so a report can
        // show both.
        EXPECT_EQ(input.notes[0].kept, dir.File(winner));
        EXPECT_NE(input.notes[0].reason.find(r.reasonPart), std::string::npos)
            << input.notes[0].reason;
    }
}

const std::string kQso1 = "260502;1400;DL0XX;1;59;001;59;001;;JO40AA;600;;N;N;";
const std::string kQso2 = "260502;1530;OK1ZZZ;1;59;002;59;011;;JN79AA;500;;N;N;";
// The second QSO moved to the next morning: the log's last moment becomes the 3rd at 08:12 instead
// of the 2nd at 15:30.
const std::string kQso2Later = "260503;0812;OK1ZZZ;1;59;002;59;011;;JN79AA;500;;N;N;";
// The same moment as kQso2 with another locator, JN79AB for JN79AA. Last QSO and line count stay
// equal, so only the content can tell the two logs apart.
const std::string kQso2Fixed = "260502;1530;OK1ZZZ;1;59;002;59;011;;JN79AB;500;;N;N;";

// The rows go down the rules in their order of weight: the later last QSO first, then the greater
// number of QSO lines, then an order on the content. Only byte-identical logs get the kind
// SameContent; the other three decisions all report Replaced and differ by their reason.
INSTANTIATE_TEST_SUITE_P(ContestFolders, Resubmissions,
                         ::testing::Values(Resubmission{"LaterLastQsoWins",
                                                        {kQso1, kQso2Later},
                                                        {kQso1, kQso2},
                                                        "a",
                                                        InputNote::Kind::Replaced,
                                                        "03/05/2026 à 08:12"},
                                           Resubmission{"LaterLastQsoWinsWithFewerLines",
                                                        {kQso1},
                                                        {kQso2Later},
                                                        "b",
                                                        InputNote::Kind::Replaced,
                                                        "plus récent"},
                                           Resubmission{"SameLastQsoMoreLinesWin",
                                                        {kQso2},
                                                        {kQso1, kQso2},
                                                        "b",
                                                        InputNote::Kind::Replaced,
                                                        "moins de lignes de QSO (1 contre 2"},
                                           Resubmission{"SameLastQsoSameLinesContentDecides",
                                                        {kQso1, kQso2},
                                                        {kQso1, kQso2Fixed},
                                                        "b",
                                                        InputNote::Kind::Replaced,
                                                        "contenu"},
                                           Resubmission{"SameContent",
                                                        {kQso1, kQso2},
                                                        {kQso1, kQso2},
                                                        "a",
                                                        InputNote::Kind::SameContent,
                                                        "même contenu"}),
                         [](const auto& test) { return CaseName(test.param.name); });

// Log b differs from a by its band alone, and c by its date alone. The QSO of c is moved to June
// with its TDate, since a changed TDate over the same QSOs would leave it in a's contest, as a
// resubmission.
TEST(ContestFolders, TheSameCallOnAnotherBandOrDateIsAnotherLog) {
    MemoryFiles files;
    LogText a, b, c;
    b.band = "432 MHz";
    c.tdate = "20260606;20260607";
    c.qsos = {"260606;1400;DL0XX;1;59;001;59;001;;JO40AA;600;;N;N;"};
    files.Add("/c/a.edi", a.Text());
    files.Add("/c/b.edi", b.Text());
    files.Add("/c/c.edi", c.Text());
    const ContestInput input =
        ReadContestFiles({"/c/a.edi", "/c/b.edi", "/c/c.edi"}, files, Options());
    EXPECT_EQ(input.logs.size(), 3U) << Describe(input);
    EXPECT_TRUE(input.notes.empty()) << Describe(input);
}

TEST(ContestFolders, TheCallIsUpperCaseWithoutBlanks) {
    MemoryFiles files;
    // Blanks are removed inside the call as well as around it, and the letters are raised, so "
    // f1aaa /p " and "F1AAA/P" are one station and the two logs are compared as resubmissions.
    files.Add("/c/a.edi", Call(" f1aaa /p ").Text());
    files.Add("/c/b.edi", Call("F1AAA/P").Text());
    const ContestInput input = ReadContestFiles({"/c/a.edi", "/c/b.edi"}, files, Options());
    ASSERT_EQ(input.logs.size(), 1U) << Describe(input);
    EXPECT_EQ(input.logs[0].call, "F1AAA/P");
    ASSERT_EQ(input.notes.size(), 1U);
    EXPECT_EQ(input.notes[0].kind, InputNote::Kind::Replaced); // same lines, other header bytes
}

// A log as kept gives back each QSO line's text and line number as the checker found them, blank
// lines, a bare LF and a line past 255 bytes within the section included.
TEST(ContestFolders, KeptLogsGiveTheQsoLinesAsTheCheckerFoundThem) {
    LogText text;
    const std::string qso = "260502;1400;DL0XX;1;59;001;59;001;;JO40AA;600;;N;N;";
    const std::string longQso = qso + std::string(300, 'X');
    // Seven elements for five records: three are blank lines, and the fifth holds two records
    // parted by a bare LF. The header therefore declares 7, and the reader must count the lines it
    // finds.
    text.qsos = {qso, "", "", longQso, qso + "\n" + qso, "", qso};
    const std::string bytes = text.Text();
    MemoryFiles files;
    files.Add("/c/a.edi", bytes);
    const ContestInput input = ReadContestFiles({"/c/a.edi"}, files, Options());
    ASSERT_EQ(input.logs.size(), 1U) << Describe(input);
    const ContestLog& log = input.logs[0];
    // The kept log is in its compact form and carries no findings, yet must still give back its
    // lines. The full check is therefore run again below, on a copy of the same bytes, to have
    // something to compare with.
    EXPECT_TRUE(log.compact);
    EXPECT_TRUE(log.checked.findings.empty());

    // CheckLog takes over the buffer it is given, so it gets its own copy. The copy is moved from
    // and must not be used after the call.
    ReallocBuffer<char> copy;
    copy.Append(bytes.data(), bytes.size());
    const CheckedLog checked = CheckLog(std::move(copy));
    ASSERT_EQ(log.QsoCount(), checked.layout.qsos.size());
    ASSERT_EQ(log.QsoCount(), 5U);
    const std::vector<std::size_t> lines = {10, 13, 14, 15, 17};
    for (std::size_t k = 0; k < log.QsoCount(); ++k) {
        EXPECT_EQ(log.QsoText(k), checked.layout.QsoText(checked.layout.qsos[k])) << k;
        EXPECT_EQ(log.QsoLine(k), checked.layout.qsos[k].line) << k;
        EXPECT_EQ(log.QsoLine(k), lines[k]) << k;
    }
    // The line keeps all its bytes, including the 300 added ones; it is not cut at the 255 limit.
    EXPECT_EQ(log.QsoText(1), longQso);
}

// A contest reads a log's header as the checker does: the station, and the claims the reports set
// against the cross-check, taken as the checker takes their first part (CQSOs=9,2 read as 9;2).
TEST(ContestFolders, TheHeaderIsReadAsTheCheckerReadsIt) {
    struct Case {
        std::string locator, moreHeader;
    };
    // The rows hold values for both halves of the claim: missing keys, blanks around the value,
    // commas where semicolons are due, text that is no number, empty parts, and a key repeated in
    // another letter case. The locators include a short one, an empty one and ZZ99ZZ. No expected
    // values are written down, because what is tested is agreement with CheckLog.
    const std::vector<Case> cases = {
        {"JN18AA", ""},
        {"JN18AA", "CQSOs=12;1\r\nCQSOP=3400\r\nCToSc=3400\r\n"},
        {"jn18aa", "CQSOs= 9,2 \r\nCQSOP=1,5\r\nCToSc=12,5\r\n"},
        {"JN18", "CQSOs=9,x\r\nCToSc=\r\n"},
        {"", "CQSOs=9,2,1\r\nCQSOP=;;\r\n"},
        {"JN18AA", "CQSOs=9,2;1\r\ncqsos=5\r\nCQSOs=6\r\n"},
        {"JN18AA", "CQSOs=,2\r\nCToSc= 7 ; 1\r\n"},
        {"ZZ99ZZ", "CQSOs=;;\r\nCQSOP=\r\n"},
    };
    for (const Case& c : cases) {
        LogText text;
        text.locator = c.locator;
        text.moreHeader = c.moreHeader;
        const std::string bytes = text.Text();
        MemoryFiles files;
        files.Add("/c/a.edi", bytes);
        const ContestInput input = ReadContestFiles({"/c/a.edi"}, files, Options());
        ASSERT_EQ(input.logs.size(), 1U) << Describe(input);
        const CheckedLog& read = input.logs[0].checked;
        ReallocBuffer<char> copy;
        copy.Append(bytes.data(), bytes.size());
        const CheckedLog checked = CheckLog(std::move(copy));
        // Added to the messages of the checks that follow in this turn of the loop, so a failure
        // tells which row it came from.
        SCOPED_TRACE(c.locator + " " + c.moreHeader);
        EXPECT_EQ(read.call, checked.call);
        EXPECT_EQ(read.locator, checked.locator);
        // Both must have a position or both must have none. This is asserted before the
        // coordinates are compared, since dereferencing an empty optional is undefined.
        ASSERT_EQ(read.station.has_value(), checked.station.has_value());
        if (read.station) {
            EXPECT_EQ(read.station->lat, checked.station->lat);
            EXPECT_EQ(read.station->lon, checked.station->lon);
        }
        EXPECT_EQ(read.qsoLines, checked.qsoLines);
        // The three claims have the same type, so a loop over pointers to members compares the key
        // and the claimed value of each without repeating the code.
        for (const auto claim : {&CheckedLog::qsos, &CheckedLog::points, &CheckedLog::total}) {
            EXPECT_EQ((read.*claim).key, (checked.*claim).key);
            EXPECT_EQ((read.*claim).claimed, (checked.*claim).claimed);
        }
    }
}

// The same contest read on every processor and on one gives the same result.
TEST(ContestFolders, TheResultDoesNotDependOnTheThreads) {
    TempDir dir;
    // Seven calls and two bands give 14 pairs, and i and i + 14 fall on the same pair. The last
    // QSO is at 1500 + i, so the file with the highest number is the latest of its pair. Files 26
    // to 39 are kept and the 26 before them are replaced. The minutes stop at 39, so these times
    // stay valid.
    for (int i = 0; i < 40; ++i) {
        LogText log = Call("F" + std::to_string(i % 7) + "AAA"); // resubmissions among them
        log.band = i % 2 == 0 ? "432 MHz" : "2m";
        log.qsos.push_back("260502;" + std::to_string(1500 + i) +
                           ";OK1ZZZ;1;59;002;59;011;;JN79AA;500;;N;N;");
        Write(dir.path() / ("sub" + std::to_string(i % 4)) / (std::to_string(i) + ".edi"),
              log.Text());
    }
    Write(dir.path() / "bad.edi", "x");
    // Read first with the processors the process was given, before the mask is narrowed.
    const std::string many = Describe(ReadContest({dir.path().string()}, Options()));
    cpu_set_t all;
    ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    // Picks the first processor the process is allowed to use. Taking number 0 blindly could fail
    // where the process is confined to others, as in a container.
    for (std::size_t cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &one);
            break;
        }
    }
    // The mask applies to the calling thread, and threads it starts afterwards inherit it, so the
    // whole second read runs on one processor.
    ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
    const std::string single = Describe(ReadContest({dir.path().string()}, Options()));
    // Restored before the results are compared, so the tests that follow in this process are not
    // left on one processor.
    ASSERT_EQ(::sched_setaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(single, many);
    // Both bands, every call once per band, the others replaced by the latest.
    EXPECT_NE(many.find("group 145 MHz"), std::string::npos) << many;
    EXPECT_NE(many.find("group 435 MHz"), std::string::npos) << many;
    EXPECT_NE(many.find("note 4 "), std::string::npos) << many;
    for (int i = 26; i < 40; ++i) { // the latest of each call and band
        // The space after .edi and the call behind it match a "log" line of Describe. On a "note"
        // line the path is followed by the reason, so a file that was replaced would not satisfy
        // this.
        const std::string kept = "sub" + std::to_string(i % 4) + "/" + std::to_string(i) + ".edi ";
        EXPECT_NE(many.find(kept + "F" + std::to_string(i % 7) + "AAA"), std::string::npos)
            << kept << many;
    }
}

// The rules files.

TEST(ShippedRules, EachParsesAndTheIaruFileHoldsItsRules) {
    const std::vector<std::string> names = ShippedRulesNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "iaru-r1-vhf"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "exemple-anneaux"), names.end());
    // The files are taken from the list and not named here, so a newly shipped one is checked
    // without touching the test. Each must give a name, a source and a band.
    for (const std::string& name : names) {
        std::string error;
        const auto rules = ShippedRules(name, error);
        ASSERT_TRUE(rules) << name << ": " << error;
        EXPECT_FALSE(rules->name.empty()) << name;
        EXPECT_FALSE(rules->sources.empty()) << name;
        EXPECT_FALSE(rules->bands.empty()) << name;
    }
    std::string error;
    const auto iaru = ShippedRules("iaru-r1-vhf", error);
    ASSERT_TRUE(iaru) << error;
    EXPECT_EQ(iaru->scoring, Scoring::Kilometres);
    EXPECT_EQ(iaru->multiplier, Multiplier::None);
    ASSERT_EQ(iaru->bands.size(), 13U);
    EXPECT_EQ(iaru->bands.front().band, "145 MHz");
    EXPECT_EQ(iaru->bands.back().band, "248 GHz");
    for (const BandRule& band : iaru->bands) {
        EXPECT_EQ(band.startMinute, 14 * 60) << band.band;
        EXPECT_EQ(band.durationMinutes, 24 * 60) << band.band;
    }
    // A band the rules do not list gives null, which callers must check before using the result.
    EXPECT_EQ(iaru->Band("50 MHz"), nullptr);
    EXPECT_FALSE(iaru->duplicateAfterMinutes);
    EXPECT_EQ(iaru->sections, (std::vector<std::string>{"SINGLE-OP", "MULTI-OP", "CHECKLOG"}));

    const auto rings = ShippedRules("exemple-anneaux", error);
    ASSERT_TRUE(rings) << error;
    EXPECT_EQ(rings->scoring, Scoring::SquareRings);
    ASSERT_FALSE(rings->rings.empty());
    for (std::size_t i = 0; i < rings->rings.size(); ++i) {
        // The rings are numbered from 0 without a gap, so a ring's number is also its index in the
        // list.
        EXPECT_EQ(rings->rings[i].ring, static_cast<std::int32_t>(i));
    }
    // The name is looked up as it stands and is not a path: with folders in front of it nothing is
    // returned, even though a rules file of that name is shipped.
    EXPECT_FALSE(ShippedRules("../rules/iaru-r1-vhf", error));
    EXPECT_NE(error.find("iaru-r1-vhf"), std::string::npos) << error;
}

// The key list at the top of each shipped file is the reader's own table, word for word.
TEST(ShippedRules, EachListsEveryKeyAsTheReaderKnowsIt) {
    // The text is generated from the table the reader uses. The first loop checks that each key of
    // the table is in it, the second that each shipped file holds it, so together they tie the
    // files to the reader.
    const std::string documentation = RulesKeysDocumentation();
    for (const RulesKeyText& key : RulesKeys()) {
        EXPECT_NE(documentation.find("#     " + std::string(key.key) + " = "), std::string::npos)
            << key.key;
    }
    for (const std::string& name : ShippedRulesNames()) {
        // Opened in binary so that the comparison is byte for byte, line ends included.
        std::ifstream in(std::string(TORVIX_TEST_DATA) + "/../../rules/" + name + ".rules",
                         std::ios::binary);
        ASSERT_TRUE(in) << name;
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        // The list must appear as one unbroken block. After a key is added or reworded in the
        // reader's table, this fails for each shipped file until its list is updated; the message
        // prints the text to put there.
        EXPECT_NE(text.find(documentation), std::string::npos)
            << name << ".rules should open with this list of the keys:\n"
            << documentation;
    }
}

// A key given at its documented default reads as the same rules as the key left out.
TEST(ContestRulesFile, EveryDocumentedDefaultIsTheDefault) {
    // The smallest rules that parse: a name and one band. The band's section comes last, which the
    // placement of the added lines below relies on.
    const std::string base = "[concours]\nnom = A\n[bande 145 MHz]\n";
    std::string error;
    const auto plain = ParseContestRules(base, error);
    ASSERT_TRUE(plain) << error;
    std::size_t compared = 0;
    for (const RulesKeyText& key : RulesKeys()) {
        const std::string_view d = key.byDefault;
        // A default that begins with these French words for "the one" describes where the value is
        // inherited from; it is not a value and could not be parsed.
        if (d.empty() || d.starts_with("celui") || d.starts_with("celle")) {
            continue; // no default, or the [concours] one's
        }
        const std::string line = std::string(key.key) + " = " + std::string(d) + "\n";
        std::string text;
        // The line must land in its own section. A [concours] key goes in before the band opens, a
        // band key can simply follow the base because that section is still open, and any other
        // key needs its section's heading first.
        if (key.section == "[concours]") {
            text = "[concours]\nnom = A\n" + line + "[bande 145 MHz]\n";
        } else if (key.section == "[bande …]") {
            text = base + line;
        } else {
            text = base + std::string(key.section) + "\n" + line;
        }
        const auto given = ParseContestRules(text, error);
        ASSERT_TRUE(given) << text << error;
        EXPECT_TRUE(*given == *plain) << key.section << " " << key.key << " = " << d;
        ++compared;
    }
    // Without this, the test would pass if the loop had skipped all the keys.
    EXPECT_GT(compared, 0U);
}

TEST(ContestRulesFile, EveryKeyIsRead) {
    // The text varies its form on purpose: a byte order mark, CR LF mixed with LF, headings in any
    // letter case, keys with or without accents or with an underscore for the blank, and bands
    // written as 2m, 432 MHz and 1296. Each must read like the plain spelling.
    const std::string text = "\xEF\xBB\xBF# essai\r\n"
                             "[Concours]\r\n"
                             "nom = Essai # commentaire\r\n"
                             "source = Règlement A\n"
                             "source = Règlement B#2\n"
                             "sections = SO, multi, SO\n"
                             "modes = 2, 1\n"
                             "debut = 07:30\n"
                             "durée = 06:00\n"
                             "TName = OK*Activity*\n"
                             "tname = OKAC\n"
                             "jour = dernier samedi du mois\n"
                             "fin incluse = oui\n"
                             "indicatifs = ok, OL\n"
                             "stations du pays = OK\n"
                             "[bande 2m]\n"
                             "facteur = 1\n"
                             "[BANDE 432 MHz]\n"
                             "début = 12:00\n"
                             "facteur = 2,5\n"
                             "[bande 1296]\n"
                             "Durée = 48:00\n"
                             "facteur = 4.5\n"
                             "[points]\n"
                             "calcul = km × facteur\n"
                             "multiplicateur = Carrés\n"
                             "au-delà des anneaux = 7\n"
                             "par anneau au-delà = 2\n"
                             "carré de la station = compté\n"
                             "[contrôle]\n"
                             "tolérance = 10\n"
                             "Pénalité_erreur = double\n"
                             "penalite absent = points\n"
                             "second QSO après = 120\n"
                             "uniques = refusés\n"
                             "sans journal compté dès = 3\n"
                             "portable même station = non\n"
                             "contrôle croisé = non\n"
                             "suffixes portables = /p, M, qrp, P\n"
                             "QSO incomplets = comptés\n";
    std::string error;
    const auto rules = ParseContestRules(text, error);
    ASSERT_TRUE(rules) << error;
    EXPECT_EQ(rules->name, "Essai");
    // A # starts a comment only after a blank: "Essai # commentaire" is cut to Essai, while
    // "Règlement B#2" is kept whole.
    EXPECT_EQ(rules->sources, (std::vector<std::string>{"Règlement A", "Règlement B#2"}));
    // Lists are normalised: SO and multi become the checker's section names and the repeated SO is
    // dropped. The modes below, given as 2, 1, come back in ascending order.
    EXPECT_EQ(rules->sections, (std::vector<std::string>{"SINGLE-OP", "MULTI-OP"}));
    EXPECT_EQ(rules->modes, (std::vector<std::int32_t>{1, 2}));
    ASSERT_EQ(rules->bands.size(), 3U);
    const BandRule* two = rules->Band("145 MHz");
    const BandRule* seventy = rules->Band("435 MHz");
    const BandRule* twentyThree = rules->Band("1,3 GHz");
    ASSERT_TRUE(two && seventy && twentyThree);
    // The bands show how the defaults of [concours] are inherited. 2m gives no times and takes
    // 07:30 and 06:00; 432 MHz replaces only the start, 1296 only the duration.
    EXPECT_EQ(two->startMinute, 7 * 60 + 30);
    EXPECT_EQ(two->durationMinutes, 6 * 60);
    EXPECT_EQ(seventy->startMinute, 12 * 60);
    EXPECT_EQ(seventy->durationMinutes, 6 * 60);
    // Written 2,5 in the file, and 4.5 for the next band: comma and point are both decimal signs.
    EXPECT_DOUBLE_EQ(seventy->factor, 2.5);
    EXPECT_EQ(twentyThree->startMinute, 7 * 60 + 30);
    EXPECT_EQ(twentyThree->durationMinutes, 48 * 60);
    EXPECT_DOUBLE_EQ(twentyThree->factor, 4.5);
    EXPECT_EQ(rules->scoring, Scoring::BandFactor);
    EXPECT_EQ(rules->multiplier, Multiplier::Squares);
    EXPECT_EQ(rules->pointsBeyondRings, 7);
    EXPECT_EQ(rules->toleranceMinutes, 10);
    EXPECT_EQ(rules->bustedPenalty, Penalty::TwiceQsoPoints);
    EXPECT_EQ(rules->notInLogPenalty, Penalty::QsoPoints);
    EXPECT_EQ(rules->duplicateAfterMinutes, 120);
    EXPECT_FALSE(rules->uniquesCount);
    EXPECT_EQ(rules->acceptedAfterLogs, 3);
    EXPECT_FALSE(rules->portableIsSameStation);
    EXPECT_EQ(rules->contestNames, (std::vector<std::string>{"OK*Activity*", "OKAC"}));
    // Position 0 stands for the last one of the month and weekday 5 for Saturday, counting from
    // Monday as 0.
    EXPECT_EQ(rules->monthlyDay, (MonthlyDay{0, 5}));
    EXPECT_TRUE(rules->endMinuteInside);
    // Six hours are 360 minutes; with "fin incluse = oui" the closing minute belongs to the
    // contest, which makes 361.
    EXPECT_EQ(rules->PeriodMinutes(*two), 6 * 60 + 1);
    EXPECT_EQ(rules->callPrefixes, (std::vector<std::string>{"OK", "OL"}));
    EXPECT_EQ(rules->homeCallPrefixes, (std::vector<std::string>{"OK"}));
    EXPECT_EQ(rules->pointsPerRingBeyond, 2);
    EXPECT_TRUE(rules->ownSquareCounts);
    EXPECT_FALSE(rules->crossCheck);
    // From "/p, M, qrp, P": the leading slash is taken off, the letters are raised, and the second
    // P is dropped as a duplicate.
    EXPECT_EQ(rules->portableSuffixes, (std::vector<std::string>{"P", "M", "QRP"}));
    EXPECT_TRUE(rules->incompleteQsosCount);
}

// The TName patterns: letter case, blanks, '-', '_' and '.' aside; '*' and '?'.
TEST(ContestRulesFile, TNamePatternsNameTheirContests) {
    ContestRules rules;
    // A pattern must cover the whole name. OKAC therefore does not match "okac 2026", while the
    // asterisks of the first pattern let a date follow. The question mark stands for exactly one
    // character, so "Essai 1" matches and "Essai 12" does not.
    rules.contestNames = {"OK*Activity*", "OKAC", "Essai ?"};
    const std::pair<std::string_view, bool> cases[] = {
        {"OK Activity Contest", true},
        {"OK-ACTIVITY", true},
        {"ok_activity 05/2026", true},
        {"OKActivity", true},
        {"O.K. Activity", true},
        {"OKAC", true},
        {"okac 2026", false},
        {"Essai 1", true},
        {"Essai 12", false},
        {"Activity", false},
        {"", false},
        {"IARU Region 1 VHF", false},
    };
    for (const auto& [tname, named] : cases) {
        EXPECT_EQ(rules.NamesContest(tname), named) << tname;
    }
    // Rules without any pattern claim no contest, rather than all of them.
    EXPECT_FALSE(ContestRules{}.NamesContest("OK Activity"));
}

// A monthly day: its occurrence in a month, and the occurrence whose period holds a moment.
TEST(ContestRulesFile, MonthlyDaysAndTheirPeriods) {
    // Packs the date as the number YYYYMMDD, so 2026, 5, 17 becomes 20260517, and turns it into a
    // count of days.
    const auto day = [](int y, int m, int d) { return DaysFrom2000(y * 10000 + m * 100 + d); };
    const std::tuple<MonthlyDay, int, int, std::int64_t> occurrences[] = {
        {{3, 6}, 2026, 5, day(2026, 5, 17)}, // third Sunday
        {{3, 6}, 2026, 12, day(2026, 12, 20)},
        {{1, 0}, 2026, 6, day(2026, 6, 1)},  // first Monday, the 1st itself
        {{0, 5}, 2027, 2, day(2027, 2, 27)}, // last Saturday
        {{4, 3}, 2024, 2, day(2024, 2, 22)}, // fourth Thursday of a leap February
    };
    for (const auto& [monthly, year, month, expected] : occurrences) {
        EXPECT_EQ(MonthlyOccurrence(monthly, year, month), expected) << year << "-" << month;
    }
    ContestRules rules;
    rules.monthlyDay = MonthlyDay{3, 6};
    rules.endMinuteInside = true;
    const BandRule band{"145 MHz", 8 * 60, 3 * 60, 1};
    // Moments are counted in minutes on the same scale as the days: 1440 for each day, plus the
    // minute of the day.
    const std::int64_t sunday = day(2026, 5, 17) * 1440;
    // With the end minute inside, the period from 08:00 to 11:00 holds 11:00 itself but not 11:01,
    // nor 07:59. The right hour on another Sunday gives nothing, as the period belongs to the
    // third one.
    const std::pair<std::int64_t, std::optional<std::int64_t>> moments[] = {
        {sunday + 8 * 60, day(2026, 5, 17)},
        {sunday + 11 * 60, day(2026, 5, 17)},
        {sunday + 11 * 60 + 1, std::nullopt},
        {sunday + 8 * 60 - 1, std::nullopt},
        {sunday - 7 * 1440 + 9 * 60, std::nullopt}, // the Sunday before
        {day(2026, 6, 21) * 1440 + 9 * 60, day(2026, 6, 21)},
    };
    for (const auto& [stamp, expected] : moments) {
        EXPECT_EQ(OccurrenceHolding(rules, band, stamp), expected) << stamp - sunday;
    }
    // The same moment as the second row, 11:00 sharp, now falls outside: by default the end is
    // exclusive.
    rules.endMinuteInside = false;
    EXPECT_EQ(OccurrenceHolding(rules, band, sunday + 11 * 60), std::nullopt);
    // A period past midnight, from the last day of a month into the next.
    rules.monthlyDay = MonthlyDay{0, 6};
    // From 22:00 for four hours on the last Sunday, 31 May 2026, to 02:00 on 1 June. The moment
    // tested, 01:00 on 1 June, belongs to the May occurrence, so looking only in the moment's own
    // month would miss it.
    const BandRule night{"145 MHz", 22 * 60, 4 * 60, 1};
    EXPECT_EQ(OccurrenceHolding(rules, night, day(2026, 6, 1) * 1440 + 60), day(2026, 5, 31));
}

// The shipped file of the Czech activity contest holds its rules.
TEST(ShippedRules, TheActivityContestsFile) {
    std::string error;
    const auto ok = ShippedRules("ok-activity", error);
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(ok->monthlyDay, (MonthlyDay{3, 6}));
    EXPECT_TRUE(ok->endMinuteInside);
    EXPECT_TRUE(ok->NamesContest("OK Activity Contest"));
    EXPECT_FALSE(ok->NamesContest("IARU Region 1 VHF Contest"));
    ASSERT_EQ(ok->bands.size(), 10U);
    EXPECT_EQ(ok->bands.front().band, "145 MHz");
    EXPECT_EQ(ok->bands.back().band, "76 GHz");
    for (const BandRule& band : ok->bands) {
        EXPECT_EQ(band.startMinute, 8 * 60) << band.band;
        EXPECT_EQ(band.durationMinutes, 3 * 60) << band.band;
    }
    EXPECT_EQ(ok->scoring, Scoring::SquareRings);
    EXPECT_EQ(ok->rings, (std::vector<RingRule>{{0, 2}, {1, 3}}));
    EXPECT_EQ(ok->pointsPerRingBeyond, 1);
    EXPECT_EQ(ok->multiplier, Multiplier::Squares);
    EXPECT_TRUE(ok->ownSquareCounts);
    EXPECT_FALSE(ok->duplicateAfterMinutes);
    EXPECT_TRUE(ok->modes.empty());
    EXPECT_FALSE(ok->incompleteQsosCount);
    EXPECT_EQ(ok->homeCallPrefixes, (std::vector<std::string>{"OK", "OL"}));
    // Finds the shipped rules from the TName a log carries, with the same looseness as
    // NamesContest on letter case and hyphens. A name that no shipped file claims, or an empty
    // one, gives nothing, and no default is chosen instead.
    const auto named = ShippedRulesNaming("ok-activity contest 05/2026");
    ASSERT_TRUE(named);
    EXPECT_EQ(named->name, "ok-activity");
    EXPECT_FALSE(ShippedRulesNaming("IARU R1 VHF"));
    EXPECT_FALSE(ShippedRulesNaming(""));
}

TEST(ContestRulesFile, RingsAreReadInOrder) {
    std::string error;
    // The rings are given as 2, 0, 1, and must be stored by ring number. The order of the lines in
    // the file does not matter as long as none is missing.
    const auto rules = ParseContestRules("[concours]\nnom = A\n[bande 145 MHz]\n[points]\n"
                                         "calcul = anneaux\n[anneaux]\n2 = 5\n0 = 1\n1 = 3\n",
                                         error);
    ASSERT_TRUE(rules) << error;
    ASSERT_EQ(rules->rings.size(), 3U);
    EXPECT_EQ(rules->rings[0].points, 1);
    EXPECT_EQ(rules->rings[1].points, 3);
    EXPECT_EQ(rules->rings[2].points, 5);
}

struct BrokenRules {
    std::string name;
    std::string text;
    std::string message; // the whole message, or its start when it ends with "…"
};

void PrintTo(const BrokenRules& r, std::ostream* os) {
    *os << r.name;
}

class BrokenRulesFiles : public ::testing::TestWithParam<BrokenRules> {};

// A broken file gives no rules at all, not the part read before the fault, and the message starts
// with the line to correct.
TEST_P(BrokenRulesFiles, StopWithTheLineAndTheFault) {
    std::string error;
    const auto rules = ParseContestRules(GetParam().text, error);
    EXPECT_FALSE(rules);
    const std::string& expected = GetParam().message;
    if (expected.ends_with("…")) {
        // The ellipsis takes three bytes in UTF-8, so removing 3 from the size cuts exactly that
        // character and leaves the required start.
        EXPECT_TRUE(error.starts_with(expected.substr(0, expected.size() - 3))) << error;
    } else {
        EXPECT_EQ(error, expected);
    }
}

const std::string kHead = "[concours]\nnom = Essai\n[bande 145 MHz]\n"; // lines 1 to 3

INSTANTIATE_TEST_SUITE_P(
    ContestRulesFile, BrokenRulesFiles,
    ::testing::Values(
        BrokenRules{"Empty", "", "ligne 1 : section [concours] absente"},
        BrokenRules{"KeyBeforeAnySection", "# a\nnom = Essai\n", "ligne 2 : clé « nom » avant…"},
        BrokenRules{"UnknownSection", kHead + "\n[prix]\n",
                    "ligne 5 : section inconnue « [prix] »…"},
        BrokenRules{"UnclosedSection", kHead + "[points\n", "ligne 4 : section non fermée…"},
        BrokenRules{"NoEquals", kHead + "facteur 2\n", "ligne 4 : ligne sans « = »…"},
        BrokenRules{"NoKey", kHead + " = 2\n", "ligne 4 : clé manquante avant « = »"},
        BrokenRules{"UnknownKey", kHead + "couleur = bleu\n",
                    "ligne 4 : clé inconnue « couleur » dans [bande 145 MHz]"},
        BrokenRules{"RepeatedKey", kHead + "facteur = 1\r\nfacteur = 2\r\n",
                    "ligne 5 : clé « facteur » déjà donnée ligne 4"},
        BrokenRules{"EmptyValue", kHead + "facteur =\n", "ligne 4 : valeur vide pour « facteur »"},
        BrokenRules{"SuffixNotLetters", kHead + "[contrôle]\nsuffixes portables = P, -M\n",
                    "ligne 5 : suffixe attendu : des lettres ou des chiffres (P, M, QRP), lu "
                    "« -M »"},
        BrokenRules{"UnknownBand", kHead + "[bande 77 MHz]\n",
                    "ligne 4 : bande inconnue « 77 MHz »…"},
        BrokenRules{"BandTwice", kHead + "[bande 2m]\n",
                    "ligne 4 : la bande 145 MHz a déjà sa section ligne 3"},
        BrokenRules{"BadClock", kHead + "début = 14h\n", "ligne 4 : heure attendue…"},
        BrokenRules{"BadMinutes", kHead + "début = 14:60\n", "ligne 4 : heure attendue…"},
        BrokenRules{"ZeroDuration", kHead + "durée = 00:00\n", "ligne 4 : durée nulle"},
        BrokenRules{"BadFactor", kHead + "facteur = -2\n", "ligne 4 : facteur attendu…"},
        BrokenRules{"BadScoring", kHead + "[points]\ncalcul = miles\n",
                    "ligne 5 : calcul attendu…"},
        BrokenRules{"BadMultiplier", kHead + "[points]\nmultiplicateur = QSO\n",
                    "ligne 5 : multiplicateur attendu…"},
        BrokenRules{"BadPenalty", kHead + "[contrôle]\npénalité absent = triple\n",
                    "ligne 5 : pénalité attendue…"},
        BrokenRules{"BadTolerance", kHead + "[contrôle]\ntolérance = 5 min\n",
                    "ligne 5 : nombre entier de 0 à 1440 attendu, lu « 5 min »"},
        BrokenRules{"BadYesNo", kHead + "[contrôle]\nportable même station = peut-être\n",
                    "ligne 5 : « oui » ou « non » attendu…"},
        BrokenRules{"BadDay", "[concours]\nnom = A\njour = 5e dimanche\n[bande 2m]\n",
                    "ligne 3 : jour attendu…"},
        BrokenRules{"BadWeekday", "[concours]\nnom = A\njour = 3e dimanches\n[bande 2m]\n",
                    "ligne 3 : jour attendu…"},
        BrokenRules{"BadPrefix", "[concours]\nnom = A\nindicatifs = OK, O-L\n[bande 2m]\n",
                    "ligne 3 : début d'indicatif attendu (lettres, chiffres, « / »), lu « O-L »"},
        BrokenRules{"BadMode", "[concours]\nnom = A\nmodes = 1, 12\n[bande 2m]\n",
                    "ligne 3 : nombre entier de 0 à 9 attendu, lu « 12 »"},
        BrokenRules{"BadSection", "[concours]\nnom = A\nsections = SO, QRP\n[bande 2m]\n",
                    "ligne 3 : section de concours inconnue « QRP »…"},
        BrokenRules{"NotUtf8", kHead + "# \xE9t\xE9\n",
                    "ligne 4 : texte qui n'est pas de l'UTF-8…"},
        BrokenRules{"NoName", "[concours]\nsource = X\n[bande 2m]\n",
                    "ligne 1 : la section [concours] ne donne pas le nom…"},
        BrokenRules{"NoBand", "\n[concours]\nnom = A\n\n", "ligne 4 : aucune bande…"},
        BrokenRules{"ContestTwice", kHead + "[concours]\n",
                    "ligne 4 : section [concours] déjà ouverte ligne 1"},
        BrokenRules{"RingsWithoutRingScoring", kHead + "[anneaux]\n0 = 1\n",
                    "ligne 4 : section [anneaux] donnée, mais…"},
        BrokenRules{"RingScoringWithoutRings", kHead + "[points]\ncalcul = anneaux\n",
                    "ligne 5 : calcul par anneaux sans section [anneaux]"},
        BrokenRules{"RingGap", kHead + "[points]\ncalcul = anneaux\n[anneaux]\n0 = 1\n2 = 3\n",
                    "ligne 8 : l'anneau 1 manque…"},
        BrokenRules{"RingTwice", kHead + "[points]\ncalcul = anneaux\n[anneaux]\n0 = 1\n0 = 3\n",
                    "ligne 8 : l'anneau 0 est déjà donné ligne 7"},
        BrokenRules{"RingNotANumber", kHead + "[points]\ncalcul = anneaux\n[anneaux]\nun = 1\n",
                    "ligne 7 : nombre entier de 0 à 1000 attendu, lu « un »"}),
    [](const auto& test) { return CaseName(test.param.name); });

} // namespace
} // namespace torvix
