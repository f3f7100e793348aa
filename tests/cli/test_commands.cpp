// SPDX-License-Identifier: GPL-3.0-or-later
// The commands' option rows against what the built command and the build say of them: each
// subcommand's --help, the generated bash completion, and the folder walk's links and loops.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <string>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "cli/Command.h"
#include "cli/HelpText.h"
#include "cli/InputFiles.h"

namespace {

using torvix::AllCommands;
using torvix::Command;
using torvix::CommonOptions;
using torvix::OptionRow;

struct Outcome {
    int exitCode = -1;
    std::string out, err;
};

Outcome Stats(const QStringList& args) {
    QProcess process;
    process.start(QStringLiteral(TORVIX_STATS_EXE), args);
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(60000));
    return Outcome{process.exitCode(), process.readAllStandardOutput().toStdString(),
                   process.readAllStandardError().toStdString()};
}

// "--name" of every row of a command, its own and the common ones.
std::set<std::string> OptionNames(const Command& command) {
    std::set<std::string> names;
    for (const auto rows : {command.Info().options, CommonOptions()}) {
        for (const OptionRow& row : rows) {
            if (!row.Operand()) {
                names.insert("--" + std::string(row.name));
            }
        }
    }
    return names;
}

std::set<std::string> LongOptionsIn(const std::string& text) {
    std::set<std::string> found;
    const std::regex option("(^|[ \\[])(--[a-z][a-z-]*)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option);
         it != std::sregex_iterator(); ++it) {
        found.insert((*it)[2].str());
    }
    return found;
}

// Each subcommand's --help: its usage, each of its rows with its help text, its default, and no
// option it does not take.
TEST(CommandRows, EachSubcommandsHelpShowsItsOwnUsageAndOptionsOnly) {
    for (const Command* command : AllCommands()) {
        const std::string name(command->Info().name);
        if (name.empty()) {
            continue; // --help alone is the general help, checked below
        }
        SCOPED_TRACE(name);
        const Outcome run = Stats({QString::fromStdString(name), QStringLiteral("--help")});
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out, torvix::CommandHelp(*command));
        EXPECT_EQ(run.out.rfind("Usage : torvix-stats " + name + " ", 0), 0u) << run.out;
        EXPECT_EQ(run.out.find("Usage", 1), std::string::npos) << "another command's usage";
        for (const auto rows : {command->Info().options, CommonOptions()}) {
            for (const OptionRow& row : rows) {
                EXPECT_NE(run.out.find("  " + row.Term()), std::string::npos) << row.Term();
                const std::string firstLine(row.help.substr(0, row.help.find('\n')));
                EXPECT_NE(run.out.find(firstLine), std::string::npos) << row.Term();
                if (!row.defaultValue.empty()) {
                    // The general help names the default the command takes.
                    EXPECT_NE(torvix::GeneralHelp().find(row.defaultValue), std::string::npos)
                        << row.Term();
                }
            }
        }
        EXPECT_EQ(LongOptionsIn(run.out), OptionNames(*command));
    }
    const Outcome general = Stats({QStringLiteral("--help")});
    EXPECT_EQ(general.out, torvix::GeneralHelp());
    std::set<std::string> every;
    for (const Command* command : AllCommands()) {
        const std::set<std::string> names = OptionNames(*command);
        every.insert(names.begin(), names.end());
        EXPECT_NE(general.out.find(std::string(command->Info().description)), std::string::npos);
    }
    EXPECT_EQ(LongOptionsIn(general.out), every);
}

