// The add dialog as the user meets it: the stub's lists, the search, the item actions on the
// ledger with rows kept in place, the number field's paste and lookup, the day the plan scrolls to,
// and the window's sign-in gate with the closing that stops a waiting sign-in.
#include "ledger/format.h"
#include "page/page.h"
#include "server/number_lookup.h"
#include "server/server_services.h"
#include "server/sign_in_status.h"
#include "support/qt_wait.h"
#include "ui/dialogs/add_dialog.h"
#include "ui/dialogs/add_view.h"
#include "ui/link_handling.h"
#include "ui/view_context.h"
#include "ui/widgets/attention_card.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/dialog_window_host.h"
#include "ui/widgets/theme_apply.h"
#include "ui/widgets/themed_label.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <QCoro/QCoroTimer>

#include <gtest/gtest.h>

#include <chrono>

using namespace chronar;

namespace {

// An owner page outside the native shell with the stub backend: actions apply at once.
struct StubPage {
    Page page{std::nullopt, PageEnv{}};
    // Takes pointers to the page and its ledger, so `page` has to be declared first: it is then
    // built before the server and destroyed after it.
    ServerServices server{ServerContext{&page.ledger(), nullptr, nullptr, Role::Owner}, Config{}, &page};
    int closes = 0;

    StubPage() { page.start(); }

    // The close callback holds `this`, so the dialog must not outlive the harness; the tests
    // declare the harness first. The callback only counts, which leaves the dialog alive and open
    // to inspection after it has asked to be closed.
    std::unique_ptr<AddDialog> dialog(QSize size = {1320, 720}) {
        auto d = std::make_unique<AddDialog>(AddDialogEnv{page, &server, [this] { ++closes; }, {}},
                                             DialogMode::BareFill);
        applyTheme(d.get(), "dark");
        d->resize(size);
        d->show();
        test::settle();
        return d;
    }

