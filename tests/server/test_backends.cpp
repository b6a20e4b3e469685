// The server backend against the fake company server, and the stub backend's sample data.
#include "ledger/clock.h"
#include "ledger/format.h"
#include "server/backend.h"
#include "server/signin_fixture.h"
#include "shell/logging.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

using namespace chronar;

namespace {

// Puts the backend chosen by makeBackend on top of the sign-in fixture, so its calls run against
// the fake company server and can be checked from the requests recorded there.
class Backends : public test::SignInFixture {
protected:
    void SetUp() override {
        if (!test::insideKeyringSession()) {
            GTEST_SKIP() << "runs inside tests/support/keyring_session.sh";
        }
        SignInFixture::SetUp();
        backend = makeBackend(config, makeService());
    }

    std::shared_ptr<Backend> backend;
};

// Builds an entry whose total is derived from its days, so the two cannot disagree: 3600 and 0
// give 3600.
WorkLogEntry entry(std::string tno, DayTotals perDay, std::string note) {
    WorkLogEntry e;
    e.tno = std::move(tno);
    e.perDay = std::move(perDay);
    e.note = std::move(note);
    // Reads e.perDay because the parameter was moved from above and no longer holds the days.
    for (const auto& [day, seconds] : e.perDay) {
        e.total += seconds;
    }
    return e;
}

} // namespace

TEST_F(Backends, ChoiceFollowsTheBaseUrl) {
    EXPECT_FALSE(backend->isStub());
    // A base URL made only of slashes counts as empty, just like "", and selects the stub. Each
    // round changes a copy, so the fixture's config keeps its server address.
    for (const char* base : {"", "/", "//"}) {
        Config stubConfig = config;
        stubConfig.apiBaseUrl = base;
        EXPECT_TRUE(makeBackend(stubConfig, makeService())->isStub()) << base;
    }
}

// An empty list ends the submit before a token is asked for, so the user is not sent to the
// browser for nothing.
TEST_F(Backends, EmptySubmitSendsNothing) {
    test::await(backend->submit({}));
    EXPECT_TRUE(company.requests().empty());
    EXPECT_TRUE(browser.opened.empty()) << "not even a sign-in";
}

TEST_F(Backends, SubmitSendsTheWorkLogBody) {
    // The two entries cover the note rule and the number format. A note of blanks is left out of
    // the body entirely, while "  Oprava exportu \n" is sent trimmed. A day with 0 seconds is
    // still sent, and 1800.5 keeps its fraction.
    test::await(backend->submit({
                    entry("T124720", {{"2026-05-04", 3600}, {"2026-05-05", 0}}, "   "),
                    entry("T124630", {{"2026-05-05", 1800.5}}, "  Oprava exportu \n"),
                }),
                20000);
    ASSERT_EQ(company.worklogBodies.size(), 1u);
    // Compared as raw text, so key order and number format count: 3600 must not turn into 3600.0.
    // The entry's total is not part of the body. The worklog call is the last request because any
    // sign-in comes before it.
    EXPECT_EQ(company.requests().back().body,
              R"({"entries":[{"tno":"T124720","perDay":{"2026-05-04":3600,"2026-05-05":0}},)"
              R"({"tno":"T124630","perDay":{"2026-05-05":1800.5},"note":"Oprava exportu"}]})");
}

TEST_F(Backends, FetchAssignableReadsTheLists) {
    // The lists are uneven on purpose: T2 lacks priority and resolved, T3 lacks resolved, T4 lacks
    // est, and 42 is not an object at all.
    company.assignable = test::FakeJson::parse(R"({
        "helpdesk": [{"tno":"T1","project":"P","desc":"D","priority":"high","resolved":true},
                     {"tno":"T2","project":"Q","desc":"E"}, 42],
        "plan": [{"tno":"T3","project":"R","desc":"F","date":"2026-05-05","est":"4h"},
                 {"tno":"T4","project":"S","desc":"G","date":"2026-05-06","resolved":true}]})");
    const AssignableLists lists = test::await(backend->fetchAssignable(), 20000);
    // A missing priority becomes "none", a missing resolved becomes false and a missing est stays
    // unset. The stray 42 is dropped without failing the call or the items before it.
    const AssignableLists expected{
        {{"T1", "P", "D", "high", true}, {"T2", "Q", "E", "none", false}},
        {{"T3", "R", "F", "2026-05-05", "4h", false}, {"T4", "S", "G", "2026-05-06", std::nullopt, true}},
    };
    EXPECT_EQ(lists, expected);
}

