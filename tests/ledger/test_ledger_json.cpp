/*
 * Checks how a ledger state becomes JSON text and comes back. There are two ways out, a direct
 * text writer and a record tree passed to dumpJson, and both must give the same bytes. There are
 * also two ways in with different strictness: parseLedgerState accepts whatever it can and fills
 * gaps with initial values, while ledgerStateProblem names the first fault of a parsed document.
 * Number and string formatting are tested on their own, since the exact text of a state rests on
 * them.
 */
#include "ledger/ledger_json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace chronar {
namespace {

// Sample state chosen to reach the awkward parts of the format: a fraction without a finite
// decimal form, a number large enough for an exponent, non-ASCII text, quotes and a line break,
// and records both with and without a task. The second request leaves held at its default.
LedgerState smallState() {
    LedgerState s;
    Request a;
    a.id = "a1";
    a.tno = "T124720";
    a.project = "Chronar";
    a.desc = "Vývoj — „test“";
    a.held = 1.0 / 3;
    a.logged = 3600;
    a.days = {{"2024-02-28", 1}, {"2024-02-29", 1.5}};
    a.status = "active";
    a.task = "Podúkol";
    Request b;
    b.id = "b2";
    b.tno = "T7";
    b.project = "P";
    b.desc = "D\n\"x\"";
    b.logged = 0.1;
    b.days = {{"2024-03-01", 1}};
    b.status = "historical";
    s.requests = {a, b};
    s.history = std::vector<HistoryEntry>{{"T5", "X", "Y", 28800.5, "2024-01-31", std::nullopt},
                                          {"T6", "X", "Y", 1e21, "2024-02-01", "Úkol"}};
    s.paused = true;
    s.snoozeUntil = 1709247599500;
    s.idleDays = {{"2024-02-29", 120}};
    s.idleLive = 30;
    return s;
}

// The expected text fixes key order, number form and the treatment of absent values: a missing
// task leaves out its key. Reading the text and writing it again must give the same bytes, so
// saving repeatedly cannot make a state drift.
TEST(LedgerJson, SmallStateRoundTripsToTheExactText) {
    const std::string expected =
        R"json({"requests":[{"id":"a1","tno":"T124720","project":"Chronar","desc":"Vývoj — „test“",)json"
        R"json("held":0.3333333333333333,"logged":3600,"days":[{"date":"2024-02-28","weight":1},)json"
        R"json({"date":"2024-02-29","weight":1.5}],"status":"active","task":"Podúkol"},)json"
        R"json({"id":"b2","tno":"T7","project":"P","desc":"D\n\"x\"","held":0,"logged":0.1,)json"
        R"json("days":[{"date":"2024-03-01","weight":1}],"status":"historical"}],)json"
        R"json("history":[{"tno":"T5","project":"X","desc":"Y","logged":28800.5,"completedDate":"2024-01-31"},)json"
        R"json({"tno":"T6","project":"X","desc":"Y","logged":1e+21,"completedDate":"2024-02-01","task":"Úkol"}],)json"
        R"json("paused":true,"snoozeUntil":1709247599500,"idleDays":{"2024-02-29":120},"idleLive":30,)json"
        R"json("away":false,"awayDays":{}})json";
    const LedgerState state = smallState();
    EXPECT_EQ(toJsonText(state), expected);
    EXPECT_EQ(dumpJson(toJson(state)), expected); // the record tree agrees with the direct writer
    const LedgerState back = parseLedgerState(expected);
    EXPECT_EQ(back, state);
    EXPECT_EQ(toJsonText(back), expected);
}

// An unset snooze is written as null, unlike an absent task, whose key is dropped. Empty maps and
// lists are still written out.
TEST(LedgerJson, InitialStateText) {
    EXPECT_EQ(toJsonText(LedgerState{}),
              R"({"requests":[],"history":[],"paused":false,"snoozeUntil":null,"idleDays":{},"idleLive":0,)"
              R"("away":false,"awayDays":{}})");
}

// perDay is an object keyed by date, whereas the days of a request are a list of date and weight
// records.
TEST(LedgerJson, OtherRecordsKeepTheirKeyOrder) {
    EXPECT_EQ(dumpJson(toJson(CommitResult{3600, 0.5, {{"2024-05-02", 1800}, {"2024-05-03", 1800}}})),
              R"({"logged":3600,"discarded":0.5,"perDay":{"2024-05-02":1800,"2024-05-03":1800}})");
    EXPECT_EQ(dumpJson(toJson(WorkLogEntry{"T1", {{"2024-05-02", 60}}, 60, "pozn."})),
              R"({"tno":"T1","perDay":{"2024-05-02":60},"total":60,"note":"pozn."})");
}

