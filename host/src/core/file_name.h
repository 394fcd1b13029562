#pragma once
// File names offered to the user when an attachment is saved, and the text of
// a chosen path. Display-free and Qt-free.
#include <string>
#include <string_view>

namespace corvane {

// The name given to a download whose suggested name cleans down to nothing.
inline constexpr std::string_view kFallbackFileName = "corvane-ek";

// Turns a suggested name (UTF-8; invalid sequences become U+FFFD) into a safe
// plain file name: trimmed of Unicode whitespace, without control characters,
// with the characters " * / : < > ? \ | replaced by "_", without leading
// whitespace, full stops and hyphens or trailing whitespace and full stops, and
// with "_" in front when its stem is a reserved device name (CON, PRN, AUX,
// NUL, COM1-9, LPT1-9 in any ASCII case). The result is never empty and never
// contains a path separator.
std::string sanitize_file_name(std::string_view suggested);

// The text of a path given as raw bytes: read as UTF-8, each invalid sequence
// replaced by U+FFFD.
std::string target_path_to_string(std::string_view pathBytes);

}  // namespace corvane
