// The colour tokens by name. Display values say which token they want; only the theme knows what
// colour a token has in the current theme.
#pragma once

namespace chronar {

enum class ColorRole {
    Surface,
    Surface2,
    Surface3,
    SurfaceSolid,
    Text,
    Text2,
    Text3,
    Border,
    Border2,
    Accent,
    AccentFg,
    AccentDim,
    Danger,
    Idle,
};

} // namespace chronar
