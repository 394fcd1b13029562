/*
 * Turns a command name and its JSON arguments into one typed alternative of HostCommand, or into
 * an Error value. parseHostCommand first checks the name against every alternative's static name.
 * It then requires an object, treating null as an empty object, and parseByName hands the
 * arguments to the one parseAs specialisation whose type carries that name. Each specialisation
 * reads its fields through an ArgReader, which turns a missing or mistyped field into an Invalid
 * error naming the command and the argument. The first bad field stops parsing.
 */
#include "core/commands.h"

#include <nlohmann/json.hpp>

#include "core/permissions.h"

namespace corvane {

namespace {

using json = nlohmann::json;

// Names a JSON value's kind for error messages. The checks run in order, so anything that is not
// null, boolean, number, string or array is reported as an object.
std::string describeType(const json &v) {
    if (v.is_null()) return "null";
    if (v.is_boolean()) return "a boolean";
    if (v.is_number()) return "a number";
    if (v.is_string()) return "a string";
    if (v.is_array()) return "an array";
    return "an object";
}

// Reads typed arguments of one command without throwing: each accessor checks the JSON type before
// calling get, so a wrong type becomes an Error rather than a library exception. It keeps a view
// of the command name and a reference to the arguments, so it must not outlive either.
class ArgReader {
public:
    ArgReader(std::string_view command, const json &args) : m_command(command), m_args(args) {}

    Expected<std::string> string(const char *key) const {
        const json *v = find(key);
        if (!v || !v->is_string()) return bad(key, "a string", v);
        return v->get<std::string>();
    }

    Expected<bool> boolean(const char *key) const {
        const json *v = find(key);
        if (!v || !v->is_boolean()) return bad(key, "a boolean", v);
        return v->get<bool>();
    }

    // Accepts only an object whose every value is a string; for {"a": 1} under key fields the
    // error ends with field "a" of fields must be a string, got a number.
    Expected<std::map<std::string, std::string>> stringMap(const char *key) const {
        const json *v = find(key);
        if (!v || !v->is_object()) return bad(key, "an object of string values", v);
        std::map<std::string, std::string> out;
        for (auto it = v->begin(); it != v->end(); ++it) {
            if (!it.value().is_string()) {
                return invalid(std::string("field \"") + it.key() + "\" of " + key + " must be a string, got " +
                               describeType(it.value()));
            }
            out.emplace(it.key(), it.value().get<std::string>());
        }
        return out;
    }

    // Accepts an array of integers from 0 to 255. A float such as 1.0 fails is_number_integer, and
    // for [0, 255, 256] the error names element 2, as in fileBytes[2].
    Expected<std::vector<std::uint8_t>> bytes(const char *key) const {
        const json *v = find(key);
        if (!v || !v->is_array()) return bad(key, "an array of byte values", v);
        std::vector<std::uint8_t> out;
        out.reserve(v->size());
        for (std::size_t i = 0; i < v->size(); ++i) {
            const json &b = (*v)[i];
            if (!b.is_number_integer() || b.get<std::int64_t>() < 0 || b.get<std::int64_t>() > 255) {
                return invalid(std::string(key) + "[" + std::to_string(i) + "] must be an integer from 0 to 255");
            }
            out.push_back(static_cast<std::uint8_t>(b.get<std::int64_t>()));
        }
        return out;
    }

private:
    // Returns nullptr when the key is absent, which bad reports as got nothing.
    const json *find(const char *key) const {
        auto it = m_args.find(key);
        return it == m_args.end() ? nullptr : &*it;
    }
    Error bad(const char *key, const char *expected, const json *got) const {
        return invalid(std::string(key) + " must be " + expected + ", got " +
                       (got ? describeType(*got) : std::string("nothing")));
    }
    // Every argument error has kind Invalid and is prefixed with the command name, e.g. invalid
    // arguments for open_external_url: url must be a string, got nothing.
    Error invalid(const std::string &what) const {
        return makeError(ErrorKind::Invalid, "invalid arguments for " + std::string(m_command) + ": " + what);
    }

