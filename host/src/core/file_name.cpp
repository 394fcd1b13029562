/*
 * Cleans a suggested download name into a single file name and normalises raw path bytes to UTF-8
 * text. Both go through the same round trip: decodeUtf8 turns bytes into code points, replacing
 * each invalid sequence with U+FFFD, the work is done on code points, and encodeUtf8 writes them
 * back. The output is therefore always well-formed UTF-8. sanitize_file_name applies its steps in
 * a fixed order, in which later trims see the text left by earlier drops and replacements.
 */
#include "core/file_name.h"

#include <array>
#include <cstdint>
#include <vector>

namespace corvane {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes UTF-8 strictly (no overlong forms, no surrogates, nothing above
// U+10FFFF); each maximal invalid subsequence becomes one U+FFFD.
std::u32string decodeUtf8(std::string_view in) {
    std::u32string out;
    out.reserve(in.size());
    std::size_t i = 0;
    while (i < in.size()) {
        const auto b0 = static_cast<unsigned char>(in[i]);
        if (b0 < 0x80) {
            out.push_back(b0);
            ++i;
            continue;
        }
        int length = 0;
        char32_t cp = 0;
        // These bounds are the allowed range of the second byte. Narrowing them for E0, ED, F0 and
        // F4 rejects overlong forms, surrogates and values above U+10FFFF before any decoding;
        // later continuation bytes always use 80 to BF.
        unsigned char lo = 0x80, hi = 0xBF;
        // Example: C3 A9 starts with cp = 0x03 and ends with (0x03 << 6) | 0x29 = 0xE9.
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            length = 2;
            cp = b0 & 0x1F;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            length = 3;
            cp = b0 & 0x0F;
            if (b0 == 0xE0) lo = 0xA0;
            if (b0 == 0xED) hi = 0x9F;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            length = 4;
            cp = b0 & 0x07;
            if (b0 == 0xF0) lo = 0x90;
            if (b0 == 0xF4) hi = 0x8F;
        } else {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        bool ok = true;
        for (int k = 1; k < length; ++k, ++j) {
            if (j >= in.size()) {
                ok = false;
                break;
            }
            const auto b = static_cast<unsigned char>(in[j]);
            const unsigned char min = k == 1 ? lo : 0x80;
            const unsigned char max = k == 1 ? hi : 0xBF;
            if (b < min || b > max) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (b & 0x3F);
        }
        // Example: E0 80 fails because 80 is below A0, giving U+FFFD, and the 80 is then read
        // again as a lead byte, giving a second U+FFFD. A sequence cut off at the end, such as E2
        // 82, gives one U+FFFD and ends the loop.
        if (!ok) {
            out.push_back(kReplacement);
            i = j;  // resume at the byte that broke the sequence
            continue;
        }
        out.push_back(cp);
        i = j;
    }
    return out;
}

// Writes one code point in the shortest UTF-8 form; the input comes from decodeUtf8, which yields
// nothing above U+10FFFF.
void appendUtf8(std::string &out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string encodeUtf8(std::u32string_view text) {
    std::string out;
    // The reserve is a lower bound, since multi-byte code points grow the string further.
    out.reserve(text.size());
    for (char32_t cp : text) appendUtf8(out, cp);
    return out;
}

// The Unicode White_Space property.
bool isWhitespace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Covers the C0 controls, DEL and the C1 controls.
bool isControl(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

bool isForbidden(char32_t c) {
    switch (c) {
        case U'"':
        case U'*':
        case U'/':
        case U':':
        case U'<':
        case U'>':
        case U'?':
        case U'\\':
        case U'|':
            return true;
        default:
            return false;
    }
}

// Only ASCII letters are upper-cased, so stems such as con or Com1 match. COM0 and LPT0 do not,
// because the digit must be 1 to 9.
bool isReservedDeviceName(std::u32string_view stem) {
    auto upper = [](char32_t c) { return (c >= U'a' && c <= U'z') ? c - 32 : c; };
    auto is = [&](std::u32string_view name) {
        if (stem.size() != name.size()) return false;
        for (std::size_t i = 0; i < name.size(); ++i) {
            if (upper(stem[i]) != name[i]) return false;
        }
        return true;
    };
    if (is(U"CON") || is(U"PRN") || is(U"AUX") || is(U"NUL")) return true;
    if (stem.size() == 4 && stem[3] >= U'1' && stem[3] <= U'9') {
        return is(std::u32string(U"COM") + stem[3]) || is(std::u32string(U"LPT") + stem[3]);
    }
    return false;
}

}  // namespace

std::string sanitize_file_name(std::string_view suggested) {
    const std::u32string input = decodeUtf8(suggested);

    // 1. Trim whitespace at both ends.
    std::size_t begin = 0, end = input.size();
    while (begin < end && isWhitespace(input[begin])) ++begin;
    while (end > begin && isWhitespace(input[end - 1])) --end;

    // 2 and 3. Drop control characters, replace the forbidden ones.
    std::u32string name;
    name.reserve(end - begin);
    // Controls are dropped after the first trim, so for " \x01 a" the space behind the control is
    // left, and step 4 removes it.
    for (std::size_t i = begin; i < end; ++i) {
        const char32_t c = input[i];
        if (isControl(c)) continue;
        // Each forbidden character becomes one underscore, so no path separator survives.
        name.push_back(isForbidden(c) ? U'_' : c);
    }

    // 4. Leading whitespace, full stops and hyphens.
    std::size_t first = 0;
    while (first < name.size() && (isWhitespace(name[first]) || name[first] == U'.' || name[first] == U'-')) ++first;
    // 5. Trailing whitespace and full stops.
    std::size_t last = name.size();
    while (last > first && (isWhitespace(name[last - 1]) || name[last - 1] == U'.')) --last;
    // Example: "  ../etc/passwd " trims to "../etc/passwd", then becomes ".._etc_passwd", and
    // loses its leading full stops to give "_etc_passwd".
    std::u32string_view cleaned(name.data() + first, last - first);

    // 6. Nothing left.
    if (cleaned.empty()) return std::string(kFallbackFileName);

    // 7. Reserved device names, judged by the stem.
    const std::size_t dot = cleaned.rfind(U'.');
    // The stem is everything before the last full stop, so nul.txt has stem nul and becomes
    // _nul.txt. A name without a full stop is its own stem.
    const std::u32string_view stem = dot == std::u32string_view::npos ? cleaned : cleaned.substr(0, dot);
    std::string out = encodeUtf8(cleaned);
    // The underscore is a single byte inserted at the front of the encoded string, so the UTF-8
    // stays valid.
    if (isReservedDeviceName(stem)) out.insert(out.begin(), '_');
    return out;
}

// Decoding and re-encoding keeps valid UTF-8 unchanged and turns each invalid sequence into the
// three bytes EF BF BD of U+FFFD.
std::string target_path_to_string(std::string_view pathBytes) { return encodeUtf8(decodeUtf8(pathBytes)); }

}  // namespace corvane
