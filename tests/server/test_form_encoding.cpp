/*
 * Checks two encodings that differ on purpose: form encoding, which turns a space into "+" and is
 * read back by formDecode, and URI component encoding, which writes %20.
 */
#include "shell/form_encoding.h"

#include <gtest/gtest.h>

using namespace chronar;

TEST(FormEncoding, EncodesLikeABrowserForm) {
    const std::pair<std::string, std::string> cases[] = {
        {"openid email profile", "openid+email+profile"},
        {"select_account consent", "select_account+consent"},
        {"http://127.0.0.1:49152/callback", "http%3A%2F%2F127.0.0.1%3A49152%2Fcallback"},
        {"a+b&c=d", "a%2Bb%26c%3Dd"},
        {"*-._~!", "*-._%7E%21"},
        {"Přihlášení", "P%C5%99ihl%C3%A1%C5%A1en%C3%AD"},
        {"", ""},
    };
    for (const auto& [text, encoded] : cases) {
        EXPECT_EQ(formEncodeComponent(text), encoded) << text;
        // Decoding behind a key shows that an encoded "&" or "=" cannot split the pair.
        const auto pairs = formDecode("k=" + encoded);
        ASSERT_EQ(pairs.size(), 1u);
        EXPECT_EQ(pairs[0].second, text) << "round trip";
    }
    EXPECT_EQ(formEncode({{"a", "1"}, {"b c", "2 3"}}), "a=1&b+c=2+3");
}

TEST(FormEncoding, DecodesPairsLeniently) {
    // The empty piece between "&&" is skipped, which leaves five pairs. A key without "=" gets an
    // empty value, and broken escapes such as %zz stay as they are.
    const auto pairs = formDecode("code=4%2F0A&state=&flag&&x=%zz&y=a%2");
    ASSERT_EQ(pairs.size(), 5u);
    EXPECT_EQ(pairs[0], (std::pair<std::string, std::string>{"code", "4/0A"}));
    EXPECT_EQ(pairs[1], (std::pair<std::string, std::string>{"state", ""}));
    EXPECT_EQ(pairs[2], (std::pair<std::string, std::string>{"flag", ""}));
    EXPECT_EQ(pairs[3].second, "%zz");
    EXPECT_EQ(pairs[4].second, "a%2");
    EXPECT_EQ(*formValue(pairs, "code"), "4/0A");
    EXPECT_EQ(formValue(pairs, "missing"), nullptr);
}

TEST(FormEncoding, UriComponentKeepsOnlyUnreservedMarks) {
    EXPECT_EQ(encodeUriComponent("T12 34/5"), "T12%2034%2F5");
    // These marks pass unchanged, although form encoding escapes "~" and "!".
    EXPECT_EQ(encodeUriComponent("a-_.!~*'()z"), "a-_.!~*'()z");
    EXPECT_EQ(encodeUriComponent("?#&=+%"), "%3F%23%26%3D%2B%25");
    EXPECT_EQ(encodeUriComponent("č"), "%C4%8D");
}
