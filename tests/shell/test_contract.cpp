/*
 * Tests the two ways the shell and its pages talk: EventBus carries payloads to listeners by event
 * name, and CommandSurface checks the arguments of a named call before its handler runs. Delivery
 * of events is queued, so the bus tests emit first and then let the queue run with test::settle or
 * test::waitUntil before they look at what arrived. The command tests install handlers with
 * setSyncHandler and read back either the result or the failure text. The last test holds
 * commandTable() and eventTable() against lists written out by hand.
 */
#include "shell/command_surface.h"
#include "shell/event_bus.h"
#include "support/commands.h"
#include "support/qt_wait.h"

#include <QCoro/QCoroTask>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <string>
#include <vector>

using namespace chronar;

namespace {

// One delivery: the label of the listener that got it and the payload as JSON. All listeners of a
// test append to one vector, so its order is the order of delivery.
struct Seen {
    std::string who;
    Json payload;
};

} // namespace

TEST(EventBus, EveryListenerInEmissionOrderEmitterIncluded) {
    EventBus bus;
    std::vector<Seen> seen;
    auto a = bus.listen("cs:state", [&](const Payload& p) { seen.push_back({"a", p->json()}); });
    auto b = bus.listen("cs:state", [&](const Payload& p) { seen.push_back({"b", p->json()}); });
    auto other = bus.listen("cs:settings", [&](const Payload& p) { seen.push_back({"s", p->json()}); });

    bus.emit("cs:state", Json(1));
    bus.emit("cs:settings", Json("x"));
    bus.emit("cs:state", Json(2));
    bus.emit("nobody-listens", Json(3));
    EXPECT_TRUE(seen.empty()) << "delivery is queued, never inside emit";
    test::settle();

    std::vector<std::string> order;
    for (const auto& s : seen) {
        // dump() keeps the quotes of a JSON text, so listener "s" with payload "x" gives s"x",
        // while listener "a" with payload 1 gives a1.
        order.push_back(s.who + s.payload.dump());
    }
    // Both listeners get the first emission before anyone gets the next, and the order holds
    // across event names too. The event without listeners leaves no trace.
    EXPECT_EQ(order, (std::vector<std::string>{"a1", "b1", "s\"x\"", "a2", "b2"}));
}

TEST(EventBus, EmissionsFromAnotherThreadArriveInOrderOnTheBusThread) {
    EventBus bus;
    std::vector<int> got;
    bool wrongThread = false;
    auto sub = bus.listen("idle-secs", [&](const Payload& p) {
        // The flag stays set once raised, so a single delivery on a wrong thread among the 500
        // fails the test.
        wrongThread = wrongThread || QThread::currentThread() != bus.thread();
        got.push_back(p->json().get<int>());
    });

    constexpr int kCount = 500;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        for (int i = 0; i < kCount; ++i) {
            bus.emit("idle-secs", Json(i));
        }
    }));
    worker->start();
    // The worker uses bus and kCount's loop through references to this frame, so it must have
    // ended before the test goes on. Waiting here blocks the bus thread, so the emissions pile up
    // in the queue and are delivered only by the waitUntil below.
    ASSERT_TRUE(worker->wait(5000));
    ASSERT_TRUE(test::waitUntil([&] { return got.size() == kCount; }));
    for (int i = 0; i < kCount; ++i) {
        // Each payload is its own index, so a lost, doubled or swapped emission shows up at the
        // first place that differs.
        ASSERT_EQ(got[i], i);
    }
    EXPECT_FALSE(wrongThread);
}

TEST(EventBus, EndedSubscriptionHearsNothingEvenWhenEndedDuringDelivery) {
    EventBus bus;
    int first = 0;
    int second = 0;
    // Declared before the first listener, whose lambda refers to it, and filled only afterwards.
    // The first listener has to be registered first so that it runs before the second.
    EventBus::Subscription subSecond;
    auto subFirst = bus.listen("e", [&](const Payload&) {
        ++first;
        // The second delivery resets a subscription that has already ended, which must do no harm.
        subSecond.reset();
    });
    subSecond = bus.listen("e", [&](const Payload&) { ++second; });
    bus.emit("e");
    bus.emit("e");
    test::settle();
    EXPECT_EQ(first, 2);
    // Both emissions were queued while the second listener was still subscribed. It hears neither,
    // so whether a subscription has ended must be decided at delivery, not at emit.
    EXPECT_EQ(second, 0);
}

