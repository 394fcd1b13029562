/*
 * Installs a release over an app folder and reads what such a folder claims to be. readAppFolder
 * checks a folder's marker and executable; installedAppFolder uses it to accept the running
 * executable's folder only when it carries the given identifier and its parent is writable.
 * replaceAppFolder unpacks an archive into a hidden sibling staging folder, checks the single
 * folder at its top with readAppFolder, then swaps it with the installed folder through
 * exchangeFolders. After the swap the staging folder holds the previous version and is removed
 * with it.
 */
#include "core/app_folder.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#include <nlohmann/json.hpp>

#include "core/archive_unpack.h"

namespace corvane {

namespace {

namespace fs = std::filesystem;

// Two random_device draws are written in hex back to back; the suffix only has to keep this run's
// staging folder apart from others.
std::string randomSuffix() {
    std::random_device device;
    std::ostringstream out;
    out << std::hex << device() << device();
    return out.str();
}

// Removes a staging folder; a failure to tidy up does not change the outcome.
void removeQuietly(const fs::path &path) {
    std::error_code ec;
    fs::remove_all(path, ec);
}

// Exchanges two folders in one step where the file system can; otherwise moves
// the installed one aside and the new one in, moving back when the second step fails.
Expected<void> exchangeFolders(const fs::path &staged, const fs::path &installed, const fs::path &aside) {
    // RENAME_EXCHANGE swaps both names in one step, so the installed path never goes missing;
    // afterwards `staged` names the previous version.
    if (::renameat2(AT_FDCWD, staged.c_str(), AT_FDCWD, installed.c_str(), RENAME_EXCHANGE) == 0) return {};
    // Only these errors mean the exchange itself is unavailable; any other error, such as a
    // permission or a missing path, ends the attempt instead of falling back to two renames.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return failure(std::string("folders cannot be exchanged: ") + std::strerror(errno));
    std::error_code ec;
    // The caller passes staging/previous as `aside`, so the old folder ends up inside staging and
    // is removed with it.
    fs::rename(installed, aside, ec);
    if (ec) return failure("installed folder cannot be moved aside: " + ec.message());
    fs::rename(staged, installed, ec);
    if (ec) {
        std::error_code back;
        // Between the two renames the installed path is absent; this puts the old folder back, and
        // the reply reports the first failure, not this one.
        fs::rename(aside, installed, back);
        return failure("new folder cannot be moved into place: " + ec.message());
    }
    return {};
}

}  // namespace

Expected<AppFolderInfo> readAppFolder(const fs::path &folder) {
    std::ifstream marker(folder / kAppMarkerName);
    if (!marker) return failure("\"" + folder.string() + "\" has no " + std::string(kAppMarkerName));
    std::stringstream text;
    text << marker.rdbuf();
    // With exceptions turned off, malformed JSON yields a discarded value instead of throwing,
    // which the next check turns into a failure.
    const auto doc = nlohmann::json::parse(text.str(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("identifier") || !doc["identifier"].is_string() ||
        !doc.contains("version") || !doc["version"].is_string())
        return failure(std::string(kAppMarkerName) + " of \"" + folder.string() + "\" is malformed");
    const fs::path executable = folder / kAppExecutableName;
    std::error_code ec;
    // symlink_status does not follow links, so an executable that is a symbolic link is refused
    // even when its target could run.
    if (!fs::is_regular_file(fs::symlink_status(executable, ec)) || ::access(executable.c_str(), X_OK) != 0)
        return failure("\"" + folder.string() + "\" has no executable " + std::string(kAppExecutableName));
    return AppFolderInfo{doc["identifier"].get<std::string>(), doc["version"].get<std::string>()};
}

Expected<fs::path> installedAppFolder(const fs::path &executable, std::string_view identifier) {
    const fs::path folder = executable.parent_path();
    // A binary under any other file name, such as one run from a build folder, is refused before
    // any file is read.
    if (executable.filename() != kAppExecutableName)
        return failure("\"" + executable.string() + "\" is not an installed copy and cannot be replaced");
    auto info = readAppFolder(folder);
    if (!info) return failure("\"" + folder.string() + "\" is not an installed app folder and cannot be replaced");
    if (info->identifier != identifier)
        return failure("\"" + folder.string() + "\" belongs to " + info->identifier + " and cannot be replaced");
    // The staging folder and the exchange create and rename entries in this parent, so its write
    // permission is checked before anything is downloaded into it.
    if (::access(folder.parent_path().c_str(), W_OK) != 0)
        return failure("\"" + folder.parent_path().string() + "\" is not writable, so the app cannot be replaced");
    return folder;
}

Expected<void> replaceAppFolder(const fs::path &appFolder, std::span<const std::uint8_t> archive,
                                std::string_view identifier, std::string_view version) {
    const fs::path parent = appFolder.parent_path();
    const std::string name = appFolder.filename().string();
    // For /opt/corvane this gives ".corvane.update-" plus the suffix: a hidden sibling, so every
    // later move is a rename within one parent folder.
    const std::string stagingPrefix = "." + name + ".update-";
    const fs::path staging = parent / (stagingPrefix + randomSuffix());
    std::error_code ec;
    // Staging folders an interrupted installation left behind (the process
    // ended before it could tidy up) go first.
    for (const auto &entry : fs::directory_iterator(parent, ec))
        if (entry.path().filename().string().starts_with(stagingPrefix)) removeQuietly(entry.path());
    // A failed sweep of old staging folders is no reason to stop.
    ec.clear();
    // create_directory returns false without an error when the name already exists, which is
    // reported as "it exists".
    if (!fs::create_directory(staging, ec) || ec)
        return failure("staging folder cannot be created: " + (ec ? ec.message() : std::string("it exists")));

    // Running the steps in a lambda lets every early return reach the removal of the staging
    // folder below.
    auto result = [&]() -> Expected<void> {
        const fs::path unpacked = staging / "unpacked";
        fs::create_directory(unpacked, ec);
        if (ec) return failure("staging folder cannot be created: " + ec.message());
        if (auto done = unpackTarGz(archive, unpacked); !done) return done.error();

        // Exactly one folder at the top: the release's app folder.
        fs::path release;
        // A second entry, a plain file or a symbolic link at the top fails at once, whatever order
        // the iterator yields them in.
        for (const auto &entry : fs::directory_iterator(unpacked, ec)) {
            if (!release.empty() || !entry.is_directory() || entry.is_symlink())
                return failure("archive must hold exactly one app folder at its top");
            release = entry.path();
        }
        // A set ec means the listing stopped on an error; an empty release means the unpack folder
        // held nothing.
        if (ec || release.empty()) return failure("archive must hold exactly one app folder at its top");
        auto info = readAppFolder(release);
        if (!info) return failure("archive's app folder is incomplete: " + info.error().message);
        if (info->identifier != identifier) return failure("archive holds another application: " + info->identifier);
        if (info->version != version)
            return failure("archive holds version " + info->version + " instead of " + std::string(version));
        // The old folder lands either at the release's path or at staging/previous, both inside
        // staging.
        return exchangeFolders(release, appFolder, staging / "previous");
    }();
    // After a successful exchange the staging folder holds the previous version.
    removeQuietly(staging);
    return result;
}

}  // namespace corvane
