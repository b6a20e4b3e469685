// The program's informational options: `--version` and `--help` are answered from the arguments
// alone, before any window, lock, log or store exists. The help is in Czech, like the program.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace chronar {

// The text to print and exit with 0, when the arguments ask for it; the first such option wins.
std::optional<std::string> informationalAnswer(const std::vector<std::string>& arguments);

} // namespace chronar
