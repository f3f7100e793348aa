// SPDX-License-Identifier: GPL-3.0-or-later
// The walk of folders for EDI logs that every front end shares: links followed, each folder and
// each file once by (device, inode), loops and entries that cannot be read reported, not skipped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace torvix {

// An entry of a walk that is not a log to read, or a path met again.
struct WalkProblem {
    enum class What {
        FolderUnreadable, // a folder that cannot be listed (`system`: why)
        LinkLoop,         // a symbolic link loop (ELOOP)
        FolderSeen,       // a folder already walked, reached again (through a link, or named twice)
        SameFile,         // a file already listed, reached by another path (`first`)
        DanglingLink,     // a link named ".edi" to nothing
        Unreadable,       // an entry named ".edi" (or a path named) that cannot be looked at
        NotRegular,       // a pipe, a socket or a device named ".edi"
        LinkOutside,      // a link to a folder outside the folders given (`first`: its target)
    };
    What what = What::Unreadable;
    std::string path;   // as shown: absolute
    std::string system; // the system's reason, for FolderUnreadable and Unreadable
    std::string first;  // for SameFile: the path that reached the file first; LinkOutside: target
    bool named = false; // a path given to Add, not one found in a folder

    bool IsLoop() const {
        return what == What::LinkLoop || what == What::FolderSeen || what == What::SameFile;
    }
    // Why, in French, as the reports give it.
    std::string Reason() const;
};

struct WalkListing {
    std::vector<std::string> files; // as shown, in walk order (each folder's entries sorted)
    std::vector<WalkProblem> problems;
    bool tooMany = false; // the walk stopped at its bound of files
};

// The files a walk lists at most unless told otherwise (--max-logs).
inline constexpr std::size_t kDefaultMaxFiles = 100'000;

// "plus de N fichiers …": the French message of a walk stopped at its bound.
std::string TooManyFilesMessage(std::size_t maxFiles);

// One walk over any number of paths: what it has seen stays seen from one Add to the next.
// A link to a folder is followed only when its target is inside one of the folders given (those
// of `given` and those passed to Add), so that a link planted in a contest folder cannot walk the
// whole file system; the others are reported. The walk stops once it has listed more than
// `maxFiles` files.
class FolderWalk {
public:
    explicit FolderWalk(const std::vector<std::string>& given = {},
                        std::size_t maxFiles = kDefaultMaxFiles);

    // A folder gives its files whose names end in ".edi" in any letter case, and those of its
    // subfolders, links followed; any other path is listed as a file whatever its name.
    void Add(const std::string& path, WalkListing& into);

private:
    void Walk(const std::string& folder, WalkListing& into);
    bool AddFile(const std::string& path, std::uint64_t device, std::uint64_t inode,
                 WalkListing& into);
    void AddRoot(const std::string& folder);
    bool Inside(const std::string& target) const;

    std::vector<std::string> roots_; // the folders given, resolved
    std::size_t maxFiles_;
    std::size_t listed_ = 0;
    bool stopped_ = false;

    using Id = std::pair<std::uint64_t, std::uint64_t>; // device, inode
    std::set<Id> folders_;                              // walked
    std::map<Id, std::string> fileOwners_;              // listed, with the first path to each
};

// `path` made absolute and normal, as reports show it.
std::string ShownFolderPath(const std::string& path);

} // namespace torvix
