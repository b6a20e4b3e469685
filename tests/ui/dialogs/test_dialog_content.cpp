// What the send dialog, the finish dialog and the day calendar derive from the ledger state and
// the user's choices.
#include "support/requests.h"
#include "ui/dialogs/calendar_content.h"
#include "ui/dialogs/finish_content.h"
#include "ui/dialogs/send_content.h"

#include <gtest/gtest.h>

using namespace chronar;
using test::request;

TEST(SendContent, RowsAmountsAndTotalsFollowTheStateAndTheChoices) {
    LedgerState state;
    // "z" holds nothing and "h" is historical, so neither gets a row, yet both keep their place in
    // the colour count. That is why "b", the second row, has colour index 2.
    state.requests = {request("a", "active", 1000), request("z", "active", 0), request("b", "paused", 500),
                      request("h", "historical", 90), request("c", "active", 300)};
    SendChoices choices;
    // "b" asks for 800 but holds only 500, so 500 is used. "c" is excluded yet keeps its chosen
    // 100, and the 200 seconds left of its 300 give the text 3:20.
    choices["b"] = {true, true, 800}; // more than held: held
    choices["c"] = {false, true, 100};
    SendContent content = sendContent(state, choices);

    ASSERT_EQ(content.rows.size(), 3u) << "only open requests holding time";
    EXPECT_EQ(content.rows[0].id, "a");
    EXPECT_EQ(content.rows[0].colorIndex, 0);
    EXPECT_EQ(content.rows[1].colorIndex, 2) << "colours follow the ledger list, all statuses counted";
    EXPECT_EQ(content.rows[0].amount, 1000) << "untouched: all of held";
    EXPECT_EQ(content.rows[1].amount, 500);
    EXPECT_EQ(content.rows[2].amount, 100);
    EXPECT_EQ(content.rows[2].discardText, "zahodí 3:20");
    EXPECT_FALSE(content.rows[2].included);
    // 1000 from "a" and 500 from "b". The unlogged sum below also counts the excluded "c", 1000 +
    // 500 + 300 = 1800, but not the 90 seconds of the historical request.
    EXPECT_EQ(content.toSend, 1500) << "excluded rows count for nothing";
    EXPECT_EQ(content.toDiscard, 0);
    EXPECT_EQ(content.includedCount, 2);
    EXPECT_FALSE(content.allIncluded);
    EXPECT_EQ(content.unlogged, 1800);

    // An untouched row grows with its held time.
    state.requests[0].held = 1001;
    // The choices have no entry for "a", so its amount is read from the ledger each time and not
    // frozen when the dialog opens.
    EXPECT_EQ(sendContent(state, choices).rows[0].amount, 1001);

    // Reset zeroes the included rows only; the bulk then sends 0 for them and leaves the excluded one out.
    const SendChoices reset = resetChoices(content, choices);
    const SendContent afterReset = sendContent(state, reset);
    EXPECT_EQ(afterReset.toSend, 0);
    // "a" now holds 1001 and "b" 500, and both send nothing, so all 1501 seconds count as
    // discarded. In the bulk they still appear with 0 and aren't dropped.
    EXPECT_EQ(afterReset.toDiscard, 1501);
    EXPECT_EQ(reset.at("c"), (SendChoice{false, true, 100}));
    EXPECT_EQ(bulkSelections(afterReset), (std::vector<Selection>{{"a", 0}, {"b", 0}}));

    // Include all: all in when one was out, all out when all were in; amounts kept.
    const SendContent all = sendContent(state, toggleIncludeAll(content, choices));
    EXPECT_TRUE(all.allIncluded);
    EXPECT_EQ(all.includedCount, 3);
    EXPECT_EQ(all.rows[2].amount, 100);
    // The toggle reads from the content whether all rows are in, and changes the choices. Both
    // arguments must therefore describe the same state, so the choices that produced `all` are
    // built again here.
    const SendContent none = sendContent(state, toggleIncludeAll(all, toggleIncludeAll(content, choices)));
    EXPECT_EQ(none.includedCount, 0);
    EXPECT_TRUE(bulkSelections(none).empty());

    // Nothing to send at all.
    const SendContent empty = sendContent(LedgerState{}, {});
    EXPECT_TRUE(empty.rows.empty());
    EXPECT_EQ(empty.toSendText, "0:00");
    EXPECT_EQ(empty.toDiscardText, "0:00");
}

