// The header block read from GMime's parsed headers, or else written by GMime.
#include "platform/mapi/MailHeaderBlock.h"

#include <cstring>
#include <memory>

namespace platform {

namespace {

// Whether GMime writes a header anew from its value (it was set since it was parsed) rather
// than as its raw value. GMime has no function for it; its header record is read, and only
// where that record is the one this was written for. A template, so that under another GMime's
// headers the field is not even looked up.
template <typename Header>
bool WrittenAnew([[maybe_unused]] const Header* h) {
  if constexpr (MailHeaderBlock::kBuilt == MailHeaderBlock::kWrittenFor) return h->reformat;
  else return true;
}

// Appends the headers of `msg` and its top part in the order they came, each the name as it
// came, a colon and the raw (folded) value. FALSE when GMime's writer would write one otherwise:
// a header written anew, or a CR anywhere (the writer's filter drops CRs).
bool ReadParsed(GMimeMessage* msg, std::string& out) {
  GMimeObject* part = g_mime_message_get_mime_part(msg);
  GMimeHeaderList* own = g_mime_object_get_header_list(GMIME_OBJECT(msg));
  GMimeHeaderList* body = part ? g_mime_object_get_header_list(part) : nullptr;
  const int count = own ? g_mime_header_list_get_count(own) : 0;
  const int body_count = body ? g_mime_header_list_get_count(body) : 0;
  bool plain = true;
  auto put = [&](GMimeHeader* h) {
    const char* value = g_mime_header_get_raw_value(h);
    if (!value) return;  // GMime writes nothing for it
    const char* name = g_mime_header_get_raw_name(h);
    plain = plain && !WrittenAnew(h) && name && !std::strchr(name, '\r') && !std::strchr(value, '\r');
    out.append(name ? name : "").append(1, ':').append(value);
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
  return plain;
}

}  // namespace

MailHeaderBlock::Release MailHeaderBlock::Release::Loaded() {
  return {gmime_major_version, gmime_minor_version, gmime_micro_version};
}

std::string MailHeaderBlock::Of(GMimeMessage* msg, const Release& loaded, Writer* writer) {
  std::string out;
  const bool parsed = kBuilt == kWrittenFor && loaded == kBuilt && ReadParsed(msg, out);
  if (writer) *writer = parsed ? Writer::Parsed : Writer::GMime;
  if (parsed) return out;
  const std::unique_ptr<char, decltype(&g_free)> text(g_mime_object_get_headers(GMIME_OBJECT(msg), nullptr), &g_free);
  return text ? text.get() : "";
}

}  // namespace platform
