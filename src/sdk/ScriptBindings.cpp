/*
 * Runs the registration functions of the core, account, store, push, chat and IM callback bindings
 * one after another on the same script environment, so the host needs one call.
 */
#include "sdk/ScriptBindings.h"

#include "sdk/core/ScriptBindings.h"
#include "sdk/game/IMCallBackBindings.h"
#include "sdk/modules/AccountBindings.h"
#include "sdk/modules/PushBindings.h"
#include "sdk/modules/StoreBindings.h"
#include "sdk/modules/im/ChatModuleBindings.h"
#include "sdk/modules/im/ChatRecordBindings.h"

void RegisterSdkBindings(Lua::Env& env) {
    RegisterSdkCoreBindings(env);
    RegisterSdkAccountBindings(env);
    RegisterStoreBindings(env);
    RegisterPushBindings(env);
    RegisterChatRecordBindings(env);
    RegisterChatModuleBindings(env);
    RegisterIMCallBackBindings(env);
}
