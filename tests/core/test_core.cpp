/*
 * Checks the core helpers for text, numbers, JSON fields and swallowed failures, mostly at the
 * edges of what they accept. The text and number tests run tables of inputs with their expected
 * results, and each failure names the input that caused it. The JSON test reads one object with
 * many field types through different readers, so that a field of the wrong type must come back as
 * missing, not converted.
 */
#include "core/failure.h"
#include "core/json.h"
#include "core/numbers.h"
#include "core/text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

using namespace chronar;

TEST(Utf8, ValidityCheck) {
    struct Case {
        std::string bytes;
        bool valid;
    };
    // Around a limit the second byte decides: after ED, 9F passes and A0 doesn't; after F4, 8F
    // passes and 90 doesn't. A check of lead bytes and continuation bits alone would accept all
    // four.
    const std::vector<Case> cases = {
        {"", true},
        {"plain {\"a\":1}", true},
        {"Přidat požadavek — ✓ 😀", true},
        {"\xF0\x9F\x98\x80", true},
        {"\xEF\xBB\xBF{}", true},    // a byte order mark is a character like any other
        {"\xF4\x8F\xBF\xBF", true},  // U+10FFFF, the last code point
        {"\xED\x9F\xBF", true},      // U+D7FF, just below the surrogates
        {"\xC3\x28", false},         // bad continuation
        {"\xC0\x80", false},         // overlong NUL
        {"\xC0\xAF", false},         // overlong "/" in two bytes
        {"\xE0\x80\xAF", false},     // overlong "/" in three bytes
        {"\xF0\x8F\xBF\xBF", false}, // overlong in four bytes
        {"\xED\xA0\x80", false},     // surrogate
        {"\xF4\x90\x80\x80", false}, // above U+10FFFF
        {"\xE2\x82", false},         // cut short
        {"\xE2\x9C", false},         // cut short
        {"\x80", false},             // lone continuation
        {"\xFF", false},
        {"ok\xF5\x80\x80\x80", false}, // lead byte past F4
    };
    for (const auto& c : cases) {
        // PrintToString escapes bytes that can't be printed, so a failing case can be told from
        // the message.
        EXPECT_EQ(isValidUtf8(c.bytes), c.valid) << testing::PrintToString(c.bytes);
    }
}

TEST(Text, TrimmedRemovesWhiteSpaceOfEveryKindAtBothEnds) {
    struct Case {
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"", ""},
        {" \t\n\r\f\v", ""},
        {"  Intranet ", "Intranet"},
        {"Oprava přihlášení\t", "Oprava přihlášení"},
        {"\u00a0Web\u3000", "Web"},       // no-break and ideographic space
        {"\ufeff\u2003a b\u2028", "a b"}, // byte order mark, em space, line separator
        {"a\u00a0b", "a\u00a0b"},         // inside stays
        {" \xFF ", "\xFF"},               // bytes that are not UTF-8 are text
        {"č", "č"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(trimmed(c.text), c.expected) << testing::PrintToString(c.text);
    }
}

TEST(Numbers, TruncationRefusesWhatNoIntegerHolds) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double value;
        std::optional<std::int64_t> expected;
    };
    // The two limits are not symmetric: -2^63 is the smallest int64 and is kept, while 2^63 is one
    // past the largest. The largest itself, 2^63 - 1, has no exact double and rounds up to 2^63,
    // so a comparison with it as a double must refuse equality too.
    const Case cases[] = {
        {0, 0},
        {12.9, 12},
        {-12.9, -12},
        {-9223372036854775808.0, std::numeric_limits<std::int64_t>::min()},
        {9223372036854775808.0, std::nullopt}, // 2^63
        {1e300, std::nullopt},
        {inf, std::nullopt},
        {-inf, std::nullopt},
        {std::nan(""), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(truncateToInt64(c.value), c.expected);
    }
    EXPECT_TRUE(isWholeWithin(12.0, 0, 65535));
    EXPECT_FALSE(isWholeWithin(12.5, 0, 65535));
    EXPECT_FALSE(isWholeWithin(65536, 0, 65535));
    EXPECT_FALSE(isWholeWithin(-1, 0, 65535));
    EXPECT_FALSE(isWholeWithin(inf, 0, 65535));
    // NaN compares false with both bounds, so a check that only asks whether a value is below or
    // above the range would let it through.
    EXPECT_FALSE(isWholeWithin(std::nan(""), 0, 65535));
}

TEST(JsonFields, ReadersGiveTheFieldOnlyWithItsType) {
    Json object = Json::parse(
        R"({"text":"a","number":2.5,"whole":7,"flag":true,"big":18446744073709551615,"null":null})");
    // JSON text can't express infinity or NaN, so these two are put in after parsing.
    object["huge"] = std::numeric_limits<double>::infinity();
    object["nan"] = std::nan("");
    EXPECT_EQ(textField(object, "text"), "a");
    EXPECT_EQ(textField(object, "number"), std::nullopt);
    EXPECT_EQ(textField(object, "missing"), std::nullopt);
    // An array that holds the string "text" has no field of that name.
    EXPECT_EQ(textField(Json::array({"text"}), "text"), std::nullopt);
    EXPECT_EQ(numberField(object, "number"), 2.5);
    EXPECT_EQ(numberField(object, "text"), std::nullopt);
    EXPECT_EQ(boolField(object, "flag"), true);
    EXPECT_EQ(boolField(object, "whole"), std::nullopt);
    EXPECT_EQ(integerField(object, "whole"), 7);
    // A fraction is cut off rather than refused: 2.5 gives 2.
    EXPECT_EQ(integerField(object, "number"), 2);
    EXPECT_EQ(integerField(object, "huge"), std::nullopt);
    EXPECT_EQ(integerField(object, "nan"), std::nullopt);
    EXPECT_EQ(integerField(object, "big"), std::nullopt) << "past int64";
    EXPECT_EQ(integerField(object, "null"), std::nullopt);
    EXPECT_EQ(textOr(object, "null", "x"), "x");
    // The flag is true, yet it isn't read as the number 1: the fallback 4 comes back.
    EXPECT_EQ(numberOr(object, "flag", 4), 4);
    EXPECT_TRUE(boolOr(object, "missing", true));
    // A null value instead of an object has no fields either, and without a given fallback the
    // answer is false.
    EXPECT_FALSE(boolOr(Json(), "flag"));
}

TEST(Failure, IgnoreFailureSwallowsEveryKindOfThrow) {
    // Shows that the callable really ran, as a helper that never called it would not throw either.
    bool ran = false;
    ignoreFailure("test", [&] {
        ran = true;
        throw std::runtime_error("no window");
    });
    EXPECT_TRUE(ran);
    // An int doesn't derive from std::exception, so a handler for that type alone would let it
    // out.
    EXPECT_NO_THROW(ignoreFailure("test", [] { throw 42; }));
}
