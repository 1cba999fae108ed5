#include "obsws/ObsAuth.h"

#include <openssl/evp.h>

#include <stdexcept>

#include "obsws/Base64.h"

namespace ObsAuth {

std::string sha256Base64(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &len, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 digest failed");
    return Base64::encode(digest, len);
}

std::string authString(std::string_view password, std::string_view salt, std::string_view challenge) {
    std::string secret = sha256Base64(std::string(password) + std::string(salt));
    return sha256Base64(secret + std::string(challenge));
}

}  // namespace ObsAuth
