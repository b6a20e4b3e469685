/*
 * Converts the ledger records to JSON and back, and checks stored states. Writing has two paths
 * that must agree on keys and their order: the toJson functions build a tree, which dumpJson can
 * turn into text, while toJsonText writes the whole state directly; both texts share appendNumber
 * and appendString. Reading goes from parseLedgerState through ledgerStateFromJson to the record
 * readers and replaces what it cannot use with defaults. ledgerStateProblem is the strict
 * counterpart: it changes nothing and names the first mismatch. The readers do not call it, so a
 * caller that must tell a damaged state from an empty one has to ask it first.
 */
#include "ledger/ledger_json.h"

#include "core/json.h"
#include "core/text.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace chronar {

// ---- writing ----

ordered_json toJson(const DayWeight& day) {
    ordered_json j = ordered_json::object();
    j["date"] = day.date;
    j["weight"] = day.weight;
    return j;
}

ordered_json toJson(const std::vector<DayWeight>& days) {
    // Starting from array() makes an empty list [] and not null, which the checker would refuse as
    // "not a list".
    ordered_json j = ordered_json::array();
    for (const DayWeight& d : days)
        j.push_back(toJson(d));
    return j;
}

ordered_json toJson(const Request& request) {
    ordered_json j = ordered_json::object();
    j["id"] = request.id;
    j["tno"] = request.tno;
    j["project"] = request.project;
    j["desc"] = request.desc;
    j["held"] = request.held;
    j["logged"] = request.logged;
    j["days"] = toJson(request.days);
    j["status"] = request.status;
    // An unset task leaves its key out altogether, unlike snoozeUntil below, which is written as
    // null. appendRequest follows the same rule.
    if (request.task)
        j["task"] = *request.task;
    return j;
}

ordered_json toJson(const HistoryEntry& entry) {
    ordered_json j = ordered_json::object();
    j["tno"] = entry.tno;
    j["project"] = entry.project;
    j["desc"] = entry.desc;
    j["logged"] = entry.logged;
    j["completedDate"] = entry.completedDate;
    if (entry.task)
        j["task"] = *entry.task;
    return j;
}

ordered_json toJson(const DayTotals& totals) {
    // An empty map has to come out as {}; a default-constructed value would be null, and
    // dayTotalsProblem refuses that.
    ordered_json j = ordered_json::object();
    for (const auto& [date, seconds] : totals)
        j[date] = seconds;
    return j;
}

ordered_json toJson(const LedgerState& state) {
    ordered_json j = ordered_json::object();
    ordered_json requests = ordered_json::array();
    for (const Request& r : state.requests)
        requests.push_back(toJson(r));
    ordered_json history = ordered_json::array();
    for (const HistoryEntry& e : state.history)
        history.push_back(toJson(e));
    j["requests"] = std::move(requests);
    j["history"] = std::move(history);
    j["paused"] = state.paused;
    // Both arms are wrapped in ordered_json because an integer and nullptr have no common type for
    // the conditional.
    j["snoozeUntil"] = state.snoozeUntil ? ordered_json(*state.snoozeUntil) : ordered_json(nullptr);
    j["idleDays"] = toJson(state.idleDays);
    j["idleLive"] = state.idleLive;
    j["away"] = state.away;
    j["awayDays"] = toJson(state.awayDays);
    return j;
}

ordered_json toJson(const CommitResult& result) {
    ordered_json j = ordered_json::object();
    j["logged"] = result.logged;
    j["discarded"] = result.discarded;
    j["perDay"] = toJson(result.perDay);
    return j;
}

ordered_json toJson(const WorkLogEntry& entry) {
    ordered_json j = ordered_json::object();
    j["tno"] = entry.tno;
    j["perDay"] = toJson(entry.perDay);
    j["total"] = entry.total;
    j["note"] = entry.note;
    return j;
}

