// SPDX-License-Identifier: GPL-3.0-or-later
// What names the code page of a file's lines that hold bytes above 127. Each build links one
// MakeCharsetDetector: uchardet natively (util/UchardetDetector.cpp), the host page's detector in
// the WebAssembly build (wasm/); CodePageSniffer keeps the rules that turn its answer into a page.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace torvix {

class CharsetDetector {
public:
    virtual ~CharsetDetector() = default;
    // The next bytes to look at.
    virtual void Feed(std::string_view bytes) = 0;
    // The charset's name once every byte has been fed ("WINDOWS-1250", "ISO-8859-2", ... in any
    // letter case); empty when it names none.
    virtual std::string Answer() = 0;
};

std::unique_ptr<CharsetDetector> MakeCharsetDetector();

} // namespace torvix