    std::string_view m_command;
    const json &m_args;
};

template <typename T>
Expected<HostCommand> parseAs(const json &args);

// Returning auth.error() converts the Error into Expected<HostCommand> through its Error
// constructor; fields are read in order, so the first failing one is the error returned.
template <>
Expected<HostCommand> parseAs<SyncTrayMenuState>(const json &args) {
    ArgReader r(SyncTrayMenuState::name, args);
    auto auth = r.boolean("isAuthenticated");
    if (!auth) return auth.error();
    auto pref = r.string("presencePreference");
    if (!pref) return pref.error();
    return HostCommand{SyncTrayMenuState{.isAuthenticated = *auth, .presencePreference = std::move(pref).value()}};
}

template <>
Expected<HostCommand> parseAs<UploadPresignedPost>(const json &args) {
    ArgReader r(UploadPresignedPost::name, args);
    auto url = r.string("url");
    if (!url) return url.error();
    auto fields = r.stringMap("fields");
    if (!fields) return fields.error();
    auto fileName = r.string("fileName");
    if (!fileName) return fileName.error();
    auto bytes = r.bytes("fileBytes");
    if (!bytes) return bytes.error();
    return HostCommand{UploadPresignedPost{std::move(url).value(), std::move(fields).value(), std::move(fileName).value(),
                               std::move(bytes).value()}};
}

template <>
Expected<HostCommand> parseAs<DownloadAttachmentToPath>(const json &args) {
    ArgReader r(DownloadAttachmentToPath::name, args);
    auto url = r.string("url");
    if (!url) return url.error();
    auto fileName = r.string("fileName");
    if (!fileName) return fileName.error();
    return HostCommand{DownloadAttachmentToPath{std::move(url).value(), std::move(fileName).value()}};
}

template <>
Expected<HostCommand> parseAs<OpenExternalUrl>(const json &args) {
    ArgReader r(OpenExternalUrl::name, args);
    auto url = r.string("url");
    if (!url) return url.error();
    return HostCommand{OpenExternalUrl{std::move(url).value()}};
}

// Commands without arguments never look at the object, so any keys in it are accepted; the other
// parsers likewise only look up the keys they need.
template <>
Expected<HostCommand> parseAs<CheckForAppUpdate>(const json &) {
    return HostCommand{CheckForAppUpdate{}};
}

template <>
Expected<HostCommand> parseAs<InstallAppUpdate>(const json &) {
    return HostCommand{InstallAppUpdate{}};
}

// The pointer argument only carries the variant's alternative list for deduction and is never
// read. The fold tests every alternative and assigns result for the one whose name matches.
// Because the six names differ, at most one assignment happens, and with none the NotFound error
// stays.
template <typename... Ts>
Expected<HostCommand> parseByName(std::string_view name, const json &args, std::variant<Ts...> *) {
    Expected<HostCommand> result = makeError(ErrorKind::NotFound, unknownOperationMessage(name));
    ((Ts::name == name ? (void)(result = parseAs<Ts>(args)) : (void)0), ...);
    return result;
}

// Uses the same deduction trick and is true when any alternative's static name equals name.
template <typename... Ts>
bool nameIn(std::string_view name, std::variant<Ts...> *) {
    return ((Ts::name == name) || ...);
}

}  // namespace

bool isHostCommandName(std::string_view name) { return nameIn(name, static_cast<HostCommand *>(nullptr)); }

// The name check comes before the argument check, so an unknown name is NotFound even when args is
// malformed.
Expected<HostCommand> parseHostCommand(std::string_view name, const json &args) {
    if (!isHostCommandName(name)) return makeError(ErrorKind::NotFound, unknownOperationMessage(name));
    if (!args.is_object() && !args.is_null()) {
        return makeError(ErrorKind::Invalid, "invalid arguments for " + std::string(name) +
                                                 ": expected one object of named arguments, got " + describeType(args));
    }
    // Null arguments become this empty object, so commands without arguments accept null and the
    // others report each required field as got nothing.
    static const json empty = json::object();
    return parseByName(name, args.is_null() ? empty : args, static_cast<HostCommand *>(nullptr));
}

// Reads the static name of whichever alternative the variant holds, which is the same name
// parseHostCommand accepted for it.
std::string_view commandName(const HostCommand &command) {
    return std::visit([](const auto &c) -> std::string_view { return std::decay_t<decltype(c)>::name; }, command);
}

}  // namespace corvane
