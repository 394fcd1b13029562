// Update building blocks: version precedence, the manifest and the progress
// payload, minisign signatures made by the minisign command at test time,
// refusals of the unpacker, and the app-folder swap.
#include <gtest/gtest.h>

#include <archive.h>
#include <archive_entry.h>
#include <sodium.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/app_folder.h"
#include "core/archive_unpack.h"
#include "core/minisign.h"
#include "core/update_manifest.h"
#include "core/version.h"

using namespace corvane;
namespace fs = std::filesystem;

namespace {

// Only the sign of compareVersions matters to the table below, so any negative or positive result
// collapses to -1 or 1. A parse failure is reported with both inputs.
int cmp(const char *a, const char *b) {
    auto va = parseSemanticVersion(a);
    auto vb = parseSemanticVersion(b);
    EXPECT_TRUE(va && vb) << a << " / " << b;
    const int c = compareVersions(*va, *vb);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Reads the whole file in binary mode so signature and key files keep their exact bytes and line
// endings.
std::string readFile(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Creates missing parent folders first, so a test can write into a nested path of a fresh
// temporary folder in one call.
void writeFile(const fs::path &path, const std::string &text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Standard alphabet with padding; keys and signatures are handed to the parsers in this form
// rather than as raw file text.
std::string base64(const std::string &bytes) {
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    // sodium_base64_ENCODED_LEN counts the trailing NUL that sodium_bin2base64 writes, so the last
    // byte is dropped to leave only the encoded characters.
    out.resize(out.size() - 1);
    return out;
}

// Views the string's bytes without copying. The span lives only as long as the string, which holds
// here because each call site passes it straight into one call.
std::span<const std::uint8_t> bytesOf(const std::string &s) {
    return {reinterpret_cast<const std::uint8_t *>(s.data()), s.size()};
}

// mkdtemp replaces the trailing X characters in place to make a unique folder under the system
// temporary directory. The destructor removes the folder with all its contents, and the error_code
// overload keeps that cleanup from throwing.
struct TempDir {
    fs::path path;
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "corvane-updates-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// One tar member for makeTarGz; mode is the permission written into its header.
struct Entry {
    std::string name;
    enum Kind { File, Dir, Symlink, Hardlink, Fifo } kind = File;
    std::string data;  // file contents or link target
    int mode = 0644;
};

// Writes the entries into an in-memory gzip-compressed pax tar, so tests can build archive shapes
// a real release would never contain. used receives the byte count written, so the returned string
// holds exactly the archive.
std::string makeTarGz(const std::vector<Entry> &entries) {
    // The whole compressed archive has to fit in this 1 MiB buffer.
    std::vector<char> buffer(1 << 20);
    size_t used = 0;
    archive *a = archive_write_new();
    archive_write_add_filter_gzip(a);
    archive_write_set_format_pax_restricted(a);
    archive_write_open_memory(a, buffer.data(), buffer.size(), &used);
    for (const auto &e : entries) {
        archive_entry *entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.name.c_str());
        archive_entry_set_perm(entry, e.mode);
        switch (e.kind) {
            case Entry::File:
                archive_entry_set_filetype(entry, AE_IFREG);
                archive_entry_set_size(entry, la_int64_t(e.data.size()));
                break;
            case Entry::Dir:
                archive_entry_set_filetype(entry, AE_IFDIR);
                break;
            case Entry::Symlink:
                archive_entry_set_filetype(entry, AE_IFLNK);
                archive_entry_set_symlink(entry, e.data.c_str());
                break;
            // Recorded as a regular file with a link target and no body, which is how tar stores a
            // hard link.
            case Entry::Hardlink:
                archive_entry_set_filetype(entry, AE_IFREG);
                archive_entry_set_hardlink(entry, e.data.c_str());
                break;
            case Entry::Fifo:
                archive_entry_set_filetype(entry, AE_IFIFO);
                break;
        }
        archive_write_header(a, entry);
        // Only regular files carry a body; for every other kind the header alone describes the
        // entry.
        if (e.kind == Entry::File) archive_write_data(a, e.data.data(), e.data.size());
        archive_entry_free(entry);
    }
    // Closing flushes the gzip trailer, so used is final only after this call.
    archive_write_close(a);
    archive_write_free(a);
    return std::string(buffer.data(), used);
}

// The identifier and version are spliced in as they are, so they must need no JSON escaping.
std::string marker(const std::string &identifier, const std::string &version) {
    return R"({"identifier":")" + identifier + R"(","version":")" + version + R"("})";
}

// A well-formed release with one top folder holding an executable script that prints the version,
// the marker, a nested data file, and a relative symlink to that file which stays inside the
// folder.
std::vector<Entry> release(const std::string &version, const std::string &identifier = "com.example.app") {
    return {{"Corvane/", Entry::Dir, ""},
            {"Corvane/corvane", Entry::File, "#!/bin/sh\necho " + version + "\n", 0755},
            {"Corvane/corvane-app.json", Entry::File, marker(identifier, version)},
            {"Corvane/lib/", Entry::Dir, ""},
            {"Corvane/lib/data.txt", Entry::File, "data"},
            {"Corvane/data-link", Entry::Symlink, "lib/data.txt"}};
}

}  // namespace

TEST(Versions, PrecedenceFollowsSemanticVersioning) {
    struct Case {
        const char *a, *b;
        int expected;
    } cases[] = {
        {"0.2.0", "0.1.9", 1},
        {"0.1.9", "0.1.9", 0},
        {"0.1.10", "0.1.9", 1},  // numeric, not text, order
        {"1.0.0", "0.99.99", 1},
        {"0.2.0-beta.1", "0.1.9", 1},
        {"0.2.0-beta.1", "0.2.0", -1},  // a pre-release sorts below its release
        {"0.2.0-alpha", "0.2.0-alpha.1", -1},
        {"0.2.0-alpha.1", "0.2.0-alpha.beta", -1},  // numeric identifiers first
        {"0.2.0-beta.2", "0.2.0-beta.11", -1},
        {"0.2.0-rc.1", "0.2.0-beta.11", 1},
        {"0.2.0+build.5", "0.2.0", 0},  // build metadata is ignored
    };
    for (const auto &c : cases) EXPECT_EQ(cmp(c.a, c.b), c.expected) << c.a << " vs " << c.b;
}

TEST(Versions, MalformedVersionsAreRefused) {
    // Each text breaks one rule: too few or too many parts, a prefix, a leading zero in a core or
    // numeric pre-release part, an empty pre-release, build section or identifier, a non-numeric
    // part, trailing space, or a number too large to hold.
    for (const char *bad : {"", "1", "1.2", "v1.2.3", "1.2.3.4", "01.2.3", "1.2.3-", "1.2.3-01", "1.2.3-a..b", "1.2.3+",
                            "1.2.x", "1.2.3 ", "99999999999999999999.0.0"})
        EXPECT_FALSE(parseSemanticVersion(bad)) << bad;
}

TEST(Manifest, PicksThePlatformEntryAndRejectsIncompleteOnes) {
    // The other platform's entry lacks a signature, yet the manifest still parses, because only
    // the entry for the requested key is checked.
    const std::string good = R"({"version":"0.2.0","notes":"Fixes","pub_date":"2026-12-01T09:30:00Z",
      "platforms":{"linux-x86_64":{"url":"http://h/a.tar.gz","signature":"c2ln"},"darwin-aarch64":{"url":"x"}}})";
    auto m = parseReleaseManifest(good, kUpdatePlatformKey);
    ASSERT_TRUE(m) << m.error().message;
    EXPECT_EQ(m->url, "http://h/a.tar.gz");
    EXPECT_EQ(m->signature, "c2ln");
    // Offered only when strictly newer, so an equal version is not offered again.
    EXPECT_TRUE(isNewerRelease(*m, *parseSemanticVersion("0.1.9")));
    EXPECT_FALSE(isNewerRelease(*m, *parseSemanticVersion("0.2.0")));
    EXPECT_FALSE(isNewerRelease(*m, *parseSemanticVersion("0.3.0-beta.1")));  // never a downgrade
    // The running version passed in appears as currentVersion, and pub_date becomes pubDate in the
    // format formatPublicationTime produces.
    EXPECT_EQ(appUpdateInfo(*m, "0.1.9").dump(),
              R"({"version":"0.2.0","currentVersion":"0.1.9","notes":"Fixes","pubDate":"2026-12-01 09:30:00 +00:00"})");

    auto bare = parseReleaseManifest(R"({"version":"1.0.0","platforms":{"linux-x86_64":{"url":"u","signature":"s"}}})",
                                     kUpdatePlatformKey);
    ASSERT_TRUE(bare);
    // Absent notes and publication time become explicit nulls rather than missing keys.
    EXPECT_EQ(appUpdateInfo(*bare, "0.1.9").dump(),
              R"({"version":"1.0.0","currentVersion":"0.1.9","notes":null,"pubDate":null})");

    // Invalid JSON, a non-object top level, a missing or unparsable version, no entry for this
    // platform, an entry without url or signature, and notes that are not a string must each be
    // refused.
    for (const char *bad : {
             "{not json",
             "[]",
             R"({"platforms":{"linux-x86_64":{"url":"u","signature":"s"}}})",
             R"({"version":"two","platforms":{"linux-x86_64":{"url":"u","signature":"s"}}})",
             R"({"version":"1.0.0","platforms":{"darwin-aarch64":{"url":"u","signature":"s"}}})",
             R"({"version":"1.0.0","platforms":{"linux-x86_64":{"signature":"s"}}})",
             R"({"version":"1.0.0","platforms":{"linux-x86_64":{"url":"u"}}})",
             R"({"version":"1.0.0","notes":5,"platforms":{"linux-x86_64":{"url":"u","signature":"s"}}})",
         })
        EXPECT_FALSE(parseReleaseManifest(bad, kUpdatePlatformKey)) << bad;
}

TEST(Manifest, PublicationTimeIsReformattedOrDropped) {
    EXPECT_EQ(formatPublicationTime("2026-12-01T09:30:00Z"), "2026-12-01 09:30:00 +00:00");
    // Fractional seconds are dropped and Z is written as +00:00; any other offset passes through
    // unchanged.
    EXPECT_EQ(formatPublicationTime("2026-12-01T09:30:00.123+03:00"), "2026-12-01 09:30:00 +03:00");
    EXPECT_EQ(formatPublicationTime("2026-12-01T09:30:00-05:30"), "2026-12-01 09:30:00 -05:30");
    // Text without a full date and time, without a zone, or with an impossible month yields
    // nothing rather than a guess.
    for (const char *bad : {"", "yesterday", "2026-12-01", "2026-13-01T09:30:00Z", "2026-12-01T09:30:00"})
        EXPECT_FALSE(formatPublicationTime(bad)) << bad;
}

TEST(Manifest, ProgressPayloadKeepsItsKeyOrder) {
    // Every payload carries all five keys in this fixed order, with null for each value not given,
    // so the expected strings pin both.
    EXPECT_EQ(updateProgressPayload(UpdateProgressKind::Started, "0.2.0", 10, std::nullopt, 0).dump(),
              R"({"kind":"started","version":"0.2.0","contentLength":10,"chunkLength":null,"downloadedBytes":0})");
    EXPECT_EQ(updateProgressPayload(UpdateProgressKind::Progress, "0.2.0", std::nullopt, 4, 8).dump(),
              R"({"kind":"progress","version":"0.2.0","contentLength":null,"chunkLength":4,"downloadedBytes":8})");
    // An error payload is built from the kind and version alone.
    EXPECT_EQ(updateProgressPayload(UpdateProgressKind::Error, "0.2.0").dump(),
              R"({"kind":"error","version":"0.2.0","contentLength":null,"chunkLength":null,"downloadedBytes":null})");
}

// Keys and signatures come from the minisign command, made fresh for each run.
class Minisign : public ::testing::Test {
protected:
    // Runs once for the suite. It generates two key pairs without passwords and writes a small
    // file. Key a signs that file in the default pre-hashed form and in the legacy form, and key b
    // signs it once, so every test reads the same fixtures.
    static void SetUpTestSuite() {
        // Held through a static pointer because the folder must outlive each test and is removed
        // only in TearDownTestSuite.
        dir = new TempDir;
        // The minisign tool must be on PATH; std::system returns 0 only when the shell command
        // exits successfully.
        ASSERT_EQ(std::system("command -v minisign >/dev/null"), 0)
            << "the minisign command is needed (Debian: minisign)";
        for (const char *name : {"a", "b"}) {
            const auto base = dir->path / name;
            const std::string cmd =
                "minisign -G -W -p " + base.string() + ".pub -s " + base.string() + ".key >/dev/null";
            ASSERT_EQ(std::system(cmd.c_str()), 0);
        }
        writeFile(dir->path / "release.tar.gz", "release bytes\n");
        sign("a", "prehashed.minisig", "");
        sign("a", "legacy.minisig", "-l");
        sign("b", "other-key.minisig", "");
    }
    static void TearDownTestSuite() { delete dir; }