namespace {

// Shortest round-trip digits, laid out by the ECMAScript Number-to-String rules.
void appendNumber(std::string& out, double value) {
    // JSON has no notation for NaN or infinity.
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    if (value == 0) {
        out.push_back('0'); // -0 too, as a browser writes it
        return;
    }
    char sci[40];
    // Without a precision to_chars gives the fewest digits that read back as the same double. The
    // scientific layout has one digit before the point and an exponent in every case, which makes
    // it easy to take apart: 1234.5 comes as 1.2345e+03. The longest such text is 24 characters,
    // so the buffer suffices.
    const auto res = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific);
    const char* p = sci;
    // The sign goes out first; everything after this works on the magnitude.
    if (*p == '-') {
        out.push_back('-');
        ++p;
    }
    // A double needs at most 17 significant digits, so they fit with the point left out.
    char digits[24];
    int k = 0;
    for (; p < res.ptr && *p != 'e'; ++p) {
        if (*p != '.')
            digits[k++] = *p;
    }
    int exp10 = 0;
    ++p; // 'e'
    // from_chars accepts a minus sign but not a plus, so the plus has to be skipped or the
    // exponent would stay 0.
    if (p < res.ptr && *p == '+')
        ++p;
    std::from_chars(p, res.ptr, exp10);
    // n is where the decimal point falls within the digits: 1234.5 has the digits 12345, k = 5 and
    // exp10 = 3, so n = 4.
    const int n = exp10 + 1; // value = 0.digits × 10^n
    const std::string_view d(digits, static_cast<std::size_t>(k));

    // A whole number of up to 21 places is padded with zeros: 3600 has the digits 36, k = 2 and n
    // = 4, so two zeros follow. 1e20 has n = 21 and is still written out; 1e21 has n = 22 and
    // takes the exponent form.
    if (k <= n && n <= 21) {
        out += d;
        out.append(static_cast<std::size_t>(n - k), '0');
    } else if (0 < n && n <= 21) {
        // Here k > n, as the branch above took the other case, so there is at least one digit
        // after the point: 12345 with n = 4 gives 1234.5.
        out += d.substr(0, static_cast<std::size_t>(n));
        out.push_back('.');
        out += d.substr(static_cast<std::size_t>(n));
    } else if (-6 < n && n <= 0) {
        // 0.00025 has the digits 25 and n = -3, so three zeros go between the point and the
        // digits. The smallest power of ten written this way is 1e-6, with n = -5.
        out += "0.";
        out.append(static_cast<std::size_t>(-n), '0');
        out += d;
    } else {
        // One digit stands before the point, and the point is left out when no digit follows: 1e21
        // gives 1e+21, while 1.5e-7 has n = -6 and gives 1.5e-7.
        out.push_back(d[0]);
        if (k > 1) {
            out.push_back('.');
            out += d.substr(1);
        }
        out.push_back('e');
        out.push_back(n - 1 < 0 ? '-' : '+');
        char e[8];
        // The sign is already written, so only the size of the exponent follows, without the
        // leading zero that to_chars puts into 1e-07.
        const auto er = std::to_chars(e, e + sizeof e, n - 1 < 0 ? 1 - n : n - 1);
        out.append(e, er.ptr);
    }
}

// Whether a byte is written as it stands: printable ASCII other than the quote and the backslash.
constexpr bool plain(unsigned char c) {
    // The byte must arrive unsigned: as a signed char, the bytes of multi-byte characters would be
    // negative. 0x7f counts as plain, since JSON requires escapes only below 0x20.
    return c >= 0x20 && c < 0x80 && c != '"' && c != '\\';
}

void appendString(std::string& out, std::string_view s) {
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('"');
    // The loop header does not advance i; each branch moves it past what it wrote, by at least one
    // byte.
    for (std::size_t i = 0; i < s.size();) {
        // Runs of plain characters (nearly all of a ledger's text) go over in one copy.
        std::size_t run = i;
        while (run < s.size() && plain(static_cast<unsigned char>(s[run]))) {
            ++run;
        }
        if (run > i) {
            out.append(s, i, run - i);
            i = run;
            // Back to the loop test, because the run may have reached the end of the text and s[i]
            // would then lie outside it.
            continue;
        }
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                out += "\\u00";
                out.push_back(kHex[c >> 4]);
                out.push_back(kHex[c & 0x0f]);
            }
            ++i;
            continue;
        }
        const std::size_t len = utf8SequenceLength(s, i);
        // Only one byte is given up before trying again at the next, so a broken sequence costs
        // one replacement character per bad byte and the valid text after it survives.
        if (len == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(s, i, len);
            i += len;
        }
    }
    out.push_back('"');
}

