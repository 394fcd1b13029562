#pragma once
// The asset table: the client bundle, built into the host as brotli-compressed
// entries keyed by absolute request path (see tools/gen-asset-table.mjs).
// Display-free and safe to use from any thread (the table is immutable).
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/expected.h"

namespace corvane {

struct AssetEntry {
    std::string_view path;     // "/index.html", "/assets/index-abc.js", ...
    const char *data;          // brotli-compressed bytes
    std::size_t size;          // compressed size
    std::size_t originalSize;  // size after decompression
};

struct Asset {
    std::string path;  // the resolved path ("/" becomes "/index.html")
    std::string_view contentType;
    std::string body;  // decompressed bytes
};

// Content type by file extension (case-insensitive); unknown extensions get
// application/octet-stream.
std::string_view contentTypeForPath(std::string_view path);

// Decompresses one brotli stream; fails when the data is corrupt, truncated or
// does not decode to exactly expectedSize bytes.
Expected<std::string> decodeBrotli(std::string_view compressed, std::size_t expectedSize);

class AssetTable {
public:
    explicit AssetTable(std::span<const AssetEntry> entries);

    // "/" resolves to "/index.html"; a query or fragment is not part of the path.
    // Unknown paths give an error of kind NotFound; undecodable data of kind Invalid.
    Expected<Asset> lookup(std::string_view requestPath) const;

    // The table path a request path names (the first step of lookup).
    static std::string_view resolvePath(std::string_view requestPath);
    // Decompresses one entry (the second step of lookup); safe on any thread.
    static Expected<Asset> decode(const AssetEntry &entry);

    const AssetEntry *find(std::string_view path) const;
    std::size_t size() const { return m_sorted.size(); }
    std::span<const AssetEntry *const> entries() const { return m_sorted; }

private:
    std::vector<const AssetEntry *> m_sorted;
};

namespace generated {
// Defined in the generated build/host-gen/asset_table.cpp.
std::span<const AssetEntry> bundledAssets();
}  // namespace generated

}  // namespace corvane