TEST(EventBus, TypedPayloadIsSharedAndSerialisedOnlyOnDemand) {
    EventBus bus;
    int serialised = 0;
    // Only the addresses matter here: equal pointers prove that the payload wasn't copied for each
    // listener.
    const std::vector<int>* seenA = nullptr;
    const std::vector<int>* seenB = nullptr;
    auto a = bus.listen("cs:state", [&](const Payload& p) { seenA = payloadValue<std::vector<int>>(p); });
    auto b = bus.listen("cs:state", [&](const Payload& p) { seenB = payloadValue<std::vector<int>>(p); });
    auto payload = makeValuePayload<std::vector<int>>({1, 2, 3}, [&](const std::vector<int>& v) {
        ++serialised;
        return Json(v);
    });
    bus.emit("cs:state", payload);
    test::settle();
    ASSERT_NE(seenA, nullptr);
    EXPECT_EQ(seenA, seenB) << "both listeners see the same object";
    // Reading the typed value doesn't run the serialiser; that happens at the first json() below,
    // and the second json() reuses its result.
    EXPECT_EQ(serialised, 0);
    EXPECT_EQ(payload->json().dump(), "[1,2,3]");
    EXPECT_EQ(payload->json().dump(), "[1,2,3]");
    EXPECT_EQ(serialised, 1);
    // Asking for a type other than the stored one gives null, so a listener has to check the
    // pointer before using it.
    EXPECT_EQ(payloadValue<int>(payload), nullptr);
}

namespace {

// Turns the helper's "(no failure)" into an empty text, so the answer can be compared directly
// with Case::refusal, where empty means that the call runs.
std::string failureOf(CommandSurface& surface, const std::string& name, Json args) {
    const std::string text = test::commandFailure(surface, name, std::move(args));
    return text == "(no failure)" ? std::string() : text;
}

} // namespace

TEST(CommandSurface, ArgumentsAreCheckedBeforeTheBehaviourRuns) {
    CommandSurface surface;
    int ran = 0;
    // These four get a handler that only counts its runs. show_panel is left out on purpose: its
    // row below expects a command without a handler to be refused like an unknown one.
    for (const char* name :
         {"monitor_work_area", "oauth_redirect", "oauth_token_request", "state_file_write"}) {
        surface.setSyncHandler(name, [&](const Json&) {
            ++ran;
            return Json(nullptr);
        });
    }

    struct Case {
        std::string command;
        Json args;
        std::string refusal; // empty: the call runs
    };
    // Numbers are judged by value, not by how they are stored: 12.0 passes as a 32-bit integer,
    // 1.5 doesn't. The limits themselves pass and one beyond fails, as with 2147483647 and
    // 2147483648. Infinity, NaN and 1e300 must be refused before any conversion, because casting a
    // double that doesn't fit to an integer is undefined in C++. 18446744073709551615 would turn
    // into -1 if it were first squeezed into a signed 64-bit number.
    const std::vector<Case> cases = {
        {"monitor_work_area", {{"x", 10}, {"y", -20}}, ""},
        {"monitor_work_area", {{"x", 10}}, "command monitor_work_area: missing argument y"},
        {"monitor_work_area",
         {{"x", "10"}, {"y", 0}},
         "command monitor_work_area: argument x must be a 32-bit signed integer"},
        {"monitor_work_area", {{"x", 2147483647}, {"y", -2147483648LL}}, ""},
        {"monitor_work_area",
         {{"x", 2147483648LL}, {"y", 0}},
         "command monitor_work_area: argument x must be a 32-bit signed integer"},
        {"monitor_work_area",
         {{"x", 1.5}, {"y", 0}},
         "command monitor_work_area: argument x must be a 32-bit signed integer"},
        {"monitor_work_area", {{"x", 12.0}, {"y", 0}}, ""},
        {"monitor_work_area",
         {{"x", Json(std::numeric_limits<double>::infinity())}, {"y", 0}},
         "command monitor_work_area: argument x must be a 32-bit signed integer"},
        {"monitor_work_area",
         {{"x", Json(-std::numeric_limits<double>::infinity())}, {"y", 0}},
         "command monitor_work_area: argument x must be a 32-bit signed integer"},
        {"monitor_work_area",
         {{"x", std::nan("")}, {"y", 0}},
         "command monitor_work_area: argument x must be a 32-bit signed integer"},
        {"monitor_work_area",
         {{"x", 1e300}, {"y", 0}},
         "command monitor_work_area: argument x must be a 32-bit signed integer"},
        {"monitor_work_area",
         {{"x", 18446744073709551615ULL}, {"y", 0}},
         "command monitor_work_area: argument x must be a 32-bit signed integer"},
        {"oauth_redirect", {{"port", 65535}}, ""},
        {"oauth_redirect",
         {{"port", 9.3e18}},
         "command oauth_redirect: argument port must be a 16-bit unsigned integer"},
        {"oauth_redirect",
         {{"port", 65536}},
         "command oauth_redirect: argument port must be a 16-bit unsigned integer"},
        {"oauth_redirect",
         {{"port", -1}},
         "command oauth_redirect: argument port must be a 16-bit unsigned integer"},
        {"oauth_token_request", {{"tokenUrl", "https://x"}, {"form", {{"a", "b"}}}}, ""},
        {"oauth_token_request",
         {{"tokenUrl", "https://x"}, {"form", {{"a", 1}}}},
         "command oauth_token_request: argument form must be an object of texts"},
        {"state_file_write", {{"json", nullptr}}, "command state_file_write: argument json must be a text"},
        {"state_file_write", Json::array(), "command state_file_write: the arguments must be an object"},
        {"no_such_command", Json::object(), "unknown command no_such_command"},
        {"show_panel", Json::object(), "unknown command show_panel"}, // in the table, but no behaviour yet
    };
    int expectedRuns = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command + " " + c.args.dump());
        EXPECT_EQ(failureOf(surface, c.command, c.args), c.refusal);
        if (c.refusal.empty()) {
            ++expectedRuns;
        }
    }
    // Five rows have an empty refusal: two plain coordinates, the two 32-bit limits, 12.0, port
    // 65535 and the token request with a form of texts.
    EXPECT_EQ(ran, expectedRuns) << "a refused call never reaches its behaviour";
}