// Writes any JSON value by recursion, one call level per level of nesting. Objects keep the order
// in which their keys were inserted.
void appendValue(std::string& out, const ordered_json& v) {
    switch (v.type()) {
    case ordered_json::value_t::object: {
        out.push_back('{');
        bool first = true;
        for (const auto& [key, item] : v.items()) {
            if (!first)
                out.push_back(',');
            first = false;
            appendString(out, key);
            out.push_back(':');
            appendValue(out, item);
        }
        out.push_back('}');
        break;
    }
    case ordered_json::value_t::array: {
        out.push_back('[');
        bool first = true;
        for (const auto& item : v) {
            if (!first)
                out.push_back(',');
            first = false;
            appendValue(out, item);
        }
        out.push_back(']');
        break;
    }
    case ordered_json::value_t::string:
        appendString(out, v.get_ref<const std::string&>());
        break;
    case ordered_json::value_t::boolean:
        out += v.get<bool>() ? "true" : "false";
        break;
    // Integers are printed from their 64-bit value without passing through a double, so those
    // above 2^53 keep all their digits. Unsigned ones have their own case because they can exceed
    // the signed range.
    case ordered_json::value_t::number_integer:
        out += std::to_string(v.get<std::int64_t>());
        break;
    case ordered_json::value_t::number_unsigned:
        out += std::to_string(v.get<std::uint64_t>());
        break;
    case ordered_json::value_t::number_float:
        appendNumber(out, v.get<double>());
        break;
    default: // null, and the binary and discarded kinds that never reach a stored document
        out += "null";
        break;
    }
}

// The stored state is written straight from the records, without building a JSON tree first;
// the order of keys matches the toJson functions above.
void appendKey(std::string& out, const char* key, bool first = false) {
    // The key is copied without escaping, so it must be a literal that needs none; text that comes
    // from data goes through appendString. `first` suppresses the comma for the opening member of
    // an object.
    if (!first)
        out.push_back(',');
    out.push_back('"');
    out += key;
    out += "\":";
}

void appendDays(std::string& out, const std::vector<DayWeight>& days) {
    out.push_back('[');
    for (std::size_t i = 0; i < days.size(); ++i) {
        if (i > 0)
            out.push_back(',');
        out.push_back('{');
        appendKey(out, "date", true);
        appendString(out, days[i].date);
        appendKey(out, "weight");
        appendNumber(out, days[i].weight);
        out.push_back('}');
    }
    out.push_back(']');
}

// The direct counterpart of toJson(Request). A new field has to be added in both, and in
// requestFromJson and requestProblem, or the two written forms and the reading drift apart.
void appendRequest(std::string& out, const Request& r) {
    out.push_back('{');
    appendKey(out, "id", true);
    appendString(out, r.id);
    appendKey(out, "tno");
    appendString(out, r.tno);
    appendKey(out, "project");
    appendString(out, r.project);
    appendKey(out, "desc");
    appendString(out, r.desc);
    appendKey(out, "held");
    appendNumber(out, r.held);
    appendKey(out, "logged");
    appendNumber(out, r.logged);
    appendKey(out, "days");
    appendDays(out, r.days);
    appendKey(out, "status");
    appendString(out, r.status);
    if (r.task) {
        appendKey(out, "task");
        appendString(out, *r.task);
    }
    out.push_back('}');
}

// Paired with toJson(HistoryEntry), historyEntryFromJson and historyEntryProblem in the same way.
void appendHistoryEntry(std::string& out, const HistoryEntry& e) {
    out.push_back('{');
    appendKey(out, "tno", true);
    appendString(out, e.tno);
    appendKey(out, "project");
    appendString(out, e.project);
    appendKey(out, "desc");
    appendString(out, e.desc);
    appendKey(out, "logged");
    appendNumber(out, e.logged);
    appendKey(out, "completedDate");
    appendString(out, e.completedDate);
    if (e.task) {
        appendKey(out, "task");
        appendString(out, *e.task);
    }
    out.push_back('}');
}

void appendDayTotals(std::string& out, const DayTotals& totals) {
    out.push_back('{');
    bool first = true;
    for (const auto& [date, seconds] : totals) {
        if (!first)
            out.push_back(',');
        first = false;
        // The dates are data, not literals, so they are escaped here and the comma is handled by
        // hand instead of by appendKey.
        appendString(out, date);
        out.push_back(':');
        appendNumber(out, seconds);
    }
    out.push_back('}');
}

