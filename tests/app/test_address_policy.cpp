// SPDX-License-Identifier: GPL-3.0-or-later
// The address rules without Qt: the scheme as browsers read it, hidden controls, which parsed
// addresses the navigate action loads, and the forms of the program's host.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "app/AddressPolicy.h"
#include "support/CaseName.h"

namespace torvix {
namespace {

struct SchemeCase {
    std::string typed;
    std::string scheme;
};

class SchemeRead : public ::testing::TestWithParam<SchemeCase> {};

TEST_P(SchemeRead, AsBrowsersReadIt) {
    EXPECT_EQ(SchemeAsBrowsersRead(GetParam().typed), GetParam().scheme);
}

INSTANTIATE_TEST_SUITE_P(
    Typed, SchemeRead,
    ::testing::Values(SchemeCase{"javascript:alert(1)", "javascript"},
                      SchemeCase{"  JaVaScRiPt:alert(1)", "javascript"},
                      SchemeCase{std::string("\x01\x1F\x00 javascript:x", 16), "javascript"},
                      SchemeCase{"java\tscr\nip\rt:x", "javascript"},
                      SchemeCase{"View-Source:http://a/", "view-source"},
                      SchemeCase{"torvix-map://h/p", "torvix-map"},
                      SchemeCase{"qso-map.localhost/carte", ""},
                      SchemeCase{"qso-map.localhost:8080/carte", "qso-map.localhost"},
                      SchemeCase{"/tmp/carte.html", ""}, SchemeCase{"1http://a/", ""},
                      SchemeCase{"\xE2\x80\x8Bjavascript:x", ""}, SchemeCase{"http", ""},
                      SchemeCase{"", ""}),
    [](const auto& test) { return CaseName(test.param.typed, test.index); });

struct NavigationCase {
    const char* what;
    std::string typed;
    AddressParts parsed;
    bool loads;
};

void PrintTo(const NavigationCase& c, std::ostream* out) {
    *out << c.what;
}

const AddressParts kMapPage{"torvix-map", "qso-map.localhost", "/torvix/prog/qso_map.php"};

class Navigation : public ::testing::TestWithParam<NavigationCase> {};

TEST_P(Navigation, LoadsOnlyWhatThePolicyAllows) {
    const NavigationCase& c = GetParam();
    EXPECT_EQ(MayNavigate(c.typed, c.parsed, kMapPage), c.loads);
}

INSTANTIATE_TEST_SUITE_P(
    Parsed, Navigation,
    ::testing::Values(
        NavigationCase{"http", "http://a/carte", {"http", "a", "/carte"}, true},
        NavigationCase{"https", "HTTPS://a/carte", {"https", "a", "/carte"}, true},
        NavigationCase{"file", "/tmp/carte.html", {"file", "", "/tmp/carte.html"}, true},
        NavigationCase{"bare host", "a/carte", {"http", "a", "/carte"}, true},
        NavigationCase{"script", "javascript:x", {"javascript", "", "x"}, false},
        NavigationCase{"data", "data:text/html,x", {"data", "", "text/html,x"}, false},
        NavigationCase{"browser page", "chrome://gpu", {"chrome", "gpu", "/"}, false},
        NavigationCase{"about", "about:blank", {"about", "", "blank"}, false},
        // A parser that completed a script into a host name would load what no browser reads.
        NavigationCase{
            "read otherwise than parsed", "javascript:x", {"http", "javascript", "/x"}, false},
        NavigationCase{"a control", "http://a/\x01", {"http", "a", "/%01"}, false},
        NavigationCase{"a direction control",
                       "http://a/\xE2\x80\xAEgpj.exe",
                       {"http", "a", "/%E2%80%AEgpj.exe"},
                       false},
        NavigationCase{"a tab", "http://a/\tb", {"http", "a", "/b"}, false},
        NavigationCase{"the map page", "torvix-map://qso-map.localhost/torvix/prog/qso_map.php",
                       kMapPage, true},
        NavigationCase{"the map page, its host in another form",
                       "torvix-map://QSO-MAP.localhost./torvix/prog/qso_map.php",
                       {"torvix-map", "qso-map.localhost.", "/torvix/prog/qso_map.php"},
                       true},
        NavigationCase{"a file beside the map page",
                       "torvix-map://qso-map.localhost/torvix/prog/donnees.json",
                       {"torvix-map", "qso-map.localhost", "/torvix/prog/donnees.json"},
                       false},
        NavigationCase{"the map page of another host",
                       "torvix-map://autre.localhost/torvix/prog/qso_map.php",
                       {"torvix-map", "autre.localhost", "/torvix/prog/qso_map.php"},
                       false},
        NavigationCase{"the map page with a port",
                       "torvix-map://qso-map.localhost:1/torvix/prog/qso_map.php",
                       {"torvix-map", "qso-map.localhost", "/torvix/prog/qso_map.php", true},
                       false}),
    [](const ::testing::TestParamInfo<NavigationCase>& param) {
        std::string name;
        for (const char c : std::string(param.param.what)) {
            name.push_back(std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
        }
        return name;
    });

TEST(Navigation, NoMapPageWhenTheProgramServesNone) {
    EXPECT_FALSE(MayNavigate("torvix-map:///p", {"torvix-map", "", "/p"}, {}));
}

struct HostCase {
    std::string host;
    std::string site;
    bool same;
};

class Host : public ::testing::TestWithParam<HostCase> {};

TEST_P(Host, MatchesTheFormsBrowsersWrite) {
    EXPECT_EQ(SameHost(GetParam().host, GetParam().site), GetParam().same);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, Host,
    ::testing::Values(HostCase{"qso-map.localhost", "qso-map.localhost", true},
                      HostCase{"QSO-Map.LocalHost", "qso-map.localhost", true},
                      HostCase{"qso-map.localhost.", "qso-map.localhost", true},
                      HostCase{"qso-map.localhost..", "qso-map.localhost", true},
                      HostCase{"qso-map.localhost", "QSO-MAP.localhost.", true},
                      HostCase{"x.qso-map.localhost", "qso-map.localhost", false},
                      HostCase{"qso-map.localhost.x", "qso-map.localhost", false},
                      HostCase{"xn--qso-map-9za.localhost", "qso-map.localhost", false},
                      HostCase{"qso-map.localhost", "", false}, HostCase{"", "", false},
                      HostCase{".", ".", false}),
    [](const auto& test) { return CaseName(test.param.host, test.index); });

TEST(BrowserInternalScheme, NamesTheBrowsersOwnPages) {
    for (const char* scheme : {"chrome", "CHROME", "devtools", "view-source", "chrome-error",
                               "chrome-untrusted", "javascript"}) {
        EXPECT_TRUE(IsBrowserInternalScheme(scheme)) << scheme;
    }
    for (const char* scheme : {"http", "https", "file", "torvix-map", "about", "data", ""}) {
        EXPECT_FALSE(IsBrowserInternalScheme(scheme)) << scheme;
    }
}

// Only what the view shows itself: any other scheme would start another program of the desktop.
TEST(ViewScheme, OnlyWhatTheViewShowsItself) {
    for (const char* scheme : {"http", "HTTPS", "file", "torvix-map", "about", "data", "blob"}) {
        EXPECT_TRUE(IsViewScheme(scheme)) << scheme;
    }
    for (const char* scheme : {"mailto", "ssh", "ftp", "tel", "magnet", "irc", "sms", "steam",
                               "javascript", "chrome", "view-source", "x-torvix-map", ""}) {
        EXPECT_FALSE(IsViewScheme(scheme)) << scheme;
    }
}

} // namespace
} // namespace torvix
