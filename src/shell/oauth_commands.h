// The native half of the sign-in on the command surface: "oauth_listen", "oauth_redirect",
// "oauth_cancel", "oauth_token_request", "secret_get", "secret_set" and "secret_delete".
#pragma once

#include "shell/command_surface.h"
#include "shell/config.h"
#include "shell/oauth_state.h"

namespace chronar {

// The handlers keep references to `state`, which must outlive the surface's calls. The secret
// commands use the system credential store under config.appId.
void registerSignInCommands(CommandSurface& commands, OauthState& state, const Config& config);

} // namespace chronar