// Works for anything a range-for can walk, so the requests and the HistoryList share it. `append`
// writes one item and leaves the commas to this loop.
template <typename List, typename Append> void appendList(std::string& out, const List& list, Append append) {
    out.push_back('[');
    bool first = true;
    for (const auto& item : list) {
        if (!first)
            out.push_back(',');
        first = false;
        append(out, item);
    }
    out.push_back(']');
}

} // namespace

std::string formatJsonNumber(double value) {
    std::string out;
    appendNumber(out, value);
    return out;
}

// The library's own dump() would by default throw on invalid UTF-8 and write 3600.0 for a whole
// double; the append functions do neither.
std::string dumpJson(const ordered_json& value) {
    std::string out;
    appendValue(out, value);
    return out;
}

std::string toJsonText(const LedgerState& state) {
    std::string out;
    // Only an estimate that saves repeated growth while appending; a longer text still fits, as
    // the string grows on demand.
    out.reserve(256 + 400 * state.requests.size() + 128 * state.history.size());
    out.push_back('{');
    appendKey(out, "requests", true);
    appendList(out, state.requests, appendRequest);
    appendKey(out, "history");
    appendList(out, state.history, appendHistoryEntry);
    appendKey(out, "paused");
    out += state.paused ? "true" : "false";
    appendKey(out, "snoozeUntil");
    // The time is an integer, so it is written digit for digit and not through appendNumber. The
    // key is written even when no snooze is set.
    out += state.snoozeUntil ? std::to_string(*state.snoozeUntil) : std::string("null");
    appendKey(out, "idleDays");
    appendDayTotals(out, state.idleDays);
    appendKey(out, "idleLive");
    appendNumber(out, state.idleLive);
    appendKey(out, "away");
    out += state.away ? "true" : "false";
    appendKey(out, "awayDays");
    appendDayTotals(out, state.awayDays);
    out.push_back('}');
    return out;
}

// ---- reading ----

