/*
 * Computes MD5 digests of memory, files and streams as hexadecimal text. Each overload feeds an
 * Md5 object with Update and ends with one HexDigest; files and streams pass through a rented
 * ChunkBuffer on the way. The async forms run the blocking ones on a worker. Both helpers free
 * what they hold in their destructors, so an error while reading leaks neither.
 */
#include "files/MD5Utils.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <utility>

#include "core/SharedBytePool.h"
#include "files/ReadOnlyFile.h"

namespace Framework {

namespace {

constexpr std::size_t kChunkSize = std::size_t{1} << 20;

// One digest in progress. The algorithm is fetched once: an implicit fetch
// on every start costs a look-up under the provider store's lock, which the
// parallel digests of a file tree would all queue on.
class Md5 {
public:
    Md5() : context_(EVP_MD_CTX_new()) {
        if (!context_ || EVP_DigestInit_ex(context_, Algorithm(), nullptr) != 1) {
            // The destructor does not run when a constructor throws, so the context is freed here;
            // freeing a null one does nothing.
            EVP_MD_CTX_free(context_);
            throw std::runtime_error("MD5: the digest could not be started");
        }
    }
    ~Md5() { EVP_MD_CTX_free(context_); }
    Md5(const Md5&) = delete;
    Md5& operator=(const Md5&) = delete;

    void Update(std::span<const uint8_t> bytes) {
        if (EVP_DigestUpdate(context_, bytes.data(), bytes.size()) != 1)
            throw std::runtime_error("MD5: the digest failed");
    }
    // Ends the digest: after EVP_DigestFinal_ex the context takes no more bytes, so this is called
    // once, after the last Update.
    std::string HexDigest() {
        std::array<uint8_t, EVP_MAX_MD_SIZE> digest{};
        unsigned int size = 0;
        if (EVP_DigestFinal_ex(context_, digest.data(), &size) != 1)
            throw std::runtime_error("MD5: the digest failed");
        return MD5Utils::ByteToHexStr(std::span(digest.data(), size));
    }

private:
    static const EVP_MD* Algorithm() {
        // Initialized once even when several threads arrive together, then shared by all digests
        // and kept until the process ends. If the fetch fails, the null stays and every later call
        // throws.
        static const EVP_MD* md5 = EVP_MD_fetch(nullptr, "MD5", nullptr);
        if (!md5) throw std::runtime_error("MD5: the digest is not available");
        return md5;
    }

    EVP_MD_CTX* context_;
};

// A pooled chunk buffer, returned however the digest ends.
class ChunkBuffer {
public:
    explicit ChunkBuffer(std::size_t size) : buffer_(SharedBytePool::Shared().Rent(size)) {}
    ~ChunkBuffer() { SharedBytePool::Shared().Return(std::move(buffer_)); }
    ChunkBuffer(const ChunkBuffer&) = delete;
    ChunkBuffer& operator=(const ChunkBuffer&) = delete;

    std::span<uint8_t> Span() { return buffer_; }

private:
    SharedBytePool::Buffer buffer_;
};

}  // namespace

std::string MD5Utils::ByteToHexStr(std::span<const uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text(bytes.size() * 2, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // The high half of the byte comes first: 0x3C gives '3' and then 'C'.
        text[2 * i] = kDigits[bytes[i] >> 4];
        text[2 * i + 1] = kDigits[bytes[i] & 0x0F];
    }
    return text;
}

std::string MD5Utils::GetMD5(std::span<const uint8_t> bytes) {
    Md5 md5;
    md5.Update(bytes);
    return md5.HexDigest();
}

std::string MD5Utils::GetMD5(std::string_view text) {
    return GetMD5(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

std::string MD5Utils::GetFileMD5(const std::string& filePath) {
    ReadOnlyFile file(filePath);
    return GetFileMD5(file);
}

std::string MD5Utils::GetFileMD5(ReadOnlyFile& file) {
    // A small file needs no megabyte of buffer; one byte more than its length
    // lets the first read already see the end.
    const auto length = static_cast<std::size_t>(std::max<int64_t>(file.Length(), 0));
    // A file of 100 bytes asks for 101, so the first read comes back short and ends the loop; from
    // kChunkSize bytes on, the request stays at kChunkSize.
    ChunkBuffer chunk(std::min(length + 1, kChunkSize));
    Md5 md5;
    while (true) {
        const std::size_t got = file.Read(chunk.Span());
        md5.Update(chunk.Span().first(got));
        // Read comes back short only at the end of the file, so a short count is the end. When the
        // data exactly fills the last chunk, one more read returns 0 bytes and adds nothing to the
        // digest.
        if (got < chunk.Span().size()) break;
    }
    return md5.HexDigest();
}

std::string MD5Utils::GetFileMD5(std::istream& stream) {
    ChunkBuffer chunk(kChunkSize);
    const std::span<uint8_t> span = chunk.Span();
    Md5 md5;
    // The last read usually hits the end and sets the fail state with a partly filled buffer.
    // gcount still tells how many bytes arrived, so they are digested before the loop condition
    // ends it.
    while (stream) {
        stream.read(reinterpret_cast<char*>(span.data()),
                    static_cast<std::streamsize>(span.size()));
        md5.Update(span.first(static_cast<std::size_t>(stream.gcount())));
    }
    // bad marks a real read error, while reaching the end sets only eof and fail. It must be
    // tested before clear wipes the state.
    if (stream.bad()) throw std::runtime_error("MD5: failed to read the stream");
    stream.clear();
    return md5.HexDigest();
}

Orvel::Task<std::string> MD5Utils::GetFileMD5Async(std::string filePath) {
    auto digest = Orvel::RunOnWorker([path = std::move(filePath)] { return GetFileMD5(path); });
    co_return co_await digest;
}

Orvel::Task<std::string> MD5Utils::GetFileMD5Async(std::shared_ptr<std::istream> stream) {
    if (!stream) throw std::invalid_argument("GetFileMD5Async: no stream given");
    // The share moves into the worker's function, so the caller may drop its own while the digest
    // runs.
    auto digest = Orvel::RunOnWorker([stream = std::move(stream)] { return GetFileMD5(*stream); });
    co_return co_await digest;
}

}  // namespace Framework