// The ticket number is one path segment: a space or a "/" arrives percent-encoded.
TEST_F(Backends, LookupEncodesTheTicketNumberAsOneSegment) {
    company.subRequirements["T12 34/5"] = {{"tno", "T12 34/5"},        {"subRequirementId", 77},
                                           {"requirementId", 7},       {"requirementName", "Popis"},
                                           {"projectName", "Projekt"}, {"subRequirementName", "Úkol"},
                                           {"resolved", false},        {"priority", "low"}};
    const SubRequirement record = test::await(backend->lookupSubRequirement("T12 34/5"), 20000);
    // The path is checked in its encoded form, where the space is %20 and the slash %2F. A bare
    // slash would split the number into two segments. The next check shows that the server gets
    // the original number back after decoding.
    EXPECT_EQ(company.requests().back().path, "/api/v1/subrequirements/T12%2034%2F5");
    EXPECT_EQ(company.lookedUp, std::vector<std::string>{"T12 34/5"});
    EXPECT_EQ(record, (SubRequirement{"T12 34/5", 77, 7, "Popis", "Projekt", "Úkol", false, "low"}));

    // The server's 404 passes through the backend as an ApiError with its status, message and code
    // intact; it does not turn into an empty record.
    try {
        test::await(backend->lookupSubRequirement("T999"));
        FAIL() << "unknown ticket numbers fail";
    } catch (const ApiError& e) {
        EXPECT_EQ(e.status(), 404);
        EXPECT_EQ(e.message(), "Požadavek neexistuje.");
        EXPECT_EQ(e.code(), std::optional<std::string>("not_found"));
    }
}

// ---------------------------------------------------------------------------------------------

