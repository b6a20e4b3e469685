#include "support/qt_wait.h"
#include "ui/theme/animation.h"
#include "ui/theme/theme.h"

#include <gtest/gtest.h>

using namespace chronar;

namespace {

Request request(const std::string& id, const std::string& status, double held) {
    Request r;
    r.id = id;
    r.tno = "T" + id;
    r.status = status;
    r.held = held;
    return r;
}

} // namespace

TEST(RequestColour, FollowsThePositionRoundThePalette) {
    struct Case {
        long long index;
        const char* colour;
    };
    const Case cases[] = {
        {0, "#3ddc84"}, {1, "#4d7cff"}, {2, "#ff7a3c"},  {3, "#c46bff"},  {4, "#ffd23c"},
        {5, "#34d3c0"}, {6, "#3ddc84"}, {13, "#4d7cff"}, {-1, "#34d3c0"}, {-6, "#3ddc84"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(requestColor(c.index), QColor(c.colour));
    }
    EXPECT_EQ(awayColor(), QColor("#4d7cff"));
}

TEST(SnoozeCountdown, MinutesAndTwoDigitSecondsWhileTimeRemains) {
    constexpr std::int64_t now = 1'800'000'000'000;
    struct Case {
        std::optional<std::int64_t> until;
        std::optional<std::string> text;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt}, {now - 5000, std::nullopt}, // ended in the past
        {now, std::nullopt},                                      // nothing left
        {now + 499, std::nullopt},                                // rounds to 0 s
        {now + 500, "0:01"},                                      // halves round upward
        {now + 61'000, "1:01"},       {now + 125'000, "2:05"},
        {now + 59'400, "0:59"},       {now + 3'600'000, "60:00"}, // minutes are not carried into hours
        {now + 7'325'000, "122:05"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.until ? std::to_string(*c.until - now) : "none");
        EXPECT_EQ(snoozeCountdown(c.until, now), c.text);
    }
}

TEST(SnoozeChoices, FiveChoicesInOrderWithMinuteLabels) {
    std::vector<int> minutes;
    std::vector<std::string> labels;
    for (const auto& choice : snoozeChoices()) {
        minutes.push_back(choice.minutes);
        labels.push_back(choice.label);
    }
    EXPECT_EQ(minutes, (std::vector<int>{5, 10, 20, 30, 60}));
    EXPECT_EQ(labels, (std::vector<std::string>{"5m", "10m", "20m", "30m", "60m"}));
}

TEST(StatusSummary, LabelAndColourFromPausedFlagAndActiveRequests) {
    struct Case {
        const char* name;
        std::vector<Request> requests;
        bool pausedFlag;
        bool noActive;
        bool paused;
        const char* label;
    };
    const Case cases[] = {
        {"empty ledger", {}, false, true, true, "Žádný aktivní požadavek"},
        {"only paused and archived",
         {request("a", "paused", 5), request("b", "historical", 9)},
         false,
         true,
         true,
         "Žádný aktivní požadavek"},
        {"no active wins over the flag",
         {request("a", "paused", 5)},
         true,
         true,
         true,
         "Žádný aktivní požadavek"},
        {"active but paused", {request("a", "active", 5)}, true, false, true, "Pozastaveno"},
        {"collecting",
         {request("a", "paused", 1), request("b", "active", 5)},
         false,
         false,
         false,
         "Loguje se"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LedgerState state;
        state.requests = c.requests;
        state.paused = c.pausedFlag;
        for (const ThemeTokens* tokens : {&darkTheme(), &lightTheme()}) {
            const StatusSummary s = statusSummary(state, *tokens);
            EXPECT_EQ(s.noActive, c.noActive);
            EXPECT_EQ(s.paused, c.paused);
            EXPECT_EQ(s.pauseDisabled, c.noActive);
            EXPECT_EQ(s.label, c.label);
            EXPECT_EQ(s.color, c.paused ? tokens->danger : tokens->accent);
        }
    }
}

TEST(UnloggedTotal, SumsEveryRequestExceptArchivedOnes) {
    LedgerState state;
    EXPECT_EQ(unloggedTotal(state), 0);
    state.requests = {request("a", "active", 10.25), request("b", "paused", 5),
                      request("c", "historical", 1000), request("d", "", 0.75)};
    EXPECT_DOUBLE_EQ(unloggedTotal(state), 16);
}

TEST(DisplayFields, ShownFieldsInListOrderTrimmedWithoutEmptyOnes) {
    Request r = request("a", "active", 0);
    r.tno = "T124720";
    r.project = "  Intranet ";
    r.desc = "Oprava přihlášení\t";
    r.task = "   ";
    const auto list = [](std::initializer_list<std::pair<const char*, bool>> fields) {
        nlohmann::ordered_json json = nlohmann::ordered_json::array();
        for (const auto& [field, show] : fields) {
            json.push_back({{"field", field}, {"show", show}});
        }
        return json;
    };
    struct Case {
        const char* name;
        nlohmann::ordered_json fields;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {"defaults",
         list({{"project", true}, {"requirement", true}, {"task", true}, {"tno", false}}),
         {"Intranet", "Oprava přihlášení"}},
        {"reordered with the number first",
         list({{"tno", true}, {"requirement", true}, {"project", true}}),
         {"T124720", "Oprava přihlášení", "Intranet"}},
        {"all hidden",
         list({{"project", false}, {"requirement", false}, {"task", false}, {"tno", false}}),
         {}},
        {"unknown fields are skipped", list({{"colour", true}, {"tno", true}}), {"T124720"}},
        {"not a list", nlohmann::ordered_json::object(), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(displayFields(displaySource(r), c.fields), c.shown);
    }

    r.task = "Analýza";
    EXPECT_EQ(displayFields(displaySource(r), list({{"task", true}, {"project", true}})),
              (std::vector<std::string>{"Analýza", "Intranet"}));

    HistoryEntry entry;
    entry.tno = "T9";
    entry.desc = "Popis";
    EXPECT_EQ(
        displayFields(displaySource(entry), list({{"project", true}, {"requirement", true}, {"tno", true}})),
        (std::vector<std::string>{"Popis", "T9"}));
}

TEST(ThemeTokens, LightChangesColoursShadowAndDeskOnly) {
    EXPECT_EQ(&themeTokens("light"), &lightTheme());
    EXPECT_EQ(&themeTokens("dark"), &darkTheme());
    EXPECT_EQ(&themeTokens("sepia"), &darkTheme());

    const ThemeTokens& dark = darkTheme();
    const ThemeTokens& light = lightTheme();
    // A few values read back as the table gives them (alpha in 0..255).
    EXPECT_EQ(dark.surface, QColor(22, 26, 32, 153));
    EXPECT_EQ(light.border2, QColor(15, 23, 42, 46));
    EXPECT_EQ(dark.accentFg, light.accentFg);
    EXPECT_NE(dark.accent, light.accent);
    EXPECT_EQ(dark.shadow.offsetY, light.shadow.offsetY);
    EXPECT_EQ(dark.shadow.blur, light.shadow.blur);
    EXPECT_NE(dark.shadow.color, light.shadow.color);
    EXPECT_NE(dark.desk.inner, light.desk.inner);
    // Every role reads its own token.
    EXPECT_EQ(light.color(ColorRole::Idle), QColor("#cf7400"));
    EXPECT_EQ(dark.color(ColorRole::Text3), QColor("#6b7682"));
}

TEST(Animations, KeyframesOfTheThreeNamedAnimations) {
    ASSERT_EQ(animationByName("redblink"), AnimationName::RedBlink);
    ASSERT_EQ(animationByName("pulse"), AnimationName::Pulse);
    ASSERT_EQ(animationByName("slidedown"), AnimationName::SlideDown);
    EXPECT_FALSE(animationByName("bounce"));

    struct Case {
        AnimationName name;
        double progress;
        double opacity;
        double offsetY;
    };
    const Case cases[] = {
        {AnimationName::RedBlink, 0, 0.15, 0},    {AnimationName::RedBlink, 0.5, 0.95, 0},
        {AnimationName::RedBlink, 1, 0.15, 0},    {AnimationName::Pulse, 0, 1, 0},
        {AnimationName::Pulse, 0.5, 0.45, 0},     {AnimationName::Pulse, 1, 1, 0},
        {AnimationName::SlideDown, 0, 0, -10},    {AnimationName::SlideDown, 1, 1, 0},
        {AnimationName::SlideDown, 0.5, 0.5, -5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.progress);
        const AnimationFrame frame = animationFrame(c.name, c.progress);
        EXPECT_NEAR(frame.opacity, c.opacity, 1e-9);
        EXPECT_NEAR(frame.offsetY, c.offsetY, 1e-9);
    }

    // The easing applies to each half on its own: ease-in-out is symmetric around the middle and
    // slower than linear near the keyframes.
    const QEasingCurve easeInOut = cssEaseInOut();
    const double quarter = animationFrame(AnimationName::RedBlink, 0.25, easeInOut).opacity;
    EXPECT_NEAR(quarter, animationFrame(AnimationName::RedBlink, 0.75, easeInOut).opacity, 1e-6);
    EXPECT_NEAR(quarter, 0.55, 0.01);
    EXPECT_LT(animationFrame(AnimationName::RedBlink, 0.05, easeInOut).opacity,
              animationFrame(AnimationName::RedBlink, 0.05).opacity);
    EXPECT_GT(animationFrame(AnimationName::SlideDown, 0.3, cssEaseOut()).opacity, 0.3);
}

TEST(Animations, TheHelperRunsANamedAnimationToItsEnd) {
    QObject owner;
    std::vector<AnimationFrame> frames;
    QVariantAnimation* animation =
        startAnimation(&owner, AnimationName::SlideDown, 60, cssEaseOut(), 1,
                       [&frames](const AnimationFrame& frame) { frames.push_back(frame); });
    ASSERT_TRUE(test::waitUntil([&] { return animation->state() == QAbstractAnimation::Stopped; }));
    ASSERT_GE(frames.size(), 2u);
    EXPECT_NEAR(frames.front().opacity, 0, 1e-9);
    EXPECT_NEAR(frames.back().opacity, 1, 1e-9);
    EXPECT_NEAR(frames.back().offsetY, 0, 1e-9);
    for (std::size_t i = 1; i < frames.size(); ++i) {
        EXPECT_GE(frames[i].opacity, frames[i - 1].opacity);
    }
}
