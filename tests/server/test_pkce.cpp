/*
 * Pins the building blocks of the browser sign-in to literal results: encoding, challenge, random
 * values, authorization URL and redirect query. Each test calls the functions directly and shares
 * no state with the others.
 */
#include "server/pkce.h"

#include <gtest/gtest.h>

#include <set>

using namespace chronar;

TEST(Pkce, Base64UrlIsUnpaddedAndUrlSafe) {
    // The bytes FB FF split into the six-bit values 62, 63 and 60, which give '-', '_' and '8';
    // the other cases cover full and incomplete groups of three.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""}, {"f", "Zg"}, {"fo", "Zm8"}, {"foo", "Zm9v"}, {"foob", "Zm9vYg"}, {"\xFB\xFF", "-_8"},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(base64Url(bytes), text);
    }
}

// The example of RFC 7636, appendix B.
TEST(Pkce, S256ChallengeOfTheStandardsExample) {
    EXPECT_EQ(codeChallenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

TEST(Pkce, RandomValuesHaveTheirLengthsAndDiffer) {
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        const std::string verifier = randomValue(kVerifierBytes);
        const std::string state = randomValue(kStateBytes);
        // Unpadded base64 carries six bits per character, so 64 characters hold 48 bytes and 22
        // hold 16.
        EXPECT_EQ(verifier.size(), 64u);
        EXPECT_EQ(state.size(), 22u);
        EXPECT_EQ(
            verifier.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
            std::string::npos);
        seen.insert(verifier);
        seen.insert(state);
    }
    // Fifty rounds add two values each; a repeat would leave the set smaller.
    EXPECT_EQ(seen.size(), 100u);
}

TEST(Pkce, AuthorizationUrlHasItsParametersInOrder) {
    const std::string url = authorizationUrl(
        {"https://idp.test/auth", "client 1", loopbackRedirectUri(49152), "CHALLENGE", "st-ate", "firma.cz"});
    EXPECT_EQ(
        url, "https://idp.test/auth?client_id=client+1&redirect_uri=http%3A%2F%2F127.0.0.1%3A49152%2Fcallback"
             "&response_type=code&scope=openid+email+profile&code_challenge=CHALLENGE"
             "&code_challenge_method=S256&state=st-ate&access_type=offline"
             "&prompt=select_account+consent&hd=firma.cz");
}

TEST(Pkce, RedirectQueryIsTheTextBetweenTheFirstAndASecondQuestionMark) {
    struct Case {
        const char* target;
        FormPairs pairs;
    };
    // In the fourth case the second question mark ends the query, so state=b is dropped.
    const Case cases[] = {
        {"/callback?state=s&code=4%2F0A+b", {{"state", "s"}, {"code", "4/0A b"}}},
        {"/callback", {}},
        {"", {}},
        {"/callback?code=a?state=b", {{"code", "a"}}},
        {"/favicon.ico", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(redirectQuery(c.target), c.pairs) << c.target;
    }
}