    // Compares the number exactly, including case, and gives null when there is none. The result
    // points into the ledger's list, so look the request up again after an action that may change
    // that list.
    const Request* request(const std::string& tno) {
        for (const auto& r : page.ledger().state().requests) {
            if (r.tno == tno) {
                return &r;
            }
        }
        return nullptr;
    }
};

// Searches only below `in`, so passing a row finds that row's button even though other rows have
// buttons of the same name. A hidden button counts as absent, and the tests use the null result to
// show that an action isn't offered. `isVisibleTo` also works when `in` itself isn't on screen.
QAbstractButton* button(QWidget* in, const char* name) {
    for (auto* b : in->findChildren<QAbstractButton*>()) {
        if (b->accessibleName() == QString::fromUtf8(name) && b->isVisibleTo(in)) {
            return b;
        }
    }
    return nullptr;
}

// Qt deletes a widget passed to `deleteLater` only when its deferred delete event is delivered.
// Delivering those events here makes removed widgets really go, so that lookups and `QPointer`
// checks see the final state.
void dropDeleted() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

TEST(AddDialog, ShowsTheStubListsAndTheSearchFiltersBothColumns) {
    StubPage h;
    auto d = h.dialog();
    ASSERT_TRUE(d->listsShown()) << "no sign-in without a server";
    // Built again from the same day key the dialog's stub works with, so the rows can be compared
    // by number and date without repeating the data here.
    const AssignableLists stub = stubAssignable(todayKey());
    EXPECT_EQ(d->content().helpdeskCount, 7u);
    EXPECT_EQ(d->content().planCount, 11u);
    for (const auto& item : stub.helpdesk) {
        EXPECT_NE(d->helpdeskRow(item.tno), nullptr) << item.tno;
    }
    for (const auto& item : stub.plan) {
        EXPECT_NE(d->planRow(item.date, item.tno), nullptr) << item.tno;
    }

    // Part of a project name: both columns keep only its items, and the counts follow.
    const HelpdeskItem& first = stub.helpdesk.front();
    // Taken from the stub's first item instead of being written out, so at least that item must
    // match whatever the stub contains. Lower case makes the search prove that it ignores case.
    const QString part = QString::fromStdString(first.project).left(6).toLower();
    QTest::keyClicks(d->searchField(), part);
    test::settle();
    dropDeleted();
    std::size_t helpdesk = 0;
    std::size_t plan = 0;
    for (const auto& item : stub.helpdesk) {
        // Works out the expected match independently of the dialog, over the project, description
        // and number joined by single blanks. `match` is then added to the count as 0 or 1.
        const bool match =
            QString::fromStdString(item.project + " " + item.desc + " " + item.tno).toLower().contains(part);
        helpdesk += match;
        EXPECT_EQ(d->helpdeskRow(item.tno) != nullptr, match) << item.tno;
    }
    for (const auto& item : stub.plan) {
        const bool match =
            QString::fromStdString(item.project + " " + item.desc + " " + item.tno).toLower().contains(part);
        plan += match;
        EXPECT_EQ(d->planRow(item.date, item.tno) != nullptr, match) << item.tno;
    }
    // Keeps the loops above from proving nothing: the search must keep at least one helpdesk item
    // and must drop at least one of the 7 + 11 = 18 items.
    EXPECT_GT(helpdesk, 0u);
    EXPECT_LT(helpdesk + plan, 18u) << "the search left something out";
    EXPECT_EQ(d->content().helpdeskCount, helpdesk);
    EXPECT_EQ(d->content().planCount, plan);

    // "✕" empties the search and everything is back.
    QAbstractButton* clear = button(d.get(), "Zrušit hledání");
    ASSERT_NE(clear, nullptr);
    clear->click();
    test::settle();
    EXPECT_TRUE(d->searchField()->text().isEmpty());
    EXPECT_EQ(d->content().helpdeskCount + d->content().planCount, 18u);
    EXPECT_EQ(button(d.get(), "Zrušit hledání"), nullptr) << "no clear button without a search";
}

TEST(AddDialog, ItemActionsGoToTheLedgerAndRowsChangeInPlace) {
    StubPage h;
    auto d = h.dialog();
    const AssignableLists stub = stubAssignable(todayKey());
    const HelpdeskItem& taken = stub.helpdesk[1];
    const HelpdeskItem& other = stub.helpdesk[2];
    // If the row were rebuilt, this pointer would turn null on deletion and the comparison below
    // would fail. That is how the test tells a kept row from a new one that looks the same.
    QPointer<QWidget> otherRow = d->helpdeskRow(other.tno);

    // The search is limited to the taken item's row, since the other rows offer an activate button
    // too.
    QAbstractButton* activate = button(d->helpdeskRow(taken.tno), "Aktivovat");
    ASSERT_NE(activate, nullptr);
    activate->click();
    test::settle();
    dropDeleted();
    const Request* added = h.request(taken.tno);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->status, "active");
    EXPECT_EQ(added->project, taken.project);
    EXPECT_EQ(added->desc, taken.desc);
    // An absent task and an empty one are both accepted, because a helpdesk item has no task to
    // pass on.
    EXPECT_EQ(added->task.value_or(""), "");
    EXPECT_EQ(d->helpdeskRow(taken.tno), nullptr) << "an activated helpdesk item leaves its list";
    EXPECT_EQ(d->helpdeskRow(other.tno), otherRow.data()) << "the other rows stay as they are";
    EXPECT_EQ(d->content().helpdeskCount, 6u);

