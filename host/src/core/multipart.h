#pragma once
// The multipart/form-data body of a presigned form upload: one text part per
// field, then the part named "file" with the file's bytes, always last.
// Display-free and Qt-free.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/expected.h"

namespace corvane {

struct MultipartForm {
    std::string boundary;
    std::string contentType;  // "multipart/form-data; boundary=..."
    std::string body;
};

// The file part's content type: the value of "Content-Type", else of
// "content-type" (exactly those two spellings), else none.
std::optional<std::string> fileContentType(const std::map<std::string, std::string> &fields);

// True for a media type as HTTP writes it: type "/" subtype, both tokens,
// followed by any number of "; name=value" parameters (value a token or a
// quoted string).
bool isValidMediaType(std::string_view text);

// Builds the form. The boundary is random and checked not to occur in any
// part. Fails with "Dosya türü yükleme isteğine eklenemedi." when the file
// part's content type is not a valid media type. Field names and the file
// name are escaped as browsers do in a form's part headers (a double quote,
// CR and LF as %22, %0D and %0A), so no value can add or break a header.
Expected<MultipartForm> buildMultipartForm(const std::map<std::string, std::string> &fields, std::string_view fileName,
                                           const std::vector<std::uint8_t> &fileBytes);

// The same with a given boundary (for tests); fails when the boundary occurs
// in a part or is not a valid boundary.
Expected<MultipartForm> buildMultipartForm(const std::map<std::string, std::string> &fields, std::string_view fileName,
                                           const std::vector<std::uint8_t> &fileBytes, std::string boundary);

// The outcome of the upload's HTTP status: success for 200-299, otherwise the
// message to reject with.
Expected<void> uploadStatusOutcome(int status);

}  // namespace corvane
