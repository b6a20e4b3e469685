// The add dialog's derived lists: search, helpdesk items already in the ledger, day groups with
// their emphasis around today, the actions of plan items, and the anchor date.
#include "ledger/settings.h"
#include "support/requests.h"
#include "ui/dialogs/add_content.h"

#include <gtest/gtest.h>

using namespace chronar;
using test::request;

namespace {

// Handed to the functions under test as an argument, so the expected labels and emphasis don't
// depend on the clock. It is a Tuesday, which the label "Út 10. 3." below relies on.
constexpr const char* kToday = "2026-03-10";

// The expectations in this file rest on details of this data. T100 is in both lists, "t300" is
// written in lower case, and the plan's days are out of order, with T500 and T700 sharing today in
// that order. Adding or moving an item shifts the counts and the group indexes used below.
AssignableLists sample() {
    AssignableLists lists;
    lists.helpdesk = {
        {"T100", "Rezervační portál", "Storno s voucherem", "critical", false},
        {"T200", "E-shop", "Košík", "high", true},
        {"t300", "CRM", "Import kontaktů", "jiná", false},
    };
    lists.plan = {
        {"T400", "E-shop", "Platby", "2026-03-09", "2h", false},
        {"T500", "Intranet", "Formuláře", "2026-03-10", std::nullopt, false},
        {"T100", "Rezervační portál", "Storno", "2026-03-12", "30m", true},
        {"T600", "CRM", "Sloučení", "2026-03-05", std::nullopt, false},
        {"T700", "Web", "Patička", "2026-03-10", std::nullopt, false},
        {"T800", "Web", "Menu", "2026-03-20", std::nullopt, false},
    };
    return lists;
}

std::vector<std::string> helpdeskTnos(const AddContent& c) {
    std::vector<std::string> out;
    for (const auto& item : c.helpdesk) {
        out.push_back(item.tno);
    }
    return out;
}

// Flattens the groups in the order they are shown, so one comparison checks both the order of the
// days and the order of the items within a day.
std::vector<std::string> planTnos(const AddContent& c) {
    std::vector<std::string> out;
    for (const auto& group : c.plan) {
        for (const auto& item : group.items) {
            out.push_back(item.tno);
        }
    }
    return out;
}

using Tnos = std::vector<std::string>;

} // namespace

TEST(AddContent, SearchFiltersBothColumnsAndTheirCounts) {
    const struct {
        const char* search;
        Tnos helpdesk;
        Tnos plan;
    } cases[] = {
        {"", {"T100", "T200", "t300"}, {"T600", "T400", "T500", "T700", "T100", "T800"}},
        {"  E-SHOP ", {"T200"}, {"T400"}},     // trimmed, any case
        {"REZERVAČNÍ", {"T100"}, {"T100"}},    // upper-case Czech letters too
        {"portál storno", {"T100"}, {"T100"}}, // project, a space, the description
        {"t1", {"T100"}, {"T100"}},            // the ticket number
        {"T300", {"t300"}, {}},                // ticket numbers in any case
        {"košík t200", {"T200"}, {}},          // description, a space, the number
        {"nic takového", {}, {}},
    };
    // The counts are compared with the lengths of the expected lists, so they must follow the
    // filtered columns and not the input. For "E-SHOP" that means one helpdesk item of three and
    // one plan item of six.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.search);
        const AddContent content = addContent(sample(), LedgerState{}, defaultFieldList(), c.search, kToday);
        EXPECT_EQ(helpdeskTnos(content), c.helpdesk);
        EXPECT_EQ(planTnos(content), c.plan);
        EXPECT_EQ(content.helpdeskCount, c.helpdesk.size());
        EXPECT_EQ(content.planCount, c.plan.size());
    }
    const AddContent none = addContent(sample(), LedgerState{}, defaultFieldList(), "nic", kToday);
    EXPECT_EQ(none.planEmpty, "Nic neodpovídá hledání");
    EXPECT_EQ(none.helpdeskEmpty, "Nic neodpovídá hledání");
    // The empty text depends on the trimmed search, not on the lists: "nic" leaves nothing over
    // and gets the text about searching, while a single blank on empty lists gets each column's
    // own text.
    const AddContent nothing = addContent({}, LedgerState{}, defaultFieldList(), " ", kToday);
    EXPECT_EQ(nothing.planEmpty, "Žádné naplánované úkoly") << "a blank search is no search";
    EXPECT_EQ(nothing.helpdeskEmpty, "Vše aktivováno");
}