    // A plan item: activate, then its pause button pauses it, then resume and solo.
    const PlanItem& planned = stub.plan.front();
    // Plan rows are looked up by date and number together. The pointer is kept through activate,
    // pause and solo, so the later clicks also depend on the row surviving each change.
    QPointer<QWidget> row = d->planRow(planned.date, planned.tno);
    ASSERT_TRUE(row);
    button(row, "Aktivovat")->click();
    test::settle();
    ASSERT_NE(h.request(planned.tno), nullptr);
    EXPECT_EQ(d->planRow(planned.date, planned.tno), row.data()) << "the same row, now with its pause button";
    QAbstractButton* pause = button(row, "Pozastavit");
    ASSERT_NE(pause, nullptr);
    EXPECT_EQ(button(row, "Aktivovat"), nullptr);
    pause->click();
    test::settle();
    EXPECT_EQ(h.request(planned.tno)->status, "paused");
    // `taken` has been active since the first click, and pausing the planned item must not touch
    // it. It also has to be active here for the solo step to show that it gets paused.
    EXPECT_EQ(h.request(taken.tno)->status, "active");
    QAbstractButton* solo = button(row, "Spustit jen tento — pozastavit všechny ostatní aktivní");
    ASSERT_NE(solo, nullptr) << "a paused plan item offers resume and its solo part";
    solo->click();
    test::settle();
    EXPECT_EQ(h.request(planned.tno)->status, "active");
    EXPECT_EQ(h.request(taken.tno)->status, "paused") << "solo pauses the others";
    EXPECT_EQ(h.closes, 0) << "the dialog stays open after these actions";
}

TEST(AddDialog, PasteIntoTheNumberFieldKeepsOnlyTheNumber) {
    StubPage h;
    auto d = h.dialog();
    const struct {
        const char* before;
        const char* pasted;
        const char* after;
    } cases[] = {
        {"", "viz T123456 v Brixu", "T123456"},
        {"", "viz t123456 v Brixu", "T123456"},
        {"T9", " 4711 ", "T4711"}, // the whole field becomes the number
        {"", "T12 a T34", "T12"},
        {"ab", "bez čísla", "abbez čísla"}, // no number: an ordinary paste
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pasted);
        d->numberField()->setText(QString::fromUtf8(c.before));
        // Puts the cursor behind the existing text without selecting it. An ordinary paste then
        // appends, so "ab" and "bez čísla" give "abbez čísla", while a paste with a number
        // replaces the whole field: "T9" and " 4711 " give "T4711".
        d->numberField()->end(false);
        QGuiApplication::clipboard()->setText(QString::fromUtf8(c.pasted));
        d->numberField()->setFocus();
        QTest::keySequence(d->numberField(), QKeySequence::Paste);
        EXPECT_EQ(d->numberField()->text().toStdString(), c.after);
    }
    // Typing is free.
    d->numberField()->clear();
    // Only a paste is reduced to its number; typed keys stay as they are, even when the text
    // contains digits.
    QTest::keyClicks(d->numberField(), "x 12");
    EXPECT_EQ(d->numberField()->text(), "x 12");
}

TEST(AddDialog, NumberLookupActivatesAndClosesOrShowsItsError) {
    StubPage h;
    auto d = h.dialog();
    EXPECT_FALSE(d->lookupButton()->isEnabled()) << "nothing to look up";
    // Blanks alone count as an empty field. Any other text enables the button, also text without a
    // number, which is refused only once the lookup runs.
    d->numberField()->setText("   ");
    EXPECT_FALSE(d->lookupButton()->isEnabled());

    // No number in the text: the error line, the text stays, the dialog stays open.
    d->numberField()->setText("bez čísla");
    ASSERT_TRUE(d->lookupButton()->isEnabled());
    d->lookupButton()->click();
    // The lookup finishes later, through the event loop, so the error may be read only when
    // loading has ended.
    ASSERT_TRUE(test::waitUntil([&] { return !d->loading(); }));
    EXPECT_EQ(d->lookupError(), std::optional<std::string>(kNoTicketNumberText));
    EXPECT_EQ(d->numberField()->text(), "bez čísla");
    EXPECT_EQ(h.closes, 0);
    bool errorShown = false;
    // Looks for a label that is both visible and has the right text, because the stored error
    // alone doesn't prove that the user sees it.
    for (auto* label : d->findChildren<QLabel*>()) {
        errorShown = errorShown || (label->isVisibleTo(d.get()) && label->text() == kNoTicketNumberText);
    }
    EXPECT_TRUE(errorShown);

    // Digits with blanks around and Enter: the stub's record for T4711 is activated, the dialog closes.
    d->numberField()->setText("  4711 ");
    d->numberField()->setFocus();
    QTest::keyClick(d->numberField(), Qt::Key_Return);
    ASSERT_TRUE(test::waitUntil([&] { return h.closes == 1; }));
    const Request* added = h.request("T4711");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->status, "active");
    // The stub is asked for the same number again to get the record the lookup should have used.
    // Its project name, requirement name and sub-requirement name become the request's project,
    // description and task.
    const SubRequirement record = stubSubRequirement("T4711");
    EXPECT_EQ(added->project, record.projectName);
    EXPECT_EQ(added->desc, record.requirementName);
    EXPECT_EQ(added->task.value_or(""), record.subRequirementName);
    EXPECT_TRUE(d->numberField()->text().isEmpty());
    EXPECT_FALSE(d->lookupError().has_value()) << "a new lookup clears the old error";
}

