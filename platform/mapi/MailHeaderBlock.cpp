// The header block read from GMime's parsed headers, or else written by GMime.
#include "platform/mapi/MailHeaderBlock.h"

#include <cstring>
#include <memory>

namespace platform {

std::string MailHeaderBlock::Of(GMimeMessage* msg) {
  GMimeObject* obj = GMIME_OBJECT(msg);
  GMimeObject* part = g_mime_message_get_mime_part(msg);
  GMimeHeaderList* own = g_mime_object_get_header_list(obj);
  GMimeHeaderList* body = part ? g_mime_object_get_header_list(part) : nullptr;
  const int count = own ? g_mime_header_list_get_count(own) : 0;
  const int body_count = body ? g_mime_header_list_get_count(body) : 0;
  std::string out;
  bool plain = true;
  auto put = [&](const GMimeHeader* h) {
    if (!h->raw_value) return;  // GMime writes nothing for it
    plain = plain && !h->reformat && h->raw_name && !std::strchr(h->raw_name, '\r') && !std::strchr(h->raw_value, '\r');
    out.append(h->raw_name ? h->raw_name : "").append(1, ':').append(h->raw_value);
  };
  int k = 0, b = 0;
  // Merged by their places in the message while the part's headers have places.
  while (plain && k < count && b < body_count) {
    GMimeHeader* bh = g_mime_header_list_get_header_at(body, b);
    const gint64 place = g_mime_header_get_offset(bh);
    if (place < 0) break;
    GMimeHeader* h = g_mime_header_list_get_header_at(own, k);
    if (g_mime_header_get_offset(h) < place) {
      put(h);
      ++k;
    } else {
      put(bh);
      ++b;
    }
  }
  for (; plain && k < count; ++k) put(g_mime_header_list_get_header_at(own, k));
  for (; plain && b < body_count; ++b) put(g_mime_header_list_get_header_at(body, b));
  if (plain) return out;
  const std::unique_ptr<char, decltype(&g_free)> text(g_mime_object_get_headers(obj, nullptr), &g_free);
  return text ? text.get() : "";
}

}  // namespace platform
