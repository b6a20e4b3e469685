// Unpacks an update package (a .tar.gz or .tar.zst of the installed tree) into a new folder. Every
// entry must stay inside that folder: absolute paths, "..", and symbolic or hard links that point
// out of it refuse the whole package, and nothing of it is left behind.
#pragma once

#include <filesystem>
#include <string>

namespace chronar {

struct UnpackResult {
    bool ok = false;
    std::string reason; // why the package was refused; empty when ok
};

// `target` must not exist yet; it is made and filled, or removed again on any refusal.
UnpackResult unpackPackage(const std::filesystem::path& archive, const std::filesystem::path& target);

} // namespace chronar
