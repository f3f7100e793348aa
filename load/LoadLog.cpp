// SPDX-License-Identifier: GPL-3.0-or-later
#include "load/LoadLog.h"

#include <future>
#include <memory>

#include "edi/Text255.h"
#include "load/ErrorText.h"
#include "load/LogStatisticsInput.h"
#include "load/SummaryLines.h"
#include "load/WatchedSource.h"
#include "stats/GeneralFormat.h"
#include "util/ByteScan.h"
#include "util/DisplayText.h"
#include "util/Parallel.h"

namespace torvix {
namespace {

// From this size on, the header is read on a thread of its own.
constexpr std::size_t kLargeFile = std::size_t{4} << 20;

// The source of a file that could not be opened: it holds nothing.
class NoBytes final : public ByteSource {
public:
    std::size_t Read(char*, std::size_t) override { return 0; }
};

void EmptyQsoSection(QsoTable& table) {
    table.SetDeclaredCount(0);
    table.Clear();
}

std::vector<std::string> ToDisplay(const std::vector<std::string>& lines, CodePage page) {
    std::vector<std::string> out;
    out.reserve(lines.size());
    for (const std::string& line : lines) {
        out.push_back(DisplayText(line, page, line.size() == kText255Capacity));
    }
    return out;
}

CheckSettings SettingsOf(const LoadOptions& options) {
    CheckSettings settings;
    settings.references =
        options.references != nullptr ? options.references : &DefaultCheckReferences();
    settings.keepQsos = options.mapPage;
    settings.namedRules = options.namedRules;
    settings.rules = options.rules;
    return settings;
}

// The log check of the bytes the header reader read, for the map page.
std::shared_ptr<const CheckedLog> CheckWatched(WatchedBytes& watch, const LoadOptions& options) {
    CheckSettings settings = SettingsOf(options);
    const std::string_view bytes(watch.bytes.data(), watch.bytes.size());
    if (!watch.failure.empty()) {
        settings.readFailure = watch.failure;
    } else if (!watch.ended && bytes.find(kCtrlZ) == std::string_view::npos) {
        settings.readFailure = "lecture arrêtée avant la fin du fichier";
    }
    return std::make_shared<const CheckedLog>(CheckLog(std::move(watch.bytes), settings));
}

// The log check of a file mapped: no read can fail, and the header reader reads it to its end or
// to a Ctrl-Z, where the check stops too, so it needs nothing of that reader and runs beside it.
std::shared_ptr<const CheckedLog> CheckMapped(const std::shared_ptr<const MappedBytes>& mapped,
                                              const LoadOptions& options) {
    const CheckSettings settings = SettingsOf(options);
    const std::string_view bytes = mapped->Bytes();
    if (options.mapPage) {
        // The window keeps this check for as long as it shows the log (its page, its ADIF
        // export): a copy of its own, so that what it shows never follows a later change of
        // the file.
        ReallocBuffer<char> copy;
        copy.ReserveExactly(bytes.size() + 1);
        copy.Append(bytes.data(), bytes.size());
        return std::make_shared<const CheckedLog>(CheckLog(std::move(copy), settings));
    }
    return std::make_shared<const CheckedLog>(CheckLog(mapped, bytes.size(), settings));
}

// The log check of the load, from the mapping's check when there is one, and its statistics.
void CheckLoad(ProgramData& data, bool check, WatchedBytes& watch,
               std::future<std::shared_ptr<const CheckedLog>>& mappedCheck,
               const LoadOptions& options) {
    if (mappedCheck.valid()) {
        data.checked = mappedCheck.get();
    } else if (check) {
        data.checked = CheckWatched(watch, options);
    }
    if (data.checked && options.mapPage) {
        const CheckReferences* refs =
            options.references != nullptr ? options.references : &DefaultCheckReferences();
        data.statistics =
            std::make_shared<const LogStatistics>(ComputeLogStatistics(*data.checked, refs));
    }
}

} // namespace

std::string_view LoadErrorKindName(LoadErrorKind kind) {
    switch (kind) {
    case LoadErrorKind::Io:
        return "io";
    case LoadErrorKind::Conversion:
        return "conversion";
    case LoadErrorKind::NoSection:
        return "no-section";
    case LoadErrorKind::TooMany:
        return "too-many";
    }
    return "io";
}

LoadResult LoadLog(ProgramData& data, const std::string& path, const LoadOptions& options) {
    const FileOpener& files = *options.files;
    LoadResult result;
    PanelLines& panels = result.panels;
    panels.info.push_back(DisplayText(path));
    panels.info.emplace_back();

    // Until the load reaches the statistics, the table and the list are not its own.
    data.lastLoad = LoadFacts{panels.info.front(), false};
    data.checked.reset();
    data.statistics.reset();
    data.bands.clear();

    // The header is read from the first open of the file, the QSO section from a second one. A
    // large file's header, which means a pass over the whole file, is read beside the section.
    // A file that can be mapped is opened once: the header, the QSO section and the check all
    // read the mapping, and each gives back the pages behind it as it goes.
    std::unique_ptr<ByteSource> headerSource;
    std::shared_ptr<const MappedBytes> mapped;
    WatchedBytes watch; // the code page and the log check come from what the header reader reads
    watch.keep = options.checkLog;
    try {
        headerSource = files.Open(path);
        mapped = headerSource->Map();
    } catch (const IoError&) {
        headerSource = std::make_unique<NoBytes>(); // a missing file gives an empty header
        watch.keep = false;
    }
    if (mapped) {
        headerSource = std::make_unique<MappedSource>(mapped);
    }
    // Whether the load checks the log: the bytes are kept for it unless it reads the mapping.
    const bool check = watch.keep;
    watch.keep = check && !mapped;
    headerSource = std::make_unique<WatchedSource>(std::move(headerSource), watch);
    std::future<std::shared_ptr<const CheckedLog>> mappedCheck;
    if (mapped && check) {
        mappedCheck = std::async(kThreadsAvailable ? std::launch::async : std::launch::deferred,
                                 [&mapped, &options] { return CheckMapped(mapped, options); });
    }
    std::future<void> header;
    if (kThreadsAvailable && headerSource->SizeHint() >= kLargeFile) {
        header =
            std::async(std::launch::async, [&data, source = std::move(headerSource)]() mutable {
                ReadHeader(std::move(source), data.header, &data.claims);
            });
    } else {
        ReadHeader(std::move(headerSource), data.header, &data.claims);
    }
    const auto headerRead = [&header] {
        if (header.valid()) {
            header.get();
        }
    };
    // Decided once the header reader has passed over the whole file.
    std::optional<CodePage> page;
    const auto codePage = [&] {
        if (!page) {
            headerRead();
            data.lastLoad->codePage = watch.sniffer.Decide(
                options.codePage, options.localeCodePage.value_or(EnvironmentCodePage()));
            page = data.lastLoad->codePage.page;
        }
        return *page;
    };
    try {
        if (mapped) {
            ReadQsoSection(mapped, data.qsos);
        } else {
            ReadQsoSection(path, data.qsos, files);
        }
    } catch (const IoError& e) {
        result.error = LoadError{LoadErrorKind::Io, std::string(kIoErrorText), e.what()};
        EmptyQsoSection(data.qsos);
    } catch (const NoQsoSectionError&) {
        result.error = LoadError{LoadErrorKind::NoSection, NoSectionMessage()};
        EmptyQsoSection(data.qsos);
    } catch (const TooManyQsosError& e) {
        result.error = LoadError{LoadErrorKind::TooMany, TooManyQsosMessage(e.count())};
        EmptyQsoSection(data.qsos);
    } catch (const CountConversionError& e) {
        // The box shows the offending text as every shown text is kept, its first 255 bytes, and
        // marks a cut: a section line followed by megabytes without a line end would otherwise
        // hold the window for minutes while its box is laid out.
        const std::string_view text = e.text();
        const bool cut = text.size() > kText255Capacity;
        std::string shown = DisplayText(FirstChars(text, kText255Capacity), codePage(), cut);
        if (cut) {
            shown.append("…");
        }
        const std::string message = CountConversionMessage(shown);
        result.error = LoadError{LoadErrorKind::Conversion, StandardErrorBoxText(message)};
        headerRead();
        CheckLoad(data, check, watch, mappedCheck, options);
        data.lastLoad->error = result.error;
        return result;
    }
    // The locator list before the check's end: a mapped file's check runs beside it.
    const LocatorStatistics* stats = &data.locators.Compute(data.qsos);
    headerRead();
    codePage();
    CheckLoad(data, check, watch, mappedCheck, options);
    if (mapped && mapped->Cut()) {
        // The file was cut short while it was read: what the passes saw is not the file, as
        // when a read fails.
        result.error = LoadError{LoadErrorKind::Io, std::string(kIoErrorText),
                                 "le fichier a raccourci pendant sa lecture"};
        EmptyQsoSection(data.qsos);
        data.checked.reset();
        data.statistics.reset();
        stats = &data.locators.Compute(data.qsos);
    }
    data.lastLoad->error = result.error;

    const std::vector<std::string> summary = SummaryLines(data.header, data.qsos.DeclaredCount());
    for (std::string& line : ToDisplay(summary, *page)) {
        panels.info.push_back(std::move(line));
    }

    data.lastLoad->tableIsItsOwn = true;
    // A log of many distinct locators has as many lines to show: made side by side.
    panels.locators.resize(stats->locators.size());
    ForEachStretch(stats->locators.size(), StretchCount(stats->locators.size()),
                   [&](std::size_t, std::size_t from, std::size_t to) {
                       for (std::size_t k = from; k < to; ++k) {
                           const std::string_view locator = stats->locators[k];
                           panels.locators[k] =
                               DisplayText(locator, *page, locator.size() == kText255Capacity);
                       }
                   });
    panels.squares.reserve(stats->squares.size() + 2);
    for (const SquareTally& square : stats->squares) {
        std::string line = FormatGeneral(square.mergedLength, 6, options.decimalSeparator);
        line.append(" x ");
        AppendDisplayText(line, square.label, *page, square.labelCut);
        panels.squares.push_back(std::move(line));
    }
    panels.squares.emplace_back();
    panels.squares.push_back(TotalLine(stats->total));
    return result;
}

} // namespace torvix
