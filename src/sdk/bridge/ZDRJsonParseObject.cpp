/*
 * The untemplated half of the record base: key spelling, the passage between tables and JSON text,
 * and the error paths. Writing goes from a record's table to indented text; the templates in the
 * header call CamelCase for property names and CamelCaseKeys for tables held inside a record.
 */
#include "sdk/bridge/ZDRJsonParseObject.h"

#include "engine/Debug.h"
#include "sdk/bridge/BridgeJson.h"

namespace Zendri::SDK::Core {

namespace {

bool IsUpper(char c) {
    return c >= 'A' && c <= 'Z';
}
char Lower(char c) {
    return IsUpper(c) ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

// Lower-cases the leading run of capitals, but leaves the last one of a run
// that starts a new word: "URLValue" -> "urlValue".
std::string CamelCase(std::string_view name) {
    std::string out(name);
    if (out.empty() || !IsUpper(out[0])) return out;
    for (std::size_t i = 0; i < out.size(); ++i) {
        // A single leading capital ends here, with only the first letter changed.
        if (i == 1 && !IsUpper(out[i])) break;
        const bool hasNext = i + 1 < out.size();
        // A capital before a non-capital stays, so "AB1" gives "aB1"; before a space it still
        // belongs to the run, so "ID Card" gives "id Card".
        if (i > 0 && hasNext && !IsUpper(out[i + 1])) {
            if (out[i + 1] == ' ') out[i] = Lower(out[i]);
            break;
        }
        out[i] = Lower(out[i]);
    }
    return out;
}

namespace detail {

std::string WriteRecordJson(const ParamTable& table) {
    return BridgeJson::WriteIndented(ParamValue(table));
}

bool ReadRecordText(std::string_view text, ParamValue& out, std::string& error) {
    return BridgeJson::TryRead(text, out, error);
}

ParamTable ReadRecordTable(const std::string& json) {
    ParamValue value = BridgeJson::Read(json);
    ParamTable* table = value.Get<ParamTable>();
    // A JSON value that is not an object gives an empty table instead of an error.
    return table ? std::move(*table) : ParamTable();
}

void LogFromJsonError(const std::string& error) {
    Orvel::Debug::LogFormat("FromJson error: {0}", error);
}

ParamTable CamelCaseKeys(const ParamTable& table) {
    ParamTable out;
    for (const auto& entry : table) out.Set(CamelCase(entry.key), CamelCaseKeys(entry.value));
    return out;
}

// Recurses with the table overload through nested tables and lists; only keys change, and text
// values keep their case.
ParamValue CamelCaseKeys(const ParamValue& value) {
    if (const ParamTable* table = value.Get<ParamTable>()) return ParamValue(CamelCaseKeys(*table));
    if (const ParamList* list = value.Get<ParamList>()) {
        ParamList out;
        out.reserve(list->size());
        for (const ParamValue& item : *list) out.push_back(CamelCaseKeys(item));
        return ParamValue(std::move(out));
    }
    return value;
}

// Must not return: callers use the pointer they have just found null right after this call.
void ThrowWrongKind(const ParamValue& value, const char* wanted) {
    throw std::invalid_argument(std::string("expected ") + wanted + ", found " + value.TypeName());
}

}  // namespace detail

}  // namespace Zendri::SDK::Core
