#include "core/archive_unpack.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace corvane {

namespace {

namespace fs = std::filesystem;

Error refused(std::string reason) { return makeError(ErrorKind::Invalid, std::move(reason)); }

struct ReadCloser {
    void operator()(archive *a) const { archive_read_free(a); }
};
struct WriteCloser {
    void operator()(archive *a) const { archive_write_free(a); }
};

// Splits a relative name into its steps, dropping "." and empty steps. Fails on
// an absolute name; ".." steps are kept for the caller to judge.
bool relativeSteps(std::string_view name, std::vector<std::string> &steps) {
    if (name.empty() || name.front() == '/') return false;
    std::size_t start = 0;
    while (start <= name.size()) {
        auto end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        const auto step = name.substr(start, end - start);
        if (!step.empty() && step != ".") steps.emplace_back(step);
        start = end + 1;
    }
    return true;
}

// True when a link at `depth` with these target steps points inside the folder.
// ".." may only lead the target: the entry's own folders are real ones (nothing
// is placed through a link), so climbing them is exact, while a ".." after a
// step could climb out of whatever a link there points to.
bool staysInside(std::size_t depth, const std::vector<std::string> &steps) {
    bool descended = false;
    for (const auto &step : steps) {
        if (step == "..") {
            if (descended || depth == 0) return false;
            --depth;
        } else {
            descended = true;
        }
    }
    return true;
}

}  // namespace

Expected<void> unpackTarGz(std::span<const std::uint8_t> bytes, const fs::path &destination) {
    std::unique_ptr<archive, ReadCloser> reader(archive_read_new());
    std::unique_ptr<archive, WriteCloser> writer(archive_write_disk_new());
    if (!reader || !writer) return makeError(ErrorKind::Failed, "archive reader could not be created");
    archive_read_support_filter_gzip(reader.get());
    archive_read_support_format_tar(reader.get());
    // Entries are written under the absolute folder name, so libarchive's guard
    // against absolute names cannot be used; the checks below do that work, and
    // they also refuse writing through a link of the archive itself.
    archive_write_disk_set_options(writer.get(),
                                   ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_SECURE_NODOTDOT);
    std::error_code ec;
    const fs::path root = fs::weakly_canonical(destination, ec);
    if (ec) return makeError(ErrorKind::Failed, "unpack folder cannot be resolved: " + ec.message());
    if (archive_read_open_memory(reader.get(), bytes.data(), bytes.size()) != ARCHIVE_OK)
        return refused(std::string("archive cannot be read: ") + archive_error_string(reader.get()));

    std::vector<std::vector<std::string>> links;  // symbolic links written so far
    auto throughLink = [&links](const std::vector<std::string> &steps) {
        for (const auto &link : links)
            if (link.size() < steps.size() && std::equal(link.begin(), link.end(), steps.begin())) return true;
        return false;
    };
    std::size_t entries = 0;
    while (true) {
        archive_entry *entry = nullptr;
        const int next = archive_read_next_header(reader.get(), &entry);
        if (next == ARCHIVE_EOF) break;
        if (next != ARCHIVE_OK)
            return refused(std::string("archive is damaged: ") + (archive_error_string(reader.get()) ?: "unknown"));
        const char *rawName = archive_entry_pathname(entry);
        const std::string name = rawName ? rawName : "";
        std::vector<std::string> steps;
        if (!relativeSteps(name, steps)) return refused("archive entry \"" + name + "\" has an absolute name");
        for (const auto &step : steps)
            if (step == "..") return refused("archive entry \"" + name + "\" climbs out with \"..\"");
        if (steps.empty()) continue;  // "./" itself
        if (throughLink(steps)) return refused("archive entry \"" + name + "\" is placed through a link");

        if (const char *hardlink = archive_entry_hardlink(entry)) {
            std::vector<std::string> target;
            if (!relativeSteps(hardlink, target) || !staysInside(0, target))
                return refused("archive entry \"" + name + "\" links outside the folder");
            if (throughLink(target)) return refused("archive entry \"" + name + "\" is placed through a link");
            archive_entry_set_hardlink(entry, (root / hardlink).c_str());
        } else {
            const auto type = archive_entry_filetype(entry);
            if (type == AE_IFLNK) {
                const char *rawTarget = archive_entry_symlink(entry);
                std::vector<std::string> target;
                if (!rawTarget || !relativeSteps(rawTarget, target) || !staysInside(steps.size() - 1, target))
                    return refused("archive entry \"" + name + "\" links outside the folder");
                links.push_back(steps);
            } else if (type != AE_IFREG && type != AE_IFDIR) {
                return refused("archive entry \"" + name + "\" is neither a file, a folder nor a link");
            }
        }
        // Owners are not restored and set-id bits are dropped.
        archive_entry_set_perm(entry, archive_entry_perm(entry) & 0777);
        archive_entry_set_pathname(entry, (root / name).c_str());

        if (archive_write_header(writer.get(), entry) != ARCHIVE_OK)
            return refused("archive entry \"" + name + "\" cannot be written: " + archive_error_string(writer.get()));
        const void *block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        while (true) {
            const int read = archive_read_data_block(reader.get(), &block, &size, &offset);
            if (read == ARCHIVE_EOF) break;
            if (read != ARCHIVE_OK) return refused("archive entry \"" + name + "\" is damaged");
            if (archive_write_data_block(writer.get(), block, size, offset) != ARCHIVE_OK)
                return refused("archive entry \"" + name +
                               "\" cannot be written: " + archive_error_string(writer.get()));
        }
        if (archive_write_finish_entry(writer.get()) != ARCHIVE_OK)
            return refused("archive entry \"" + name + "\" cannot be written: " + archive_error_string(writer.get()));
        ++entries;
    }
    if (archive_write_close(writer.get()) != ARCHIVE_OK)
        return refused(std::string("archive cannot be finished: ") + archive_error_string(writer.get()));
    if (entries == 0) return refused("archive is empty");
    return {};
}

}  // namespace corvane
