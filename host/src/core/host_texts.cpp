/*
 * Holds the current wording for every key of kHostTexts behind one mutex and maps messages written
 * in the working wording to it. apply rebuilds the whole table from kHostTexts, so every key is
 * always present, and the constructor runs apply once with no texts. localize depends on this,
 * because it looks each key up without checking the result.
 */
#include "core/host_texts.h"

#include <optional>
#include <vector>

#include "bridge_schema.h"

namespace corvane {

namespace {

// The one {placeholder} of a text, with what stands before and after it.
struct Template {
    std::string_view before, name, after;
};

// Finds the first '{' and the first '}' after it, and the name keeps both braces. Example: "Saved
// to {path}" gives before "Saved to ", name "{path}" and after "".
std::optional<Template> templateOf(std::string_view text) {
    const auto open = text.find('{');
    if (open == std::string_view::npos) return std::nullopt;
    const auto close = text.find('}', open);
    if (close == std::string_view::npos) return std::nullopt;
    return Template{text.substr(0, open), text.substr(open, close - open + 1), text.substr(close + 1)};
}

}  // namespace

// Starts with the working wording and language "", so text and localize work before any client
// texts arrive.
HostTexts::HostTexts() { (void)apply("", {}); }

// The instance is a function-local static, built once on first use.
HostTexts &HostTexts::shared() {
    static HostTexts texts;
    return texts;
}

std::string HostTexts::text(std::string_view key) const {
    std::lock_guard lock(m_mutex);
    const auto it = m_current.find(key);
    return it == m_current.end() ? std::string(key) : it->second;
}

std::string HostTexts::localize(std::string_view message) const {
    std::lock_guard lock(m_mutex);
    // Entries are tried in kHostTexts order, and the first exact or template match wins. For a
    // template, whatever lies between the before and after parts is taken as the value and
    // replaces the placeholder in the current wording. A message shorter than before plus after
    // cannot match.
    for (const auto &entry : kHostTexts) {
        const std::string &current = m_current.find(entry.key)->second;
        if (message == entry.working) return current;
        const auto working = templateOf(entry.working);
        if (!working || message.size() < working->before.size() + working->after.size()) continue;
        if (!message.starts_with(working->before) || !message.ends_with(working->after)) continue;
        const std::string_view value =
            message.substr(working->before.size(), message.size() - working->before.size() - working->after.size());
        std::string out = current;
        if (const auto at = out.find(working->name); at != std::string::npos)
            out.replace(at, working->name.size(), value);
        return out;
    }
    return std::string(message);
}

std::size_t HostTexts::apply(std::string_view language, const std::map<std::string, std::string> &texts) {
    std::map<std::string, std::string, std::less<>> next;
    std::size_t taken = 0;
    // The new table is built without the lock and swapped in under it, so readers see either the
    // old texts or the new ones, never a mix.
    for (const auto &entry : kHostTexts) {
        std::string wording(entry.working);
        if (const auto given = texts.find(std::string(entry.key)); given != texts.end() && !given->second.empty()) {
            const auto working = templateOf(entry.working);
            // A working wording without a placeholder takes any non-empty text. One with a
            // placeholder takes only a text containing the same {name}, which localize needs in
            // order to fill in the value.
            if (!working || given->second.find(working->name) != std::string::npos) {
                wording = given->second;
                ++taken;
            }
        }
        next.emplace(std::string(entry.key), std::move(wording));
    }
    std::lock_guard lock(m_mutex);
    m_current = std::move(next);
    m_language = language;
    return taken;
}

std::string HostTexts::language() const {
    std::lock_guard lock(m_mutex);
    return m_language;
}

}  // namespace corvane