TEST(AddDialog, ThePlanScrollsToTheAnchorDayOnce) {
    const std::string today = todayKey();
    const struct {
        // The first case has days on both sides of the anchor, so it can be centred. In the second
        // the anchor is the last day, with nothing below it, and the list may reach its end before
        // the day gets to the middle.
        const char* name;
        std::vector<int> offsets; // days from today, three items each
        int anchor;
    } cases[] = {
        {"today", {-9, -8, -7, -6, -5, -4, -3, -2, -1, 0, 1, 2, 3, 4, 5, 6, 7, 8}, 0},
        {"all before today: the latest",
         {-20, -19, -18, -17, -16, -15, -14, -13, -12, -11, -10, -9, -8, -7, -6, -5, -4, -3, -2},
         -2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StubPage h;
        // Lower than the default size, so that the 54 and 57 items below don't fit and there is
        // something to scroll.
        auto d = h.dialog({1320, 500});
        AssignableLists lists;
        int n = 0;
        for (int offset : c.offsets) {
            for (int i = 0; i < 3; ++i) {
                lists.plan.push_back({"T" + std::to_string(++n), "Projekt", "Úkol " + std::to_string(n),
                                      shiftDateKey(today, offset), std::nullopt, false});
            }
        }
        // The dialog has already shown the stub's lists by now, so lists handed over later must be
        // scrolled to their anchor too.
        d->setLists(lists);
        test::settle(10);
        QWidget* group = d->planGroup(shiftDateKey(today, c.anchor));
        ASSERT_NE(group, nullptr);
        QWidget* viewport = d->planList()->viewport();
        // Mapped to the viewport, the position already includes the scrolling, so it can be
        // compared directly with half the viewport's height.
        const int centre = group->mapTo(viewport, QPoint(0, group->height() / 2)).y();
        const QScrollBar* bar = d->planList()->verticalScrollBar();
        ASSERT_GT(bar->maximum(), 0) << "the list must be longer than its view";
        // At its maximum the bar can't move the day any higher, so the day may stay below the
        // middle but has to be in view. Otherwise it must be centred, within two pixels.
        if (bar->value() < bar->maximum()) {
            EXPECT_NEAR(centre, viewport->height() / 2, 2) << "the day is centred";
        } else {
            EXPECT_LT(centre, viewport->height()) << "scrolled to the end, the day in view";
            EXPECT_GT(centre, viewport->height() / 2);
        }
        // A later search doesn't scroll.
        const int value = bar->value();
        // The search matches all items, as their project is "Projekt". The list keeps its length,
        // so a different bar value could only come from a new scroll.
        d->setSearch("projekt");
        test::settle(10);
        EXPECT_EQ(bar->value(), value);
    }
}

namespace {

// The add window's page inside a shell of fakes, with a configured server and nothing stored: the
// gate stays closed. The browser sign-in that the list fetch starts waits until it is canceled,
// or fails at once when `listenFails`.
struct GateHarness {
    // The page and the server get pointers to the bus and the command surface, so these two are
    // declared first and destroyed last.
    EventBus bus;
    CommandSurface commands;
    std::vector<std::string> calls;
    // Set by "oauth_cancel" and polled by "oauth_redirect"; it is the only thing that ends the
    // waiting sign-in.
    std::shared_ptr<bool> canceled = std::make_shared<bool>(false);
    std::unique_ptr<Page> page;
    std::unique_ptr<ServerServices> server;

    explicit GateHarness(bool listenFails) {
        commands.setSyncHandler("secret_get",
                                [](const Json&) -> Json { throw CommandFailure("no keyring"); });
        commands.setSyncHandler("oauth_listen", [this, listenFails](const Json&) -> Json {
            calls.push_back("oauth_listen");
            if (listenFails) {
                throw CommandFailure("no port");
            }
            // The port comes back as the argument of the cancel command, which is why the test
            // looks for "oauth_cancel 5555".
            return 5555;
        });
        auto canceledFlag = canceled;
        commands.setHandler("oauth_redirect", [canceledFlag](Json) -> QCoro::Task<Json> {
            // Sleeping between the checks gives control back to the event loop, so the test can
            // press Escape while the sign-in waits. Once canceled it ends with a failure, so no
            // redirect result is ever delivered.
            while (!*canceledFlag) {
                co_await QCoro::sleepFor(std::chrono::milliseconds(5));
            }
            throw CommandFailure("canceled");
        });
        commands.setSyncHandler("oauth_cancel", [this](const Json& args) -> Json {
            calls.push_back("oauth_cancel " + args.value("port", Json()).dump());
            *canceled = true;
            return nullptr;
        });
        // These commands are only recorded; no browser and no window is opened. `name` is captured
        // by value because the loop variable changes.
        for (const char* name : {"open_external", "show_add", "hide_add"}) {
            commands.setSyncHandler(name, [this, name](const Json&) -> Json {
                calls.push_back(name);
                return nullptr;
            });
        }
        page = std::make_unique<Page>("add", PageEnv{&bus, &commands, nullptr, nullptr, nullptr});
        Config config;
        config.apiBaseUrl = "http://127.0.0.1:9";
        config.googleClientId = "client";
        server = std::make_unique<ServerServices>(
            ServerContext{&page->ledger(), &commands, &bus, Role::Mirror}, config, page.get());
        // Started last, when the handlers are registered and the server exists, so that a command
        // sent during the start finds its handler.
        page->start();
    }

    // Compares the whole recorded entry, so a cancel is found only together with its port.
    bool called(const std::string& name) const {
        return std::find(calls.begin(), calls.end(), name) != calls.end();
    }
};

// Null while the host has no dialog, so the waits below can test the result before using it.
AddDialog* openDialog(DialogWindowHost& host) {
    return qobject_cast<AddDialog*>(host.dialog());
}

} // namespace

TEST(AddWindow, TheGateStaysClosedWithoutASignInAndClosingStopsTheWaitingOne) {
    GateHarness h(false);
    ViewContext context = makeViewContext(*h.page, h.server.get());
    std::unique_ptr<QWidget> view = makeAddView(context);
    auto* host = qobject_cast<DialogWindowHost*>(view.get());
    ASSERT_NE(host, nullptr);
    applyTheme(host, "light");
    host->resize(1320, 720);
    host->show();
    EXPECT_FALSE(host->isOpen()) << "closed until the first opening";

    h.bus.emit(events::kOpenAdd);
    ASSERT_TRUE(test::waitUntil([&] { return host->isOpen() && openDialog(*host); }));
    AddDialog* dialog = openDialog(*host);
    ASSERT_TRUE(test::waitUntil([&] { return dialog->signInCard()->isVisibleTo(dialog); }));
    EXPECT_FALSE(dialog->listsShown());
    EXPECT_TRUE(h.called("show_add"));
    // The list fetch needs a token: the browser sign-in has started and waits.
    ASSERT_TRUE(test::waitUntil([&] { return h.called("open_external"); }));

    // Escape closes: the window hides and the waiting sign-in is stopped.
    QPointer<AddDialog> first(dialog);
    QTest::keyClick(dialog, Qt::Key_Escape);
    test::settle();
    EXPECT_FALSE(host->isOpen());
    EXPECT_TRUE(h.called("hide_add"));
    EXPECT_TRUE(h.called("oauth_cancel 5555"));
    dropDeleted();
    EXPECT_TRUE(first.isNull()) << "closing drops the dialog";

    // Each opening is a fresh dialog, also while open: a typed number is lost.
    h.bus.emit(events::kOpenAdd);
    ASSERT_TRUE(test::waitUntil([&] { return host->isOpen() && openDialog(*host); }));
    openDialog(*host)->numberField()->setText("T1");
    // The second opening must replace this dialog although the host is already open. A `QPointer`
    // is used because it turns null if the old dialog is deleted, so the comparison holds even if
    // the new one gets the same address.
    QPointer<AddDialog> second(openDialog(*host));
    h.bus.emit(events::kOpenAdd);
    ASSERT_TRUE(test::waitUntil([&] { return openDialog(*host) && openDialog(*host) != second.data(); }));
    EXPECT_TRUE(openDialog(*host)->numberField()->text().isEmpty());

    // The window's own close request closes the view the same way.
    h.calls.clear();
    host->closeView();
    EXPECT_TRUE(h.called("hide_add"));
}

TEST(AddWindow, AFailedSignInShowsInTheCard) {
    GateHarness h(true);
    // Made directly, without a host and never shown. `isVisibleTo` still works, since it asks
    // whether a widget would be visible if the dialog were.
    AddDialog dialog(AddDialogEnv{*h.page, h.server.get(), {}, {}}, DialogMode::InView, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return dialog.signInCard()->isVisibleTo(&dialog); }));
    EXPECT_EQ(dialog.boxWidth(), AddDialog::kGateWidth) << "the narrow prompt inside a page";
    QAbstractButton* signIn = button(&dialog, "Přihlásit se");
    ASSERT_NE(signIn, nullptr);
    signIn->click();
    // Waits for the error's visibility and its text together, because the label can exist before
    // there is anything to report.
    ASSERT_TRUE(test::waitUntil([&] {
        return dialog.signInCard()->errorLabel()->isVisibleTo(&dialog) &&
               dialog.signInCard()->errorLabel()->text() == kLoginFailedText;
    }));
    EXPECT_FALSE(dialog.listsShown());
}

TEST(LinkHandling, LinksThatNameANumberActivateItOthersChangeNothing) {
    StubPage h;
    // Of these four links the first and the last name a number. The last one also shows that the
    // scheme may be in upper case, that bare digits get their "T" (77 becomes T77) and that a
    // closing slash is ignored.
    DeepLinks links({"chronar://T5", "chronar:///T6", "chronar://bez-cisla", "CHRONAR://77/"});
    // The links were handed over before this object existed, so it has to take up the waiting ones
    // as well as those that arrive later.
    LinkHandling handling(links, h.server);
    ASSERT_TRUE(test::waitUntil([&] { return h.request("T5") && h.request("T77"); }));
    EXPECT_EQ(h.request("T5")->status, "active");
    EXPECT_EQ(h.request("T6"), nullptr) << "three slashes name nothing";

    // Links handed over later go the same way.
    links.open({" chronar:T8 "});
    ASSERT_TRUE(test::waitUntil([&] { return h.request("T8") != nullptr; }));
    // T5, T77 and T8. The total also covers the refused links: a request made from "bez-cisla" or
    // the three slashes would raise it above three.
    EXPECT_EQ(h.page.ledger().state().requests.size(), 3u);
}