namespace {

// Reads a point in time from any JSON number, or gives none. A stored null is no number, so it
// reads as no snooze.
std::optional<std::int64_t> readEpochMs(const ordered_json& obj, const char* key) {
    const ordered_json* v = jsonMember(obj, key);
    if (!v || !v->is_number())
        return std::nullopt;
    // is_number_integer() is also true for unsigned values, and the parser stores non-negative
    // integers as unsigned; the second test leaves the negative ones and those built from signed
    // integers.
    if (v->is_number_integer() && !v->is_number_unsigned())
        return v->get<std::int64_t>();
    if (v->is_number_unsigned()) {
        const auto u = v->get<std::uint64_t>();
        // Past the signed maximum the cast would not keep the value, so such a time is dropped.
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    const double d = v->get<double>();
    // Within ±2^62: a point in time, and safely convertible.
    if (!std::isfinite(d) || std::fabs(d) > 4.6e18)
        return std::nullopt;
    // A fractional time goes to the nearest millisecond, halves away from zero.
    return static_cast<std::int64_t>(std::llround(d));
}

} // namespace

std::vector<DayWeight> dayWeightsFromJson(const ordered_json& value) {
    std::vector<DayWeight> days;
    if (!value.is_array())
        return days;
    days.reserve(value.size());
    for (const ordered_json& item : value) {
        // A bad element is skipped and the rest is still read. The order is kept, and a date that
        // occurs twice stays twice.
        if (!item.is_object())
            continue;
        const ordered_json* date = jsonMember(item, "date");
        if (!date || !date->is_string())
            continue;
        days.push_back(DayWeight{date->get<std::string>(), numberOr(item, "weight", 1)});
    }
    return days;
}

DayTotals dayTotalsFromJson(const ordered_json& value) {
    DayTotals totals;
    if (!value.is_object())
        return totals;
    for (const auto& [key, seconds] : value.items()) {
        // An entry without a number is dropped, not counted as 0, so its day does not appear in
        // the totals at all.
        if (seconds.is_number())
            totals[key] = seconds.get<double>();
    }
    return totals;
}

std::optional<Request> requestFromJson(const ordered_json& value) {
    // Only a non-object is refused; an empty object still gives a request made of defaults.
    if (!value.is_object())
        return std::nullopt;
    Request r;
    r.id = textOr(value, "id");
    r.tno = textOr(value, "tno");
    r.project = textOr(value, "project");
    r.desc = textOr(value, "desc");
    r.held = numberOr(value, "held", 0);
    r.logged = numberOr(value, "logged", 0);
    if (const ordered_json* days = jsonMember(value, "days"))
        r.days = dayWeightsFromJson(*days);
    // Any text is taken as the status, without comparing it to the known ones; the default applies
    // when the field gives no text.
    r.status = textOr(value, "status", std::string(kStatusPaused));
    r.task = textField(value, "task");
    return r;
}

std::optional<HistoryEntry> historyEntryFromJson(const ordered_json& value) {
    if (!value.is_object())
        return std::nullopt;
    HistoryEntry e;
    e.tno = textOr(value, "tno");
    e.project = textOr(value, "project");
    e.desc = textOr(value, "desc");
    e.logged = numberOr(value, "logged", 0);
    e.completedDate = textOr(value, "completedDate");
    e.task = textField(value, "task");
    return e;
}

// The function is noexcept, so an exception leaving it would end the program. Everything that can
// throw, allocation included, stays inside the try, and a failure halfway discards the partly
// filled state.
LedgerState ledgerStateFromJson(const ordered_json& value) noexcept {
    try {
        LedgerState state;
        if (!value.is_object())
            return state;
        if (const ordered_json* list = jsonMember(value, "requests"); list && list->is_array()) {
            state.requests.reserve(list->size());
            for (const ordered_json& item : *list) {
                if (auto r = requestFromJson(item))
                    state.requests.push_back(std::move(*r));
            }
        }
        if (const ordered_json* list = jsonMember(value, "history"); list && list->is_array()) {
            // The entries are gathered in a plain vector and handed over once as a whole. Without
            // a history array the state keeps its initial list.
            std::vector<HistoryEntry> history;
            history.reserve(list->size());
            for (const ordered_json& item : *list) {
                if (auto e = historyEntryFromJson(item))
                    history.push_back(std::move(*e));
            }
            state.history = HistoryList(std::move(history));
        }
        state.paused = boolOr(value, "paused");
        state.snoozeUntil = readEpochMs(value, "snoozeUntil");
        if (const ordered_json* days = jsonMember(value, "idleDays"))
            state.idleDays = dayTotalsFromJson(*days);
        state.idleLive = numberOr(value, "idleLive", 0);
        state.away = boolOr(value, "away");
        if (const ordered_json* days = jsonMember(value, "awayDays"))
            state.awayDays = dayTotalsFromJson(*days);
        return state;
    } catch (...) {
        return LedgerState{};
    }
}

// ---- checking a stored state ----

namespace {

enum class Need { Required, Optional };
// List only asks for an array; its elements are checked by listProblem or by the loop over the
// days.
enum class Kind { Text, Number, Boolean, NumberOrNull, List };

// The phrases are worded to follow "is not " in the messages.
const char* kindName(Kind kind) {
    switch (kind) {
    case Kind::Text:
        return "a text";
    case Kind::Number:
        return "a number";
    case Kind::Boolean:
        return "true or false";
    case Kind::NumberOrNull:
        return "a number or null";
    case Kind::List:
        return "a list";
    }
    return "a value";
}

bool isKind(const ordered_json& v, Kind kind) {
    switch (kind) {
    case Kind::Text:
        return v.is_string();
    case Kind::Number:
        return v.is_number();
    case Kind::Boolean:
        return v.is_boolean();
    case Kind::NumberOrNull:
        return v.is_number() || v.is_null();
    case Kind::List:
        return v.is_array();
    }
    return false;
}

// A rule written with two values is a required field; only the optional ones spell out their need.
struct FieldRule {
    const char* key;
    Kind kind;
    Need need = Need::Required;
};

// Checks one object against its rules and reports the first that fails, or nullopt. `where` is the
// path so far: "requests[2]" with the key held gives "requests[2].held is missing". Keys without a
// rule are ignored.
std::optional<std::string> fieldsProblem(const ordered_json& obj, const std::string& where,
                                         std::initializer_list<FieldRule> rules) {
    if (!obj.is_object())
        return where + " is not an object";
    for (const FieldRule& rule : rules) {
        const ordered_json* v = jsonMember(obj, rule.key);
        // An optional field written as null is an absent one (the reader takes it so too); a
        // whole ledger is not thrown away over it.
        if (!v || (v->is_null() && rule.need == Need::Optional)) {
            if (!v && rule.need == Need::Required)
                return where + "." + rule.key + " is missing";
            continue;
        }
        // A required field holding null gets here too and is reported as having the wrong type,
        // not as missing.
        if (!isKind(*v, rule.kind))
            return where + "." + rule.key + " is not " + kindName(rule.kind);
    }
    return std::nullopt;
}

// Checks that the member is an array and runs `check` on each element until one reports a problem.
// The element's path is passed along, such as "history[0]", so the message can say where it is.
template <typename Check>
std::optional<std::string> listProblem(const ordered_json& obj, const char* key, Need need, Check check) {
    const ordered_json* list = jsonMember(obj, key);
    if (!list)
        return need == Need::Required ? std::optional<std::string>(std::string(key) + " is missing")
                                      : std::nullopt;
    // A list written as null fails here even when it is optional; only an absent one is let
    // through.
    if (!list->is_array())
        return std::string(key) + " is not a list";
    for (std::size_t i = 0; i < list->size(); ++i) {
        if (auto problem = check((*list)[i], std::string(key) + "[" + std::to_string(i) + "]"))
            return problem;
    }
    return std::nullopt;
}

std::optional<std::string> requestProblem(const ordered_json& r, const std::string& where) {
    if (auto problem = fieldsProblem(r, where,
                                     {{"id", Kind::Text},
                                      {"tno", Kind::Text},
                                      {"project", Kind::Text},
                                      {"desc", Kind::Text},
                                      {"held", Kind::Number},
                                      {"logged", Kind::Number},
                                      {"days", Kind::List},
                                      {"status", Kind::Text},
                                      {"task", Kind::Text, Need::Optional}}))
        return problem;
    // at() throws on a missing key, and the loop expects an array. The check above has established
    // both, so it has to stay first.
    const ordered_json& days = r.at("days");
    for (std::size_t i = 0; i < days.size(); ++i) {
        // The path grows by one more level, as in "requests[2].days[0].weight is not a number".
        if (auto problem = fieldsProblem(days[i], where + ".days[" + std::to_string(i) + "]",
                                         {{"date", Kind::Text}, {"weight", Kind::Number}}))
            return problem;
    }
    return std::nullopt;
}

std::optional<std::string> historyEntryProblem(const ordered_json& e, const std::string& where) {
    return fieldsProblem(e, where,
                         {{"tno", Kind::Text},
                          {"project", Kind::Text},
                          {"desc", Kind::Text},
                          {"logged", Kind::Number},
                          {"completedDate", Kind::Text},
                          {"task", Kind::Text, Need::Optional}});
}

std::optional<std::string> dayTotalsProblem(const ordered_json& state, const char* key) {
    const ordered_json* totals = jsonMember(state, key);
    if (!totals)
        return std::nullopt; // bookkeeping a load resets anyway
    if (!totals->is_object())
        return std::string(key) + " is not an object";
    // Only the values are checked; a key that is no date passes. A total that was written as null
    // because it was not finite is reported here.
    for (const auto& [date, seconds] : totals->items()) {
        if (!seconds.is_number())
            return std::string(key) + "." + date + " is not a number";
    }
    return std::nullopt;
}

} // namespace

// The lists are checked before the state's own fields, and the first problem ends the search, so a
// state with several faults names just one.
std::optional<std::string> ledgerStateProblem(const ordered_json& value) {
    if (!value.is_object())
        return std::string("the state is not an object");
    if (auto problem = listProblem(value, "requests", Need::Required, requestProblem))
        return problem;
    if (auto problem = listProblem(value, "history", Need::Required, historyEntryProblem))
        return problem;
    if (auto problem = fieldsProblem(value, "state",
                                     {{"paused", Kind::Boolean},
                                      {"snoozeUntil", Kind::NumberOrNull, Need::Optional},
                                      {"idleLive", Kind::Number, Need::Optional},
                                      {"away", Kind::Boolean, Need::Optional}}))
        return problem;
    if (auto problem = dayTotalsProblem(value, "idleDays"))
        return problem;
    return dayTotalsProblem(value, "awayDays");
}

LedgerState parseLedgerState(std::string_view text) noexcept {
    try {
        // With exceptions switched off, malformed text gives a discarded value. That is not an
        // object, so the reader answers with the initial state; the catch is left for failures
        // such as running out of memory.
        const ordered_json value = ordered_json::parse(text.begin(), text.end(), nullptr, false);
        return ledgerStateFromJson(value);
    } catch (...) {
        return LedgerState{};
    }
}

} // namespace chronar
