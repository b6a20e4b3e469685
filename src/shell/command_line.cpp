/*
 * Walks the arguments in order and answers the first version or help option with ready text ending
 * in a newline; nullopt means there is nothing to print.
 */
#include "shell/command_line.h"

#include "shell/config.h"

namespace chronar {

std::optional<std::string> informationalAnswer(const std::vector<std::string>& arguments) {
    for (const std::string& argument : arguments) {
        if (argument == "--version" || argument == "-V") {
            return std::string(kProductName) + " " + programVersion() + "\n";
        }
        if (argument == "--help" || argument == "-h") {
            return std::string(kProductName) + " " + programVersion() +
                   " — sledování času stráveného na požadavcích\n"
                   "\n"
                   "Použití: chronar [VOLBA] [ODKAZ…]\n"
                   "\n"
                   "  ODKAZ          odkaz chronar://T12345; běžící Chronar aktivuje daný požadavek\n"
                   "  --desk         náhledová plocha v obyčejném okně, nad vlastními dočasnými daty\n"
                   "  -V, --version  vypíše verzi a skončí\n"
                   "  -h, --help     vypíše tuto nápovědu a skončí\n";
        }
        // Arguments after "--" are not read as options: "-- --help" ends the walk here with
        // nullopt, while "--help --" was answered one argument earlier.
        if (argument == "--") {
            break;
        }
    }
    return std::nullopt;
}

} // namespace chronar
