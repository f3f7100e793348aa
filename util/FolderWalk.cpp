// SPDX-License-Identifier: GPL-3.0-or-later
// The folder walk, with POSIX stat and lstat for what std::filesystem does not tell: a file's
// device and inode, and why a link cannot be followed.
#include "util/FolderWalk.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "util/Ascii.h"

namespace torvix {
namespace {

namespace fs = std::filesystem;

bool HasEdiExtension(const fs::path& path) {
    // The comparison ignores case, so LOG.EDI passes. A file named just ".edi" does not:
    // std::filesystem takes a leading dot as part of the stem and gives it an empty extension.
    return EqualsIgnoringCase(path.extension().string(), ".edi");
}

WalkProblem Problem(WalkProblem::What what, const std::string& path, std::string system = {},
                    bool named = false) {
    // `first` stays empty here; the callers that report SameFile or LinkOutside fill it in
    // afterwards, because Reason() puts it into those two messages.
    WalkProblem problem;
    problem.what = what;
    problem.path = ShownFolderPath(path);
    problem.system = std::move(system);
    problem.named = named;
    return problem;
}

} // namespace

std::string ShownFolderPath(const std::string& path) {
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    // The cleaning is purely textual: /logs/./a.edi becomes /logs/a.edi, and a link keeps its own
    // name instead of its target's. When no absolute path can be made, the path is cleaned as it
    // was given.
    return (error ? fs::path(path) : absolute).lexically_normal().string();
}

std::string WalkProblem::Reason() const {
    switch (what) {
    case What::FolderUnreadable:
        return "dossier illisible (" + system + ")";
    case What::LinkLoop:
        return "boucle de liens symboliques";
    case What::FolderSeen:
        return named ? "dossier déjà parcouru"
                     : "dossier déjà parcouru (lien symbolique vers un dossier déjà lu)";
    case What::SameFile:
        return "le même fichier que " + first + ", atteint par un autre chemin : lu une seule fois";
    case What::DanglingLink:
        return "lien symbolique vers un fichier absent";
    case What::Unreadable:
        return "lecture impossible (" + system + ")";
    case What::NotRegular:
        return "pas un fichier ordinaire";
    case What::LinkOutside:
        return "lien symbolique vers un dossier hors des dossiers donnés (" + first +
               ") : non suivi";
    }
    // Each case above returns, so only a value outside them gets here.
    return {};
}

std::string TooManyFilesMessage(std::size_t maxFiles) {
    return "plus de " + std::to_string(maxFiles) +
           " fichiers à lire : rien n'est lu (--max-logs N en admet davantage)";
}

FolderWalk::FolderWalk(const std::vector<std::string>& given, std::size_t maxFiles)
    : maxFiles_(maxFiles) {
    // Every given folder becomes a root before any walk starts, so a link in the first folder that
    // leads into the second already counts as inside.
    for (const std::string& path : given) {
        AddRoot(path);
    }
}

void FolderWalk::AddRoot(const std::string& folder) {
    std::error_code error;
    const fs::path resolved = fs::canonical(folder, error);
    // A path that does not resolve, or is no folder, adds no root and no problem here; Add reports
    // a path that cannot be read.
    if (!error && fs::is_directory(resolved, error)) {
        roots_.push_back(resolved.string());
    }
}

bool FolderWalk::Inside(const std::string& target) const {
    return std::any_of(roots_.begin(), roots_.end(), [&](const std::string& root) {
        // The character after the prefix must be a separator: with root /logs, /logs/2024 is
        // inside but /logs2 is not. The root "/" already ends in one. Equality is tested first, so
        // a target that starts with the root is longer than it and the index is in range.
        return target == root ||
               (target.starts_with(root) && (root.ends_with('/') || target[root.size()] == '/'));
    });
}

bool FolderWalk::AddFile(const std::string& path, std::uint64_t device, std::uint64_t inode,
                         WalkListing& into) {
    // The limit itself is still allowed: with maxFiles_ at 2, two files are listed and the next
    // call stops the walk. False is returned both here and for a file already listed.
    if (listed_ >= maxFiles_) {
        stopped_ = true;
        into.tooMany = true;
        return false;
    }
    const std::string shown = ShownFolderPath(path);
    // Device and inode identify the file, so hard links and links to one file meet in one entry.
    // emplace leaves an existing entry alone, and `at` then gives the path listed first.
    const auto [at, added] = fileOwners_.emplace(Id{device, inode}, shown);
    if (added) {
        into.files.push_back(shown);
        ++listed_;
    } else {
        WalkProblem problem = Problem(WalkProblem::What::SameFile, path);
        problem.first = at->second;
        into.problems.push_back(std::move(problem));
    }
    return added;
}

void FolderWalk::Walk(const std::string& folder, WalkListing& into) {
    std::error_code error;
    fs::directory_iterator it(folder, error);
    std::vector<fs::path> entries;
    for (const fs::directory_iterator end; !error && it != end; it.increment(error)) {
        entries.push_back(it->path());
    }
    // There is no return here: entries read before the failure are still walked below.
    if (error) {
        into.problems.push_back(
            Problem(WalkProblem::What::FolderUnreadable, folder, error.message()));
    }
    // A directory is read in no specified order; sorting fixes the order of the list and which of
    // two paths to one file counts as the first.
    std::sort(entries.begin(), entries.end());
    for (const fs::path& entry : entries) {
        // Each level of the recursion tests this, so the whole walk unwinds once the limit is hit.
        if (stopped_) {
            return;
        }
        struct stat info {};
        if (::stat(entry.c_str(), &info) != 0) {
            // errno is saved at once, since the calls that follow may overwrite it.
            const int cause = errno;
            struct stat link {};
            // A loop is reported whatever the entry's name, while other failures are reported only
            // for .edi names.
            if (cause == ELOOP) {
                into.problems.push_back(Problem(WalkProblem::What::LinkLoop, entry.string()));
            } else if (HasEdiExtension(entry)) {
                const bool dangling = ::lstat(entry.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
                into.problems.push_back(
                    dangling ? Problem(WalkProblem::What::DanglingLink, entry.string())
                             : Problem(WalkProblem::What::Unreadable, entry.string(),
                                       std::strerror(cause)));
            }
            continue;
        }
        if (S_ISDIR(info.st_mode)) {
            struct stat link {};
            // stat followed the link, so only lstat can tell a linked folder from a real one. A
            // real one needs no test against the roots.
            if (::lstat(entry.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
                std::error_code unresolved;
                const std::string target = fs::canonical(entry, unresolved).string();
                if (unresolved || !Inside(target)) {
                    WalkProblem problem = Problem(WalkProblem::What::LinkOutside, entry.string());
                    problem.first = unresolved ? entry.string() : target;
                    into.problems.push_back(std::move(problem));
                    continue;
                }
            }
            // The folder is recorded before the descent, so a link back to a folder being walked
            // is found here and the recursion ends.
            if (!folders_.emplace(info.st_dev, info.st_ino).second) {
                into.problems.push_back(Problem(WalkProblem::What::FolderSeen, entry.string()));
                continue;
            }
            Walk(entry.string(), into);
        } else if (HasEdiExtension(entry)) {
            if (S_ISREG(info.st_mode)) {
                AddFile(entry.string(), info.st_dev, info.st_ino, into);
            } else {
                into.problems.push_back(Problem(WalkProblem::What::NotRegular, entry.string()));
            }
        }
    }
}

void FolderWalk::Add(const std::string& path, WalkListing& into) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        const int cause = errno;
        into.problems.push_back(
            cause == ELOOP
                ? Problem(WalkProblem::What::LinkLoop, path, {}, true)
                : Problem(WalkProblem::What::Unreadable, path, std::strerror(cause), true));
    } else if (S_ISDIR(info.st_mode)) {
        AddRoot(path);
        if (folders_.emplace(info.st_dev, info.st_ino).second) {
            Walk(path, into);
        } else {
            into.problems.push_back(Problem(WalkProblem::What::FolderSeen, path, {}, true));
        }
    } else {
        AddFile(path, info.st_dev, info.st_ino, into); // a file named is listed whatever its name
    }
}

} // namespace torvix
