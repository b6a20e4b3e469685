/*
 * Checks how the shell turns its start-up inputs into settings: variables into a Config, XDG and
 * home folders into data and log paths, the fixed window list, and arguments that are answered
 * with text. Variables come from a lookup function built on a map, so a case states its own
 * without touching the real environment of the process. The address, path and command-line tests
 * walk tables in which a row holds the input and the expected result. The tests share no state, so
 * they can run in any order.
 */
#include "shell/command_line.h"
#include "shell/config.h"
#include "shell/paths.h"
#include "shell/window_config.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

using namespace chronar;

namespace {

// The map is moved into the returned lambda, so the lookup owns its variables and outlives the
// caller's map. A missing name gives nullopt, while a name set to "" gives an empty string; the
// tests below depend on that difference.
Config::Lookup lookupIn(std::map<std::string, std::string> env) {
    return [env = std::move(env)](const char* name) -> std::optional<std::string> {
        auto it = env.find(name);
        return it == env.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
}

} // namespace

TEST(Config, BuildValuesUnlessTheEnvironmentSaysOtherwise) {
    // This test is built with the settings of tests/shell/build_values.
    const auto built = Config::fromLookup(lookupIn({}));
    // With an empty lookup these fields take their built-in values. The values differ from one
    // another, so a field filled from the wrong setting fails here.
    EXPECT_EQ(built.apiBaseUrl, "https://api.built-in.test");
    EXPECT_EQ(built.googleClientId, "built-in-client.apps.test");
    EXPECT_EQ(built.googleClientSecret, "built-in-secret");
    EXPECT_EQ(built.googleHostedDomain, "built-in.test");
    EXPECT_EQ(built.appId, "cz.chronar.built-in");
    EXPECT_EQ(built.updaterPubkey, "RWBuiltInKey");
    EXPECT_EQ(built.brixWebBase, "https://brix.built-in.test");
    EXPECT_EQ(built.googleAuthEndpoint, "https://accounts.google.com/o/oauth2/v2/auth");
    EXPECT_EQ(built.googleTokenEndpoint, "https://oauth2.googleapis.com/token");

    // All nine values differ from the built-in ones, so an equality below proves that the variable
    // was used and not the default.
    const auto c = Config::fromLookup(lookupIn({
        {"CHRONAR_API_BASE_URL", "http://127.0.0.1:5080"},
        {"CHRONAR_GOOGLE_CLIENT_ID", "id.apps"},
        {"CHRONAR_GOOGLE_CLIENT_SECRET", "s3cret-value"},
        {"CHRONAR_GOOGLE_HOSTED_DOMAIN", "firma.cz"},
        {"CHRONAR_APP_ID", "cz.test.app"},
        {"CHRONAR_UPDATER_PUBKEY", "RWQ..."},
        {"CHRONAR_BRIX_WEB_BASE", "https://brix.firma.cz"},
        {"CHRONAR_GOOGLE_AUTH_ENDPOINT", "http://127.0.0.1:9/auth"},
        {"CHRONAR_GOOGLE_TOKEN_ENDPOINT", "http://127.0.0.1:9/token"},
    }));
    EXPECT_EQ(c.apiBaseUrl, "http://127.0.0.1:5080");
    EXPECT_EQ(c.googleClientId, "id.apps");
    EXPECT_EQ(c.googleClientSecret, "s3cret-value");
    EXPECT_EQ(c.googleHostedDomain, "firma.cz");
    EXPECT_EQ(c.appId, "cz.test.app");
    // The lookup does offer "RWQ...", so this shows that the variable is passed over and not
    // merely absent.
    EXPECT_EQ(c.updaterPubkey, "RWBuiltInKey") << "a release build checks packages with its own key only";
    EXPECT_EQ(c.brixWebBase, "https://brix.firma.cz");
    EXPECT_EQ(c.googleAuthEndpoint, "http://127.0.0.1:9/auth");
    EXPECT_EQ(c.googleTokenEndpoint, "http://127.0.0.1:9/token");

    // Set but empty still overrides: that is how a run is forced onto the stub backend.
    EXPECT_EQ(Config::fromLookup(lookupIn({{"CHRONAR_API_BASE_URL", ""}})).apiBaseUrl, "");

    // The summary says in words that a secret is set but prints the address in full. The search is
    // for the secret's whole text, so a summary that quoted it anywhere would fail.
    const auto summary = c.summary();
    EXPECT_EQ(summary.find("s3cret-value"), std::string::npos) << "the secret never reaches the log";
    EXPECT_NE(summary.find("google client secret set"), std::string::npos);
    EXPECT_NE(summary.find("http://127.0.0.1:5080"), std::string::npos);
}

// The server's address carries every token: https, or plain http to this machine only. Anything
// else is refused and the program runs on the sample data.
TEST(Config, TheServerAddressIsRefusedUnlessTokensAreSafeOnTheWay) {
    // A refused address leaves the used one empty and is kept in its own field, which tells
    // "refused" from "not given": the row with "" has both empty. Accepted text is kept as given,
    // with its capitals and final slash. The row 127.0.0.1.evil.test shows that a host which
    // merely begins like the local address does not count as this machine.
    const struct {
        const char* given;
        const char* used;
        const char* refused;
    } cases[] = {
        {"https://brix.firma.cz/", "https://brix.firma.cz/", ""},
        {"HTTPS://brix.firma.cz", "HTTPS://brix.firma.cz", ""},
        {"http://127.0.0.1:5080", "http://127.0.0.1:5080", ""},
        {"http://localhost:5080/", "http://localhost:5080/", ""},
        {"http://[::1]:5080", "http://[::1]:5080", ""},
        {"http://brix.firma.cz", "", "http://brix.firma.cz"},
        {"http://127.0.0.1.evil.test", "", "http://127.0.0.1.evil.test"},
        {"ftp://127.0.0.1", "", "ftp://127.0.0.1"},
        {"brix.firma.cz", "", "brix.firma.cz"},
        {"", "", ""},
        {"///", "///", ""}, // no address at all, as an empty one
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        const Config config = Config::fromLookup(lookupIn({{"CHRONAR_API_BASE_URL", c.given}}));
        EXPECT_EQ(config.apiBaseUrl, c.used);
        EXPECT_EQ(config.refusedApiBaseUrl, c.refused);
    }
}

#ifndef Q_OS_MACOS
// An absolute XDG variable wins; otherwise the folder is built under HOME, so /home/u gives
// /home/u/.local/share/cz.chronar.app. HOME is needed just for that fallback: the row without it
// succeeds because both XDG variables are set.
TEST(Paths, FollowXdgWithHomeFallback) {
    struct Case {
        std::map<std::string, std::string> env;
        std::string data; // empty: PathError
        std::string logs;
    };
    const std::vector<Case> cases = {
        {{{"HOME", "/home/u"}, {"XDG_DATA_HOME", "/x/data"}, {"XDG_STATE_HOME", "/x/state"}},
         "/x/data/cz.chronar.app",
         "/x/state/cz.chronar.app/logs"},
        {{{"HOME", "/home/u"}},
         "/home/u/.local/share/cz.chronar.app",
         "/home/u/.local/state/cz.chronar.app/logs"},
        // Relative XDG values are invalid and ignored.
        {{{"HOME", "/home/u"}, {"XDG_DATA_HOME", "rel"}, {"XDG_STATE_HOME", ""}},
         "/home/u/.local/share/cz.chronar.app",
         "/home/u/.local/state/cz.chronar.app/logs"},
        {{{"XDG_DATA_HOME", "/x/data"}, {"XDG_STATE_HOME", "/x/state"}},
         "/x/data/cz.chronar.app",
         "/x/state/cz.chronar.app/logs"},
        {{}, "", ""},
        {{{"HOME", ""}}, "", ""},
    };
    for (const auto& c : cases) {
        const auto env = lookupIn(c.env);
        // With HOME missing or empty and no XDG variable there is no base folder, so both
        // functions must throw instead of returning a path relative to the working directory.
        if (c.data.empty()) {
            EXPECT_THROW(dataDirectory("cz.chronar.app", env), PathError);
            EXPECT_THROW(logDirectory("cz.chronar.app", env), PathError);
        } else {
            EXPECT_EQ(dataDirectory("cz.chronar.app", env).string(), c.data);
            EXPECT_EQ(logDirectory("cz.chronar.app", env).string(), c.logs);
        }
    }
}
#endif

TEST(WindowSet, TenWindowsOnlyStripAndHotspotVisibleAndTheStripIsRequired) {
    const auto& windows = windowSet();
    // Sets make the comparison independent of the order in which the windows are listed.
    std::set<std::string> labels;
    std::set<std::string> visible;
    for (const auto& w : windows) {
        labels.insert(w.label);
        if (w.visibleAtStart) {
            visible.insert(w.label);
        }
    }
    EXPECT_EQ(labels, (std::set<std::string>{"strip", "hotspot", "panel", "finish", "send", "add", "settings",
                                             "update", "alert", "main"}));
    EXPECT_EQ(visible, (std::set<std::string>{"strip", "hotspot"}));
    EXPECT_NO_THROW(requireStrip(windows));

    // The list is copied before the strip is removed, because windows refers to a constant list.
    auto withoutStrip = windows;
    std::erase_if(withoutStrip, [](const WindowConfig& w) { return w.label == "strip"; });
    try {
        requireStrip(withoutStrip);
        // The call stands in a try block, not in EXPECT_THROW, so that the text of the exception
        // can be checked as well as its type.
        FAIL() << "a window set without the strip can't be set up";
    } catch (const FatalConfigError& e) {
        EXPECT_STREQ(e.what(), "strip window");
    }
}

// No value means that there is nothing to answer. An option is found after a link, help wins when
// it comes before the version option, and nothing after "--" is read as an option. The character
// after "Chronar 2.2.0" tells the answers apart: a line break for the version, a space and a dash
// for the help.
TEST(CommandLine, InformationalOptionsAreAnsweredFromTheArgumentsAlone) {
    struct Case {
        std::vector<std::string> arguments;
        std::optional<std::string> startsWith;
    };
    const std::vector<Case> cases = {
        {{}, std::nullopt},
        {{"chronar://T12345"}, std::nullopt},
        {{"--desk"}, std::nullopt},
        {{"--version"}, "Chronar 2.2.0\n"},
        {{"chronar://T1", "-V"}, "Chronar 2.2.0\n"},
        {{"--help"}, "Chronar 2.2.0 — "},
        {{"-h", "--version"}, "Chronar 2.2.0 — "},
        {{"--", "--version"}, std::nullopt},
        {{"--versions"}, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto answer = informationalAnswer(c.arguments);
        // This has to stop the test on a mismatch, because the lines below read startsWith
        // whenever there is an answer.
        ASSERT_EQ(answer.has_value(), c.startsWith.has_value()) << c.arguments.size();
        if (answer) {
            // A backward search from position 0 can match at the very start alone, so this is a
            // "starts with" check.
            EXPECT_EQ(answer->rfind(*c.startsWith, 0), 0u) << *answer;
        }
    }
}
