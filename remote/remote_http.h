#pragma once
// The remote's plain HTTP answers: its own page's files, and refusals, every one with the same
// security headers. Whole answers as bytes, for the server to write as they are.

#include <string>

namespace quafflin {

struct HttpRequest;

// The answer to a request that is not a WebSocket's: the page's file, or 404. `keep_alive`
// says whether the connection stays open for another request after it.
std::string RemoteFileAnswer(const HttpRequest& request, bool keep_alive);

// A refusal with `status` (400, 404, 421, 426, 431), after which the connection closes.
std::string RemoteRefusalAnswer(int status);

}  // namespace quafflin