// Each number gets the fewest digits that read back to the same double. Plain notation reaches up
// to below 1e21 and down to 1e-6; beyond that an exponent is used. Large values are padded with
// zeros after the significant digits, so 1152921504606846976 is written as 1152921504606847000 and
// still reads back as the same double.
TEST(LedgerJson, NumbersAreShortestAndReadBackExactly) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {1.0 / 3, "0.3333333333333333"},
        {2.0 / 3, "0.6666666666666666"},
        {0.1 + 0.2, "0.30000000000000004"},
        {3600, "3600"},
        {-28800, "-28800"},
        {0.1, "0.1"},
        {-0.5, "-0.5"},
        {123.456, "123.456"},
        {28800.00001, "28800.00001"},
        {1e20, "100000000000000000000"},
        {1.2345678901234568e20, "123456789012345680000"},
        {1152921504606846976.0, "1152921504606847000"},
        {1e21, "1e+21"},
        {1e-6, "0.000001"},
        {1e-7, "1e-7"},
        {1.5e-7, "1.5e-7"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatJsonNumber(c.value), c.text);
        const double back = ordered_json::parse(c.text).get<double>();
        // Compares the bits, which is stricter than ==, for which 0 and -0 are equal.
        EXPECT_EQ(std::memcmp(&back, &c.value, sizeof back), 0) << c.text;
    }
    // These cannot come back unchanged and so stay outside the table: negative zero loses its
    // sign, and JSON has no form for NaN or infinity, which become null.
    EXPECT_EQ(formatJsonNumber(-0.0), "0");
    EXPECT_EQ(formatJsonNumber(std::numeric_limits<double>::quiet_NaN()), "null");
    EXPECT_EQ(formatJsonNumber(-std::numeric_limits<double>::infinity()), "null");
}

TEST(LedgerJson, StringsAreEscapedAndAlwaysValidUtf8) {
    EXPECT_EQ(dumpJson(ordered_json("a\"b\\c\n\t\x01/č—\x7f")), "\"a\\\"b\\\\c\\n\\t\\u0001/č—\x7f\"");
    // Bytes that are not UTF-8 each become U+FFFD: one for 0xff, three for the encoded surrogate
    // ED A0 80 and one for the lone lead byte at the end. Without this the text would not parse
    // again.
    const std::string text = dumpJson(ordered_json(std::string("x\xff"
                                                               "y\xed\xa0\x80z\xc3")));
    EXPECT_EQ(text, "\"x\xEF\xBF\xBDy\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDz\xEF\xBF\xBD\"");
    EXPECT_FALSE(ordered_json::parse(text, nullptr, false).is_discarded());
}

// For valid UTF-8 dumpJson must agree with the library byte for byte. One literal is split after
// \x7f because the following b would otherwise be read as part of the hex escape.
TEST(LedgerJson, ValidTextIsWrittenAsTheJsonLibraryWritesIt) {
    // Plain runs at either end, escapes next to each other and to multi-byte characters.
    for (const std::string s : {"", "plain", "\"", "\\\\", "ab\"cd", "\"start", "end\\", "\n\r\t\b\f\x1f\x01",
                                "před\"po", "žluťoučký kůň\n",
                                "a\x7f"
                                "b",
                                "—\\—", "x\ty\"z\\w"}) {
        EXPECT_EQ(dumpJson(ordered_json(s)), ordered_json(s).dump()) << s;
    }
}

// Text that does not parse and JSON whose top level is no object both give a fresh state instead
// of an error. The last case is well formed, but 1e999 does not fit a double, so the parser
// rejects the whole document and not just that field.
TEST(LedgerJson, GarbageGivesTheInitialState) {
    const char* cases[] = {"",           "not json",
                           "[]",         "null",
                           "42",         "\"text\"",
                           "{",          R"({"requests":[)",
                           "\xff\xfe{}", R"({"requests":[{"held":1e999}]})"};
    for (const char* text : cases)
        EXPECT_EQ(parseLedgerState(text), LedgerState{}) << text;
}

