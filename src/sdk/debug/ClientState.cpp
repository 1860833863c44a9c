/*
 * Closes the socket in the destructor, while Shutdown ends traffic both ways and leaves the
 * descriptor open.
 */
#include "sdk/debug/ClientState.h"

#include <sys/socket.h>
#include <unistd.h>

#include <utility>

ClientState::ClientState(int socket, std::string peerAddress)
    : tcpClient(socket), peer(std::move(peerAddress)) {}

ClientState::~ClientState() {
    ::close(tcpClient);
}

void ClientState::Shutdown() const {
    ::shutdown(tcpClient, SHUT_RDWR);
}