    // Signs the shared release file with the named key into out. The trusted comment is fixed, so
    // a test can find and alter it.
    static void sign(const char *key, const char *out, const char *flags) {
        const std::string cmd = "minisign -S " + std::string(flags) + " -s " + (dir->path / key).string() + ".key -m " +
                                (dir->path / "release.tar.gz").string() + " -x " + (dir->path / out).string() +
                                " -t 'corvane 0.2.0' >/dev/null";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    // Loads a public key the way the update setting holds it: Base64 of the whole .pub file,
    // comment line included.
    static MinisignPublicKey key(const char *name) {
        auto k = parseUpdatePublicKey(base64(readFile(dir->path / (std::string(name) + ".pub"))));
        EXPECT_TRUE(k) << k.error().message;
        return *k;
    }
    static std::string signature(const char *name) { return readFile(dir->path / name); }

    static TempDir *dir;
};
TempDir *Minisign::dir = nullptr;

TEST_F(Minisign, AcceptsOnlyUntamperedFilesSignedByTheConfiguredKey) {
    const std::string file = readFile(dir->path / "release.tar.gz");
    std::string tamperedFile = file;
    // Flipping the low bit of the first byte changes the content without changing its length.
    tamperedFile[0] ^= 1;
    std::string tamperedComment = signature("prehashed.minisig");
    // 13 is the length of the trusted comment being replaced, so nothing else in the file moves.
    // The verifier must still reject it, because minisign's global signature covers the trusted
    // comment.
    tamperedComment.replace(tamperedComment.find("corvane 0.2.0"), 13, "corvane 9.9.9");
    std::string flippedSignature = signature("legacy.minisig");
    {
        // Change one byte of the signature itself, keeping the Base64 well formed.
        const auto line = flippedSignature.find('\n') + 1;
        // The second line holds the Base64 signature. Offset 30 falls inside it, and swapping
        // between A and B keeps the text decodable while changing the decoded bytes.
        const auto at = line + 30;
        flippedSignature[at] = flippedSignature[at] == 'A' ? 'B' : 'A';
    }
    struct Case {
        const char *what;
        std::string signature;
        std::string data;
        bool accepted;
    } cases[] = {
        {"pre-hashed", signature("prehashed.minisig"), file, true},
        {"legacy", signature("legacy.minisig"), file, true},
        {"pre-hashed, tampered file", signature("prehashed.minisig"), tamperedFile, false},
        {"legacy, tampered file", signature("legacy.minisig"), tamperedFile, false},
        {"another key id", signature("other-key.minisig"), file, false},
        {"tampered trusted comment", tamperedComment, file, false},
        {"altered signature bytes", flippedSignature, file, false},
        {"not a signature file", "hello\n", file, false},
    };
    // Only key a is trusted, and signatures are passed as Base64 of the whole .minisig file, the
    // same way as the key.
    const auto configured = key("a");
    for (const auto &c : cases) {
        auto verified = verifyMinisignSignature(configured, base64(c.signature), bytesOf(c.data));
        EXPECT_EQ(bool(verified), c.accepted) << c.what << (verified ? "" : ": " + verified.error().message);
    }
    // Text that is not Base64 fails before any signature check.
    EXPECT_FALSE(verifyMinisignSignature(configured, "not base64!", bytesOf(file)));
    // Key b's signature must fail with a message naming a different key, which tells a wrong key
    // id apart from a bad signature.
    EXPECT_NE(verifyMinisignSignature(configured, base64(signature("other-key.minisig")), bytesOf(file))
                  .error()
                  .message.find("different key"),
              std::string::npos);
}

TEST_F(Minisign, UpdateKeySettingMustBeABase64PublicKeyFile) {
    // The key file is a comment line followed by the key line; Base64 of the whole file is pinned
    // at 152 characters.
    const std::string file = readFile(dir->path / "a.pub");
    const std::string encoded = base64(file);
    EXPECT_EQ(encoded.size(), 152u);
    EXPECT_TRUE(parseUpdatePublicKey(encoded));
    // Empty text, invalid Base64, the key line alone, a made-up file whose key line is not a valid
    // key, and a truncated encoding must each be refused.
    const std::string keyLine = file.substr(file.find('\n') + 1);
    for (const std::string &bad : {std::string(), std::string("!!!"), base64(keyLine),
                                   base64("untrusted comment: x\nAAAA\n"), encoded.substr(0, 100)})
        EXPECT_FALSE(parseUpdatePublicKey(bad)) << bad;
}

// The unpacked symlink must resolve to the data file's contents, and the executable must keep its
// 0755 mode.
TEST(Unpack, WritesFilesFoldersAndInsideLinks) {
    TempDir dir;
    const std::string archive = makeTarGz(release("0.2.0"));
    ASSERT_TRUE(unpackTarGz(bytesOf(archive), dir.path));
    EXPECT_EQ(readFile(dir.path / "Corvane/data-link"), "data");
    EXPECT_TRUE(fs::status(dir.path / "Corvane/corvane").permissions() == (fs::perms(0755)));
}

// Each archive tries to place something outside the extraction folder or to create a FIFO.
// Extraction targets inside, one level below root, so a single .. too many lands in root, where
// the escape check looks.
TEST(Unpack, RefusesEntriesThatLeaveTheFolder) {
    struct Case {
        const char *what;
        std::vector<Entry> entries;
    } cases[] = {
        {"absolute name", {{"/tmp/corvane-escape", Entry::File, "x"}}},
        {"dot-dot name", {{"app/../../escape", Entry::File, "x"}}},
        {"absolute link", {{"app/link", Entry::Symlink, "/etc"}}},
        {"link climbing out", {{"app/link", Entry::Symlink, "../../escape"}}},
        {"link climbing after a step", {{"app/link", Entry::Symlink, "sub/../../x"}}},
        {"hard link out", {{"app/hard", Entry::Hardlink, "../escape"}}},
        {"write through a link",
         {{"app/", Entry::Dir, ""}, {"app/up", Entry::Symlink, "."}, {"app/up/f", Entry::File, "x"}}},
        {"special file", {{"app/fifo", Entry::Fifo, ""}}},
    };
    // A fresh root per case keeps one case's leftovers from affecting the next; the escape check
    // looks only at root/escape.
    for (const auto &c : cases) {
        TempDir root;
        const fs::path inside = root.path / "inside";
        fs::create_directory(inside);
        auto result = unpackTarGz(bytesOf(makeTarGz(c.entries)), inside);
        EXPECT_FALSE(result) << c.what;
        EXPECT_FALSE(fs::exists(root.path / "escape")) << c.what;
    }
    TempDir dir;
    // Bytes that are not gzip and a valid but empty archive are both refused, so an unpack that
    // writes nothing never counts as success.
    EXPECT_FALSE(unpackTarGz(bytesOf(std::string("definitely not gzip")), dir.path));
    EXPECT_FALSE(unpackTarGz(bytesOf(makeTarGz({})), dir.path));
}

// Each test starts with an installed folder holding version 0.1.9 of the test identifier: an
// executable script and its marker.
class AppFolder : public ::testing::Test {
protected:
    void SetUp() override {
        installed = dir.path / "Corvane";
        writeFile(installed / "corvane", "#!/bin/sh\necho 0.1.9\n");
        fs::permissions(installed / "corvane", fs::perms(0755));
        writeFile(installed / "corvane-app.json", marker("com.example.app", "0.1.9"));
    }
    // Besides the version, checks that the parent holds only the installed folder, so any staging
    // or backup folder made by a failed replace must have been removed.
    void expectUntouched() {
        EXPECT_EQ(readAppFolder(installed)->version, "0.1.9");
        std::vector<fs::path> left;
        for (const auto &e : fs::directory_iterator(dir.path)) left.push_back(e.path().filename());
        EXPECT_EQ(left, std::vector<fs::path>{"Corvane"}) << "staging folders are removed";
    }
    // dir is declared before installed and owns the whole tree, and its destructor removes
    // everything after each test.
    TempDir dir;
    fs::path installed;
};

TEST_F(AppFolder, ReplacesTheInstalledFolderWithTheRelease) {
    ASSERT_TRUE(installedAppFolder(installed / "corvane", "com.example.app"));
    // A leftover staging folder from an interrupted run sits beside the install, and the final
    // listing proves the replace removes it.
    writeFile(dir.path / ".Corvane.update-left-over/unpacked/x", "from an interrupted installation");
    // The expected identifier and version are passed separately and must match the marker inside
    // the archive.
    auto done = replaceAppFolder(installed, bytesOf(makeTarGz(release("0.2.0"))), "com.example.app", "0.2.0");
    ASSERT_TRUE(done) << done.error().message;
    EXPECT_EQ(readAppFolder(installed)->version, "0.2.0");
    EXPECT_EQ(readFile(installed / "lib/data.txt"), "data");
    std::vector<fs::path> left;
    for (const auto &e : fs::directory_iterator(dir.path)) left.push_back(e.path().filename());
    EXPECT_EQ(left, std::vector<fs::path>{"Corvane"});
}

TEST_F(AppFolder, AnyFailureLeavesTheInstalledFolderAsItWas) {
    // Each case is wrong in one way: the marker's identifier or version differs, there is a second
    // top folder, the executable is missing, a symlink leaves the folder, or the bytes are
    // corrupt.
    auto twoFolders = release("0.2.0");
    twoFolders.push_back({"Other/", Entry::Dir, ""});
    auto noExecutable = release("0.2.0");
    // Removes the second element, the executable script, and leaves its marker in place.
    noExecutable.erase(noExecutable.begin() + 1);
    auto escaping = release("0.2.0");
    // Points three levels up from inside the top folder, past the staging area.
    escaping.push_back({"Corvane/evil", Entry::Symlink, "../../.."});
    struct Case {
        const char *what;
        std::string archive;
    } cases[] = {
        {"another application", makeTarGz(release("0.2.0", "com.other.app"))},
        {"another version", makeTarGz(release("0.3.0"))},
        {"two folders at the top", makeTarGz(twoFolders)},
        {"no executable", makeTarGz(noExecutable)},
        {"an escaping link", makeTarGz(escaping)},
        {"broken bytes", "\x1f\x8b broken"},
    };
    // expectUntouched runs after every case, so a partial swap or a leftover staging folder from
    // any one case fails that case.
    for (const auto &c : cases) {
        EXPECT_FALSE(replaceAppFolder(installed, bytesOf(c.archive), "com.example.app", "0.2.0")) << c.what;
        expectUntouched();
    }
}

// Refused: an executable outside an installed folder, as in a build tree, an installed folder
// whose marker names another identifier, and an executable name other than the installed one.
TEST_F(AppFolder, OnlyAnInstalledCopyOfThisApplicationCanBeReplaced) {
    EXPECT_FALSE(installedAppFolder(dir.path / "build/host/corvane", "com.example.app"));  // source tree build
    EXPECT_FALSE(installedAppFolder(installed / "corvane", "com.other.app"));
    EXPECT_FALSE(installedAppFolder(installed / "corvane-debug", "com.example.app"));
}
