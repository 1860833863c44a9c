/*
 * Sends community requests that carry no parameters and whose direct reply is dropped. Unread
 * counts come back through callback records filed under fixed keys, one kind lasting and one used
 * once.
 */
#include "sdk/modules/ZendriCommunity.h"

#include <utility>

#include "sdk/bridge/NativeAgentManager.h"
#include "sdk/core/Module.h"
#include "sdk/core/NativeCBKey.h"
#include "sdk/core/NativeMethod.h"
#include "sdk/modules/AnswerRecords.h"

namespace Zendri::SDK {

namespace {

using Method = NativeMethod::Community;
using Key = NativeCBKey::Community;

void Send(const char* method) {
    NativeAgentManager::CallNative(Module::ZendriCommunity, method);
}

}  // namespace

void ZendriCommunity::showCommunity() {
    Send(Method::showCommunity);
}

void ZendriCommunity::registerUnreadMsgListener(UnreadCallback callback, ScriptLife life) {
    // The record is filed before the request is sent, so an answer that arrives during the call
    // already finds its callback. The same order holds in getCommunityUnreadMessage.
    AddListenerCallback(Key::RegisterUnreadMessageCallback,
                        UnreadRecord(std::move(callback), std::move(life)));
    Send(Method::registerCommunityUnreadMsgListener);
}

void ZendriCommunity::getCommunityUnreadMessage(UnreadCallback callback, ScriptLife life) {
    AddOnceCallback(Key::GetUnreadMessageCallback,
                    UnreadRecord(std::move(callback), std::move(life)));
    Send(Method::getCommunityUnreadMessage);
}

}  // namespace Zendri::SDK
