#include "remote/remote_http.h"

#include <string>

#include "remote/remote_page.h"

namespace quafflin {

const lws_protocol_vhost_options kRemoteHeaders[] = {
    {&kRemoteHeaders[1], nullptr, "content-security-policy:",
     "default-src 'self'; connect-src 'self'; img-src 'self' data:; media-src 'self' blob:; "
     "frame-ancestors 'none'; base-uri 'none'; form-action 'none'"},
    {&kRemoteHeaders[2], nullptr, "x-content-type-options:", "nosniff"},
    {&kRemoteHeaders[3], nullptr, "cache-control:", "no-store"},
    {nullptr, nullptr, "referrer-policy:", "no-referrer"},
};

int RefuseRemoteRequest(lws* wsi, unsigned status) {
  if (status == kMisdirected) {
    // Written whole, with its name: the library has none for this status.
    std::string answer = "HTTP/1.1 421 Misdirected Request\r\n";
    for (const lws_protocol_vhost_options* h = kRemoteHeaders; h != nullptr; h = h->next) {
      answer += std::string(h->name) + " " + h->value + "\r\n";
    }
    const std::string body = "Not this server.\n";
    answer += "content-type: text/plain\r\ncontent-length: " + std::to_string(body.size()) +
              "\r\nconnection: close\r\n\r\n" + body;
    std::string buf(LWS_PRE, '\0');
    buf += answer;
    lws_write(wsi, reinterpret_cast<unsigned char*>(buf.data()) + LWS_PRE, answer.size(), LWS_WRITE_HTTP_HEADERS);
    return -1;
  }
  if (lws_return_http_status(wsi, status, nullptr)) return -1;
  return lws_http_transaction_completed(wsi) ? -1 : 1;
}

int ServeRemoteFile(lws* wsi, const char* uri, void* user) {
  const RemoteFile* file = FindRemoteFile(uri);
  if (file == nullptr || lws_hdr_total_length(wsi, WSI_TOKEN_GET_URI) <= 0) {
    return RefuseRemoteRequest(wsi, HTTP_STATUS_NOT_FOUND) < 0 ? -1 : 0;
  }
  *static_cast<const RemoteFile**>(user) = file;
  unsigned char buf[LWS_PRE + 1024];
  unsigned char* start = buf + LWS_PRE;
  unsigned char* p = start;
  unsigned char* end = buf + sizeof buf - 1;
  if (lws_add_http_common_headers(wsi, HTTP_STATUS_OK, file->type, file->size, &p, end)) return 1;
  if (lws_finalize_write_http_header(wsi, start, &p, end)) return 1;
  lws_callback_on_writable(wsi);
  return 0;
}

int WriteRemoteFile(lws* wsi, void* user) {
  const RemoteFile* file = *static_cast<const RemoteFile**>(user);
  if (file == nullptr) return -1;
  std::string body(LWS_PRE, '\0');
  body.append(reinterpret_cast<const char*>(file->data), file->size);
  if (lws_write(wsi, reinterpret_cast<unsigned char*>(body.data()) + LWS_PRE, file->size,
                LWS_WRITE_HTTP_FINAL) != static_cast<int>(file->size)) {
    return -1;
  }
  return lws_http_transaction_completed(wsi) ? -1 : 0;
}

}  // namespace quafflin
