// Registers every view that exists with the page's view registry.
#pragma once

namespace chronar {

void registerViews();

} // namespace chronar
