#pragma once
// SHA-1 and base 64, for the one place the remote needs them: the WebSocket handshake's
// answer to the key a browser sends (no secret rests on either).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quafflin {

std::array<uint8_t, 20> Sha1(std::string_view data);
std::string Base64(std::string_view bytes);
// The bytes of `text` in base 64 with its padding; false when it is not that.
bool DecodeBase64(std::string_view text, std::string* bytes);

}  // namespace quafflin
