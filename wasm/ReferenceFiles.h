// SPDX-License-Identifier: GPL-3.0-or-later
// The country file and the list of active calls of Debian's hamradio-files, held in the module:
// a source generated at build time defines them, each under its path on a Debian system; and the
// shipped rules files, each as "rules/NAME.rules", in the order of their names.
#pragma once

#include <span>

#include "contest/HtmlReportFiles.h" // EmbeddedFile

namespace torvix {

std::span<const EmbeddedFile> ReferenceFiles();

} // namespace torvix
