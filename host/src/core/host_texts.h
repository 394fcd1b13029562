#pragma once
// The host's user-facing texts (the tray menu, its tooltip, the rejection
// messages of the host commands) follow the interface language: the client
// hands over the wording of its dictionaries with set_host_texts, at start and
// whenever the language changes. Until then, and for every key it leaves out,
// the working wording of bridge_schema.h holds.
//
// The host's code words its messages in the working wording, which also serves
// as the message's identity (as a catalogue's source text does): localize()
// swaps such a message for the current wording where replies leave the bridge,
// so display-free checks keep returning plain messages and need no table.
// Every function is safe to call from any thread.
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace corvane {

class HostTexts {
public:
    HostTexts();

    // The texts of the running host.
    static HostTexts &shared();

    // The current wording of a key of kHostTexts; an unknown key is itself.
    std::string text(std::string_view key) const;

    // A message in the working wording (one {placeholder} filled in or not) in
    // the current wording; any other message as it is.
    std::string localize(std::string_view message) const;

    // Starts again from the working wording and takes the given texts of known
    // keys. A text that is empty, or lacks a {placeholder} of its working
    // wording, is not taken. Answers how many were taken.
    std::size_t apply(std::string_view language, const std::map<std::string, std::string> &texts);

    // The language of the texts handed over ("" until the client has sent any).
    std::string language() const;

private:
    mutable std::mutex m_mutex;
    std::map<std::string, std::string, std::less<>> m_current;
    std::string m_language;
};

}  // namespace corvane