TEST(StubBackend, SampleListsRelativeToToday) {
    // The first of March makes the plan cross a month end, so dates worked out by changing only
    // the day number would fail here.
    const AssignableLists lists = stubAssignable("2026-03-01");
    ASSERT_EQ(lists.helpdesk.size(), 7u);
    ASSERT_EQ(lists.plan.size(), 11u);

    // A multiset ignores the order of the items but keeps duplicates, so two critical and two high
    // items are required.
    std::multiset<std::string> priorities;
    int resolvedHelpdesk = 0;
    for (const auto& item : lists.helpdesk) {
        priorities.insert(item.priority);
        resolvedHelpdesk += item.resolved ? 1 : 0;
    }
    EXPECT_EQ(priorities,
              (std::multiset<std::string>{"critical", "critical", "high", "high", "medium", "low", "none"}));
    EXPECT_EQ(resolvedHelpdesk, 2);

    // The plan spans two days before today to three days after. The counts 1, 2, 3, 2, 2 and 1 add
    // up to the 11 items checked above.
    std::map<std::string, int> perDay;
    int resolvedPlan = 0;
    const std::regex estimate("[2-6]h");
    for (const auto& item : lists.plan) {
        ++perDay[item.date];
        resolvedPlan += item.resolved ? 1 : 0;
        // The assertion has to come first, since the next line dereferences est.
        ASSERT_TRUE(item.est);
        EXPECT_TRUE(std::regex_match(*item.est, estimate)) << *item.est;
    }
    EXPECT_EQ(perDay, (std::map<std::string, int>{{"2026-02-27", 1},
                                                  {"2026-02-28", 2},
                                                  {"2026-03-01", 3},
                                                  {"2026-03-02", 2},
                                                  {"2026-03-03", 2},
                                                  {"2026-03-04", 1}}));
    EXPECT_EQ(resolvedPlan, 3);

    // Both lists feed the same sets. With 7 and 11 items, 18 distinct numbers mean that no ticket
    // occurs twice, within a list or across them, so the searches by number below have one
    // possible hit.
    std::set<std::string> projects, numbers;
    const std::regex ticket("T[0-9]{6}");
    for (const auto& item : lists.helpdesk) {
        projects.insert(item.project);
        numbers.insert(item.tno);
        EXPECT_TRUE(std::regex_match(item.tno, ticket));
    }
    for (const auto& item : lists.plan) {
        projects.insert(item.project);
        numbers.insert(item.tno);
        EXPECT_TRUE(std::regex_match(item.tno, ticket));
    }
    EXPECT_EQ(projects.size(), 6u);
    EXPECT_EQ(numbers.size(), 18u);

    // An unknown number gives a default item, so a missing ticket shows up as a failed comparison.
    auto helpdesk = [&](const std::string& tno) {
        for (const auto& item : lists.helpdesk) {
            if (item.tno == tno) {
                return item;
            }
        }
        return HelpdeskItem{};
    };
    auto plan = [&](const std::string& tno) {
        for (const auto& item : lists.plan) {
            if (item.tno == tno) {
                return item;
            }
        }
        return PlanItem{};
    };
    EXPECT_EQ(helpdesk("T124720"),
              (HelpdeskItem{"T124720", "Rezervační portál", "Chyba při storno rezervace s voucherem",
                            "critical", false}));
    EXPECT_EQ(helpdesk("T124742"),
              (HelpdeskItem{"T124742", "Fakturace", "Špatná sazba DPH u příplatků", "high", true}));
    EXPECT_EQ(helpdesk("T124795"),
              (HelpdeskItem{"T124795", "Web B2C", "Překlep v patičce objednávky", "none", false}));
    EXPECT_EQ(plan("T124615"), (PlanItem{"T124615", "Rezervační portál", "Hromadná změna stavu rezervací",
                                         "2026-02-28", "3h", false}));
    EXPECT_EQ(plan("T124630"),
              (PlanItem{"T124630", "Fakturace", "Export faktur do ISDOC 6.0", "2026-03-01", "4h", false}));
    EXPECT_EQ(plan("T124633"), (PlanItem{"T124633", "Reporting", "Měsíční přehled marží po střediscích",
                                         "2026-03-01", "2h", true}));
    EXPECT_EQ(plan("T124670"), (PlanItem{"T124670", "Reporting", "Dashboard prodejů po střediscích",
                                         "2026-03-04", "6h", false}));
}

// The plan's dates follow the local day of the clock, up to its last millisecond.
TEST(StubBackend, FetchUsesTodaysDate) {
    struct Case {
        QDateTime now; // local time
        std::vector<std::string> planDates;
    };
    // The same offsets as in the sample list, written out in order for each day. The comparison is
    // between vectors, so the plan must also arrive sorted by date.
    const std::vector<std::string> march1 = {"2026-02-27", "2026-02-28", "2026-02-28", "2026-03-01",
                                             "2026-03-01", "2026-03-01", "2026-03-02", "2026-03-02",
                                             "2026-03-03", "2026-03-03", "2026-03-04"};
    const std::vector<std::string> march2 = {"2026-02-28", "2026-03-01", "2026-03-01", "2026-03-02",
                                             "2026-03-02", "2026-03-02", "2026-03-03", "2026-03-03",
                                             "2026-03-04", "2026-03-04", "2026-03-05"};
    // The second and third cases are one millisecond apart, on either side of local midnight. That
    // step moves every date by a day: the first item goes from 2026-02-27 to 2026-02-28.
    const Case cases[] = {
        {QDateTime(QDate(2026, 3, 1), QTime(12, 0)), march1},
        {QDateTime(QDate(2026, 3, 1), QTime(23, 59, 59, 999)), march1},
        {QDateTime(QDate(2026, 3, 2), QTime(0, 0)), march2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.now.toString(Qt::ISODateWithMs).toStdString());
        // The fake clock has to be in place before the fetch, because that is when today's date is
        // read. It is scoped to one round, so the next case sets its own time.
        ScopedFakeClock clock(c.now.toMSecsSinceEpoch());
        StubBackend stub;
        const AssignableLists lists = test::await(stub.fetchAssignable());
        std::vector<std::string> dates;
        for (const auto& item : lists.plan) {
            dates.push_back(item.date);
        }
        EXPECT_EQ(dates, c.planDates);
        EXPECT_EQ(lists.helpdesk.size(), 7u);
    }
}

