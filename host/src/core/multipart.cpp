/*
 * Builds the multipart/form-data body of a presigned upload and turns the server's status code
 * into an outcome. buildMultipartForm validates the Content-Type field as a media type and checks
 * the boundary's characters. It refuses a boundary found in any field, the file name or the file
 * bytes, and only then writes the field parts in key order, followed by the file part and the
 * closing delimiter. The three-argument overload draws random boundaries and retries only when the
 * boundary collides with the content.
 */
#include "core/multipart.h"

#include <random>

namespace corvane {

namespace {

// This fixed message is returned when the Content-Type field is not a valid media type, before any
// boundary checks.
constexpr std::string_view kBadContentType = "Dosya türü yükleme isteğine eklenemedi.";

// Accepts the token characters of HTTP: ASCII letters, digits and the listed symbols.
bool isTokenChar(char c) {
    if (c >= 'a' && c <= 'z') return true;
    if (c >= 'A' && c <= 'Z') return true;
    if (c >= '0' && c <= '9') return true;
    switch (c) {
        case '!':
        case '#':
        case '$':
        case '%':
        case '&':
        case '\'':
        case '*':
        case '+':
        case '-':
        case '.':
        case '^':
        case '_':
        case '`':
        case '|':
        case '~':
            return true;
        default:
            return false;
    }
}

// Returns the position just past the run of token characters starting at pos; this equals pos when
// there is no such run.
std::size_t token(std::string_view s, std::size_t pos) {
    while (pos < s.size() && isTokenChar(s[pos])) ++pos;
    return pos;
}

std::size_t skipSpace(std::string_view s, std::size_t pos) {
    while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t')) ++pos;
    return pos;
}

// Escapes a name for a part's Content-Disposition header.
std::string escapeHeaderValue(std::string_view value) {
    // Percent-encodes the quote, CR and LF so a name can neither close the quoted value nor start
    // a new header line. All other bytes pass unchanged.
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        if (c == '"')
            out += "%22";
        else if (c == '\r')
            out += "%0D";
        else if (c == '\n')
            out += "%0A";
        else
            out.push_back(c);
    }
    return out;
}

bool isValidBoundary(std::string_view b) {
    // A valid boundary has 1 to 70 characters, all from a set that needs no quoting in the
    // Content-Type header.
    if (b.empty() || b.size() > 70) return false;
    for (char c : b) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '_' || c == '.';
        if (!ok) return false;
    }
    return true;
}

std::string randomBoundary() {
    static constexpr char kAlphabet[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // Each thread has its own generator, seeded once from random_device, so concurrent callers
    // share no state.
    thread_local std::mt19937_64 rng{std::random_device{}()};
    // sizeof counts the terminating NUL, so subtracting 2 gives the last index: 61, for 62 usable
    // characters.
    std::uniform_int_distribution<std::size_t> pick(0, sizeof(kAlphabet) - 2);
    // The 23-character prefix plus 24 drawn characters gives 47 characters, within the 70
    // isValidBoundary allows.
    std::string b = "----CorvaneFormBoundary";
    for (int i = 0; i < 24; ++i) b.push_back(kAlphabet[pick(rng)]);
    return b;
}

bool occursIn(std::string_view needle, std::string_view haystack) {
    return haystack.find(needle) != std::string_view::npos;
}

}  // namespace

// Only the exact spellings Content-Type and content-type are found. The field also stays in
// fields, so it is still sent as its own form part.
std::optional<std::string> fileContentType(const std::map<std::string, std::string> &fields) {
    if (auto it = fields.find("Content-Type"); it != fields.end()) return it->second;
    if (auto it = fields.find("content-type"); it != fields.end()) return it->second;
    return std::nullopt;
}

// Accepts type/subtype followed by "; name=value" parameters, where each value is a token or a
// quoted string, and allows spaces only around ";" and at the end. Example: text/plain;
// charset=utf-8 passes, text/ fails on the empty subtype, and "text/plain; " fails on the empty
// parameter name.
bool isValidMediaType(std::string_view s) {
    std::size_t pos = token(s, 0);
    if (pos == 0 || pos >= s.size() || s[pos] != '/') return false;
    const std::size_t subtypeStart = ++pos;
    pos = token(s, pos);
    if (pos == subtypeStart) return false;
    for (;;) {
        pos = skipSpace(s, pos);
        if (pos == s.size()) return true;
        if (s[pos] != ';') return false;
        pos = skipSpace(s, pos + 1);
        const std::size_t nameStart = pos;
        pos = token(s, pos);
        if (pos == nameStart || pos >= s.size() || s[pos] != '=') return false;
        ++pos;
        if (pos < s.size() && s[pos] == '"') {
            ++pos;
            for (;;) {
                if (pos >= s.size()) return false;
                const char c = s[pos];
                if (c == '"') {
                    ++pos;
                    break;
                }
                // A backslash escapes the next character, which may be anything except DEL or a
                // control other than tab.
                if (c == '\\') {
                    if (pos + 1 >= s.size()) return false;
                    const auto escaped = static_cast<unsigned char>(s[pos + 1]);
                    if (escaped < 0x20 && escaped != '\t') return false;
                    if (escaped == 0x7F) return false;
                    pos += 2;
                    continue;
                }
                const auto u = static_cast<unsigned char>(c);
                if ((u < 0x20 && u != '\t') || u == 0x7F) return false;
                ++pos;
            }
        } else {
            const std::size_t valueStart = pos;
            pos = token(s, pos);
            if (pos == valueStart) return false;
        }
    }
}

