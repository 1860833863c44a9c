/*
 * Connects the questionnaire calls of the SDK with the scripts, either as a pushed message or as a
 * task that waits for one answer. Updates go out through HostSendMsgToLua, while the two task
 * builders only prepare a CSTab, and the SDK is asked when the task's s1 runs. Data is logged with
 * its secrets masked and then wrapped as a host object. The current script environment is looked
 * up afresh at each use, since an answer may come after it was disposed.
 */
#include "sdk/modules/QuestionnaireApi.h"

#include <cstdint>
#include <optional>
#include <utility>

#include "core/HostSendMsgToLua.h"
#include "core/HostState.h"
#include "core/Log.h"
#include "core/tasks/CSTab.h"
#include "engine/Debug.h"
#include "native/LuaEnv.h"
#include "sdk/bridge/BridgeJson.h"
#include "sdk/bridge/SDKLog.h"
#include "sdk/core/ScriptArg.h"
#include "sdk/modules/ParamTableObject.h"
#include "sdk/modules/ZendriSupport.h"

namespace {

using Zendri::SDK::ParamTable;
using Zendri::SDK::ParamTableObject;
using Zendri::SDK::ParamValue;
using Zendri::SDK::ScriptLife;
using Zendri::SDK::ZendriSupport;

// Nil for an answer without data.
std::shared_ptr<ParamTableObject> DataObject(std::optional<ParamTable> data) {
    return data ? std::make_shared<ParamTableObject>(std::move(*data)) : nullptr;
}

// The data as one line of the log, its credentials masked.
std::string LogText(const std::optional<ParamTable>& data) {
    if (!data) return {};
    // Masking rewrites the value in place, so it works on one built here and leaves the data meant
    // for the scripts as it is.
    ParamValue value(*data);
    Zendri::SDK::Log::SDKLog::MaskSecrets(value);
    return Zendri::SDK::BridgeJson::Write(value);
}

// With no usable environment the life is an unbound one, tied to nothing.
ScriptLife CurrentScriptLife() {
    Lua::Env* env = HostState::CurrentEnv;
    return env && !env->IsDisposed() ? ScriptLife(*env) : ScriptLife();
}

void OnDataUpdate(std::optional<ParamTable> data, int32_t errorCode) {
    Common::Log::Debug("QuestionnaireDataUpdate:" + std::to_string(errorCode));
    Singleton<HostSendMsgToLua>::Instance()->SendQuestionnaireChanged(errorCode,
                                                                      DataObject(std::move(data)));
}

// {errorCode, data} in the scripts' environment; nothing without one.
CSTab::Value DataOutput(int32_t errorCode, std::optional<ParamTable> data) {
    Lua::Env* env = HostState::CurrentEnv;
    if (!env || env->IsDisposed()) return {};
    Lua::Table table = env->NewTable(0, 2);
    table.Set("errorCode", errorCode);
    table.Set("data", DataObject(std::move(data)));
    return CSTab::Value(Lua::Value(table));
}

}  // namespace

void QuestionnaireApi::RegisterQuestionnaireDataUpdate() {
    ZendriSupport::registerQuestionnaireDataUpdateListener(&OnDataUpdate, CurrentScriptLife());
}

std::shared_ptr<CSTab> QuestionnaireApi::TabGetQuestionnaireData() {
    auto tab = std::make_shared<CSTab>();
    tab->s1_event = true;
    // The task comes in as a parameter; capturing tab in its own s1 would make it hold a share of
    // itself and never be freed.
    tab->s1 = [](CSTab& task) {
        // The record holds the task, so the answer ends it even when the
        // scripts keep no reference meanwhile.
        ZendriSupport::getQuestionnaireData(
            [running = task.shared_from_this()](std::optional<ParamTable> data, int32_t errorCode) {
                // Logged first, because the next line moves data away.
                Common::Log::Info(Orvel::Debug::Format("[问卷] {0} {1}", LogText(data), errorCode));
                running->output(DataOutput(errorCode, std::move(data)));
                running->stop();
            },
            Zendri::SDK::LifeOf(task.luaTab));
    };
    return tab;
}

std::shared_ptr<CSTab> QuestionnaireApi::TabshowQuestionnaireView(const std::string& url) {
    auto tab = std::make_shared<CSTab>();
    tab->s1_event = true;
    // Captures url by value, since s1 runs later, when the caller's reference may be gone.
    tab->s1 = [url](CSTab& task) {
        ZendriSupport::showQuestionNaireView(
            url,
            [running = task.shared_from_this()] {
                Common::Log::Info("问卷关闭了");
                running->stop();
            },
            Zendri::SDK::LifeOf(task.luaTab));
    };
    return tab;
}
