// The command surface's argument checks. The first byte picks a command of the table (or, past its
// end, takes the name from the text up to the first line feed); the rest is the arguments' JSON.
// A call the table lets through gives every handler exactly the arguments it declares, readable
// as their types; a refused one says which command it was.
#include "fuzz_check.h"
#include "shell/command_surface.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

using namespace chronar;

namespace {

CommandSurface& surface() {
    static CommandSurface* commands = [] {
        auto* c = new CommandSurface;
        for (const auto& spec : commandTable()) {
            c->setSyncHandler(spec.name, [](const Json&) { return Json(nullptr); });
        }
        return c;
    }();
    return *commands;
}

bool wholeWithin(const Json& value, double low, double high) {
    const double d = value.get<double>();
    return std::isfinite(d) && d == std::trunc(d) && d >= low && d <= high;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const auto& table = commandTable();
    std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string name;
    if (data[0] < table.size()) {
        name = table[data[0]].name;
    } else {
        const auto eol = rest.find('\n');
        name = rest.substr(0, eol);
        rest = eol == std::string::npos ? std::string() : rest.substr(eol + 1);
    }
    Json args = Json::parse(rest, nullptr, false);
    if (args.is_discarded()) {
        args = Json(rest);
    }

    const std::string refused = surface().refusal(name, args);
    const CommandSpec* spec = nullptr;
    for (const auto& s : table) {
        if (s.name == name) {
            spec = &s;
        }
    }
    if (!refused.empty()) {
        FUZZ_CHECK(refused.find(name) != std::string::npos, "refusal %s", refused.c_str());
        return 0;
    }
    FUZZ_CHECK(spec != nullptr, "unknown command %s let through", name.c_str());
    for (const auto& arg : spec->args) {
        const Json& value = args.at(arg.name);
        switch (arg.type) {
        case ArgType::Text:
            FUZZ_CHECK(value.is_string(), "%s.%s", name.c_str(), arg.name.c_str());
            break;
        case ArgType::Int32:
            FUZZ_CHECK(value.is_number() && wholeWithin(value, std::numeric_limits<std::int32_t>::min(),
                                                        std::numeric_limits<std::int32_t>::max()),
                       "%s.%s = %s", name.c_str(), arg.name.c_str(), value.dump().c_str());
            (void)value.get<std::int32_t>();
            break;
        case ArgType::UInt16:
            FUZZ_CHECK(value.is_number() && wholeWithin(value, 0, 65535), "%s.%s = %s", name.c_str(),
                       arg.name.c_str(), value.dump().c_str());
            (void)value.get<std::uint16_t>();
            break;
        case ArgType::Object:
            FUZZ_CHECK(value.is_object(), "%s.%s", name.c_str(), arg.name.c_str());
            break;
        case ArgType::TextObject:
            FUZZ_CHECK(value.is_object(), "%s.%s", name.c_str(), arg.name.c_str());
            for (const auto& item : value.items()) {
                FUZZ_CHECK(item.value().is_string(), "%s.%s.%s", name.c_str(), arg.name.c_str(),
                           item.key().c_str());
            }
            break;
        }
    }
    return 0;
}
