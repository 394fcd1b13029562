#pragma once
// Unpacks a gzip-compressed tar archive held in memory into an empty folder,
// refusing anything that would land outside it: absolute names, ".." steps,
// symbolic and hard links whose target leaves the folder, and entries other
// than folders, regular files and links. Display-free; thread-safe.
#include <cstdint>
#include <filesystem>
#include <span>

#include "core/expected.h"

namespace corvane {

// Fails with a reason naming the first refused entry. The folder may hold part
// of the archive after a failure: callers unpack into a folder of their own and
// remove it.
Expected<void> unpackTarGz(std::span<const std::uint8_t> archive, const std::filesystem::path &destination);

}  // namespace corvane
