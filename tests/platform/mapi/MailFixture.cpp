// Generated Internet mail: every property of a message follows from its number, so tests can
// check any message without a stored copy.
#include "MailFixture.h"

#include <cctype>
#include <ctime>
#include <ostream>

namespace zbtest {
namespace {

// One sender in two forms: the raw text FixtureMessage puts in the From line, and the name and
// address FixtureFactsOf gives as the expected result. A row's three fields must agree: the UTF-8
// word D=C3=ADaz is expected as the single byte ED. That literal is split after \xED because the
// escape would otherwise take the following "a" as another hex digit.
struct Person {
  const char* header;  // as written in From
  const char* name;    // as delivered
  const char* address;
};
// Both functions pick a row by k % 5, so a change in the number of rows must be made in both.
const Person kSenders[] = {
    {"Alice Archer <alice@example.com>", "Alice Archer", "alice@example.com"},
    {"\"Baker, Bob\" <bob@example.org>", "Baker, Bob", "bob@example.org"},
    {"=?UTF-8?Q?Carla_D=C3=ADaz?= <carla@example.net>", "Carla D\xED" "az", "carla@example.net"},
    {"noname@example.com", "noname@example.com", "noname@example.com"},
    {"Mail Delivery Subsystem <MAILER-DAEMON@example.com>", "Mail Delivery Subsystem", "MAILER-DAEMON@example.com"},
};

// Converts in UTC, which is what makes the fixed +0000 true on a machine in any time zone.
std::string Rfc822Date(long long t) {
  const time_t tt = static_cast<time_t>(t);
  std::tm tm{};
  gmtime_r(&tt, &tm);
  char buf[64];
  std::strftime(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S +0000", &tm);
  return buf;
}

// Byte i is (7 * i + k) mod 256. As 7 is odd, 256 bytes in a row hold each value once, so the 300
// byte attachment includes zero bytes, CR and LF, and differs with k.
std::string Pattern(int k, size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += static_cast<char>((i * 7 + static_cast<size_t>(k)) & 0xFF);
  return s;
}

std::string Base64(const std::string& in) {
  static const char* t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  for (; i + 2 < in.size(); i += 3) {
    unsigned v = (static_cast<unsigned char>(in[i]) << 16) | (static_cast<unsigned char>(in[i + 1]) << 8) |
                 static_cast<unsigned char>(in[i + 2]);
    out += {t[v >> 18], t[(v >> 12) & 63], t[(v >> 6) & 63], t[v & 63]};
    if (out.size() % 76 == 0) out += "\r\n";
  }
  // One byte left over gives two characters and "==", two give three and "=": "A" becomes "QQ==".
  // The 300 bytes of the fixture divide by three and skip this.
  if (i < in.size()) {
    unsigned v = static_cast<unsigned char>(in[i]) << 16;
    if (i + 1 < in.size()) v |= static_cast<unsigned char>(in[i + 1]) << 8;
    out += {t[v >> 18], t[(v >> 12) & 63], i + 1 < in.size() ? t[(v >> 6) & 63] : '=', '='};
  }
  // The closing line end puts the boundary that follows on a line of its own; empty input gives
  // just this line end.
  return out + "\r\n";
}

}  // namespace

FixtureFacts FixtureFactsOf(int k) {
  FixtureFacts f;
  const Person& p = kSenders[k % 5];
  f.sender_name = p.name;
  f.sender_address = p.address;
  f.subject = "Message " + std::to_string(k) + (k % 6 == 0 ? " caf\xE9" : "");
  f.to = k % 3 == 0 ? 2 : 1;
  f.cc = k % 4 == 0 ? 1 : 0;
  f.bcc = k % 5 == 0 ? 1 : 0;
  // Message 1 is high (2), message 2 low (0) and message 3 normal (1), and so again every eight
  // messages.
  f.importance = k % 8 == 1 ? 2 : k % 8 == 2 ? 0 : 1;
  f.sensitivity = k % 9 == 3 ? 2 : 0;
  f.categories = k % 10 == 4;
  f.read = k % 3 == 1;
  f.date_unix = 1104537600LL + k * 86400LL + 3600;  // 2005-01-01 01:00 onwards, a day apart
  return f;
}

// Takes the headers from FixtureFactsOf, so text and expected values change together; the sender
// row, the subject's form and the body are chosen here from k again and must keep the same
// divisors.
std::string FixtureMessage(int k) {
  const FixtureFacts f = FixtureFactsOf(k);
  std::string m;
  m += "Received: from relay.example.com by mx.example.com; " + Rfc822Date(f.date_unix + 300) + "\r\n";
  m += std::string("From: ") + kSenders[k % 5].header + "\r\n";
  m += "To: Test User <test.user@example.com>" + std::string(f.to == 2 ? ", Team <team@example.com>" : "") + "\r\n";
  if (f.cc) m += "Cc: Dan Cole <dan@example.com>\r\n";
  if (f.bcc) m += "Bcc: eve@example.com\r\n";
  // In an encoded word "_" is a space and =E9 the byte E9, so this decodes to the subject in the
  // facts, with no 8-bit byte in the header.
  if (k % 6 == 0)
    m += "Subject: =?ISO-8859-1?Q?Message_" + std::to_string(k) + "_caf=E9?=\r\n";
  else
    m += "Subject: Message " + std::to_string(k) + "\r\n";
  m += "Date: " + Rfc822Date(f.date_unix) + "\r\n";
  m += "Message-ID: <fixture." + std::to_string(k) + "@example.com>\r\n";
  // High and low are told by different headers, so a reader that knows just one of them fails on
  // some messages; normal importance writes neither.
  if (f.importance == 2) m += "Importance: High\r\n";
  if (f.importance == 0) m += "X-Priority: 5 (Lowest)\r\n";
  if (f.sensitivity) m += "Sensitivity: Private\r\n";
  if (f.categories) m += "Keywords: Business, Travel\r\n";
  if (f.read) m += "Status: RO\r\n";
  m += "MIME-Version: 1.0\r\n";
  const std::string text = "Hello number " + std::to_string(k) + ".\r\n";
  // The case numbers come from the order of FixtureBody; kPlain, 6, takes the default branch.
  switch (k % 7) {
    case kWithAttachment:
      m += "Content-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n--b1\r\nContent-Type: text/plain\r\n\r\n" + text +
           "--b1\r\nContent-Type: application/pdf; name=\"report-" + std::to_string(k) +
           ".pdf\"\r\nContent-Disposition: attachment; filename=\"report-" + std::to_string(k) +
           ".pdf\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" + Base64(Pattern(k, 300)) + "--b1--\r\n";
      break;
    case kWithRtf:
      m += "Content-Type: multipart/alternative; boundary=\"b2\"\r\n\r\n--b2\r\nContent-Type: text/plain\r\n\r\n" + text +
           "--b2\r\nContent-Type: text/rtf\r\n\r\n{\\rtf1\\ansi Hello number " + std::to_string(k) + ".\\par }\r\n--b2--\r\n";
      break;
    case kBrokenMime:
      // A declared boundary that never closes and an attachment whose base64 is damaged.
      m += "Content-Type: multipart/mixed; boundary=\"b3\"\r\n\r\n--b3\r\nContent-Type: text/plain\r\n\r\n" + text +
           "--b3\r\nContent-Type: application/octet-stream; name=\"broken.bin\"\r\n"
           "Content-Transfer-Encoding: base64\r\n\r\n%%%not base64 at all!!!\r\nQUJD\r\n";
      break;
    case kLatin1:
      // The escapes are u umlaut and sharp s in ISO-8859-1, so the body needs both the transfer
      // encoding undone and the charset converted.
      m += "Content-Type: text/plain; charset=ISO-8859-1\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\nGr=FC=DFe " +
           std::to_string(k) + ".\r\n";
      break;
    case kHtmlOnly:
      m += "Content-Type: text/html\r\n\r\n<html><body><p>Hello number " + std::to_string(k) + ".</p></body></html>\r\n";
      break;
    case kWithMessage:
      m += "Content-Type: multipart/mixed; boundary=\"b5\"\r\n\r\n--b5\r\nContent-Type: text/plain\r\n\r\n" + text +
           "--b5\r\nContent-Type: message/rfc822\r\n\r\nFrom: inner@example.com\r\nSubject: Inner\r\n\r\nInner body.\r\n"
           "--b5--\r\n";
      break;
    default:
      m += "Content-Type: text/plain; charset=us-ascii\r\n\r\n" + text;
  }
  return m;
}

// No line of a fixture message begins with "From " (the inner message has "From:"), so nothing
// needs quoting against the separator line. For n of 0 the result is empty.
std::string FixtureMbox(int n) {
  std::string out;
  for (int k = 0; k < n; ++k) {
    out += "From fixture@example.com Sat Jan  1 00:00:00 2005\n";
    std::string m = FixtureMessage(k);
    // mbox lines end in LF.
    for (char c : m)
      if (c != '\r') out += c;
    out += "\n";
  }
  return out;
}

// Text that depends on k alone, which must not be negative as it indexes the name and word tables.
// Sender, first recipient and Cc are three neighbours in kNames, so they are different people.
std::string OrdinaryMessage(int k) {
  static const char* kNames[] = {"Alice Archer", "Bob Baker", "Carla Diaz", "Dan Cole", "Erin Fox", "Frank Green"};
  static const char* kWords[] = {"meeting", "report", "the", "budget", "next", "week", "please", "review", "draft",
                                 "attached", "thanks", "project", "update", "schedule", "and", "for", "notes", "call"};
  const int from = k % 6, to = (k + 1) % 6;
  auto address = [](int p) {
    std::string a = kNames[p];
    for (char& c : a) c = c == ' ' ? '.' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return a + "@example.com";
  };
  const long long date = 1104537600LL + k * 600LL;
  std::string m;
  // Received lines stand newest first, as relays add them at the top: 30 seconds after the Date,
  // then 5.
  m += "Received: from mail.example.com (mail.example.com [192.0.2.25]) by mx.example.net; " + Rfc822Date(date + 30) + "\n";
  m += "Received: from client.example.com by mail.example.com; " + Rfc822Date(date + 5) + "\n";
  m += std::string("From: ") + kNames[from] + " <" + address(from) + ">\n";
  m += std::string("To: ") + kNames[to] + " <" + address(to) + ">, Test User <test.user@example.com>\n";
  if (k % 3 == 0) m += std::string("Cc: ") + kNames[(k + 2) % 6] + " <" + address((k + 2) % 6) + ">\n";
  std::string subject;
  // Steps of 3 through 18 words repeat after six, so the five words differ. For k = 0 they are
  // words 0, 3, 6, 9 and 12: "meeting budget please attached update".
  for (int w = 0; w < 5; ++w) subject += std::string(w ? " " : "") + kWords[(k * 7 + w * 3) % 18];
  m += "Subject: " + std::string(k % 4 == 0 ? "Re: " : "") + subject + " " + std::to_string(k) + "\n";
  m += "Date: " + Rfc822Date(date) + "\n";
  m += "Message-ID: <ordinary." + std::to_string(k) + "@example.com>\n";
  m += "MIME-Version: 1.0\nContent-Type: text/plain; charset=us-ascii\nContent-Transfer-Encoding: 7bit\n\n";
  // About 1.5 KB of text in lines of up to 72 characters.
  std::string line;
  // The size counts the headers too and grows only when a full line is moved into m. The loop
  // therefore ends with one word still in line, which the return adds. Steps of 5 through 18 words
  // reach every word before repeating.
  for (int w = 0; m.size() < 2200; ++w) {
    const std::string word = kWords[(k + w * 5) % 18];
    if (line.size() + word.size() + 1 > 72) {
      m += line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  return m + line + "\n";
}

void WriteOrdinaryMbox(std::ostream& out, int n) {
  for (int k = 0; k < n; ++k) out << "From sender@example.com Sat Jan  1 00:00:00 2005\n" << OrdinaryMessage(k) << "\n";
}

}  // namespace zbtest