TEST(AddContent, HelpdeskItemsInTheLedgerLeaveTheListPlanItemsShowTheirRequest) {
    LedgerState state;
    // The letter case is mixed on purpose: "t100" and "t700" must match the sample's T100 and
    // T700. Of the three helpdesk numbers only t300 has no request, which gives the single item
    // left.
    state.requests = {request("r1", "paused", 0).tno("t100"), request("r2", "historical", 0).tno("T200"),
                      request("r5", "active", 0).tno("T500"), request("r7", "paused", 0).tno("t700"),
                      request("r4", "historical", 0).tno("T400")};
    const AddContent content = addContent(sample(), state, defaultFieldList(), "", kToday);
    EXPECT_EQ(helpdeskTnos(content), Tnos{"t300"}) << "in the ledger in any status and any case: not listed";
    EXPECT_EQ(content.helpdeskCount, 1u);
    EXPECT_EQ(planTnos(content), (Tnos{"T600", "T400", "T500", "T700", "T100", "T800"}))
        << "the plan keeps them";

    // The request's status picks the action: active gives pause, paused gives resume, and a
    // historical or absent request gives activate. The request id is filled only for pause and
    // resume; T400 stays without one although r4 exists.
    const struct {
        const char* tno;
        ItemAction action;
        const char* requestId;
    } cases[] = {
        {"T500", ItemAction::Pause, "r5"},  {"T700", ItemAction::Resume, "r7"},
        {"T100", ItemAction::Resume, "r1"}, {"T400", ItemAction::Activate, ""}, // archived: activate again
        {"T600", ItemAction::Activate, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tno);
        // Points into `content`, which outlives the loop. The assertion after the search stops the
        // test before a missing item would be dereferenced.
        const AddItem* found = nullptr;
        for (const auto& group : content.plan) {
            for (const auto& item : group.items) {
                if (item.tno == c.tno) {
                    found = &item;
                }
            }
        }
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->action, c.action);
        EXPECT_EQ(found->requestId, c.requestId);
    }
}

