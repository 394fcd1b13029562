/*
 * Builds the content security policy text from a profile's origins and adapts it for HTML served
 * from the asset table. buildPolicy validates three origins, assembles a source list for each
 * directive and joins the directives with "; ". policyForServedDocuments splits that text back on
 * ';' and drops what a meta element cannot carry, plus 'unsafe-eval'. injectPolicyMeta then places
 * the result at the start of a document's head, creating a head when there is none. The three
 * functions share no state; the result of each feeds the next.
 */
#include "core/policy.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace corvane {

namespace {

struct Origin {
    std::string scheme;
    std::string hostPort;  // host with ":port" when one was given
};

// Allows only letters, digits, dots, hyphens and colons, so any path, query, user info, trailing
// slash or bracketed address makes the origin invalid.
bool validHostPortChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == ':';
}

// On success the scheme is recorded and everything after "://" is kept unchanged as hostPort;
// every failure reports the setting name and the rejected text.
Expected<Origin> parseOrigin(std::string_view setting, std::string_view text) {
    auto fail = [&] {
        return makeError(ErrorKind::Invalid, "setting " + std::string(setting) + " is not an http(s) origin: \"" +
                                                 std::string(text) + "\"");
    };
    Origin o;
    if (text.starts_with("https://"))
        o.scheme = "https";
    else if (text.starts_with("http://"))
        o.scheme = "http";
    else
        return fail();
    std::string_view rest = text.substr(o.scheme.size() + 3);
    // Rejects an empty host, a leading dot or colon, and more than one colon.
    if (rest.empty() || !std::all_of(rest.begin(), rest.end(), validHostPortChar) || rest.front() == '.' ||
        rest.front() == ':' || std::count(rest.begin(), rest.end(), ':') > 1)
        return fail();
    if (auto colon = rest.find(':'); colon != std::string_view::npos) {
        auto port = rest.substr(colon + 1);
        // At most five digits keeps stoi within int range; a value such as 70000 passes this test
        // and is then rejected by the 65535 check.
        if (port.empty() || port.size() > 5 ||
            !std::all_of(port.begin(), port.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
            return fail();
        if (std::stoi(std::string(port)) > 65535) return fail();
    }
    o.hostPort = std::string(rest);
    return o;
}

std::string join(const std::vector<std::string> &parts) {
    std::string out;
    for (const auto &p : parts) {
        if (!out.empty()) out += ' ';
        out += p;
    }
    return out;
}

}  // namespace

// All three origins are parsed before anything is built, so the first invalid one is the error
// returned. Only the host of webOrigin is reused, always as https and wss with a
// wildcard-subdomain variant, whatever its own scheme was; the gif origins are copied exactly as
// written.
Expected<std::string> buildPolicy(PolicyKind kind, const ProfileSettings &s) {
    auto web = parseOrigin("webOrigin", s.webOrigin);
    if (!web) return web.error();
    auto gifApi = parseOrigin("gifApiOrigin", s.gifApiOrigin);
    if (!gifApi) return gifApi.error();
    auto gifMedia = parseOrigin("gifMediaOrigin", s.gifMediaOrigin);
    if (!gifMedia) return gifMedia.error();

    const std::string assetScheme = std::string(kAssetScheme) + ":";
    const std::string webHttps = "https://" + web->hostPort;
    const std::string webHttpsSub = "https://*." + web->hostPort;
    const std::string webWss = "wss://" + web->hostPort;
    const std::string webWssSub = "wss://*." + web->hostPort;
    const std::string gifApiOrigin(s.gifApiOrigin);
    const std::string gifMediaOrigin(s.gifMediaOrigin);

    std::vector<std::string> img{"'self'", assetScheme, "data:", "blob:", webHttps, webHttpsSub, gifMediaOrigin};
    std::vector<std::string> font{"'self'", "data:", webHttps, webHttpsSub};
    // The bridge talks over Qt's in-process web channel transport, so it needs
    // no network origin of its own here.
    std::vector<std::string> connect{"'self'", webHttps, webHttpsSub, webWss, webWssSub, gifApiOrigin};
    std::vector<std::string> script{"'self'", "'wasm-unsafe-eval'"};

    // Development adds eight loopback scheme and host pairs on any port to the image, font and
    // connect lists, and 'unsafe-eval' to the script list.
    if (kind == PolicyKind::Development) {
        const std::vector<std::string> loopback{
            "http://127.0.0.1:*", "http://localhost:*", "https://127.0.0.1:*", "https://localhost:*",
            "ws://127.0.0.1:*",   "ws://localhost:*",   "wss://127.0.0.1:*",   "wss://localhost:*",
        };
        for (auto *list : {&img, &font, &connect}) list->insert(list->end(), loopback.begin(), loopback.end());
        script.push_back("'unsafe-eval'");
    }
    // Copied after the development additions, so media-src always lists exactly the same sources
    // as img-src.
    const auto media = img;

    // A vector of pairs keeps the directives in this fixed order in the output; default-src
    // carries no network origin.
    std::vector<std::pair<std::string, std::string>> directives{
        {"default-src", join({"'self'", assetScheme, "data:", "blob:"})},
        {"base-uri", "'self'"},
        {"form-action", "'self'"},
        {"object-src", "'none'"},
        {"frame-ancestors", "'none'"},
        {"img-src", join(img)},
        {"media-src", join(media)},
        {"font-src", join(font)},
        {"style-src", "'self' 'unsafe-inline'"},
        {"script-src", join(script)},
        {"worker-src", "'self' blob:"},
        {"connect-src", join(connect)},
    };
    std::string policy;
    // Each directive is written as "name sources", with "; " between them, e.g. "base-uri 'self';
    // form-action 'self'".
    for (const auto &[name, sources] : directives) {
        if (!policy.empty()) policy += "; ";
        policy += name + " " + sources;
    }
    return policy;
}

// Walks the policy one ';'-separated directive at a time, trims spaces, and takes the text before
// the first space as the directive name to check against the list.
std::string policyForServedDocuments(std::string_view policy) {
    static constexpr std::string_view kIgnoredInMeta[] = {"frame-ancestors", "report-uri", "sandbox"};
    std::string out;
    std::size_t start = 0;
    // Using <= lets the segment after the last ';' be processed, and the whole text when there is
    // none; an empty policy yields one empty segment, which is skipped.
    while (start <= policy.size()) {
        auto end = policy.find(';', start);
        if (end == std::string_view::npos) end = policy.size();
        auto directive = policy.substr(start, end - start);
        while (!directive.empty() && directive.front() == ' ') directive.remove_prefix(1);
        while (!directive.empty() && directive.back() == ' ') directive.remove_suffix(1);
        const auto name = directive.substr(0, directive.find(' '));
        const bool ignored =
            std::find(std::begin(kIgnoredInMeta), std::end(kIgnoredInMeta), name) != std::end(kIgnoredInMeta);
        // Empty segments, such as one after a trailing ';', are dropped along with the ignored
        // directives.
        if (!directive.empty() && !ignored) {
            std::string kept(directive);
            if (name == "script-src") {
                const std::string_view unsafeEval = " 'unsafe-eval'";
                // The pattern includes its leading space, so "'self' 'wasm-unsafe-eval'
                // 'unsafe-eval'" becomes "'self' 'wasm-unsafe-eval'" and 'wasm-unsafe-eval' is
                // never touched.
                for (auto at = kept.find(unsafeEval); at != std::string::npos; at = kept.find(unsafeEval))
                    kept.erase(at, unsafeEval.size());
            }
            if (!out.empty()) out += "; ";
            out += kept;
        }
        // After the last segment, end + 1 is size() + 1, which ends the loop.
        start = end + 1;
    }
    return out;
}

namespace {

// Escapes the characters that could end or confuse a double-quoted attribute; single quotes in the
// policy are kept, since the attribute is double-quoted.
std::string escapeAttribute(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Lower-cases byte by byte, so the result has the same length and positions as the input.
std::string lowerAscii(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

// Position just after the opening tag `<name ...>` (case-insensitive), or npos.
std::size_t afterOpeningTag(const std::string &lowerHtml, std::string_view name) {
    std::size_t pos = 0;
    std::string open = "<";
    open += name;
    // The character after the name must end the name, so "<header>" does not count as "<head"; the
    // tag is taken to end at the first '>' after the name.
    while ((pos = lowerHtml.find(open, pos)) != std::string::npos) {
        const std::size_t next = pos + open.size();
        if (next < lowerHtml.size()) {
            const char c = lowerHtml[next];
            if (c == '>' || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '/') {
                const auto close = lowerHtml.find('>', next);
                return close == std::string::npos ? std::string::npos : close + 1;
            }
        }
        // Searches on past a non-matching prefix such as the "<head" of "<header".
        pos = next;
    }
    return std::string::npos;
}

}  // namespace

// Searches a lower-cased copy but inserts into the original text, which works because both have
// equal lengths.
std::string injectPolicyMeta(std::string_view html, std::string_view policy) {
    const std::string meta =
        "<meta http-equiv=\"Content-Security-Policy\" content=\"" + escapeAttribute(policy) + "\">";
    const std::string lowerHtml = lowerAscii(html);
    std::string out(html);
    // Inserting right after <head ...> makes the meta the head's first child.
    if (auto at = afterOpeningTag(lowerHtml, "head"); at != std::string::npos) {
        out.insert(at, meta);
        return out;
    }
    const std::string head = "<head>" + meta + "</head>";
    // Without a head, a new head goes right after <html ...>, else after <!doctype ...>, else at
    // the very start of the text.
    if (auto at = afterOpeningTag(lowerHtml, "html"); at != std::string::npos) {
        out.insert(at, head);
        return out;
    }
    if (auto at = afterOpeningTag(lowerHtml, "!doctype"); at != std::string::npos) {
        out.insert(at, head);
        return out;
    }
    return head + out;
}

}  // namespace corvane
