// Every event of the contract between the shell and the pages, beside the table of commands: the
// names are spelt once, here, and every emitter and listener uses these constants.
#pragma once

#include <string_view>
#include <vector>

namespace chronar {

namespace events {
inline constexpr const char* kState = "cs:state";                // the owner's ledger state
inline constexpr const char* kAction = "cs:action";              // {name, args} to the owner
inline constexpr const char* kRequest = "cs:request";            // a mirror asks for the state
inline constexpr const char* kRefreshNames = "cs:refresh-names"; // {scope} to the owner
inline constexpr const char* kSettings = "cs:settings";          // the settings record
inline constexpr const char* kOverlayReapply = "cs:overlay-reapply";
inline constexpr const char* kResetPositions = "cs:reset-positions";
inline constexpr const char* kDisplaysChanged = "cs:displays-changed";
inline constexpr const char* kIdleSecs = "idle-secs"; // seconds since the last input
inline constexpr const char* kAwaySecs = "away-secs"; // seconds away, 0 while present
inline constexpr const char* kOpenAdd = "open-add";
inline constexpr const char* kOpenSend = "open-send";
inline constexpr const char* kOpenFinish = "open-finish"; // {id}
} // namespace events

struct EventSpec {
    std::string_view name;
    std::string_view payload; // what it carries, in words
};

// Every event of the program.
const std::vector<EventSpec>& eventTable();

// The events after which the overlays place themselves again.
inline constexpr const char* kPlacementEvents[] = {events::kResetPositions, events::kOverlayReapply,
                                                   events::kDisplaysChanged};

} // namespace chronar
