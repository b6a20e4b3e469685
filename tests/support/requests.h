// Requests of the ledger as the view tests write them: the ticket number is "T" and the id, the
// project and description name the id, and the time lies on one day unless told otherwise.
#pragma once

#include "ledger/records.h"

#include <string>
#include <utility>
#include <vector>

namespace chronar::test {

inline Request request(std::string id, std::string status, double held,
                       std::vector<DayWeight> days = {{"2026-12-15", 1}}) {
    Request r;
    r.id = id;
    r.tno = "T" + id;
    r.project = "Projekt " + id;
    r.desc = "Popis " + id;
    r.status = std::move(status);
    r.held = held;
    r.days = std::move(days);
    return r;
}

} // namespace chronar::test
