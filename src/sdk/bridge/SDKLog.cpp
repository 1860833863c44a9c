/*
 * Gates the bridge's log lines on one atomic switch and turns values into printable JSON with
 * credentials blanked. The Print functions share one helper, which formats through
 * FormatJsonIfNeeded; that and MaskedText both parse first and then run MaskSecrets over the
 * parsed tree, so masking depends on keys and not on text patterns.
 */
#include "sdk/bridge/SDKLog.h"

#include <array>
#include <vector>

#include "sdk/bridge/BridgeJson.h"

namespace Zendri::SDK::Log {

namespace {

void PrintIfEnabled(std::string_view prefix, const ParamValue& value) {
    if (!SDKLog::IsLogEnabled()) return;
    SDKLog::Log(std::string(prefix) + SDKLog::FormatJsonIfNeeded(value));
}

}  // namespace

void SDKLog::Log(std::string_view message) {
    if (_enabled) Orvel::Debug::Log(message);
}

void SDKLog::LogError(std::string_view message) {
    if (_enabled) Orvel::Debug::LogError(message);
}

std::string SDKLog::FormatJsonIfNeeded(const ParamValue& value) {
    // Masking rewrites values in place, so it works on a copy and the caller's value stays as it
    // was.
    ParamValue readable = value;
    if (const std::string* text = value.Get<std::string>()) {
        std::string error;
        if (!BridgeJson::TryRead(*text, readable, error)) {
            Log(error);
            return {};
        }
    }
    MaskSecrets(readable);
    return BridgeJson::WriteIndented(readable);
}

void SDKLog::PrintCallNativeParam(const ParamValue& value) {
    PrintIfEnabled("call native: ", value);
}

void SDKLog::PrintNativeResponseParam(const ParamValue& value) {
    PrintIfEnabled("native response: ", value);
}

void SDKLog::PrintNativeCallbackParam(const ParamValue& value) {
    PrintIfEnabled("native callback: ", value);
}

std::string SDKLog::MaskedText(std::string_view jsonText) {
    ParamValue parsed;
    std::string error;
    bool wholeText = false;
    if (!BridgeJson::TryRead(jsonText, parsed, error, &wholeText))
        return "(" + std::to_string(jsonText.size()) + " bytes that are not JSON)";
    // Text after the value was never read for secrets, so it is never shown.
    if (!MaskSecrets(parsed) && wholeText) return std::string(jsonText);
    // Reached when a value was masked or when more text followed the parsed value; the rewrite
    // holds the parsed value alone.
    return BridgeJson::Write(parsed);
}

bool SDKLog::MaskSecrets(ParamValue& value) {
    bool masked = false;
    if (ParamList* list = value.Get<ParamList>()) {
        // The |= runs the call for each item even after one was masked; a short-circuiting ||
        // would leave later secrets readable.
        for (ParamValue& item : *list) masked |= MaskSecrets(item);
        return masked;
    }
    ParamTable* table = value.Get<ParamTable>();
    if (!table) return false;
    // Entries are visited by key so the table keeps its order.
    std::vector<std::string> keys;
    for (const auto& entry : *table) keys.push_back(entry.key);
    for (const std::string& key : keys) {
        ParamValue* field = table->Find(key);
        // A matching key loses its whole value, nested tables and lists included, so there is no
        // need to descend into it.
        if (IsSecretKey(key)) {
            *field = ParamValue("***");
            masked = true;
        } else {
            masked |= MaskSecrets(*field);
        }
    }
    return masked;
}

// Folds case and drops '_' and '-', then looks for a secret word anywhere in the key: "Access-Key"
// folds to "accesskey" and matches, and so does "tokenCount", because it contains "token".
bool SDKLog::IsSecretKey(std::string_view key) {
    static constexpr std::array<std::string_view, 10> kSecretWords = {
        "password", "passwd", "token",      "secret",     "authid",
        "authcode", "apikey", "privatekey", "credential", "accesskey"};
    std::string folded;
    folded.reserve(key.size());
    for (char c : key) {
        if (c == '_' || c == '-') continue;
        folded += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    for (std::string_view word : kSecretWords)
        if (folded.find(word) != std::string::npos) return true;
    return false;
}

}  // namespace Zendri::SDK::Log