// Every state the program writes loads again, and so do the older and smaller forms a stored state
// may have: requests and history entries without `task`, no idle and away bookkeeping, no snooze.
TEST(LedgerJson, StatesTheProgramWritesAreGoodStoredStates) {
    LedgerState full = smallState();
    full.away = true;
    full.awayDays = {{"2024-02-28", 0.5}, {"2024-02-29", 1e-7}};
    // Negative zero is written as "0" in the text but stays a plain double in the tree; both forms
    // have to be accepted as a number.
    full.requests[1].held = -0.0;
    full.requests[1].days.clear(); // never made by an action, but a stored state may have it
    // A request rebuilt from history is a further way for requests to arise, so its form has to
    // load as well.
    full.requests.push_back(requestFromHistory(full.history[0], "c3", "2024-03-02"));
    LedgerState paused;
    paused.paused = true;
    // Zero is a set snooze, not a missing one, and is written as a number instead of null.
    paused.snoozeUntil = 0;
    // Both the parsed text and the record tree are checked, since the same number can have another
    // JSON type in each: 5 parses as an integer, while a tree may hold a double.
    for (const LedgerState& state : {LedgerState{}, smallState(), full, paused}) {
        const std::string text = toJsonText(state);
        EXPECT_EQ(ledgerStateProblem(ordered_json::parse(text)), std::nullopt) << text;
        EXPECT_EQ(ledgerStateProblem(toJson(state)), std::nullopt) << text;
    }
    // Only requests, history and paused are required at the top level. Unknown keys are ignored,
    // and snoozeUntil may be written with an exponent.
    const char* older[] = {
        R"({"requests":[],"history":[],"paused":false})",
        R"({"requests":[{"id":"a","tno":"T1","project":"P","desc":"D","held":5,"logged":0,"days":[],)"
        R"("status":"paused"}],"history":[{"tno":"T9","project":"P","desc":"D","logged":60.5,)"
        R"("completedDate":"2024-01-03"}],"paused":true,"snoozeUntil":1.7e12,"extra":{"a":[1]}})",
    };
    for (const char* text : older)
        EXPECT_EQ(ledgerStateProblem(ordered_json::parse(text)), std::nullopt) << text;
    // An optional field written as null reads as absent.
    const char* nullTask =
        R"({"requests":[{"id":"a","tno":"T1","project":"P","desc":"D","held":5,"logged":0,"days":[],)"
        R"("status":"active","task":null}],"history":[],"paused":false})";
    EXPECT_EQ(ledgerStateProblem(ordered_json::parse(nullTask)), std::nullopt);
}

// JSON that is not a ledger state is named for the first thing wrong with it.
TEST(LedgerJson, DamagedStatesNameTheirProblem) {
    // A valid base text; the damaged cases below change one spot in it, so the reported problem
    // can have only that cause.
    const std::string good =
        R"({"requests":[{"id":"a","tno":"T1","project":"P","desc":"D","held":5,"logged":7,"days":)"
        R"([{"date":"2024-01-01","weight":1},{"date":"2024-01-02","weight":1}],"status":"active"}],)"
        R"("history":[{"tno":"T9","project":"P","desc":"D","logged":60,"completedDate":"2024-01-03"}],)"
        R"("paused":false,"snoozeUntil":null,"idleDays":{},"idleLive":0,"away":false,"awayDays":{}})";
    // If the base itself were faulty, each case derived from it would report the wrong thing, so
    // the test stops here.
    ASSERT_EQ(ledgerStateProblem(ordered_json::parse(good)), std::nullopt);
    // Replaces the first match only, so the pattern has to be long enough to hit the right spot:
    // "weight":1}] with the closing bracket finds the second day, and "desc":"D","held" the
    // request instead of the history entry.
    const auto with = [&](const std::string& what, const std::string& instead) {
        std::string text = good;
        const auto at = text.find(what);
        // An ASSERT macro returns without a value and cannot be used in a lambda that returns a
        // string. A pattern that is not found is reported here, and replace then throws
        // out_of_range.
        EXPECT_NE(at, std::string::npos) << what;
        return text.replace(at, what.size(), instead);
    };
    // Problems carry a path: list elements by index from zero, as in requests[0].days[1].weight,
    // day maps by their date key, and single top-level values with the prefix "state.". A null is
    // refused where a number is required.
    const struct {
        std::string text;
        std::string problem;
    } cases[] = {
        {"[1,2,3]", "the state is not an object"},
        {"null", "the state is not an object"},
        {"\"text\"", "the state is not an object"},
        {"{}", "requests is missing"},
        {R"({"requests":"oops"})", "requests is not a list"},
        {with(R"("held":5)", R"("held":"5")"), "requests[0].held is not a number"},
        {with(R"("logged":7)", R"("logged":null)"), "requests[0].logged is not a number"},
        {with(R"("id":"a",)", ""), "requests[0].id is missing"},
        {with(R"("desc":"D","held")", R"("desc":4,"held")"), "requests[0].desc is not a text"},
        {with(R"("status":"active")", R"("status":"active","task":7)"), "requests[0].task is not a text"},
        {with(R"("status":"active")", R"("status":true)"), "requests[0].status is not a text"},
        {with(R"([{"date":"2024-01-01","weight":1},{"date":"2024-01-02","weight":1}])",
              R"({"2024-01-01":1})"),
         "requests[0].days is not a list"},
        {with(R"("weight":1}])", R"("weight":"1"}])"), "requests[0].days[1].weight is not a number"},
        {with(R"({"date":"2024-01-01","weight":1})", "7"), "requests[0].days[0] is not an object"},
        {with(R"({"date":"2024-01-01","weight":1})", R"({"weight":1})"),
         "requests[0].days[0].date is missing"},
        {with(R"("requests":[)", R"("requests":[3,)"), "requests[0] is not an object"},
        {with(
             R"("history":[{"tno":"T9","project":"P","desc":"D","logged":60,"completedDate":"2024-01-03"}],)",
             ""),
         "history is missing"},
        {with(R"("logged":60)", R"("logged":"60")"), "history[0].logged is not a number"},
        {with(R"("completedDate":"2024-01-03")", R"("completedDate":20240103)"),
         "history[0].completedDate is not a text"},
        {with(R"("paused":false,)", ""), "state.paused is missing"},
        {with(R"("paused":false)", R"("paused":"yes")"), "state.paused is not true or false"},
        {with(R"("snoozeUntil":null)", R"("snoozeUntil":"soon")"),
         "state.snoozeUntil is not a number or null"},
        {with(R"("idleLive":0)", R"("idleLive":"1")"), "state.idleLive is not a number"},
        {with(R"("away":false)", R"("away":1)"), "state.away is not true or false"},
        {with(R"("idleDays":{})", R"("idleDays":[1])"), "idleDays is not an object"},
        {with(R"("awayDays":{})", R"("awayDays":{"2024-01-01":"x"})"), "awayDays.2024-01-01 is not a number"},
    };
    // Each text is valid JSON, so parse succeeds and the complaint comes from the check of the
    // structure.
    for (const auto& c : cases) {
        const ordered_json value = ordered_json::parse(c.text);
        EXPECT_EQ(ledgerStateProblem(value), c.problem) << c.text;
    }
}

