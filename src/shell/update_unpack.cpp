#include "shell/update_unpack.h"

#include <archive.h>
#include <archive_entry.h>

#include <memory>
#include <system_error>

namespace fs = std::filesystem;

namespace chronar {

namespace {

// A relative path that, taken from `base` (a folder inside the target, itself relative), never
// leaves the target: no root, and ".." never climbs above the target.
bool staysInside(const fs::path& base, const fs::path& relative) {
    if (relative.empty() || relative.is_absolute() || relative.has_root_name()) {
        return false;
    }
    int depth = 0;
    for (const auto& part : base) {
        if (part == "..") {
            return false;
        }
        if (part != "." && !part.empty()) {
            ++depth;
        }
    }
    for (const auto& part : relative) {
        if (part == "..") {
            if (--depth < 0) {
                return false;
            }
        } else if (part != "." && !part.empty()) {
            ++depth;
        }
    }
    return true;
}

// Whether `path`, with every link on its way followed as it stands on disk now, lands in `root`
// (itself free of links).
bool landsInside(const fs::path& root, const fs::path& path) {
    std::error_code error;
    const fs::path real = fs::weakly_canonical(path, error);
    if (error) {
        return false;
    }
    auto part = real.begin();
    for (const auto& rootPart : root) {
        if (part == real.end() || *part != rootPart) {
            return false;
        }
        ++part;
    }
    return true;
}

// After unpacking: every link of the tree points inside it, whatever order the links were written in.
std::string firstLinkLeaving(const fs::path& root) {
    std::error_code error;
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        if (it->is_symlink(error) && !landsInside(root, it->path())) {
            return it->path().lexically_relative(root).string();
        }
    }
    return error ? "(the new folder can't be read: " + error.message() + ")" : std::string();
}

UnpackResult refuse(const fs::path& target, std::string reason) {
    std::error_code ignored;
    fs::remove_all(target, ignored);
    return UnpackResult{false, std::move(reason)};
}

} // namespace

UnpackResult unpackPackage(const fs::path& archivePath, const fs::path& targetGiven) {
    std::error_code error;
    const fs::path given = fs::absolute(targetGiven, error).lexically_normal();
    if (fs::exists(given, error)) {
        return UnpackResult{false, "the folder for the new version exists already"};
    }
    if (!fs::create_directories(given, error)) {
        return UnpackResult{false, "the folder for the new version can't be made: " + error.message()};
    }
    // The folder as it really is (no link on its way), so that libarchive's refusal to write through
    // links never trips over a link above it and every check below compares real paths.
    const fs::path target = fs::canonical(given, error);
    if (error) {
        return refuse(given, "the folder for the new version can't be resolved: " + error.message());
    }
    std::unique_ptr<archive, decltype(&archive_read_free)> in(archive_read_new(), archive_read_free);
    archive_read_support_filter_gzip(in.get());
    archive_read_support_filter_zstd(in.get());
    archive_read_support_format_tar(in.get());
    if (archive_read_open_filename(in.get(), archivePath.c_str(), 1 << 16) != ARCHIVE_OK) {
        return refuse(target, std::string("the package can't be read: ") + archive_error_string(in.get()));
    }
    std::unique_ptr<archive, decltype(&archive_write_free)> out(archive_write_disk_new(), archive_write_free);
    // Entries are written under the target's absolute path, so libarchive's guard against absolute
    // paths can't be used; the checks below refuse those. Its guards against ".." and against writing
    // through a link are on, and each entry is checked where it really lands, links followed.
    archive_write_disk_set_options(out.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_PERM |
                                                  ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                                                  ARCHIVE_EXTRACT_SECURE_SYMLINKS);
    archive_entry* entry = nullptr;
    for (;;) {
        const int r = archive_read_next_header(in.get(), &entry);
        if (r == ARCHIVE_EOF) {
            break;
        }
        if (r != ARCHIVE_OK) {
            return refuse(target, std::string("the package is damaged: ") + archive_error_string(in.get()));
        }
        const char* name = archive_entry_pathname(entry);
        const fs::path path = name ? fs::path(name) : fs::path();
        if (!staysInside({}, path)) {
            return refuse(target, "an entry leaves the folder: " + path.string());
        }
        if (!landsInside(target, target / path.parent_path())) {
            return refuse(target, "an entry leaves the folder through a link: " + path.string());
        }
        if (const char* link = archive_entry_symlink(entry)) {
            if (!staysInside(path.parent_path(), fs::path(link)) ||
                !landsInside(target, target / path.parent_path() / link)) {
                return refuse(target, "a link leaves the folder: " + path.string() + " -> " + link);
            }
        }
        if (const char* link = archive_entry_hardlink(entry)) {
            if (!staysInside({}, fs::path(link)) || !landsInside(target, target / link)) {
                return refuse(target, "a link leaves the folder: " + path.string() + " => " + link);
            }
            archive_entry_set_hardlink(entry, (target / link).c_str());
        }
        const unsigned type = archive_entry_filetype(entry);
        const bool hardLink = archive_entry_hardlink(entry) != nullptr;
        if (!hardLink && type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK) {
            return refuse(target, "an entry is neither a file, a folder nor a link: " + path.string());
        }
        archive_entry_set_pathname(entry, (target / path).c_str());
        if (archive_write_header(out.get(), entry) != ARCHIVE_OK) {
            return refuse(target,
                          std::string("an entry can't be written: ") + archive_error_string(out.get()));
        }
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        for (;;) {
            const int d = archive_read_data_block(in.get(), &block, &size, &offset);
            if (d == ARCHIVE_EOF) {
                break;
            }
            if (d != ARCHIVE_OK || archive_write_data_block(out.get(), block, size, offset) != ARCHIVE_OK) {
                return refuse(target, "the package's data can't be unpacked");
            }
        }
        if (archive_write_finish_entry(out.get()) != ARCHIVE_OK) {
            return refuse(target,
                          std::string("an entry can't be finished: ") + archive_error_string(out.get()));
        }
    }
    if (const std::string leaving = firstLinkLeaving(target); !leaving.empty()) {
        return refuse(target, "a link leaves the folder: " + leaving);
    }
    return UnpackResult{true, {}};
}

} // namespace chronar
