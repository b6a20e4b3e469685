// Requests of the ledger as the tests write them. By default the ticket number is "T" and the id,
// the project and description name the id, and the time lies on one day; a test changes what it
// looks at:  Request r = test::request("a", "active", 60).tno("T1").named("Web", "Opravy").on(day);
#pragma once

#include "ledger/records.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace chronar::test {

inline constexpr const char* kRequestDay = "2026-12-15";

class RequestBuilder {
public:
    RequestBuilder(std::string id, std::string status, double held, std::vector<DayWeight> days) {
        r_.tno = "T" + id;
        r_.project = "Projekt " + id;
        r_.desc = "Popis " + id;
        r_.id = std::move(id);
        r_.status = std::move(status);
        r_.held = held;
        r_.days = std::move(days);
    }

    RequestBuilder& tno(std::string tno) {
        r_.tno = std::move(tno);
        return *this;
    }
    RequestBuilder& project(std::string project) {
        r_.project = std::move(project);
        return *this;
    }
    RequestBuilder& desc(std::string desc) {
        r_.desc = std::move(desc);
        return *this;
    }
    RequestBuilder& named(std::string project, std::string desc) {
        return this->project(std::move(project)).desc(std::move(desc));
    }
    RequestBuilder& task(std::optional<std::string> task) {
        r_.task = std::move(task);
        return *this;
    }
    RequestBuilder& days(std::vector<DayWeight> days) {
        r_.days = std::move(days);
        return *this;
    }
    // All of the time on one day.
    RequestBuilder& on(std::string day) { return days({{std::move(day), 1}}); }

    operator Request() const& { return r_; }
    operator Request() && { return std::move(r_); }

private:
    Request r_;
};

inline RequestBuilder request(std::string id, std::string status, double held,
                              std::vector<DayWeight> days = {{kRequestDay, 1}}) {
    return {std::move(id), std::move(status), held, std::move(days)};
}

} // namespace chronar::test
