/*
 * Formats sixteen bytes from getrandom as hyphenated text. The shared instance holds no state;
 * GetSessionId draws fresh bytes on each call.
 */
#include "sdk/debug/SessionManager.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <system_error>

namespace {

std::array<uint8_t, 16> RandomBytes() {
    std::array<uint8_t, 16> bytes{};
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        // getrandom may be interrupted or return fewer bytes than asked, so each pass requests
        // only what is still missing after filled.
        const ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw std::system_error(errno, std::generic_category(), "getrandom");
        filled += static_cast<std::size_t>(got);
    }
    return bytes;
}

}  // namespace

SessionManager& SessionManager::GetInstance() {
    static SessionManager instance;
    return instance;
}

std::string SessionManager::GetSessionId() {
    static constexpr char kDigits[] = "0123456789abcdef";
    const std::array<uint8_t, 16> bytes = RandomBytes();
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // The index counts bytes, two digits each, so hyphens before bytes 4, 6, 8 and 10 bring 32
        // digits to 36 characters.
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0x0f];
    }
    return text;
}