// Every row of every command is taken by the parser, with a value where it needs one, and
// refused by the commands that do not have it.
TEST(CommandRows, TheParserTakesEachRowAndOnlyItsCommands) {
    const std::set<std::string> information = {"--help", "--version"};
    for (const Command* command : AllCommands()) {
        for (const Command* other : AllCommands()) {
            for (const OptionRow& row : other->Info().options) {
                const std::string option = "--" + std::string(row.name);
                QStringList args;
                if (!command->Info().name.empty()) {
                    args << QString::fromUtf8(command->Info().name.data(),
                                              static_cast<qsizetype>(command->Info().name.size()));
                }
                args << QString::fromStdString(option);
                if (!row.valueName.empty()) {
                    args << (row.name == "tolerance" ? QStringLiteral("5")
                             : row.name == "rules"   ? QStringLiteral("iaru-r1-vhf")
                                                     : QStringLiteral("/nonexistent/x"));
                }
                args << QStringLiteral("--help");
                const Outcome run = Stats(args);
                const bool ours = OptionNames(*command).count(option) > 0;
                EXPECT_EQ(run.exitCode, ours ? 0 : 2) << args.join(u' ').toStdString();
                if (!ours) {
                    EXPECT_EQ(run.err.rfind("torvix-stats: option inconnue : " + option, 0), 0u)
                        << run.err;
                }
            }
        }
    }
}

