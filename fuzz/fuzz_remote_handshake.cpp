// Random bytes as a request's Host and Origin (split at the first newline), and as an address:
// the checks never crash, and whatever they let in names this server.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "remote/local_network.h"
#include "remote/remote_handshake.h"

namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quafflin;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const size_t cut = text.find('\n');
  const std::string_view host = text.substr(0, cut);
  const std::string_view origin = cut == std::string_view::npos ? std::string_view() : text.substr(cut + 1);
  static const std::vector<std::string> kOwn = {"127.0.0.1", "192.168.1.20"};
  const HandshakeVerdict plain = CheckHandshake(host, nullptr, kOwn, 8765);
  const HandshakeVerdict socket = CheckHandshake(host, &origin, kOwn, 8765);
  const std::string h = Lower(host);
  const bool own = h == "127.0.0.1:8765" || h == "192.168.1.20:8765" || h == "localhost:8765";
  if ((plain == HandshakeVerdict::kAccept) != own) std::abort();
  if (socket == HandshakeVerdict::kAccept && (!own || Lower(origin) != "http://" + h)) std::abort();
  if (own && plain != HandshakeVerdict::kAccept) std::abort();
  // An address that is every interface is never a peer of the local network.
  if (IsAnyAddress(host) && IsLocalNetworkAddress(host)) std::abort();
  return 0;
}