// The lenient reader judges each field by itself: one of the wrong type takes its initial value
// and does not spoil its neighbours. Nothing is converted, so "yes" does not mean true and 1 does
// not set away.
TEST(LedgerJson, MistypedFieldsTakeTheirInitialValues) {
    EXPECT_EQ(parseLedgerState(R"({"requests":"x","history":{"a":1},"paused":"yes","snoozeUntil":"soon",)"
                               R"("idleDays":[1],"idleLive":"1","away":1,"awayDays":5})"),
              LedgerState{});

    const LedgerState s = parseLedgerState(
        R"({"requests":[{"id":"a","tno":"T1","held":"5","logged":7,"days":[{"date":"2024-01-01"},{"weight":2},7,)"
        R"({"date":"2024-01-02","weight":"x"},{"date":"2024-01-03","weight":0.5}],"status":"historical"},)"
        R"(3,{"id":"b","task":null,"status":5}],"history":[{"tno":"T9","logged":"x","task":7},"s"],)"
        R"("snoozeUntil":1.7e12,"idleDays":{"2024-01-01":5,"2024-01-02":"x"},"extra":[1,2]})");
    // Of three list elements the bare 3 is dropped while the incomplete object "b" is kept; the
    // size must hold before the elements are used by index.
    ASSERT_EQ(s.requests.size(), 2u);
    const Request& a = s.requests[0];
    EXPECT_EQ(a.id, "a");
    EXPECT_EQ(a.tno, "T1");
    EXPECT_EQ(a.project, "");
    // The text "5" is not read as a number, so held falls back to 0, while logged beside it keeps
    // its 7.
    EXPECT_EQ(a.held, 0);
    EXPECT_EQ(a.logged, 7);
    // A day needs a date but not a weight: a missing or mistyped weight becomes 1, while the entry
    // without a date and the bare 7 are dropped.
    EXPECT_EQ(a.days, (std::vector<DayWeight>{{"2024-01-01", 1}, {"2024-01-02", 1}, {"2024-01-03", 0.5}}));
    EXPECT_EQ(a.status, "historical");
    EXPECT_FALSE(a.task.has_value());
    const Request& b = s.requests[1];
    EXPECT_EQ(b.id, "b");
    // A request with an unusable status is read as paused, so it receives no time until someone
    // activates it.
    EXPECT_EQ(b.status, "paused");
    EXPECT_FALSE(b.task.has_value());
    EXPECT_TRUE(b.days.empty());
    ASSERT_EQ(s.history.size(), 1u);
    // The entry survives with its ticket number alone; the mistyped sum becomes 0, the mistyped
    // task counts as absent, and the bare "s" after it is dropped.
    EXPECT_EQ(s.history[0], (HistoryEntry{"T9", "", "", 0, "", std::nullopt}));
    // Written as 1.7e12, a floating-point number in JSON, and turned into whole milliseconds.
    EXPECT_EQ(s.snoozeUntil, 1700000000000);
    // In a day map a mistyped amount removes its date altogether instead of leaving a zero.
    EXPECT_EQ(s.idleDays, (DayTotals{{"2024-01-01", 5}}));
    EXPECT_FALSE(s.paused);
}

} // namespace
} // namespace chronar
