/*
 * Serves the bundled client files by request path. The constructor keeps pointers to the non-empty
 * entries sorted by path and find binary-searches them. lookup chains resolvePath, find and
 * decode; decode decompresses with decodeBrotli and attaches a content type from
 * contentTypeForPath.
 */
#include "core/asset_table.h"

#include <brotli/decode.h>

#include <algorithm>
#include <cctype>

namespace corvane {

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

}  // namespace

std::string_view contentTypeForPath(std::string_view path) {
    // Only the last path step is searched for a dot, so "/a.b/c" has no extension.
    const auto slash = path.rfind('/');
    const auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto dot = name.rfind('.');
    // A name with no dot, or whose only dot is its first character (".htaccess"), has no
    // extension.
    if (dot == std::string_view::npos || dot == 0) return "application/octet-stream";
    // "/assets/App.JS" gives "js", so the type is text/javascript.
    const std::string ext = lower(name.substr(dot + 1));
    if (ext == "html" || ext == "htm") return "text/html; charset=utf-8";
    if (ext == "js" || ext == "mjs") return "text/javascript; charset=utf-8";
    if (ext == "css") return "text/css; charset=utf-8";
    if (ext == "svg") return "image/svg+xml";
    if (ext == "png") return "image/png";
    if (ext == "woff") return "font/woff";
    if (ext == "woff2") return "font/woff2";
    if (ext == "wav") return "audio/wav";
    if (ext == "json") return "application/json";
    return "application/octet-stream";
}

Expected<std::string> decodeBrotli(std::string_view compressed, std::size_t expectedSize) {
    std::string out(expectedSize, '\0');
    size_t decodedSize = expectedSize;
    // One extra byte of room would hide an oversized stream; decoding into exactly
    // expectedSize bytes fails for both longer and (below) shorter results.
    const auto result = BrotliDecoderDecompress(compressed.size(), reinterpret_cast<const uint8_t *>(compressed.data()),
                                                &decodedSize, reinterpret_cast<uint8_t *>(out.data()));
    if (result != BROTLI_DECODER_RESULT_SUCCESS) {
        return makeError(ErrorKind::Invalid, "brotli data is corrupt or larger than recorded");
    }
    // Reached when the stream ends early, for example 90 bytes decoded where the table recorded
    // 100.
    if (decodedSize != expectedSize) {
        return makeError(ErrorKind::Invalid, "brotli data decodes to " + std::to_string(decodedSize) +
                                                 " bytes, expected " + std::to_string(expectedSize));
    }
    return out;
}

AssetTable::AssetTable(std::span<const AssetEntry> entries) {
    // The table keeps addresses into `entries`, which must outlive it; entries with an empty path
    // are left out.
    m_sorted.reserve(entries.size());
    for (const auto &e : entries) {
        if (!e.path.empty()) m_sorted.push_back(&e);
    }
    // Sorting by path lets find use a binary search; std::sort is not stable, so among duplicate
    // paths which one find returns is unspecified.
    std::sort(m_sorted.begin(), m_sorted.end(), [](auto *a, auto *b) { return a->path < b->path; });
}

const AssetEntry *AssetTable::find(std::string_view path) const {
    // lower_bound gives the first entry not less than path; only an exact match is returned, so
    // "/app" does not find "/app.js".
    auto it = std::lower_bound(m_sorted.begin(), m_sorted.end(), path,
                               [](const AssetEntry *e, std::string_view p) { return e->path < p; });
    if (it == m_sorted.end() || (*it)->path != path) return nullptr;
    return *it;
}

std::string_view AssetTable::resolvePath(std::string_view requestPath) {
    // "/?lang=de" cuts to "/" and becomes "/index.html"; "/app.js#top" becomes "/app.js". The view
    // points into requestPath or into the literal.
    std::string_view path = requestPath.substr(0, requestPath.find_first_of("?#"));
    if (path.empty() || path == "/") path = "/index.html";
    return path;
}

Expected<Asset> AssetTable::decode(const AssetEntry &entry) {
    auto body = decodeBrotli(std::string_view(entry.data, entry.size), entry.originalSize);
    // The error keeps kind Invalid and gains the entry's path as a prefix.
    if (!body) return makeError(ErrorKind::Invalid, "asset " + std::string(entry.path) + ": " + body.error().message);
    return Asset{std::string(entry.path), contentTypeForPath(entry.path), std::move(body).value()};
}

Expected<Asset> AssetTable::lookup(std::string_view requestPath) const {
    const std::string_view path = resolvePath(requestPath);
    const AssetEntry *entry = find(path);
    // An unknown path is NotFound, kept apart from the Invalid of undecodable data.
    if (!entry) return makeError(ErrorKind::NotFound, "no asset at " + std::string(path));
    return decode(*entry);
}

}  // namespace corvane
