// Any fields, file name and bytes give either the content-type refusal (and
// only when the file part's type is not a media type) or a form whose
// delimiters are exactly one per field, one for the file and the closing one,
// with the file part last and no header broken by a name.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "core/multipart.h"

namespace {

// Reports the broken property on standard error and aborts, so the fuzzer records the input as a
// crash.
void fail(const char *what) {
    std::fprintf(stderr, "buildMultipartForm: %s\n", what);
    std::abort();
}

// Counts occurrences including overlapping ones, because each search restarts one byte after the
// previous match; "aa" in "aaa" counts 2.
std::size_t count(const std::string &haystack, const std::string &needle) {
    std::size_t n = 0;
    for (auto at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++n;
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    std::map<std::string, std::string> fields;
    // Up to six fields; a repeated name overwrites the earlier value in the map, so fields.size()
    // can be smaller than fieldCount, and the checks below use fields.size().
    const int fieldCount = in.ConsumeIntegralInRange(0, 6);
    for (int i = 0; i < fieldCount; ++i) {
        // Names are either one of two spellings of Content-Type, so the file part's type lookup is
        // reached often, or an arbitrary string of up to 24 bytes that may hold quotes or line
        // breaks.
        std::string name = in.ConsumeBool() ? std::string(in.ConsumeBool() ? "Content-Type" : "content-type")
                                            : in.ConsumeRandomLengthString(24);
        fields[name] = in.ConsumeRandomLengthString(64);
    }
    const std::string fileName = in.ConsumeRandomLengthString(64);
    // All leftover input becomes the file content, so it can contain the boundary text or CRLF
    // sequences.
    const std::vector<std::uint8_t> bytes = in.ConsumeRemainingBytes<std::uint8_t>();

    // The type is looked up separately so the form's outcome can be checked against it: a refusal
    // is only correct when a type exists and is not a valid media type.
    const auto type = corvane::fileContentType(fields);
    auto form = corvane::buildMultipartForm(fields, fileName, bytes);
    if (!form) {
        if (!type || corvane::isValidMediaType(*type)) fail("refused a form whose content type is fine");
        if (form.error().message != "Dosya türü yükleme isteğine eklenemedi.") fail("unexpected message");
        return 0;
    }
    if (type && !corvane::isValidMediaType(*type)) fail("accepted an invalid content type");
    if (type && (type->find('\r') != std::string::npos || type->find('\n') != std::string::npos)) {
        fail("a line break in an accepted content type");
    }
    // Every part, the first included, opens with "--" plus the boundary; the closing delimiter
    // adds a trailing "--".
    const std::string delimiter = "--" + form->boundary;
    const std::string &body = form->body;
    if (body.rfind(delimiter + "\r\n", 0) != 0) fail("the body does not open with a delimiter");
    const std::string closing = "\r\n" + delimiter + "--\r\n";
    if (body.size() < closing.size() || body.compare(body.size() - closing.size(), closing.size(), closing) != 0) {
        fail("the body does not end with the closing delimiter");
    }
    // With N distinct fields the boundary must appear exactly N + 2 times, one per field part, one
    // for the file part and the closing one; two fields give four, and any extra hit means data
    // contains it.
    if (count(body, form->boundary) != fields.size() + 2) fail("the boundary occurs in the data");
    // The last CRLF-delimiter-CRLF marks the final part; with no fields the file part opens the
    // body at offset 0 with no leading CRLF, hence the switch on fields.empty(), and the +2 skips
    // the CRLF to land on "--".
    const std::size_t fileStart = body.rfind("\r\n" + delimiter + "\r\n");
    const std::size_t lastPart = fields.empty() ? 0 : fileStart + 2;
    const std::string fileHeader = delimiter + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"";
    if (body.compare(lastPart, fileHeader.size(), fileHeader) != 0) fail("the file part is not last");
    // A file name carrying CRLF CRLF would end the headers early, so its closing quote would come
    // after headerEnd and the check fails.
    const std::size_t headerEnd = body.find("\r\n\r\n", lastPart);
    const std::size_t nameEnd = body.find("\"\r\n", lastPart + fileHeader.size());
    if (nameEnd == std::string::npos || nameEnd > headerEnd) fail("the file name broke its header");
    // The content starts right after the blank line and must equal the input bytes exactly over
    // bytes.size() bytes.
    if (std::string(body, headerEnd + 4, bytes.size()) != std::string(bytes.begin(), bytes.end())) {
        fail("the file bytes are not intact");
    }
    return 0;
}
