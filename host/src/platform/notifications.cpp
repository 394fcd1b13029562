/*
 * Prepares notification text and turns page arguments into notification requests and action types.
 * Text is handled in code points, not bytes: codePoints splits UTF-8 and repairs bad sequences,
 * limitNotificationText cuts text to a count of code points and adds an ellipsis, and
 * escapeNotificationMarkup turns markup characters into entities. The two parsers report bad input
 * as Invalid errors.
 */
#include "platform/notifications.h"

#include <cstdint>

namespace corvane::platform {

namespace {

using json = nlohmann::json;

// Splits UTF-8 text into code points, each kept as its own valid UTF-8 bytes;
// an invalid or truncated sequence becomes U+FFFD.
std::vector<std::string> codePoints(std::string_view text) {
    static const std::string kReplacement = "\xEF\xBF\xBD";
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        std::size_t len = 0;
        std::uint32_t min = 0;
        // The lead byte gives the sequence length and the smallest code point that length may
        // encode. A stray continuation byte, or a lead byte matching none of these forms, leaves
        // len at 0.
        if (b < 0x80)
            len = 1;
        else if ((b & 0xE0) == 0xC0)
            len = 2, min = 0x80;
        else if ((b & 0xF0) == 0xE0)
            len = 3, min = 0x800;
        else if ((b & 0xF8) == 0xF0)
            len = 4, min = 0x10000;
        // A bad or cut-off sequence advances only one byte, so each byte after it is judged again
        // on its own.
        if (len == 0 || i + len > text.size()) {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        // For multi-byte forms the lead byte keeps its low 7 - len bits. Example: C3 A9 gives
        // 0x03, then (0x03 << 6) | 0x29 = 0xE9.
        std::uint32_t cp = len == 1 ? b : (b & (0xFF >> (len + 1)));
        bool ok = true;
        for (std::size_t k = 1; k < len; ++k) {
            const auto c = static_cast<unsigned char>(text[i + k]);
            if ((c & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (c & 0x3F);
        }
        // Overlong forms, values past U+10FFFF and surrogates are rejected. Example: C0 80 decodes
        // to 0, below the two-byte minimum of 0x80, so it yields two replacements, one for each
        // byte.
        if (!ok || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        out.emplace_back(text.substr(i, len));
        i += len;
    }
    return out;
}

bool isSpace(const std::string &cp) {
    return cp == " " || cp == "\t" || cp == "\n" || cp == "\r" || cp == "\f" || cp == "\v";
}

}  // namespace

std::string limitNotificationText(std::string_view text, std::size_t limit) {
    auto points = codePoints(text);
    std::string out;
    // Text within the limit comes back with bad sequences repaired but otherwise uncut.
    if (points.size() <= limit) {
        for (const auto &p : points) out += p;
        return out;
    }
    // A limit of 0 gives an empty string, because there is no room even for the ellipsis.
    if (limit == 0) return out;
    // One code point is kept back for the ellipsis, and trailing whitespace before it is dropped,
    // so the result never exceeds the limit. Example: "hello world" with limit 7 keeps "hello ",
    // drops the space and returns "hello…", six code points.
    points.resize(limit - 1);
    while (!points.empty() && isSpace(points.back())) points.pop_back();
    for (const auto &p : points) out += p;
    out += "\xE2\x80\xA6";  // …
    return out;
}

std::string escapeNotificationMarkup(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Working byte by byte is enough, because every escaped character is ASCII and UTF-8
    // multi-byte sequences contain no ASCII bytes.
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

Expected<NotificationRequest> notificationRequestFrom(const NotificationNotify &args) {
    NotificationRequest request;
    if (args.id) {
        // The id arrives in a wider type than int. Values outside the 32-bit range are refused
        // rather than truncated.
        if (*args.id < INT32_MIN || *args.id > INT32_MAX) return makeError(ErrorKind::Invalid, "id is out of range");
        request.id = int(*args.id);
    }
    request.title = args.title;
    request.body = args.body.value_or("");
    // autoCancel defaults to true, so an action closes the notification unless the page turns this
    // off.
    request.autoCancel = args.autoCancel.value_or(true);
    // extra is kept only when it is an object; any other value is ignored.
    if (args.extra.is_object()) request.extra = args.extra;
    request.actionTypeId = args.actionTypeId;
    return request;
}

Expected<std::vector<NotificationActionType>> parseNotificationActionTypes(const json &args) {
    const auto it = args.find("types");
    if (it == args.end() || !it->is_array()) return makeError(ErrorKind::Invalid, "types must be an array");
    std::vector<NotificationActionType> types;
    for (const auto &t : *it) {
        if (!t.is_object() || !t.contains("id") || !t["id"].is_string() || t["id"].get<std::string>().empty())
            return makeError(ErrorKind::Invalid, "every action type needs an id");
        NotificationActionType type{t["id"].get<std::string>(), {}};
        if (t.contains("actions")) {
            if (!t["actions"].is_array()) return makeError(ErrorKind::Invalid, "actions must be an array");
            for (const auto &a : t["actions"]) {
                // "default" is refused because notify already uses that key for a click on the
                // body.
                if (!a.is_object() || !a.contains("id") || !a["id"].is_string() || a["id"].get<std::string>().empty() ||
                    a["id"] == "default")
                    return makeError(ErrorKind::Invalid, "every action needs an id other than \"default\"");
                // A missing or non-string title falls back to the id, and either one is cut to 40
                // code points.
                const std::string title = a.contains("title") && a["title"].is_string() ? a["title"].get<std::string>()
                                                                                        : a["id"].get<std::string>();
                type.actions.push_back({a["id"].get<std::string>(), limitNotificationText(title, 40)});
            }
        }
        types.push_back(std::move(type));
    }
    return types;
}

}  // namespace corvane::platform