TEST(FinishContent, ButtonsFollowTheAmountTheStatusAndTheRequest) {
    LedgerState state;
    state.requests = {request("a", "active", 5000), request("p", "paused", 3600), request("z", "active", 0)};
    struct Case {
        std::string name;
        std::string id;
        FinishChoice choice;
        double amount;
        long long percent;
        bool showContinue;
        std::string continueLabel;
        std::string mainLabel;
    };
    // The amount decides whether the continue button shows and what the main button says; the
    // status only changes the continue label. 1800 of 5000 is 36 %, and 1200 of 3600 is cut from
    // 33.3 to 33 %. A missing request counts as holding nothing, so its chosen 100 becomes 0.
    const std::vector<Case> cases = {
        {"untouched: all of held", "a", {}, 5000, 100, true, "Odeslat & Pokračovat", "Odeslat & Archivovat"},
        {"part of it", "a", {true, 1800}, 1800, 36, true, "Odeslat & Pokračovat", "Odeslat & Archivovat"},
        {"slider at 0", "a", {true, 0}, 0, 0, false, "Odeslat & Pokračovat", "Archivovat bez času"},
        {"paused", "p", {true, 1200}, 1200, 33, true, "Odeslat", "Odeslat & Archivovat"},
        {"nothing held", "z", {}, 0, 0, false, "Odeslat & Pokračovat", "Archivovat bez času"},
        {"gone", "gone", {true, 100}, 0, 0, false, "Odeslat & Pokračovat", "Archivovat bez času"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FinishContent content = finishContent(state, c.id, c.choice);
        EXPECT_EQ(content.amount, c.amount);
        EXPECT_EQ(content.percent, c.percent);
        EXPECT_EQ(content.percentText, std::to_string(c.percent) + "%");
        EXPECT_EQ(content.showContinue, c.showContinue);
        EXPECT_EQ(content.continueLabel, c.continueLabel);
        EXPECT_EQ(content.mainLabel, c.mainLabel);
        EXPECT_EQ(content.exists, c.id != "gone");
    }
    // 5000 held less 1800 sent leaves 3200 seconds, which is 53 minutes and 20 seconds.
    EXPECT_EQ(finishContent(state, "a", {true, 1800}).discardText, "53:20");
    EXPECT_EQ(finishHeader(state, "p"), (FinishHeader{"Projekt p", "Popis p"}));
}

TEST(CalendarContent, TheGridStartsOnTheMondayOnOrBeforeTheFirst) {
    struct Case {
        CalendarMonth month;
        std::string first;
        std::string last;
    };
    // The three grids each span 42 days, six full weeks. 1 March 2026 is a Sunday, so its grid
    // starts six days earlier, on 23 February, and runs on to 5 April.
    const Case cases[] = {
        {{2026, 6}, "2026-06-01", "2026-07-12"}, // starts on a Monday
        {{2026, 3}, "2026-02-23", "2026-04-05"}, // starts on a Sunday
        {{2026, 12}, "2026-11-30", "2027-01-10"},
    };
    for (const auto& c : cases) {
        const auto dates = monthGridDates(c.month);
        EXPECT_EQ(dates.front(), c.first);
        EXPECT_EQ(dates.back(), c.last);
    }
    // Stepping past either end of the year has to change the year as well as the month.
    EXPECT_EQ((CalendarMonth{2026, 1}.previous()), (CalendarMonth{2025, 12}));
    EXPECT_EQ((CalendarMonth{2026, 12}.next()), (CalendarMonth{2027, 1}));

    LedgerState state;
    // The held time is divided by weight: 3600 seconds at 1 to 3 give 900 (15m) for 27 February
    // and 2700 (45m) for 2 March.
    state.requests = {request("a", "active", 3600, {{"2026-02-27", 1}, {"2026-03-02", 3}})};
    const CalendarContent content = calendarContent(state, "a", {2026, 3}, false, "2026-03-02");
    EXPECT_EQ(content.monthTitle, "březen 2026");
    EXPECT_EQ(content.dayCountText, "2 dní");
    // The grid starts on 23 February, so index 4 is the 27th and index 7 is 2 March. A day outside
    // the shown month still takes its share and counts among the two days.
    const CalendarCell& feb27 = content.cells[4];
    EXPECT_EQ(feb27.date, "2026-02-27");
    EXPECT_FALSE(feb27.inMonth);
    EXPECT_TRUE(feb27.active);
    EXPECT_EQ(feb27.secondsText, "15m");
    const CalendarCell& today = content.cells[7];
    EXPECT_EQ(today.day, 2);
    EXPECT_EQ(today.seconds, 2700);
    EXPECT_FALSE(today.future);
    // 3 March, the day after the date passed as today. Today itself is not future.
    EXPECT_TRUE(content.cells[8].future);
    EXPECT_EQ(content.status, "Nejvíce 45m za den");
    EXPECT_FALSE(calendarContent(state, "gone", {2026, 3}, false, "2026-03-02").exists);
}

TEST(CalendarContent, TheDayCapShowsInTheStatusAndAboveOneSecondMoreInTheCell) {
    struct Case {
        double held;
        std::vector<DayWeight> days;
        bool danger;
        std::string status;
        std::string cellText;
    };
    const std::string over = "Některý den přesahuje 8 h — přidej další den";
    // There are two limits. The status warns as soon as a day exceeds 28800 seconds, while the
    // cell turns to danger only above 28801. At 28800.5 the status warns and the cell stays
    // normal; at 28801.5 both react although the text still says 8h. Splitting 36000 over two days
    // gives 5h each and clears the warning.
    const Case cases[] = {
        {28800, {{"2026-12-10", 1}}, false, "Nejvíce 8h za den", "8h"},
        {28800.5, {{"2026-12-10", 1}}, false, over, "8h"},
        {28801.5, {{"2026-12-10", 1}}, true, over, "8h"},
        {36000, {{"2026-12-10", 1}}, true, over, "10h"},
        {36000, {{"2026-12-10", 1}, {"2026-12-11", 1}}, false, "Nejvíce 5h za den", "5h"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.held) + " s on " + std::to_string(c.days.size()) + " days");
        LedgerState state;
        state.requests = {request("a", "active", c.held, c.days)};
        const CalendarContent content = calendarContent(state, "a", {2026, 12}, false, "2026-12-16");
        // The grid for December 2026 starts on 30 November, so here the index equals the day of
        // the month.
        const CalendarCell& cell = content.cells[10]; // 2026-12-10
        ASSERT_EQ(cell.date, "2026-12-10");
        EXPECT_EQ(cell.danger, c.danger);
        EXPECT_EQ(cell.secondsText, c.cellText);
        EXPECT_EQ(content.status, c.status);
        EXPECT_EQ(content.statusDanger, c.status == over);
    }
}

