// SPDX-License-Identifier: GPL-3.0-or-later
// Key lookup in the INI-style sections of a file: what the header summary reads through.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "edi/FileAccess.h"

namespace torvix {

// Looks up `key=value` lines inside `[section]` of a file. Section and key names are matched
// without regard to ASCII case, and blanks around them are ignored. The value is the text after
// the first '=', without blanks around it and without one pair of matching quotes around it, cut
// at 2047 bytes (and at a NUL byte). A missing file, section or key gives the default and no
// error; so does a file that cannot be read. The first occurrence of a key wins; a section given
// twice adds the keys of its second part. Lines starting with ';' are comments. A UTF-8
// byte-order mark at the very start of the file is skipped. The file is read once per section
// asked for, on the first lookup in it.
class IniFile {
public:
    static constexpr std::size_t kValueCapacity = 2047;

    explicit IniFile(std::string path, const FileOpener& files = SystemFiles());
    // The first section looked up is read from `opened`, the file opened already; any other
    // opens the file anew.
    IniFile(std::string path, std::unique_ptr<ByteSource> opened,
            const FileOpener& files = SystemFiles());

    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view defaultValue = {}) const;

private:
    void LoadSection(std::string_view section) const;

    std::string path_;
    const FileOpener& files_;
    mutable std::unique_ptr<ByteSource> opened_;
    mutable std::optional<std::string> loadedSection_; // lower-cased name of the cached section
    mutable std::map<std::string, std::string, std::less<>> values_; // lower-cased key -> value
};

} // namespace torvix
