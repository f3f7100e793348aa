// SPDX-License-Identifier: GPL-3.0-or-later
// The rules the map pane applies to addresses, in plain C++: which typed addresses the navigate
// action hands to the browser, which schemes no navigation may reach, and how the program's own
// host is recognised in whatever form a browser writes it.
#pragma once

#include <string>
#include <string_view>

namespace torvix {

// The scheme of the pages the program serves itself.
inline constexpr std::string_view kOwnScheme = "torvix-map";

// An address as the URL parser read it: the scheme in lower case, the host in its ASCII form
// (IDN labels in punycode), the path percent-encoded.
struct AddressParts {
    std::string_view scheme;
    std::string_view host;
    std::string_view path;
    bool hasUserOrPort = false;
};

// The scheme a browser reads at the start of `typed` (UTF-8), in lower case: C0 controls and
// spaces around it are skipped and tabs and line ends inside it dropped, as browsers do. Empty
// when the text does not start with a scheme ("qso-map.localhost/carte", "/tmp/carte.html").
std::string SchemeAsBrowsersRead(std::string_view typed);

// Whether `text` (UTF-8) holds a C0 or C1 control, DEL, or a direction control: none of them
// belongs in a typed address, and each could make the listed text differ from what is loaded.
bool HoldsControls(std::string_view text);

// Whether the navigate action hands the address to the browser. `typed` is the text of the
// address box without the blanks around it; `parsed` is what the URL parser made of it (with the
// completion of a bare host or path); `mapPage` is the map page under the program's own scheme.
// Only http, https and file addresses are loaded, and the program's own scheme for the map page
// itself: the schemes that run script (javascript:, data:) or reach the browser's internals
// (chrome:, devtools:, view-source:, ...) are refused however they are written.
bool MayNavigate(std::string_view typed, const AddressParts& parsed, const AddressParts& mapPage);

// Whether no navigation of the view may go to `scheme`: the browser's own pages and tools.
bool IsBrowserInternalScheme(std::string_view scheme);

// Whether the view itself shows addresses of `scheme`: the web, local files, the program's own
// pages, and what pages make for themselves (about:blank, data:, blob:). Any other scheme
// (mailto:, ssh:, ftp:, tel:, magnet:, ...) would be handed to another program of the desktop:
// no navigation of the view ever goes there.
bool IsViewScheme(std::string_view scheme);

// `host` as browsers compare it: ASCII letters in lower case, without the dots that end a fully
// qualified name ("QSO-Map.localhost." is "qso-map.localhost"). IDN forms are expected in their
// ASCII form already, as the URL parsers give them.
std::string CanonicalHost(std::string_view host);

// Whether `host` names `siteHost`, in any of the forms CanonicalHost folds together. An empty
// site host matches nothing.
bool SameHost(std::string_view host, std::string_view siteHost);

} // namespace torvix
