// SPDX-License-Identifier: GPL-3.0-or-later
#include "edi/LogHeaderSummary.h"

#include "edi/Fields.h"
#include "edi/IniFile.h"

namespace torvix {
namespace {

// The ";1" is part of the name and is compared with the rest of it; a section called REG1TEST
// alone does not match.
constexpr std::string_view kHeaderSection = "REG1TEST;1";

// The `count` bytes from 1-based position `from`, as far as they exist.
std::string_view Copy(std::string_view s, std::size_t from, std::size_t count) {
    // substr throws when its start lies past the end, so short or empty header values are caught
    // here and give an empty piece.
    if (from < 1 || from > s.size()) {
        return {};
    }
    return s.substr(from - 1, count);
}

} // namespace

// For "20240504;20240505" the day is at 7, the month at 5 and the year at 1, then 16, 14 and 10
// after the ';': "04/05/2024 - 05/05/2024". The separators are put in even when pieces are
// missing, so an empty value gives "// - //".
std::string ShapeContestDates(std::string_view tdate) {
    std::string out;
    out.append(Copy(tdate, 7, 2)).append("/");
    out.append(Copy(tdate, 5, 2)).append("/");
    out.append(Copy(tdate, 1, 4)).append(" - ");
    out.append(Copy(tdate, 16, 2)).append("/");
    out.append(Copy(tdate, 14, 2)).append("/");
    out.append(Copy(tdate, 10, 4));
    return out;
}

// Whatever follows the second ';' is the distance, further ';' included. A text without any ';'
// ends up there whole: "ABC" gives " en  a ABC Km.".
std::string ShapeBestDx(std::string_view codxc) {
    std::string out(TakeField(codxc));
    codxc = DropField(codxc);
    out.append(" en ").append(TakeField(codxc));
    codxc = DropField(codxc);
    out.append(" a ").append(codxc).append(" Km.");
    return out;
}

namespace {

// All lookups go through one IniFile and one section, so the first reads the file and the others
// are answered from its cached keys.
void ReadHeaderFrom(const IniFile& ini, LogHeaderSummary& summary, HeaderClaims* claims) {
    const auto read = [&ini](std::string_view key) { return ini.ReadString(kHeaderSection, key); };

    // Looked up in the order the keys were always read; the shaping follows.
    const std::string tname = read("Tname");
    const std::string tdate = read("TDate");
    const std::string pcall = read("PCall");
    const std::string pwwlo = read("PWWLo");
    const std::string padr1 = read("PAdr1");
    const std::string padr2 = read("PAdr2");
    const std::string pband = read("PBand");
    const std::string pclub = read("PClub");
    const std::string mope1 = read("MOpe1");
    const std::string mope2 = read("MOpe2");
    const std::string sante = read("SAnte");
    const std::string cqsos = read("CQSOs");
    const std::string cwwls = read("CWWLs");
    const std::string cdxcs = read("CDXCs");
    const std::string ctosc = read("CToSc");
    const std::string codxc = read("CODXC");

    summary.contestName = tname;
    summary.contestDates = ShapeContestDates(tdate);
    summary.call = pcall;
    summary.ownLocator = pwwlo;
    // The blank is added in any case: with both address lines missing the place is a single blank,
    // not an empty text.
    summary.place = padr1 + " " + padr2;
    summary.band = pband;
    summary.club = pclub;
    summary.operators = mope1 + " " + mope2;
    summary.antennas = sante;
    // TakeField needs the ';': "120;1" gives "120", but "120" alone gives an empty text.
    summary.validQsos = TakeField(cqsos);
    summary.locatorsClaimed = TakeField(cwwls);
    summary.dxccClaimed = TakeField(cdxcs);
    summary.totalPoints = ctosc;
    summary.bestDx = ShapeBestDx(codxc);

    if (claims != nullptr) {
        claims->qsoPoints = read("CQSOP"); // the section is already in memory: no further pass
        claims->bestDx = codxc;
        claims->qsoCount = cqsos, claims->squareCount = cwwls;
    }
}

} // namespace

// An IoError from opening or reading ends inside IniFile, which then finds no keys, so the fields
// are still overwritten.
void ReadHeader(const std::string& path, LogHeaderSummary& summary, const FileOpener& files,
                HeaderClaims* claims) {
    ReadHeaderFrom(IniFile(path, files), summary, claims);
}

// This relies on every lookup naming the same section; one in a second section would try to open
// the empty path and find nothing.
void ReadHeader(std::unique_ptr<ByteSource> opened, LogHeaderSummary& summary,
                HeaderClaims* claims) {
    // Only the first lookup's section is read, from `opened`: the path is never opened.
    ReadHeaderFrom(IniFile({}, std::move(opened)), summary, claims);
}

} // namespace torvix
