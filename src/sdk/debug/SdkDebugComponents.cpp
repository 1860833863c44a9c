/*
 * Registers both debug components with the engine's factory, keyed by the TypeName constant each
 * class declares for itself.
 */
#include "sdk/debug/SdkDebugComponents.h"

#include "engine/ComponentFactory.h"
#include "sdk/debug/SdkDebuggerClient.h"
#include "sdk/debug/SdkDebuggerServer.h"

void RegisterSdkDebugComponents() {
    Orvel::ComponentFactory::Register<SdkDebuggerServer>(SdkDebuggerServer::TypeName);
    Orvel::ComponentFactory::Register<SdkDebuggerClient>(SdkDebuggerClient::TypeName);
}
