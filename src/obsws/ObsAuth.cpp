/*
 * Turns password, salt and challenge into the login answer by running one hash-and-encode step
 * twice.
 */
#include "obsws/ObsAuth.h"

#include <QCryptographicHash>

#include "obsws/Base64.h"

namespace ObsAuth {

std::string sha256Base64(std::string_view bytes) {
    const QByteArray digest = QCryptographicHash::hash(
        QByteArray::fromRawData(bytes.data(), static_cast<int>(bytes.size())), QCryptographicHash::Sha256);
    return Base64::encode(digest.constData(), std::size_t(digest.size()));
}

std::string authString(std::string_view password, std::string_view salt, std::string_view challenge) {
    std::string secret = sha256Base64(std::string(password) + std::string(salt));
    // This round hashes the 44 base64 characters of the first, not its 32 raw digest bytes.
    return sha256Base64(secret + std::string(challenge));
}

}  // namespace ObsAuth