TEST(StubBackend, LookupMakesUpARecord) {
    // The id is the run of digits at the start, after at most one leading T or t. "123abc" gives
    // 123 and "TT5" gives 0, because a second T is left in front of the digit. No digits give 0,
    // and a number too large for 64 bits stops at INT64_MAX instead of wrapping.
    const std::pair<std::string, std::int64_t> cases[] = {
        {"T123", 123},   {"t123", 123},
        {"123abc", 123}, {"T124720", 124720},
        {"abc", 0},      {"", 0},
        {"T", 0},        {"Tx5", 0},
        {"TT5", 0},      {"T99999999999999999999", INT64_MAX},
    };
    StubBackend stub;
    for (const auto& [tno, id] : cases) {
        const SubRequirement r = test::await(stub.lookupSubRequirement(tno));
        // The ticket number comes back exactly as it was given, including its case; only the id is
        // derived from it.
        EXPECT_EQ(r, (SubRequirement{tno, id, 0, "Ukázkový požadavek", "Ukázkový projekt", "Ukázkový úkol",
                                     false, "none"}))
            << tno;
    }
    EXPECT_EQ(toJson(stubSubRequirement("t123")),
              Json::parse(R"({"tno":"t123","subRequirementId":123,"requirementId":0,)"
                          R"("requirementName":"Ukázkový požadavek","projectName":"Ukázkový projekt",)"
                          R"("subRequirementName":"Ukázkový úkol","resolved":false,"priority":"none"})"));
}

namespace {
// A Qt message handler is a plain function pointer and cannot capture anything, so the lines are
// collected in a variable at namespace scope.
std::vector<std::string> consoleLines;
void captureConsole(QtMsgType, const QMessageLogContext&, const QString& text) {
    consoleLines.push_back(text.toStdString());
}
} // namespace

// The stub's submit writes to the console, not to the log, and sends nothing.
TEST(StubBackend, SubmitWritesTheConsoleLineOnly) {
    QTemporaryDir logDir;
    // Logging goes to a temporary directory so that the file read below holds only what this test
    // caused.
    setupLogging(std::filesystem::path(logDir.path().toStdString()), kLogMaxBytes, false);
    consoleLines.clear();
    // Installed after the logging setup and just before the submit, so this handler is the one in
    // force when the stub writes its line. The previous handler is put back right afterwards.
    const auto previous = qInstallMessageHandler(captureConsole);
    StubBackend stub;
    test::await(stub.submit({entry("T124720", {{"2026-05-04", 60}}, "pozn")}));
    qInstallMessageHandler(previous);
    // Both loggers are flushed before the file is read; a line still in a buffer would make the
    // check for its absence pass wrongly.
    uiLog()->flush();
    shellLog()->flush();

    ASSERT_EQ(consoleLines.size(), 1u);
    // rfind with position 0 can match only at the very start, so a result of 0 means that the line
    // begins with the prefix.
    EXPECT_EQ(consoleLines[0].rfind("[stub submit] ", 0), 0u) << consoleLines[0];
    EXPECT_NE(consoleLines[0].find("T124720"), std::string::npos);
    std::ifstream in(std::filesystem::path(logDir.path().toStdString()) / kLogFileName);
    std::stringstream log;
    log << in.rdbuf();
    EXPECT_EQ(log.str().find("stub submit"), std::string::npos);
    // Takes logging off the temporary directory before QTemporaryDir deletes it at the end of the
    // test.
    setupLogging(std::nullopt, kLogMaxBytes, false);
}
