// What a message's own headers say it holds, read by GMime alone from the mail's text: the
// values a delivered message must carry, found apart from the delivery that stored them.
#pragma once

#include <gmime/gmime.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace zbbench {

struct MailFacts {
  std::string subject, senderName, senderAddress;  // UTF-8; the name is the address when From has none
  int64_t submitted = 0, delivered = 0;            // seconds since 1970: Date, and the newest Received
  bool read = false;                               // an mbox's Status header holds R
};

inline int64_t UnixSeconds(GDateTime* when) {
  if (!when) return 0;
  const int64_t seconds = g_date_time_to_unix(when);
  g_date_time_unref(when);
  return seconds;
}

inline MailFacts FactsOf(GMimeMessage* message) {
  MailFacts facts;
  GMimeObject* object = GMIME_OBJECT(message);
  if (const char* subject = g_mime_message_get_subject(message)) facts.subject = subject;
  InternetAddressList* from = g_mime_message_get_from(message);
  if (from && internet_address_list_length(from) > 0) {
    InternetAddress* first = internet_address_list_get_address(from, 0);
    if (INTERNET_ADDRESS_IS_MAILBOX(first)) {
      facts.senderAddress = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(first));
      const char* name = internet_address_get_name(first);
      facts.senderName = name && *name ? name : facts.senderAddress;
    }
  }
  if (GDateTime* date = g_mime_message_get_date(message)) facts.submitted = g_date_time_to_unix(date);
  if (const char* received = g_mime_object_get_header(object, "Received"))
    if (const char* semi = std::strrchr(received, ';'))
      facts.delivered = UnixSeconds(g_mime_utils_header_decode_date(semi + 1));
  if (facts.delivered == 0) facts.delivered = facts.submitted;
  const char* status = g_mime_object_get_header(object, "Status");
  facts.read = status && std::strchr(status, 'R');
  return facts;
}

// The facts of one message given as text (call g_mime_init first).
inline MailFacts FactsOfText(std::string_view text) {
  GMimeStream* stream = g_mime_stream_mem_new_with_buffer(text.data(), text.size());
  GMimeParser* parser = g_mime_parser_new_with_stream(stream);
  GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
  MailFacts facts;
  if (message) {
    facts = FactsOf(message);
    g_object_unref(message);
  }
  g_object_unref(parser);
  g_object_unref(stream);
  return facts;
}

// FILETIME (100 ns since 1601) as the seconds since 1970 the facts hold.
inline int64_t FileTimeToUnix(int64_t fileTime) { return fileTime / 10000000LL - 11644473600LL; }

}  // namespace zbbench
