/*
 * Checks sanitize_file_name, which turns a suggested download name into a single file-name
 * component. Quotes, slashes, colons, asterisks and similar characters become underscores, and
 * control characters are dropped. Leading dots, hyphens and spaces are trimmed, as are trailing
 * dots and spaces, wide spaces included. A reserved device stem gets an underscore in front, and a
 * name with nothing left becomes corvane-ek. It also checks target_path_to_string, which keeps
 * valid UTF-8 and turns invalid bytes into U+FFFD.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/file_name.h"

using corvane::sanitize_file_name;
using corvane::target_path_to_string;

TEST(SanitizeFileName, CleansSuggestedNames) {
    struct Case {
        std::string in, out;
    };
    // Only the stem before the last full stop is compared, so aux.tar.gz (stem aux.tar) stays.
    // nul. loses its trailing dot and still gets the prefix.
    const Case cases[] = {
        {"report.pdf", "report.pdf"},
        {"  ..-hidden.txt. . ", "hidden.txt"},  // leading dots/hyphens, trailing dots/spaces
        {"what?.png", "what_.png"},
        {"a\"b*c/d:e<f>g?h\\i|j.txt", "a_b_c_d_e_f_g_h_i_j.txt"},
        {"tab\tnew\nline\x7f.txt", "tabnewline.txt"},  // control characters dropped
        {"\xc2\x85"
         "c1\xc2\x9f"
         "x.txt",
         "c1x.txt"},                                                    // U+0085 trimmed, U+009F dropped
        {"\xe3\x80\x80 wide space.txt\xe2\x80\xa8", "wide space.txt"},  // U+3000 and U+2028 trimmed
        {"file.", "file"},
        {"-.- -x", "x"},
        {"trailing-hyphen-", "trailing-hyphen-"},
        {"../../etc/passwd", "_.._etc_passwd"},
        {"Şükran ğ.txt", "Şükran ğ.txt"},
        // Reserved device names, judged by the stem before the last full stop.
        {"CON", "_CON"},
        {"con.txt", "_con.txt"},
        {"Lpt9.log", "_Lpt9.log"},
        {"com1", "_com1"},
        {"aux.tar.gz", "aux.tar.gz"},
        {"COM0.txt", "COM0.txt"},
        {"NULL.txt", "NULL.txt"},
        {"CONSOLE", "CONSOLE"},
        {"nul.", "_nul"},
        // Nothing left.
        {"", "corvane-ek"},
        {"....", "corvane-ek"},
        {"\x01\x02\x1f", "corvane-ek"},
        {" - . ", "corvane-ek"},
        {"\xc2\xa0\xe2\x80\x83", "corvane-ek"},
    };
    for (const auto &c : cases) EXPECT_EQ(sanitize_file_name(c.in), c.out) << "input: " << c.in;
}

TEST(SanitizeFileName, InvalidUtf8BecomesReplacementCharacters) {
    EXPECT_EQ(sanitize_file_name("a\xff"
                                 "b.txt"),
              "a\xef\xbf\xbd"
              "b.txt");
    EXPECT_EQ(sanitize_file_name("\xe2\x82"), "\xef\xbf\xbd");  // truncated sequence
    // Each byte of the surrogate encoding is replaced on its own, which gives three replacement
    // characters, while the truncated sequence above gives only one.
    EXPECT_EQ(sanitize_file_name("\xed\xa0\x80.txt"), "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd.txt");  // surrogate
}

TEST(TargetPathToString, KeepsUtf8AndReplacesInvalidBytes) {
    EXPECT_EQ(target_path_to_string("/home/ç/a.txt"), "/home/ç/a.txt");
    EXPECT_EQ(target_path_to_string("/tmp/\xc3(.bin"), "/tmp/\xef\xbf\xbd(.bin");
}
