/*
 * Validates and normalizes the URLs given to the upload, download and external-link commands,
 * using QUrl. The input is first trimmed as a browser trims it. It must then survive a round trip
 * through UTF-8, parse as an absolute http or https URL with a host and "//", and pass strict
 * reparsing once normalized. Each use supplies its own pair of messages.
 */
#include "core/transfer_url.h"

#include <QString>
#include <QUrl>

namespace corvane {

namespace {

// What a browser strips before parsing: leading and trailing C0 controls and
// spaces, and every tab and line break inside.
std::string prepare(std::string_view s) {
    std::size_t begin = 0, end = s.size();
    while (begin < end && static_cast<unsigned char>(s[begin]) <= 0x20) ++begin;
    while (end > begin && static_cast<unsigned char>(s[end - 1]) <= 0x20) --end;
    std::string out;
    out.reserve(end - begin);
    for (std::size_t i = begin; i < end; ++i) {
        if (s[i] == '\t' || s[i] == '\n' || s[i] == '\r') continue;
        out.push_back(s[i]);
    }
    return out;
}

}  // namespace

TransferUrlMessages transferUrlMessages(TransferUrlUse use) {
    switch (use) {
        case TransferUrlUse::Upload:
            return {"Geçersiz yükleme bağlantısı.", "Yalnızca http veya https yükleme bağlantıları desteklenir."};
        case TransferUrlUse::Download:
            return {"Geçersiz dosya bağlantısı.", "Yalnızca http veya https dosyaları indirilebilir."};
        case TransferUrlUse::ExternalLink:
            // ExternalLink falls through to the return after the switch, which also serves any
            // other enum value.
            break;
    }
    return {"Geçersiz bağlantı.", "Yalnızca http veya https bağlantıları açılabilir."};
}

Expected<std::string> checkTransferUrl(std::string_view text, TransferUrlUse use) {
    const TransferUrlMessages messages = transferUrlMessages(use);
    auto invalid = [&] { return makeError(ErrorKind::Invalid, std::string(messages.invalid)); };

    // Text that is not valid UTF-8 is not a URL at all.
    const std::string bytes = prepare(text);
    // If decoding replaced an invalid byte, the re-encoded text differs from the input, so
    // malformed UTF-8 is rejected rather than silently altered.
    const QByteArray raw(bytes.data(), qsizetype(bytes.size()));
    const QString prepared = QString::fromUtf8(raw);
    if (prepared.toUtf8() != raw) return invalid();
    const QUrl url(prepared, QUrl::TolerantMode);
    if (prepared.isEmpty() || !url.isValid() || url.isRelative()) return invalid();

    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        return makeError(ErrorKind::Invalid, std::string(messages.scheme));
    }
    // A web address needs a host: "http:foo" and "http://" are not usable.
    if (url.host().isEmpty() || prepared.indexOf(QLatin1String("//")) != scheme.size() + 1) return invalid();

    QUrl normalized = url;
    normalized.setScheme(scheme);
    if (normalized.path().isEmpty()) normalized.setPath(QStringLiteral("/"));
    const QByteArray encoded = normalized.toEncoded(QUrl::FullyEncoded);
    // The encoded text must also parse in strict mode before it is returned.
    if (encoded.isEmpty() || !QUrl(QString::fromLatin1(encoded), QUrl::StrictMode).isValid()) return invalid();
    return std::string(encoded.constData(), size_t(encoded.size()));
}

}  // namespace corvane
