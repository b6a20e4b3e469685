/*
 * Supplies the lists of assignable work, the lookup of one sub-requirement and the submitting of
 * work logs, either from the server or from built-in samples. The factory at the end makes that
 * choice once, and callers then work through the common Backend interface. On the server route,
 * requests go out through the API client and answers pass through the JSON readers here, which
 * fill gaps with defaults. The stub route builds the same types without any network call.
 */
#include "server/backend.h"

#include "core/json.h"
#include "core/text.h"
#include "ledger/format.h"
#include "ledger/ledger_json.h"
#include "server/http.h"
#include "shell/form_encoding.h"

#include <QtGlobal>

#include <limits>

namespace chronar {

namespace {} // namespace

// Damaged input shortens the result instead of failing: a value that is no object gives two empty
// lists, a missing or non-array list stays empty while the other is still read, and entries that
// are not objects are skipped.
AssignableLists assignableFromJson(const Json& value) {
    AssignableLists lists;
    if (!value.is_object()) {
        return lists;
    }
    if (auto it = value.find("helpdesk"); it != value.end() && it->is_array()) {
        for (const auto& item : *it) {
            if (!item.is_object()) {
                continue;
            }
            // The values are matched to the struct's fields by position, so their order here must
            // follow the declaration; several neighbours are text, and a swap would still compile.
            lists.helpdesk.push_back({textOr(item, "tno"), textOr(item, "project"), textOr(item, "desc"),
                                      textOr(item, "priority", "none"), boolOr(item, "resolved")});
        }
    }
    if (auto it = value.find("plan"); it != value.end() && it->is_array()) {
        for (const auto& item : *it) {
            if (!item.is_object()) {
                continue;
            }
            // The estimate is read with textField and stays optional, so toJson can leave the key
            // out again when there was none.
            lists.plan.push_back({textOr(item, "tno"), textOr(item, "project"), textOr(item, "desc"),
                                  textOr(item, "date"), textField(item, "est"), boolOr(item, "resolved")});
        }
    }
    return lists;
}

SubRequirement subRequirementFromJson(const Json& value) {
    SubRequirement r;
    r.tno = textOr(value, "tno");
    // An id that can't be read becomes 0, so 0 can't be told apart from a real id of that value.
    r.subRequirementId = integerField(value, "subRequirementId").value_or(0);
    r.requirementId = integerField(value, "requirementId").value_or(0);
    r.requirementName = textOr(value, "requirementName");
    r.projectName = textOr(value, "projectName");
    r.subRequirementName = textOr(value, "subRequirementName");
    r.resolved = boolOr(value, "resolved");
    r.priority = textOr(value, "priority", "none");
    return r;
}

Json toJson(const AssignableLists& lists) {
    Json helpdesk = Json::array();
    for (const auto& item : lists.helpdesk) {
        Json j = {
            {"tno", item.tno}, {"project", item.project}, {"desc", item.desc}, {"priority", item.priority}};
        // The key is written only when true, so whoever reads this JSON must take a missing
        // "resolved" as false. The writer for SubRequirement below always includes it.
        if (item.resolved) {
            j["resolved"] = true;
        }
        helpdesk.push_back(std::move(j));
    }
    Json plan = Json::array();
    for (const auto& item : lists.plan) {
        Json j = {{"tno", item.tno}, {"project", item.project}, {"desc", item.desc}, {"date", item.date}};
        if (item.est) {
            j["est"] = *item.est;
        }
        if (item.resolved) {
            j["resolved"] = true;
        }
        plan.push_back(std::move(j));
    }
    return Json{{"helpdesk", std::move(helpdesk)}, {"plan", std::move(plan)}};
}

Json toJson(const SubRequirement& r) {
    return Json{{"tno", r.tno},
                {"subRequirementId", r.subRequirementId},
                {"requirementId", r.requirementId},
                {"requirementName", r.requirementName},
                {"projectName", r.projectName},
                {"subRequirementName", r.subRequirementName},
                {"resolved", r.resolved},
                {"priority", r.priority}};
}

Json workLogBody(const std::vector<WorkLogEntry>& entries) {
    Json list = Json::array();
    for (const auto& entry : entries) {
        Json item = {{"tno", entry.tno}, {"perDay", toJson(entry.perDay)}};
        // A note of nothing but white space is left out, not sent as an empty string; other notes
        // go out without their outer white space.
        if (const std::string note = trimmed(entry.note); !note.empty()) {
            item["note"] = note;
        }
        list.push_back(std::move(item));
    }
    return Json{{"entries", std::move(list)}};
}

// ---------------------------------------------------------------------------------------------
// Server backend

QCoro::Task<void> ServerBackend::submit(std::vector<WorkLogEntry> entries) {
    // With nothing to log, no request is made, and so no sign-in is started either.
    if (entries.empty()) {
        co_return;
    }
    ApiOptions options;
    options.method = "POST";
    options.body = workLogBody(entries);
    // The answer's content is ignored: returning without an exception is the sign of success, and
    // failures from the API client pass on to the caller.
    co_await api_.request("/api/v1/worklogs", std::move(options));
}

QCoro::Task<AssignableLists> ServerBackend::fetchAssignable() {
    const auto body = co_await api_.request("/api/v1/assignable");
    // An answer without a body (204) is turned into JSON null, which assignableFromJson reads as
    // two empty lists.
    co_return assignableFromJson(body.value_or(Json(nullptr)));
}

QCoro::Task<SubRequirement> ServerBackend::lookupSubRequirement(std::string tno) {
    return lookup(std::move(tno), ApiOptions{});
}

QCoro::Task<SubRequirement> ServerBackend::lookupSubRequirementSilently(std::string tno) {
    ApiOptions options;
    // With this set, a missing token ends the lookup with AuthError instead of opening the
    // browser, so a background lookup can't interrupt the user.
    options.silentSignIn = true;
    return lookup(std::move(tno), std::move(options));
}

QCoro::Task<SubRequirement> ServerBackend::lookup(std::string tno, ApiOptions options) {
    const auto body =
        co_await api_.request("/api/v1/subrequirements/" + encodeUriComponent(tno), std::move(options));
    co_return subRequirementFromJson(body.value_or(Json(nullptr)));
}

// ---------------------------------------------------------------------------------------------
// Stub backend

AssignableLists stubAssignable(std::string_view today) {
    // Plan dates are offsets from the given day, running from two days before it to three days
    // after, so the samples hold past, current and coming work whenever the program runs.
    auto day = [&](int offset) { return shiftDateKey(today, offset); };
    AssignableLists lists;
    lists.helpdesk = {
        {"T124720", "Rezervační portál", "Chyba při storno rezervace s voucherem", "critical", false},
        {"T124731", "Web B2C", "Platební brána vrací chybu 502 při platbě kartou", "critical", false},
        {"T124742", "Fakturace", "Špatná sazba DPH u příplatků", "high", true},
        {"T124758", "CRM", "Duplicitní kontakty po importu z e-shopu", "high", false},
        {"T124766", "Skladové hospodářství", "Nesedí stav zásob po inventuře", "medium", false},
        {"T124781", "Reporting", "Export přehledu do XLSX ořezává diakritiku", "low", true},
        {"T124795", "Web B2C", "Překlep v patičce objednávky", "none", false},
    };
    lists.plan = {
        {"T124601", "CRM", "Napojení kampaní na newsletter", day(-2), "5h", true},
        {"T124615", "Rezervační portál", "Hromadná změna stavu rezervací", day(-1), "3h", false},
        {"T124622", "Skladové hospodářství", "Čtečky čárových kódů na příjmu", day(-1), "4h", true},
        {"T124630", "Fakturace", "Export faktur do ISDOC 6.0", day(0), "4h", false},
        {"T124633", "Reporting", "Měsíční přehled marží po střediscích", day(0), "2h", true},
        {"T124638", "Web B2C", "Nový formulář pro firemní zákazníky", day(0), "3h", false},
        {"T124645", "Rezervační portál", "Kalendář obsazenosti pro partnery", day(1), "6h", false},
        {"T124651", "CRM", "Segmentace zákazníků podle obratu", day(1), "2h", false},
        {"T124657", "Fakturace", "Upomínky po splatnosti e-mailem", day(2), "3h", false},
        {"T124662", "Skladové hospodářství", "Rezervace zboží pro velkoodběratele", day(2), "5h", false},
        {"T124670", "Reporting", "Dashboard prodejů po střediscích", day(3), "6h", false},
    };
    return lists;
}

SubRequirement stubSubRequirement(const std::string& tno) {
    std::size_t i = 0;
    // One leading T of either case is skipped, then digits are read up to the first other
    // character: "T124720" gives 124720, "T12x4" gives 12 and "abc" gives 0.
    if (i < tno.size() && (tno[i] == 'T' || tno[i] == 't')) {
        ++i;
    }
    std::int64_t number = 0;
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    for (; i < tno.size() && tno[i] >= '0' && tno[i] <= '9'; ++i) {
        const int digit = tno[i] - '0';
        // The limit is tested before multiplying, because signed overflow is undefined. With
        // 922337203685477580 read so far, a digit 7 still fits and gives exactly kMax, while an 8
        // is clamped to kMax. Once clamped, further digits leave it there.
        number = number > (kMax - digit) / 10 ? kMax : number * 10 + digit;
    }
    SubRequirement r;
    r.tno = tno;
    r.subRequirementId = number;
    r.requirementId = 0;
    r.requirementName = "Ukázkový požadavek";
    r.projectName = "Ukázkový projekt";
    r.subRequirementName = "Ukázkový úkol";
    r.resolved = false;
    r.priority = "none";
    return r;
}

QCoro::Task<void> StubBackend::submit(std::vector<WorkLogEntry> entries) {
    Json list = Json::array();
    for (const auto& entry : entries) {
        list.push_back(toJson(entry));
    }
    // The JSON is passed as an argument to a fixed format, so percent signs in a note are printed
    // as they are. The temporary string lives until the call has returned.
    qInfo("[stub submit] %s", dumpJson(list).c_str());
    co_return;
}

QCoro::Task<AssignableLists> StubBackend::fetchAssignable() {
    // The day is taken anew for each fetch, so the sample dates move on when the program runs past
    // midnight.
    co_return stubAssignable(todayKey());
}

QCoro::Task<SubRequirement> StubBackend::lookupSubRequirement(std::string tno) {
    co_return stubSubRequirement(tno);
}

std::shared_ptr<Backend> makeBackend(const Config& config, std::shared_ptr<SignInService> signIn) {
    // An address made only of slashes counts as none and selects the stub, which has no use for
    // the sign-in service.
    if (trimTrailingSlashes(config.apiBaseUrl).empty()) {
        return std::make_shared<StubBackend>();
    }
    // The configured address only decides which backend is made; the requests themselves take
    // theirs from the sign-in service, so both must come from the same configuration.
    return std::make_shared<ServerBackend>(std::move(signIn));
}

} // namespace chronar
