#include "core/fernet.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <memory>

#include "core/base64.h"

namespace velmora {
namespace {

constexpr std::uint8_t version = 0x80;
constexpr std::size_t header_size = 1 + 8 + 16;  // version, timestamp, IV
constexpr std::size_t mac_size = 32;
constexpr std::size_t block_size = 16;
constexpr std::int64_t max_clock_skew = 60;

struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
struct MacFree {
    void operator()(EVP_MAC* mac) const { EVP_MAC_free(mac); }
};
struct MacCtxFree {
    void operator()(EVP_MAC_CTX* ctx) const { EVP_MAC_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

std::array<std::uint8_t, mac_size> hmac_sha256(std::span<const std::uint8_t, 16> key,
                                               std::span<const std::uint8_t> data) {
    std::unique_ptr<EVP_MAC, MacFree> mac(EVP_MAC_fetch(nullptr, "HMAC", nullptr));
    if (!mac) throw Error("OpenSSL offers no HMAC");
    std::unique_ptr<EVP_MAC_CTX, MacCtxFree> ctx(EVP_MAC_CTX_new(mac.get()));
    char digest[] = "SHA256";
    const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                                 OSSL_PARAM_construct_end()};
    std::array<std::uint8_t, mac_size> out{};
    std::size_t out_size = 0;
    if (!ctx || EVP_MAC_init(ctx.get(), key.data(), key.size(), params) != 1 ||
        EVP_MAC_update(ctx.get(), data.data(), data.size()) != 1 ||
        EVP_MAC_final(ctx.get(), out.data(), &out_size, out.size()) != 1 || out_size != mac_size)
        throw Error("HMAC-SHA256 failed");
    return out;
}

CipherCtx new_cipher_ctx() {
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!ctx) throw Error("cannot make an OpenSSL cipher context");
    return ctx;
}

void put_be64(std::vector<std::uint8_t>& out, std::uint64_t value) {
    for (int shift = 56; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

std::uint64_t get_be64(const std::uint8_t* at) {
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i) value = (value << 8) | at[i];
    return value;
}

}  // namespace

Fernet::Fernet(std::string_view key) {
    const auto bytes = base64url_decode(key);
    if (!bytes || bytes->size() != 32)
        throw Error("the Fernet key must be 32 bytes written as URL-safe base64");
    std::copy_n(bytes->begin(), 16, signing_key_.begin());
    std::copy_n(bytes->begin() + 16, 16, encryption_key_.begin());
}

std::string Fernet::generate_key() {
    std::array<std::uint8_t, 32> key{};
    if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1) throw Error("no random bytes for a key");
    return base64url_encode(key);
}

std::string Fernet::encrypt(std::span<const std::uint8_t> data) const {
    std::array<std::uint8_t, 16> iv{};
    if (RAND_bytes(iv.data(), static_cast<int>(iv.size())) != 1) throw Error("no random bytes for an IV");
    const auto now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    return encrypt_at(data, now, iv);
}

std::string Fernet::encrypt(std::string_view text) const {
    return encrypt(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::string Fernet::encrypt_at(std::span<const std::uint8_t> data, std::int64_t timestamp,
                               std::span<const std::uint8_t, 16> iv) const {
    std::vector<std::uint8_t> token;
    token.reserve(header_size + data.size() + block_size + mac_size);
    token.push_back(version);
    put_be64(token, static_cast<std::uint64_t>(timestamp));
    token.insert(token.end(), iv.begin(), iv.end());

    const CipherCtx ctx = new_cipher_ctx();
    if (EVP_EncryptInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, encryption_key_.data(), iv.data()) != 1)
        throw Error("AES-128-CBC set-up failed");
    const std::size_t start = token.size();
    token.resize(start + data.size() + block_size);
    int written = 0;
    int last = 0;
    if (EVP_EncryptUpdate(ctx.get(), token.data() + start, &written, data.data(),
                          static_cast<int>(data.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), token.data() + start + written, &last) != 1)
        throw Error("AES-128-CBC encryption failed");
    token.resize(start + static_cast<std::size_t>(written + last));

    const auto mac = hmac_sha256(signing_key_, token);
    token.insert(token.end(), mac.begin(), mac.end());
    return base64url_encode(token);
}

Fernet::Parsed Fernet::verify(std::string_view token) const {
    auto bytes = base64url_decode(token);
    if (!bytes) throw InvalidToken("the token is not URL-safe base64");
    if (bytes->size() < header_size + block_size + mac_size ||
        (bytes->size() - header_size - mac_size) % block_size != 0)
        throw InvalidToken("the token has a wrong length");
    if ((*bytes)[0] != version) throw InvalidToken("the token has an unknown version");

    const std::span<const std::uint8_t> signed_part(bytes->data(), bytes->size() - mac_size);
    const auto expected = hmac_sha256(signing_key_, signed_part);
    if (CRYPTO_memcmp(expected.data(), bytes->data() + signed_part.size(), mac_size) != 0)
        throw InvalidToken("the token's signature does not match the key");
    const std::uint64_t timestamp = get_be64(bytes->data() + 1);
    return Parsed{std::move(*bytes), timestamp};
}

std::vector<std::uint8_t> Fernet::decrypt_verified(const Parsed& token) const {
    const std::uint8_t* iv = token.bytes.data() + 9;
    const std::uint8_t* ciphertext = token.bytes.data() + header_size;
    const int ciphertext_size = static_cast<int>(token.bytes.size() - header_size - mac_size);

    const CipherCtx ctx = new_cipher_ctx();
    if (EVP_DecryptInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, encryption_key_.data(), iv) != 1)
        throw Error("AES-128-CBC set-up failed");
    std::vector<std::uint8_t> plain(static_cast<std::size_t>(ciphertext_size) + block_size);
    int written = 0;
    int last = 0;
    if (EVP_DecryptUpdate(ctx.get(), plain.data(), &written, ciphertext, ciphertext_size) != 1)
        throw Error("AES-128-CBC decryption failed");
    if (EVP_DecryptFinal_ex(ctx.get(), plain.data() + written, &last) != 1)
        throw InvalidToken("the token's padding is wrong");
    plain.resize(static_cast<std::size_t>(written + last));
    return plain;
}

std::vector<std::uint8_t> Fernet::decrypt(std::string_view token) const {
    return decrypt_verified(verify(token));
}

std::vector<std::uint8_t> Fernet::decrypt(std::string_view token, std::int64_t ttl_seconds,
                                          std::int64_t now) const {
    const Parsed parsed = verify(token);
    // Stamps beyond the signed range lie in the far future for any clock; they clamp without harm.
    const std::int64_t stamp =
        parsed.timestamp > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
            ? std::numeric_limits<std::int64_t>::max()
            : static_cast<std::int64_t>(parsed.timestamp);
    if (stamp < now && now - stamp > ttl_seconds) throw InvalidToken("the token has expired");
    if (stamp - max_clock_skew > now) throw InvalidToken("the token is from the future");
    return decrypt_verified(parsed);
}

}  // namespace velmora