// Near goes to the closest shown day on either side of today, however far away it is. With all
// items shown, 5 March is None because 9 March is closer; searching "crm" leaves only 5 March,
// which then becomes Near.
TEST(AddContent, DaysAreGroupedAndEmphasisedAroundToday) {
    const struct {
        const char* search;
        std::vector<std::pair<std::string, DayEmphasis>> groups;
    } cases[] = {
        {"",
         {{"2026-03-05", DayEmphasis::None},
          {"2026-03-09", DayEmphasis::Near},
          {"2026-03-10", DayEmphasis::Today},
          {"2026-03-12", DayEmphasis::Near},
          {"2026-03-20", DayEmphasis::None}}},
        // The nearest days among the groups that are shown.
        {"crm", {{"2026-03-05", DayEmphasis::Near}}},
        {"web", {{"2026-03-10", DayEmphasis::Today}, {"2026-03-20", DayEmphasis::Near}}},
        {"e-shop", {{"2026-03-09", DayEmphasis::Near}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.search);
        const AddContent content = addContent(sample(), LedgerState{}, defaultFieldList(), c.search, kToday);
        std::vector<std::pair<std::string, DayEmphasis>> groups;
        for (const auto& group : content.plan) {
            groups.emplace_back(group.date, group.emphasis);
        }
        EXPECT_EQ(groups, c.groups);
    }
    const AddContent content = addContent(sample(), LedgerState{}, defaultFieldList(), "", kToday);
    // The groups are in ascending order of date, so index 2 is 10 March, after 5 and 9 March, and
    // index 3 is 12 March.
    const PlanGroup& today = content.plan[2];
    EXPECT_EQ(today.relativeLabel, "Dnes");
    EXPECT_EQ(today.dateLabel, "Út 10. 3.");
    // In the sample T100 and T600 stand between these two, so sorting by day has to keep the input
    // order of items that share a date.
    EXPECT_EQ((Tnos{today.items[0].tno, today.items[1].tno}), (Tnos{"T500", "T700"})) << "the server's order";
    EXPECT_EQ(content.plan[0].relativeLabel, "před 5 dny");
    EXPECT_EQ(content.plan[3].items[0].est, std::optional<std::string>("30m"));
    EXPECT_TRUE(content.plan[3].items[0].resolved);
}

TEST(AddContent, ItemsShowTheFieldsOfTheFieldList) {
    const Json tnoFirst = normaliseFieldList(Json::parse(R"([{"field":"tno"},{"field":"project"}])"));
    // "voucher" occurs only in the description of T100, so exactly one helpdesk item remains to be
    // checked.
    const AddContent content = addContent(sample(), LedgerState{}, tnoFirst, "voucher", kToday);
    ASSERT_EQ(content.helpdesk.size(), 1u);
    // At least two, because the normalised list may hold more fields than the two named here. What
    // matters is that the named ones come first and in the given order.
    ASSERT_GE(content.helpdesk[0].fields.size(), 2u);
    EXPECT_EQ(content.helpdesk[0].fields[0], "T100");
    EXPECT_EQ(content.helpdesk[0].fields[1], "Rezervační portál");
}

// The priority is compared exactly. "HIGH" doesn't count as "high" and gets the same badge as
// "none", an empty string or an unknown word.
TEST(AddContent, PriorityBadges) {
    const struct {
        const char* priority;
        PriorityBadge badge;
    } cases[] = {
        {"critical", {"Kritická", "#e5484d"}},   {"high", {"Vysoká", "#e8911b"}},
        {"medium", {"Střední", "#3b82c4"}},      {"low", {"Nízká", "#6b9a4e"}},
        {"none", {"Bez priority", "#6b7682"}},   {"", {"Bez priority", "#6b7682"}},
        {"urgent", {"Bez priority", "#6b7682"}}, {"HIGH", {"Bez priority", "#6b7682"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(priorityBadge(c.priority), c.badge) << c.priority;
    }
}

TEST(AddContent, AnchorDate) {
    // The items differ only in their date, so nothing else can decide the anchor.
    const auto plan = [](std::vector<std::string> dates) {
        std::vector<PlanItem> items;
        for (auto& date : dates) {
            items.push_back({"T1", "P", "D", date, std::nullopt, false});
        }
        return items;
    };
    const struct {
        const char* name;
        std::vector<std::string> dates;
        std::optional<std::string> anchor;
    } cases[] = {
        {"today among them", {"2026-03-12", "2026-03-10", "2026-03-01"}, "2026-03-10"},
        {"all before today: the latest", {"2026-03-01", "2026-03-08", "2026-03-03"}, "2026-03-08"},
        {"all after today: the earliest", {"2026-03-20", "2026-03-11", "2026-03-15"}, "2026-03-11"},
        {"before and after: the latest before",
         {"2026-03-20", "2026-03-02", "2026-03-11", "2026-03-09"},
         "2026-03-09"},
        {"no items", {}, std::nullopt},
    };
    // The dates are given unsorted, so the result can't depend on their order. In the mixed case 9
    // and 11 March are both one day from today, and the earlier one wins: a day before today is
    // preferred to any after it.
    for (const auto& c : cases) {
        EXPECT_EQ(anchorDate(plan(c.dates), kToday), c.anchor) << c.name;
    }
}
