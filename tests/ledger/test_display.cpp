/*
 * Checks the functions that turn ledger data into what the user sees: snooze countdown and
 * choices, status line, unlogged total and the text fields of an entry. The current time is passed
 * in as an argument, so the countdown needs no clock. Most tests walk a table of cases and name
 * the running case with SCOPED_TRACE. Requests and history entries reach displayFields by way of
 * displaySource, which gives both the same shape.
 */
#include "ledger/display.h"
#include "support/requests.h"

#include <gtest/gtest.h>

using namespace chronar;
using test::request;

// Remaining milliseconds are rounded to whole seconds before the text is made, and a result of
// zero or less gives no text at all. With 125 000 ms left that is 125 s, so 2 minutes and 5
// seconds, "2:05". Minutes have no upper limit: 7325 s is 122 * 60 + 5, hence "122:05".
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
        // Traces the distance from now instead of the absolute instant, so a failure reads as the
        // table does.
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

// Without an active request the summary reports paused whatever the stored flag says; the flag
// decides only once some request is active. The label follows the same order, so a missing active
// request outranks "Pozastaveno".
TEST(StatusSummary, LabelAndColourFromPausedFlagAndActiveRequests) {
    struct Case {
        const char* name;
        std::vector<Request> requests;
        bool pausedFlag;
        bool noActive;
        bool paused;
        const char* label;
        ColorRole color;
    };
    const Case cases[] = {
        {"empty ledger", {}, false, true, true, "Žádný aktivní požadavek", ColorRole::Danger},
        {"only paused and archived",
         {request("a", "paused", 5), request("b", "historical", 9)},
         false,
         true,
         true,
         "Žádný aktivní požadavek",
         ColorRole::Danger},
        {"no active wins over the flag",
         {request("a", "paused", 5)},
         true,
         true,
         true,
         "Žádný aktivní požadavek",
         ColorRole::Danger},
        {"active but paused",
         {request("a", "active", 5)},
         true,
         false,
         true,
         "Pozastaveno",
         ColorRole::Danger},
        {"collecting",
         {request("a", "paused", 1), request("b", "active", 5)},
         false,
         false,
         false,
         "Loguje se",
         ColorRole::Accent},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LedgerState state;
        state.requests = c.requests;
        state.paused = c.pausedFlag;
        const StatusSummary s = statusSummary(state);
        EXPECT_EQ(s.noActive, c.noActive);
        EXPECT_EQ(s.paused, c.paused);
        // There is no column for this in the table: pausing is disabled exactly when nothing is
        // active.
        EXPECT_EQ(s.pauseDisabled, c.noActive);
        EXPECT_EQ(s.label, c.label);
        EXPECT_EQ(s.color, c.color);
    }
}

// Any status but "historical" counts, even an empty one: 10.25 + 5 + 0.75 = 16, with the archived
// 1000 left out.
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
    // Ends in a tab and a no-break space (U+00A0), so trimming has to know more than ASCII blanks.
    r.desc = "Oprava přihlášení\t\u00a0";
    // Blank but not empty: it must vanish after trimming although the field is switched on.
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
    // The order of the field list decides the order of the output, not the order of the members in
    // the request. The key "requirement" selects desc. A setting that is not an array yields
    // nothing instead of failing.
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

    // With real text the same field now appears, and in the place the list gives it.
    r.task = "Analýza";
    EXPECT_EQ(displayFields(displaySource(r), list({{"task", true}, {"project", true}})),
              (std::vector<std::string>{"Analýza", "Intranet"}));

    // A history entry goes through the same path; its project was left empty and is dropped like
    // an empty field of a request.
    HistoryEntry entry;
    entry.tno = "T9";
    entry.desc = "Popis";
    EXPECT_EQ(
        displayFields(displaySource(entry), list({{"project", true}, {"requirement", true}, {"tno", true}})),
        (std::vector<std::string>{"Popis", "T9"}));
}
