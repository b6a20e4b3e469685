// Where programs a test starts look for a session bus when the test gives them none: nowhere. With
// a display and no bus, D-Bus would start a bus of its own for each of them (autolaunch), which
// holds every start for seconds and leaves the bus behind.
#pragma once

namespace chronar::test {

inline constexpr const char* kNoSessionBus = "unix:path=/nonexistent/chronar-test-no-session-bus";

} // namespace chronar::test
