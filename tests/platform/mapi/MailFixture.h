// Generated Internet mail for the delivery tests and benchmark: an mbox of varied messages
// (several senders, Cc and Bcc, attachments, RTF and HTML bodies, other charsets, broken MIME).
#pragma once

#include <ostream>
#include <string>

namespace zbtest {

// Kinds of body, by message number k: k % 7.
enum FixtureBody { kWithAttachment, kWithRtf, kBrokenMime, kLatin1, kHtmlOnly, kWithMessage, kPlain };

// The text of fixture message k (RFC 5322, CR LF line ends, without the mbox "From " line).
std::string FixtureMessage(int k);
// An mbox of messages 0..n-1.
std::string FixtureMbox(int n);
// Facts of message k that the tests check.
struct FixtureFacts {
  std::string subject, sender_name, sender_address;
  int to = 0, cc = 0, bcc = 0;
  long importance = 1, sensitivity = 0;
  bool read = false, categories = false;
  long long date_unix = 0;  // Date header; the Received header is 300 seconds later
};
FixtureFacts FixtureFactsOf(int k);

// Ordinary mail for the benchmarks: plain text of about 2 KB with two Received headers, a
// sender, two or three recipients, a subject, date and Message-ID; LF line ends, as in an mbox.
std::string OrdinaryMessage(int k);
// Writes an mbox of ordinary messages 0..n-1 (a large one is never held whole).
void WriteOrdinaryMbox(std::ostream& out, int n);

}  // namespace zbtest
