/*
 * Looks up a scene object by name and offers the message to its receivers until one accepts it.
 */
#include "platform/MessageReceiver.h"

#include "engine/Debug.h"
#include "engine/GameObject.h"

namespace Platform {

bool MessageReceiver::Deliver(std::string_view objectName, std::string_view method,
                              const std::string& text) {
    Orvel::GameObject* object = Orvel::GameObject::Find(objectName);
    if (!object) {
        Orvel::Debug::LogWarningFormat("SendMessage: object {0} not found", objectName);
        return false;
    }
    // Returning false lets the next receiver try, so a component must refuse names it does not
    // know.
    for (MessageReceiver* receiver : object->GetComponents<MessageReceiver>())
        if (receiver->ReceiveMessage(method, text)) return true;
    Orvel::Debug::LogWarningFormat("SendMessage {0} has no receiver on {1}", method, objectName);
    return false;
}

}  // namespace Platform