Expected<MultipartForm> buildMultipartForm(const std::map<std::string, std::string> &fields, std::string_view fileName,
                                           const std::vector<std::uint8_t> &fileBytes, std::string boundary) {
    const std::optional<std::string> contentType = fileContentType(fields);
    // The Invalid errors come first; since they do not depend on the boundary, the retry loop
    // returns them at once.
    if (contentType && !isValidMediaType(*contentType)) {
        return makeError(ErrorKind::Invalid, std::string(kBadContentType));
    }
    if (!isValidBoundary(boundary)) return makeError(ErrorKind::Invalid, "the form boundary is not valid");

    const std::string_view fileData(reinterpret_cast<const char *>(fileBytes.data()), fileBytes.size());
    for (const auto &[name, value] : fields) {
        // A boundary found anywhere in the content gives a Failed error, the only kind for which
        // the retry loop draws a new boundary.
        if (occursIn(boundary, name) || occursIn(boundary, value)) {
            return makeError(ErrorKind::Failed, "the form boundary occurs in a field");
        }
    }
    if (occursIn(boundary, fileName) || occursIn(boundary, fileData)) {
        return makeError(ErrorKind::Failed, "the form boundary occurs in the file");
    }

    MultipartForm form;
    form.boundary = boundary;
    form.contentType = "multipart/form-data; boundary=" + boundary;
    std::string &body = form.body;
    // This is only a capacity estimate: the fixed header text is counted as 256 bytes for the file
    // part and 64 for each field.
    std::size_t size = fileBytes.size() + fileName.size() + 256;
    for (const auto &[name, value] : fields) size += name.size() + value.size() + boundary.size() + 64;
    body.reserve(size);

    // std::map iterates in key order, so the fields appear sorted by name, all before the file
    // part.
    for (const auto &[name, value] : fields) {
        body += "--" + boundary + "\r\n";
        body += "Content-Disposition: form-data; name=\"" + escapeHeaderValue(name) + "\"\r\n\r\n";
        body += value;
        body += "\r\n";
    }
    body += "--" + boundary + "\r\n";
    body += "Content-Disposition: form-data; name=\"file\"; filename=\"" + escapeHeaderValue(fileName) + "\"\r\n";
    // The file part carries the same Content-Type value as the field of that name.
    if (contentType) body += "Content-Type: " + *contentType + "\r\n";
    body += "\r\n";
    body.append(fileData);
    // The CRLF ends the file data, and --boundary-- closes the body.
    body += "\r\n--" + boundary + "--\r\n";
    return form;
}

Expected<MultipartForm> buildMultipartForm(const std::map<std::string, std::string> &fields, std::string_view fileName,
                                           const std::vector<std::uint8_t> &fileBytes) {
    // A random boundary of 24 alphanumerics practically never occurs in the
    // data; if it does, another one is drawn.
    for (int attempt = 0;; ++attempt) {
        auto form = buildMultipartForm(fields, fileName, fileBytes, randomBoundary());
        // At most 17 boundaries are tried, for attempts 0 to 16, and the last collision error is
        // returned as it is.
        if (form || form.error().kind != ErrorKind::Failed || attempt >= 16) return form;
    }
}

// Any 2xx status is success. 404 and 413 have their own messages, and other codes such as 500 give
// a message carrying the number.
Expected<void> uploadStatusOutcome(int status) {
    if (status >= 200 && status <= 299) return {};
    if (status == 404) return makeError(ErrorKind::Failed, "Dosya depolama alanı hazır değil.");
    if (status == 413) return makeError(ErrorKind::Failed, "Dosya boyutu izin verilen sınırı aşıyor.");
    return makeError(ErrorKind::Failed, "Dosya yüklenemedi (" + std::to_string(status) + ").");
}

}  // namespace corvane
