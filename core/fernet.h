#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"

namespace velmora {

// A token that fails the checks of the Fernet format: not base64, wrong version, too short,
// signed with another key, altered, badly padded, or (with a time-to-live) too old or too new.
class InvalidToken : public Error {
public:
    using Error::Error;
};

// Fernet tokens (the published symmetric token format): AES-128-CBC with PKCS#7 padding, signed
// with HMAC-SHA256 over version, timestamp, IV and ciphertext, written as URL-safe base64.
class Fernet {
public:
    // key: 32 bytes as 44 URL-safe base64 characters (signing key first, then encryption key).
    // Throws velmora::Error for anything else.
    explicit Fernet(std::string_view key);

    // A fresh random key in the form the constructor takes.
    static std::string generate_key();

    // A new token for the data, stamped with the current time and a random IV.
    std::string encrypt(std::span<const std::uint8_t> data) const;
    std::string encrypt(std::string_view text) const;
    // The same with a given timestamp (seconds since 1970) and IV, for reproducible tokens.
    std::string encrypt_at(std::span<const std::uint8_t> data, std::int64_t timestamp,
                           std::span<const std::uint8_t, 16> iv) const;

    // The data of a token, whatever its timestamp. Throws InvalidToken.
    std::vector<std::uint8_t> decrypt(std::string_view token) const;
    // The same, but a token older than ttl_seconds at `now`, or stamped more than a minute
    // after `now`, is invalid too.
    std::vector<std::uint8_t> decrypt(std::string_view token, std::int64_t ttl_seconds,
                                      std::int64_t now) const;

private:
    struct Parsed {
        std::vector<std::uint8_t> bytes;
        std::uint64_t timestamp = 0;
    };
    Parsed verify(std::string_view token) const;
    std::vector<std::uint8_t> decrypt_verified(const Parsed& token) const;

    std::array<std::uint8_t, 16> signing_key_{};
    std::array<std::uint8_t, 16> encryption_key_{};
};

}  // namespace velmora
