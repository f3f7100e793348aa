// The manual pages written from a program's help: each kind of help line becomes the roff it
// should, text is escaped for roff, and the sections come in the manual's order.
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "packaging/ManPage.h"

namespace torvix {
namespace {

ManPageInfo Info() {
    ManPageInfo info;
    info.name = "prog";
    info.summary = "fait tout";
    info.date = "2026-12-22";
    info.source = "prog 0.1.0";
    info.manual = "Commandes";
    return info;
}

struct PageCase {
    const char* name;
    const char* help;
    const char* extra;
    const char* expected; // a part of the page, exactly
};

void PrintTo(const PageCase& c, std::ostream* out) {
    *out << c.name;
}

class ManPageParts : public testing::TestWithParam<PageCase> {};

TEST_P(ManPageParts, HelpBecomesRoff) {
    const PageCase& c = GetParam();
    const std::string page = ManPageFromHelp(Info(), c.help, c.extra);
    EXPECT_NE(page.find(c.expected), std::string::npos) << "page:\n" << page;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ManPageParts,
    testing::Values(
        PageCase{
            "Header", "Texte.\n", "",
            ".TH \"PROG\" 1 \"2026\\-12\\-22\" \"prog 0.1.0\" \"Commandes\"\n.SH NOM\nprog \\- "
            "fait tout\n.SH DESCRIPTION\n.PP\nTexte.\n"},
        // Each usage line starting with the program's name is a synopsis line; the others
        // continue the line above. Options and literal words bold, values italic.
        PageCase{"Synopsis",
                 "Usage : prog [--json] FICHIER...\n        prog check [--csv | --json]\n"
                 "                   DOSSIER...\n\nTexte.\n",
                 "",
                 ".SH SYNOPSIS\n.B prog\n[\\fB\\-\\-json\\fR] \\fIFICHIER\\fR...\n.br\n.B prog\n"
                 "\\fBcheck\\fR [\\fB\\-\\-csv\\fR | \\fB\\-\\-json\\fR] \\fIDOSSIER\\fR...\n"
                 ".SH DESCRIPTION\n.PP\nTexte.\n"},
        PageCase{"OptionWithItsTextBelow",
                 "  --json           un objet JSON\n                   par ligne\n", "",
                 ".TP\n\\fB\\-\\-json\\fR\nun objet JSON\npar ligne\n"},
        PageCase{"OptionTermAlone", "  --master-scp FICHIER\n                   la liste\n", "",
                 ".TP\n\\fB\\-\\-master\\-scp\\fR \\fIFICHIER\\fR\nla liste\n"},
        PageCase{"ShortAndLongOption", "  -h, --help       affiche cette aide\n", "",
                 ".TP\n\\fB\\-h\\fR, \\fB\\-\\-help\\fR\naffiche cette aide\n"},
        PageCase{"StandardInput", "  -                lit l'entrée\n", "",
                 ".TP\n\\fB\\-\\fR\nlit l'entrée\n"},
        // Text after options in the same block starts a new paragraph.
        PageCase{"TextAfterOptions", "  --json           objet\nLa suite.\n", "",
                 ".TP\n\\fB\\-\\-json\\fR\nobjet\n.PP\nLa suite.\n"},
        // Roff's requests and escapes never leak from the text.
        PageCase{"Escaping", "Un texte\n.cache, 'guillemet, --json, a\\b et en-tête.\n", "",
                 ".PP\nUn texte\n\\&.cache, 'guillemet, \\fB\\-\\-json\\fR, a\\eb et "
                 "en\\-tête.\n"},
        PageCase{"QuoteAtLineStart", "'quote' ici.\n", "", ".PP\n\\&'quote' ici.\n"},
        PageCase{"ExitStatusSection",
                 "Texte.\n\nCode de sortie : 0 sans erreur.\n\nEncore du texte.\n", "",
                 ".SH DESCRIPTION\n.PP\nTexte.\n.PP\nEncore du texte.\n.SH \"CODE DE SORTIE\"\n"
                 ".PP\nCode de sortie : 0 sans erreur.\n"},
        PageCase{"ExitStatusAfterTextOfItsBlock",
                 "Le séparateur.\nCode de sortie : 0 sans erreur,\n1 sinon.\n", "",
                 ".SH DESCRIPTION\n.PP\nLe séparateur.\n.SH \"CODE DE SORTIE\"\n.PP\nCode de "
                 "sortie : 0 sans erreur,\n1 sinon.\n"},
        PageCase{"ExtraSectionsAfterTheHelp", "Code de sortie : 0.\n",
                 "[EXEMPLES]\nLe texte :\n    prog journal.edi\n    prog --json a.edi\n\n"
                 "[VOIR AUSSI]\nautre(1), encore(5).\n",
                 ".SH \"CODE DE SORTIE\"\n.PP\nCode de sortie : 0.\n.SH \"EXEMPLES\"\n.PP\nLe "
                 "texte :\n.PP\n.RS 4\n.nf\n\\fBprog journal.edi\\fR\n\\fBprog \\-\\-json "
                 "a.edi\\fR\n.fi\n.RE\n.SH \"VOIR AUSSI\"\n.PP\n\\fBautre\\fR(1), "
                 "\\fBencore\\fR(5).\n"},
        // Without a usage block, the first block is text like any other.
        PageCase{"NoUsage", "Aide sans usage.\n", "", ".SH DESCRIPTION\n.PP\nAide sans usage.\n"},
        // Blanks and carriage returns at line ends are dropped.
        PageCase{"LineEnds", "Ligne un.  \r\nLigne deux.\r\n", "",
                 ".PP\nLigne un.\nLigne deux.\n"}),
    [](const testing::TestParamInfo<PageCase>& param) { return std::string(param.param.name); });

TEST(ManPage, NoSynopsisWithoutUsageAndNoEmptySections) {
    const std::string page = ManPageFromHelp(Info(), "Aide.\n", "");
    EXPECT_EQ(page.find(".SH SYNOPSIS"), std::string::npos);
    EXPECT_EQ(page.find("CODE DE SORTIE"), std::string::npos);
}

TEST(ManPage, QuotesInTheHeaderCannotEndItsArguments) {
    ManPageInfo info = Info();
    info.source = "prog \"beta\" 1";
    const std::string page = ManPageFromHelp(info, "Aide.\n", "");
    EXPECT_NE(page.find("\"prog \\(dqbeta\\(dq 1\""), std::string::npos) << page;
}

} // namespace
} // namespace torvix
