/*
 * Checks how a page gets its role and view from its window label, and how an owner page and a
 * mirror share one ledger state. The owner loads the state from the store, and the mirror receives
 * it over the bus and commands, so its changes show only once the event loop has run. Pages reach
 * the bus, commands and store through plain pointers, so the tests declare those first and let
 * them outlive the pages.
 */
#include "ledger/ledger_json.h"
#include "ledger/persistence.h"
#include "page/page.h"
#include "support/qt_wait.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace chronar;

TEST(Page, RoleAndViewComeFromTheLabel) {
    // No label at all means the owner, but an empty label is a mirror. Labels match exactly: other
    // case or a leading blank falls back to the preview view.
    struct Case {
        std::optional<std::string> win;
        Role role;
        const char* view;
    };
    // All ten windows of the window set, then labels that name none of them.
    const Case cases[] = {
        {"strip", Role::Owner, "strip"},        {"hotspot", Role::Mirror, "hotspot"},
        {"panel", Role::Mirror, "panel"},       {"finish", Role::Mirror, "finish"},
        {"send", Role::Mirror, "send"},         {"settings", Role::Mirror, "settings"},
        {"update", Role::Mirror, "update"},     {"add", Role::Mirror, "add"},
        {"alert", Role::Mirror, "alert"},       {"main", Role::Mirror, "main"},
        {std::nullopt, Role::Owner, "preview"}, {"STRIP", Role::Mirror, "preview"},
        {"bogus", Role::Mirror, "preview"},     {"", Role::Mirror, "preview"},
        {"preview", Role::Mirror, "preview"},   {" main", Role::Mirror, "preview"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.win.value_or("<none>"));
        EXPECT_EQ(roleForLabel(c.win), c.role);
        EXPECT_EQ(viewNameForLabel(c.win), c.view);
    }
}

TEST(Page, OwnerLoadsFromTheStoreAndAMirrorFollowsIt) {
    QTemporaryDir dir;
    LocalStore store(std::filesystem::path(dir.path().toStdString()) / "localstore.sqlite3");
    LedgerState seeded;
    Request r;
    r.id = "a";
    r.tno = "T1";
    r.status = "active";
    r.held = 42;
    r.days = {{"2026-12-01", 1}};
    seeded.requests = {r};
    ASSERT_TRUE(store.set(kStateKey, toJsonText(seeded)));

    EventBus bus;
    CommandSurface commands;
    PageEnv env{&bus, &commands, &store};
    // The mirror starts before there is an owner, so it has to catch up once the strip has loaded.
    Page main("main", env);
    main.start();
    Page strip("strip", env);
    strip.start();
    ASSERT_TRUE(test::waitUntil([&] { return main.ledger().state().requests.size() == 1; }));
    EXPECT_EQ(main.viewName(), "main");
    EXPECT_EQ(strip.role(), Role::Owner);
    EXPECT_GE(strip.ledger().state().requests[0].held, 42);

    main.ledger().togglePause();
    // This must run before the event loop turns: the mirror does not change its own copy at once.
    EXPECT_FALSE(main.ledger().state().paused);
    ASSERT_TRUE(test::waitUntil([&] { return main.ledger().state().paused; }));
    EXPECT_TRUE(strip.ledger().state().paused);

    strip.unload();
    const StoreRead saved = store.get(kStateKey);
    ASSERT_TRUE(saved.ok());
    EXPECT_TRUE(parseLedgerState(saved.value).paused);
}

TEST(Page, OutsideTheShellAMirrorStaysEmpty) {
    QTemporaryDir dir;
    LocalStore store(std::filesystem::path(dir.path().toStdString()) / "localstore.sqlite3");
    // Paused differs from the default, so the final checks can tell a loaded state from an empty
    // one.
    LedgerState seeded;
    seeded.paused = true;
    ASSERT_TRUE(store.set(kStateKey, toJsonText(seeded)));
    Page owner(std::nullopt, PageEnv{nullptr, nullptr, &store});
    owner.start();
    Page mirror("main", PageEnv{nullptr, nullptr, &store});
    mirror.start();
    // Gives a late update time to arrive; without it the mirror check could pass too early.
    test::settle();
    EXPECT_TRUE(owner.ledger().state().paused);
    EXPECT_FALSE(mirror.ledger().state().paused);
    EXPECT_EQ(owner.viewName(), "preview");
}