std::string ReadText(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The completion the build wrote: each command's list offers every row of it, and each option
// that takes a value has its own case.
TEST(CommandRows, TheGeneratedCompletionCoversEveryRow) {
    const std::string script = ReadText(TORVIX_COMPLETION);
    ASSERT_FALSE(script.empty());
    EXPECT_EQ(script, torvix::BashCompletion());
    for (const Command* command : AllCommands()) {
        const std::string name(command->Info().name);
        SCOPED_TRACE(name);
        const std::string head =
            "        " + (name.empty() ? std::string("*") : name) + ")\n" + "            options='";
        const std::size_t at = script.find(head);
        ASSERT_NE(at, std::string::npos);
        const std::size_t begin = at + head.size();
        const std::string list = script.substr(begin, script.find('\'', begin) - begin);
        EXPECT_EQ(LongOptionsIn(" " + list), OptionNames(*command));
        for (const OptionRow& row : command->Info().options) {
            if (!row.valueName.empty()) {
                const std::string shortForm =
                    row.shortName.empty() ? "" : "-" + std::string(row.shortName) + " | ";
                EXPECT_NE(
                    script.find("        " + shortForm + "--" + std::string(row.name) + ")\n"),
                    std::string::npos)
                    << row.name;
            }
        }
    }
}

void Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// check and stats walk folders as the contest does: a link to a folder inside the folder named is
// followed once, a link to a folder outside it, a loop and a second path to a file are reported
// as inputs not checked.
TEST(FolderWalk, CheckFollowsLinksOnceAndReportsLoops) {
    QTemporaryDir dir;
    const QDir root(dir.path());
    ASSERT_TRUE(root.mkpath(QStringLiteral("logs/sub")));
    QFile fixture(QStringLiteral(TORVIX_TEST_DATA "/check-clean.edi"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const QByteArray log = fixture.readAll();
    Write(root.filePath(QStringLiteral("elsewhere.edi")), log);
    Write(root.filePath(QStringLiteral("logs/sub/a.edi")), log);
    const auto link = [&](const char* target, const char* name) {
        ASSERT_EQ(::symlink(target, root.filePath(QString::fromUtf8(name)).toLocal8Bit().data()),
                  0);
    };
    ASSERT_TRUE(root.mkpath(QStringLiteral("outside")) && root.mkpath(QStringLiteral("logs/zz")));
    Write(root.filePath(QStringLiteral("outside/c.edi")), log);
    Write(root.filePath(QStringLiteral("logs/zz/b.edi")), log);
    link("../outside", "logs/away");     // a folder outside: reported, not followed
    link("zz", "logs/linked");           // a folder inside: followed (zz is then seen again)
    link("sub", "logs/zagain");          // a folder already walked: a loop
    link("sub/a.edi", "logs/zsame.edi"); // a file already listed: read once
    link("self", "logs/self");           // a link to itself
    const Outcome run =
        Stats({QStringLiteral("check"), QStringLiteral("--csv"), QStringLiteral("--cty"),
               QStringLiteral(TORVIX_TEST_DATA "/ref-cty.dat"), QStringLiteral("--master-scp"),
               QStringLiteral(TORVIX_TEST_DATA "/ref-master.scp"),
               root.filePath(QStringLiteral("logs"))});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    const std::string logs =
        QDir(root.filePath(QStringLiteral("logs"))).canonicalPath().toStdString();
    EXPECT_NE(run.out.find(logs + "/linked/b.edi,F6KXX"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(logs + "/sub/a.edi,F6KXX"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find(logs + "/zagain : dossier déjà parcouru"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(logs + "/zsame.edi : le même fichier que " + logs + "/sub/a.edi"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find(logs + "/self : boucle de liens symboliques"), std::string::npos)
        << run.err;
    EXPECT_EQ(run.out.find("elsewhere"), std::string::npos);
    EXPECT_NE(run.err.find(logs + "/away : lien symbolique vers un dossier hors des dossiers"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.out.find("c.edi"), std::string::npos);

    const Outcome json = Stats(
        {QStringLiteral("stats"), QStringLiteral("--json"), root.filePath(QStringLiteral("logs"))});
    EXPECT_NE(json.out.find("\"kind\":\"loop\""), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("linked/b.edi"), std::string::npos);
}

// Opens files as the system does, and cuts each to `keep` bytes once it is mapped: a logger
// writing the log again while check or stats reads it.
class CutWhenMapped final : public torvix::FileOpener {
public:
    explicit CutWhenMapped(std::size_t keep) : keep_(keep) {}
    std::unique_ptr<torvix::ByteSource> Open(const std::string& path) const override {
        class Source final : public torvix::ByteSource {
        public:
            Source(std::unique_ptr<torvix::ByteSource> file, std::string path, std::size_t keep)
                : file_(std::move(file)), path_(std::move(path)), keep_(keep) {}
            std::size_t Read(char* buffer, std::size_t capacity) override {
                return file_->Read(buffer, capacity);
            }
            std::shared_ptr<const torvix::MappedBytes> Map() override {
                auto mapped = file_->Map();
                std::filesystem::resize_file(path_, keep_);
                return mapped;
            }

        private:
            std::unique_ptr<torvix::ByteSource> file_;
            std::string path_;
            std::size_t keep_;
        };
        return std::make_unique<Source>(torvix::SystemFiles().Open(path), path, keep_);
    }

private:
    std::size_t keep_;
};

// check and stats read a regular file through its mapping: one cut short meanwhile is a failed
// read, not a report on the zeros that stand for the bytes it lost; a whole one is checked.
TEST(InputLogs, AFileCutShortWhileMappedIsAFailedRead) {
    const QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("log.edi")).toStdString();
    std::string log = "[REG1TEST;1]\r\nPWWLo=JN18DQ\r\n[QSORecords;30000]\r\n";
    for (int k = 0; k < 30000; ++k) {
        log += "260606;1000;F1AB;1;59;001;59;002;;JO20XA;300;;N;;\r\n";
    }
    for (const bool cut : {false, true}) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << log;
        const CutWhenMapped files(cut ? 4096 : log.size());
        torvix::InputLog input = torvix::OpenInputLog(path, files);
        ASSERT_NE(input.mapped, nullptr);
        const torvix::CodePageDecision decision =
            torvix::DecideCodePage(input, std::nullopt, torvix::CodePage::Windows1252);
        const torvix::CheckedLog checked = torvix::CheckInputLog(std::move(input), {});
        const std::optional<torvix::InputFailure> failure = torvix::CutFailure(checked);
        EXPECT_EQ(failure.has_value(), cut);
        if (cut) {
            EXPECT_EQ(failure->kind, "io");
            EXPECT_NE(failure->message.find("raccourci"), std::string::npos) << failure->message;
        } else {
            EXPECT_EQ(checked.qsoLines, 30000U);
            EXPECT_EQ(decision.page, torvix::CodePage::Utf8);
        }
    }
}

} // namespace