TEST(CalendarContent, ClicksAndTheWheel) {
    LedgerState state;
    state.requests = {request("one", "active", 100, {{"2026-12-10", 1}}),
                      request("two", "active", 100, {{"2026-12-10", 1}, {"2026-12-11", 1}})};
    const auto cellOf = [&](const std::string& id, int index) {
        return calendarContent(state, id, {2026, 12}, false, "2026-12-16").cells[index];
    };
    // 2026-12-10 is cell 10, 2026-12-12 cell 12, 2026-12-17 (tomorrow) cell 17.
    EXPECT_EQ(cellClick(state, "one", cellOf("one", 10)), CellClick::KeepOnly) << "the only day stays";
    EXPECT_EQ(cellClick(state, "two", cellOf("two", 10)), CellClick::Toggle);
    EXPECT_EQ(cellClick(state, "one", cellOf("one", 12)), CellClick::Toggle) << "a past day is added";
    EXPECT_EQ(cellClick(state, "one", cellOf("one", 16)), CellClick::Toggle) << "today is added";
    EXPECT_EQ(cellClick(state, "one", cellOf("one", 17)), CellClick::Nothing) << "the future is refused";
    // The cell is a past day that could be added for "one", so it is the unknown request alone
    // that makes the click do nothing.
    EXPECT_EQ(cellClick(state, "gone", cellOf("one", 12)), CellClick::Nothing);

    // The fourth argument asks for the notice that one day must stay. It takes the place of the
    // usual status line and is shown as danger, though no day here exceeds the cap.
    const CalendarContent notice = calendarContent(state, "one", {2026, 12}, true, "2026-12-16");
    EXPECT_EQ(notice.status, "Musí zůstat aspoň jeden den");
    EXPECT_TRUE(notice.statusDanger);

    // A negative delta raises the weight by a quarter and a positive one lowers it. Zero falls on
    // the lowering side too, so a caller that wants no change must not pass it on.
    EXPECT_EQ(wheelStep(cellOf("two", 10), -120), 0.25) << "up";
    EXPECT_EQ(wheelStep(cellOf("two", 10), 120), -0.25);
    EXPECT_EQ(wheelStep(cellOf("two", 10), 0), -0.25);
    // 12 December is not among the days of "two", so there is no weight to change and the step is
    // 0 whatever the direction.
    EXPECT_EQ(wheelStep(cellOf("two", 12), -120), 0) << "an inactive day";
}
