/*
 * Builds, compares and searches the ledger's records and makes request ids. The conversion
 * functions copy the identifying texts between requests, history entries and items, and start a
 * new request with all its day weight on today. nonFiniteNumber walks the numeric fields of a
 * state and stops at the first one that is not finite. New ids come from random bytes, or from two
 * clock readings when no random bytes can be had.
 */
#include "ledger/records.h"

#include "ledger/clock.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#if defined(__linux__)
#include <sys/random.h>
#elif defined(__APPLE__)
#include <stdlib.h>
#endif

namespace chronar {

std::optional<std::string> nonFiniteNumber(const LedgerState& state) {
    const auto at = [](const char* list, std::size_t i, const char* field) {
        return std::string(list) + "[" + std::to_string(i) + "]." + field;
    };
    // Requests are checked first, then the history, the live idle time and the day totals, so a
    // state with several bad numbers reports the earliest in that order. A bad day weight in the
    // third request reads "requests[2].days." followed by its date.
    for (std::size_t i = 0; i < state.requests.size(); ++i) {
        const Request& r = state.requests[i];
        if (!std::isfinite(r.held)) {
            return at("requests", i, "held");
        }
        if (!std::isfinite(r.logged)) {
            return at("requests", i, "logged");
        }
        for (const DayWeight& d : r.days) {
            if (!std::isfinite(d.weight)) {
                return at("requests", i, "days.") + d.date;
            }
        }
    }
    std::size_t i = 0;
    for (const HistoryEntry& e : state.history) {
        if (!std::isfinite(e.logged)) {
            return at("history", i, "logged");
        }
        ++i;
    }
    if (!std::isfinite(state.idleLive)) {
        return std::string("idleLive");
    }
    for (const auto& [list, totals] :
         {std::pair{"idleDays", &state.idleDays}, std::pair{"awayDays", &state.awayDays}}) {
        for (const auto& [date, seconds] : *totals) {
            if (!std::isfinite(seconds)) {
                return std::string(list) + "." + date;
            }
        }
    }
    return std::nullopt;
}

std::size_t activeCount(const std::vector<Request>& requests) {
    return static_cast<std::size_t>(std::count_if(requests.begin(), requests.end(), isActive));
}

bool sameButTimes(const LedgerState& a, const LedgerState& b) {
    // The history check returns at once when both states share one list, which keeps the
    // comparison cheap for a long history. A history entry's logged seconds do count as a
    // difference here, unlike those of a request.
    if (a.requests.size() != b.requests.size() || a.paused != b.paused || a.snoozeUntil != b.snoozeUntil ||
        a.away != b.away || !(a.history == b.history)) {
        return false;
    }
    // Requests are paired by position, so the same requests in another order count as different.
    // The size check above keeps the index valid for both lists.
    for (std::size_t i = 0; i < a.requests.size(); ++i) {
        const Request& x = a.requests[i];
        const Request& y = b.requests[i];
        if (x.id != y.id || x.status != y.status || x.tno != y.tno || x.project != y.project ||
            x.desc != y.desc || x.task != y.task) {
            return false;
        }
    }
    return true;
}

// The result points into the caller's vector, so it must not be used after that vector is changed
// or destroyed. An id that is not found gives null.
const Request* findRequest(const std::vector<Request>& requests, std::string_view id) {
    for (const Request& r : requests) {
        if (r.id == id)
            return &r;
    }
    return nullptr;
}

Request requestFromHistory(const HistoryEntry& entry, std::string id, std::string_view today) {
    Request r;
    r.id = std::move(id);
    r.tno = entry.tno;
    r.project = entry.project;
    r.desc = entry.desc;
    // Only the logged total is carried over; collecting starts again from zero held seconds.
    r.held = 0;
    r.logged = entry.logged;
    r.days = {DayWeight{std::string(today), 1}};
    r.status = kStatusActive;
    return r;
}

Request requestFromItem(const RequestItem& item, std::string id, std::string_view today) {
    Request r;
    r.id = std::move(id);
    r.tno = item.tno;
    r.project = item.project;
    r.desc = item.desc;
    r.days = {DayWeight{std::string(today), 1}};
    r.status = kStatusActive;
    return r;
}

// Held seconds have no place in a history entry, so what the request still holds is not recorded
// here.
HistoryEntry historyEntryFor(const Request& request, std::string_view date) {
    HistoryEntry e;
    e.tno = request.tno;
    e.project = request.project;
    e.desc = request.desc;
    e.logged = request.logged;
    e.completedDate = date;
    return e;
}

namespace {

bool fillRandom(std::array<unsigned char, 16>& bytes) {
#if defined(__linux__)
    std::size_t got = 0;
    // getrandom may deliver fewer bytes than asked for, so the loop continues behind those already
    // filled.
    while (got < bytes.size()) {
        const ssize_t n = getrandom(bytes.data() + got, bytes.size() - got, 0);
        if (n <= 0)
            return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
#elif defined(__APPLE__)
    arc4random_buf(bytes.data(), bytes.size());
    return true;
#else
    (void)bytes;
    return false;
#endif
}

std::string base36(std::int64_t value) {
    if (value <= 0)
        return "0";
    std::string out;
    auto v = static_cast<std::uint64_t>(value);
    // The lowest digit comes out first, hence the reversal below: 71 gives "z" (71 % 36 = 35),
    // then "1", and ends as "1z".
    while (v > 0) {
        out.push_back("0123456789abcdefghijklmnopqrstuvwxyz"[v % 36]);
        v /= 36;
    }
    std::reverse(out.begin(), out.end());
    return out;
}

} // namespace

std::string fallbackRequestId() {
    std::string id = "r";
    id += base36(nowMs());
    id += std::to_string(msSinceStart());
    return id;
}

std::string newRequestId() {
    std::array<unsigned char, 16> b{};
    if (!fillRandom(b))
        return fallbackRequestId();
    // Fixed bits replace some of the random ones: a byte 6 of 0xab becomes 0x4b, and a byte 8 of
    // 0xff becomes 0xbf.
    b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40); // version 4
    b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80); // RFC 4122 variant
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(36);
    // Hyphens go before bytes 4, 6, 8 and 10, giving groups of 8, 4, 4, 4 and 12 digits: 32 digits
    // and 4 hyphens fill the 36 reserved characters.
    for (std::size_t i = 0; i < b.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            out.push_back('-');
        out.push_back(kHex[b[i] >> 4]);
        out.push_back(kHex[b[i] & 0x0f]);
    }
    return out;
}

} // namespace chronar