TEST(CommandSurface, OneAnswerPerCallResultOrFailureText) {
    CommandSurface surface;
    // The answer is built from the argument, so "k!" shows that the arguments reach the handler
    // and its result comes back.
    surface.setSyncHandler("secret_get",
                           [](const Json& args) { return Json(args["key"].get<std::string>() + "!"); });
    // A CommandFailure and any other standard exception, as in the next handler, both reach the
    // caller as their bare text, without the command's name in front.
    surface.setSyncHandler("state_file_read",
                           [](const Json&) -> Json { throw CommandFailure("Permission denied"); });
    surface.setSyncHandler("open_log",
                           [](const Json&) -> Json { throw std::runtime_error("no log directory"); });

    EXPECT_EQ(test::await(surface.invoke("secret_get", {{"key", "k"}})), Json("k!"));
    EXPECT_EQ(failureOf(surface, "state_file_read", Json::object()), "Permission denied");
    // Null stands for no arguments here: the text that comes back is the handler's own, so the
    // call wasn't refused, unlike the array in the test above.
    EXPECT_EQ(failureOf(surface, "open_log", nullptr), "no log directory");
}

// The whole contract between the shell and the pages, written out once: every command with its
// arguments and their types, every event, nothing more. A command or event added, renamed or
// retyped in the code changes what the other side must speak, so it has to change here too.
TEST(Contract, TheCommandAndEventTablesAreTheWholeContract) {
    const std::vector<std::pair<std::string, std::string>> commands = {
        {"show_panel", ""},
        {"hide_panel", ""},
        {"show_finish", ""},
        {"hide_finish", ""},
        {"show_send", ""},
        {"hide_send", ""},
        {"show_add", ""},
        {"hide_add", ""},
        {"show_settings", ""},
        {"hide_settings", ""},
        {"show_update", ""},
        {"hide_update", ""},
        {"show_main", ""},
        {"monitor_work_area", "x:int32 y:int32"},
        {"primary_work_area", ""},
        {"open_request", "tno:text"},
        {"is_url_scheme_registered", ""},
        {"register_url_scheme", ""},
        {"open_external", "url:text"},
        {"open_log", ""},
        {"show_error_dialog", "title:text message:text"},
        {"quit_app", ""},
        {"state_file_read", ""},
        {"state_file_write", "json:text"},
        {"state_file_saved_at", ""}, // ours: when the state file was written, for the load's choice
        {"oauth_listen", ""},
        {"oauth_redirect", "port:uint16"},
        {"oauth_cancel", "port:uint16"},
        {"oauth_token_request", "tokenUrl:text form:texts"},
        {"secret_get", "key:text"},
        {"secret_set", "key:text value:text"},
        {"secret_delete", "key:text"},
    };
    // The switch has no default, so a compiler can warn when ArgType gains a value that isn't
    // named here. Such a value would give "?", which matches nothing in the list.
    const auto typeName = [](ArgType type) {
        switch (type) {
        case ArgType::Text:
            return "text";
        case ArgType::Int32:
            return "int32";
        case ArgType::UInt16:
            return "uint16";
        case ArgType::Object:
            return "object";
        case ArgType::TextObject:
            return "texts";
        }
        return "?";
    };
    std::vector<std::pair<std::string, std::string>> table;
    for (const CommandSpec& spec : commandTable()) {
        std::string args;
        for (const ArgSpec& arg : spec.args) {
            // Builds the same notation as the list: for monitor_work_area "x:int32" comes first
            // without a blank, then " y:int32" is added.
            args += (args.empty() ? "" : " ") + arg.name + ":" + typeName(arg.type);
        }
        table.emplace_back(spec.name, args);
    }
    // Vectors are compared element by element, so the order of the rows and of the arguments
    // counts too: a row merely moved in the table fails.
    EXPECT_EQ(table, commands);

    const std::vector<std::string> events = {
        "cs:state",           "cs:action",          "cs:request",          "cs:refresh-names", "cs:settings",
        "cs:overlay-reapply", "cs:reset-positions", "cs:displays-changed", "idle-secs",        "away-secs",
        "open-add",           "open-send",          "open-finish",
    };
    std::vector<std::string> names;
    // Only the name of each event is compared; what its payload looks like isn't checked here.
    for (const EventSpec& spec : eventTable()) {
        names.emplace_back(spec.name);
    }
    EXPECT_EQ(names, events);
}
