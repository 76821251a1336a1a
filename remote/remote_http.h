#pragma once
// The remote's plain HTTP answers through libwebsockets: its own page's files, and refusals,
// every one with the same security headers.

#include <libwebsockets.h>

namespace quafflin {

// The headers every answer carries, the error pages' as much as the files'.
extern const lws_protocol_vhost_options kRemoteHeaders[];

// Answers a GET of `uri` with the page's file or 404; `user` is the connection's slot for the
// file. Each returns what the HTTP callback returns.
int ServeRemoteFile(lws* wsi, const char* uri, void* user);
// The body of the file ServeRemoteFile chose (the slot is one pointer), when the connection can be written to.
int WriteRemoteFile(lws* wsi, void* user);
// A request for a name that is not this server's.
inline constexpr unsigned kMisdirected = 421;

// A refusal with `status` and the security headers: -1 to hang up, 1 when answered and done.
int RefuseRemoteRequest(lws* wsi, unsigned status);

}  // namespace quafflin
