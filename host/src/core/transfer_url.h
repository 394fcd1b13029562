#pragma once
// Checks of the addresses the transfer commands are given: an absolute URL of
// the http or https scheme, each command with its own Turkish messages. The
// accepted address comes back normalized (lower-case scheme and host, the
// host in its ASCII form, a path of at least "/", percent-encoding applied),
// which is the text that goes on the wire or to the browser. Display-free;
// the parser is QtCore's, the interface standard types.
#include <string>
#include <string_view>

#include "core/expected.h"

namespace corvane {

enum class TransferUrlUse { Upload, Download, ExternalLink };

struct TransferUrlMessages {
    std::string_view invalid;  // not a valid absolute URL
    std::string_view scheme;   // a scheme other than http and https
};

TransferUrlMessages transferUrlMessages(TransferUrlUse use);

// The normalized URL, or an Invalid error carrying the use's message.
Expected<std::string> checkTransferUrl(std::string_view text, TransferUrlUse use);

}  // namespace corvane
