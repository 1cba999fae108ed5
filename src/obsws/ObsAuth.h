#pragma once

#include <string>
#include <string_view>

// The authentication string of obs-websocket 5:
//   secret = base64(sha256(password + salt))
//   auth   = base64(sha256(secret + challenge))
// over the UTF-8 bytes of the texts, standard base64 with padding.
namespace ObsAuth {
std::string authString(std::string_view password, std::string_view salt, std::string_view challenge);
// base64(sha256(bytes)).
std::string sha256Base64(std::string_view bytes);
}  // namespace ObsAuth
