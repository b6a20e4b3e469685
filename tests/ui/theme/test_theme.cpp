/*
 * Checks the theme layer as plain values: the colour for a request's position, the tokens of the
 * light and dark themes, and the opacity and vertical offset of an animation at a given progress.
 * Most of it calls pure lookups and needs no event loop. The last test hands the same keyframes to
 * a running animation and collects its frames until it stops.
 */
#include "support/qt_wait.h"
#include "ui/theme/animation.h"
#include "ui/theme/theme.h"

#include <gtest/gtest.h>

using namespace chronar;

// The palette has six colours and the index wraps both ways: 13 leaves 1, and -1 gives the last
// colour, 5. A bare C++ remainder would give -1 there, so negative indexes need their own
// handling.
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

TEST(ThemeTokens, LightChangesColoursShadowAndDeskOnly) {
    // Comparing addresses shows that the lookup returns the shared theme objects, not copies. An
    // unknown name such as "sepia" falls back to dark.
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
    // An unknown name gives an empty result, not a default animation.
    EXPECT_FALSE(animationByName("bounce"));

    struct Case {
        AnimationName name;
        double progress;
        double opacity;
        double offsetY;
    };
    // Without an easing argument progress is linear within each half. The two blinking animations
    // return to their first keyframe at 1, while SlideDown runs one way and is at half opacity and
    // -5 px at 0.5.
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
    // A quarter of the whole is the middle of the first half, where the symmetric easing gives
    // 0.5: 0.15 + 0.8 * 0.5 = 0.55.
    const double quarter = animationFrame(AnimationName::RedBlink, 0.25, easeInOut).opacity;
    EXPECT_NEAR(quarter, animationFrame(AnimationName::RedBlink, 0.75, easeInOut).opacity, 1e-6);
    EXPECT_NEAR(quarter, 0.55, 0.01);
    // Progress 0.05 is a tenth of the first half, so linear gives 0.15 + 0.8 * 0.1 = 0.23 and the
    // eased value must be lower.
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
    // Waiting for the stop also protects the callback, which writes to frames: owner is declared
    // first and so outlives that vector.
    ASSERT_TRUE(test::waitUntil([&] { return animation->state() == QAbstractAnimation::Stopped; }));
    ASSERT_GE(frames.size(), 2u);
    EXPECT_NEAR(frames.front().opacity, 0, 1e-9);
    EXPECT_NEAR(frames.back().opacity, 1, 1e-9);
    EXPECT_NEAR(frames.back().offsetY, 0, 1e-9);
    for (std::size_t i = 1; i < frames.size(); ++i) {
        // Equal neighbours are allowed, since two ticks may fall on the same progress.
        EXPECT_GE(frames[i].opacity, frames[i - 1].opacity);
    }
}
