// zbmailgen: writes a made-up but lifelike mailbox as mbox files, the same for the same seed:
// mail from people (with replies and attachments), mailing lists, newsletters and spam spread
// over the years before an end date, older mail mostly read; and the user's own sent mail.
//   zbmailgen [--seed N] [--count N] [--years N] [--end YYYY-MM-DD] [--user ADDRESS]
//             [--sent FILE] INBOX.mbox
// Exit code 0 when the files were written, 2 on bad arguments or a file that cannot be written.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

// Builds a repeatable mailbox in memory and writes it as mbox text. One random generator, seeded
// once and passed by reference, drives everything: first a cast of people, then each inbox message
// and, for some personal mail, the user's answer. Because all choices come from that single
// sequence, adding, removing or reordering a draw changes whatever is generated after it. Both
// mailboxes are sorted by time before the formatting helpers turn each message into headers, text
// and an optional base64 attachment.
int Usage() {
  std::fprintf(stderr,
               "usage: zbmailgen [--seed N] [--count N] [--years N] [--end YYYY-MM-DD] [--user ADDRESS]\n"
               "                 [--sent FILE] INBOX.mbox\n"
               "  Writes COUNT messages (default 20000) received over YEARS years (default 3) up to END\n"
               "  (default 2026-12-01) to INBOX.mbox; with --sent, the user's own mail (about one in\n"
               "  eight messages more) to FILE. The same seed (default 1) gives the same files.\n");
  return 2;
}

// A small generator of our own, so that the output never depends on the standard library's
// distributions.
class Random {
 public:
  // The multiplier spreads small seeds over all 64 bits. The + 1 gives seed 0 the state 1; a state
  // of zero would stay zero through every shift and xor in Next.
  explicit Random(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
  // An xorshift step on unsigned 64-bit values, so the result is the same on each platform.
  uint64_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return state_;
  }
  // Gives 0 to n - 1. With n of zero or less it returns 0 without drawing, so the sequence does
  // not advance.
  int Below(int n) { return n <= 0 ? 0 : static_cast<int>(Next() % static_cast<uint64_t>(n)); }
  // Below(100) gives 0 to 99, so Chance(8) is true for the eight values 0 to 7.
  bool Chance(int percent) { return Below(100) < percent; }
  // The array's length is taken from its type, so a table can grow without a count to update,
  // though its new size changes what a given seed produces.
  template <typename T, size_t N>
  const T& Pick(const T (&items)[N]) { return items[Below(static_cast<int>(N))]; }

 private:
  uint64_t state_;
};

struct Person {
  std::string name;
  std::string address;
};

// Entries are picked by index: reordering this table or the ones below changes the output for a
// seed. The texts go into the mail unencoded and are declared as us-ascii, so they must stay plain
// ASCII.
const char* const kFirst[] = {"Anna", "Ben", "Clara", "David", "Elena", "Felix", "Grace", "Hugo", "Ines", "Jonas",
                              "Karin", "Liam", "Maria", "Nils", "Olga", "Paul", "Rosa", "Samir", "Tanja", "Victor"};
const char* const kLast[] = {"Berger", "Costa", "Dubois", "Eriksen", "Fischer", "Garcia", "Hansen", "Ivanova",
                             "Jensen", "Keller", "Lindqvist", "Moreau", "Novak", "Okafor", "Petrov", "Quinn"};
const char* const kWorkDomains[] = {"kelvanta.example", "northwind.example", "bluepeak.example"};
const char* const kHomeDomains[] = {"mail.example", "post.example", "home.example"};

// Fill all six topics in each entry: main picks with Below(6), and an omitted one would be a null
// pointer from which a std::string cannot be built.
struct List {
  const char* name;
  const char* address;
  const char* topics[6];
};
const List kLists[] = {
    {"dev-announce", "dev-announce@lists.opencode.example",
     {"Release 4.2 is out", "Build farm maintenance", "Call for testers", "API freeze next week", "Security advisory",
      "Nightly builds moved"}},
    {"hiking-club", "hiking-club@groups.outdoors.example",
     {"Saturday walk to the lake", "Trail report", "Lost and found", "Winter programme", "Car sharing",
      "Photos from the summit"}},
    {"photo-forum", "photo-forum@lists.lens.example",
     {"Which lens for portraits?", "Critique thread", "Monthly challenge", "Printing tips", "Old film cameras",
      "Exhibition in town"}},
};

// Shared by newsletters and spam. The same rule holds as for the list topics: main picks with
// Below(5), so all five subjects must be given.
struct Sender {
  const char* name;
  const char* address;
  const char* subjects[5];
};
const Sender kNewsletters[] = {
    {"ShopRight Deals", "news@shopright.example",
     {"This week's offers", "Your weekend deals", "Last chance: spring sale", "New arrivals", "Members only"}},
    {"City Gazette", "newsletter@gazette.example",
     {"Morning briefing", "The week in review", "Culture picks", "Traffic and roadworks", "Local elections"}},
    {"TravelNow", "info@travelnow.example",
     {"Flights from 29", "City breaks for two", "Your travel inspiration", "Summer escapes", "Rail passes"}},
};
const Sender kSpam[] = {
    {"Pharmacy Online", "sales@cheap-pills.example", {"Best prices!!!", "Discreet shipping", "Save 80% today",
                                                      "Your order is waiting", "Limited stock"}},
    {"Lottery Office", "winner@lucky-draw.example", {"You have WON", "Claim your prize", "Final notice",
                                                     "Congratulations winner", "Prize release form"}},
    {"Investment Desk", "profit@fast-money.example", {"Double your money", "Secret stock tip", "Crypto guaranteed",
                                                      "Act now", "Risk free returns"}},
    {"Dating Service", "hello@meet-singles.example", {"Someone likes you", "New matches near you",
                                                      "See who viewed you", "Your profile is popular", "Chat now"}},
};
const char* const kTopics[] = {"Budget for next quarter", "Meeting notes", "Lunch on Friday?", "Holiday plans",
                               "Draft report", "Project timeline", "Photos from the weekend", "Invoice 2231",
                               "Contract review", "Team offsite", "Birthday party", "Quick question",
                               "Slides for Monday", "Travel booking", "Server migration", "Customer feedback"};
// No line here may begin with "From ", since Write does not escape such lines and an mbox reader
// would take one for the start of a new message.
const char* const kLines[] = {
    "Thanks for your message, I will come back to you tomorrow.",
    "Please find the details below and let me know what you think.",
    "Could we move the call to the afternoon?",
    "I have attached the latest version.",
    "The numbers look good, but we should check the second table again.",
    "See you on Saturday, weather permitting.",
    "Let us discuss this at the next meeting.",
    "I agree with most of the points, a few comments inline.",
};

// Indexed by tm_wday, where 0 is Sunday, and tm_mon, where 0 is January. The names are spelled out
// here so that the dates do not depend on the locale.
const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The form used in mail headers, in UTC to match the fixed +0000: the default end date gives "Tue,
// 01 Dec 2026 00:00:00 +0000".
std::string RfcDate(time_t t) {
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[64];
  std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d +0000", kDays[tm.tm_wday], tm.tm_mday,
                kMonths[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return text;
}

// The asctime form that the mbox separator line uses, with the day padded by a space and no zone:
// "Tue Dec  1 00:00:00 2026".
std::string MboxDate(time_t t) {
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[64];
  std::snprintf(text, sizeof text, "%s %s %2d %02d:%02d:%02d %04d", kDays[tm.tm_wday], kMonths[tm.tm_mon], tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec, tm.tm_year + 1900);
  return text;
}

// Packs three bytes into 24 bits and emits four characters of six bits each; missing bytes count
// as zero and are marked with "=". "Hi" becomes 0x486900, which splits into 18, 6 and 36 and gives
// "SGk=".
std::string Base64(const std::string& data) {
  static const char* const kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t column = 0;
  for (size_t i = 0; i < data.size(); i += 3) {
    uint32_t n = static_cast<unsigned char>(data[i]) << 16;
    if (i + 1 < data.size()) n |= static_cast<unsigned char>(data[i + 1]) << 8;
    if (i + 2 < data.size()) n |= static_cast<unsigned char>(data[i + 2]);
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += i + 1 < data.size() ? kAlphabet[(n >> 6) & 63] : '=';
    out += i + 2 < data.size() ? kAlphabet[n & 63] : '=';
    // A line is broken after 76 characters, that is 57 input bytes, the longest that MIME allows
    // for base64.
    if ((column += 4) >= 76) {
      out += '\n';
      column = 0;
    }
  }
  // A full last line already has its newline, so non-empty data ends with exactly one.
  if (column) out += '\n';
  return out;
}

// "from" must hold an address in angle brackets, because Write cuts the envelope sender out of it.
// Empty listId and inReplyTo leave their headers out, and an empty attachment makes the message
// plain text whatever attachmentName says.
struct Message {
  time_t when = 0;
  std::string from, to, subject, body, listId, inReplyTo, attachmentName, attachment;
  bool read = false;
  bool bulk = false;
};

void Write(FILE* out, const Message& m, int number, const std::string& idDomain) {
  // Number and time alone could coincide between the inbox and the sent file; the domain passed by
  // the caller keeps the IDs apart.
  const std::string id = "<" + std::to_string(number) + "." + std::to_string(static_cast<long long>(m.when)) + "@" +
                         idDomain + ">";
  std::fprintf(out, "From %s %s\n", m.from.substr(m.from.find('<') + 1, m.from.find('>') - m.from.find('<') - 1).c_str(),
               MboxDate(m.when).c_str());
  std::fprintf(out, "Received: from mx.example by mail.example; %s\n", RfcDate(m.when + 30).c_str());
  std::fprintf(out, "From: %s\nTo: %s\nSubject: %s\nDate: %s\nMessage-ID: %s\n", m.from.c_str(), m.to.c_str(),
               m.subject.c_str(), RfcDate(m.when).c_str(), id.c_str());
  if (!m.inReplyTo.empty()) std::fprintf(out, "In-Reply-To: %s\n", m.inReplyTo.c_str());
  if (!m.listId.empty()) std::fprintf(out, "List-Id: <%s>\n", m.listId.c_str());
  if (m.bulk) std::fprintf(out, "Precedence: bulk\n");
  // By mbox custom R means read and O means the message is no longer new, so unread mail still
  // gets "O".
  std::fprintf(out, "Status: %s\nMIME-Version: 1.0\n", m.read ? "RO" : "O");
  // Each branch writes its own Content-Type as the last header, followed by the blank line that
  // ends the headers. The blank line after the message separates it from the next "From " line.
  if (m.attachment.empty()) {
    std::fprintf(out, "Content-Type: text/plain; charset=us-ascii\n\n%s\n\n", m.body.c_str());
    return;
  }
  // The boundary cannot turn up inside the attachment, since "_" and "-" are not in the base64
  // alphabet.
  const std::string boundary = "=_part_" + std::to_string(number);
  std::fprintf(out, "Content-Type: multipart/mixed; boundary=\"%s\"\n\n", boundary.c_str());
  std::fprintf(out, "--%s\nContent-Type: text/plain; charset=us-ascii\n\n%s\n\n", boundary.c_str(), m.body.c_str());
  std::fprintf(out,
               "--%s\nContent-Type: application/octet-stream; name=\"%s\"\n"
               "Content-Disposition: attachment; filename=\"%s\"\nContent-Transfer-Encoding: base64\n\n%s\n--%s--\n\n",
               boundary.c_str(), m.attachmentName.c_str(), m.attachmentName.c_str(), Base64(m.attachment).c_str(),
               boundary.c_str());
}

// Joins the lines without a trailing newline, so callers can add a greeting or signature with
// their own spacing. Lines may repeat.
std::string Body(Random& random, int lines) {
  std::string body;
  for (int k = 0; k < lines; ++k) body += std::string(random.Pick(kLines)) + (k + 1 < lines ? "\n" : "");
  return body;
}

// Reads the numbers as written, checks them, then shifts them to what tm expects: 2026-12-01
// becomes year 126, month 11. A day past the end of a short month passes the check and timegm
// carries it over, so 2026-02-30 is 2 March. On failure "out" keeps its value.
bool ParseDate(const std::string& text, time_t& out) {
  std::tm tm{};
  if (std::sscanf(text.c_str(), "%d-%d-%d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday) != 3) return false;
  if (tm.tm_year < 1971 || tm.tm_year > 2100 || tm.tm_mon < 1 || tm.tm_mon > 12 || tm.tm_mday < 1 || tm.tm_mday > 31)
    return false;
  tm.tm_year -= 1900;
  tm.tm_mon -= 1;
  out = timegm(&tm);
  return true;
}

bool ParseCount(const char* text, long low, long high, long& out) {
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  // Empty text needs its own test, as strtol would give 0, which is a valid seed. A number too
  // large for long comes back as the limit of long and fails the range check.
  if (!*text || *end || value < low || value > high) return false;
  out = value;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  long seed = 1, count = 20000, years = 3;
  time_t end = 0;
  ParseDate("2026-12-01", end);
  std::string user = "Sam Taylor <sam.taylor@kelvanta.example>", sentPath, inboxPath;
  for (int k = 1; k < argc; ++k) {
    const std::string arg = argv[k];
    // Null when the option is the last argument; the checks below test it before use.
    const char* value = k + 1 < argc ? argv[k + 1] : nullptr;
    bool ok = true;
    if (arg == "--seed") ok = value && ParseCount(value, 0, 1L << 30, seed);
    else if (arg == "--count") ok = value && ParseCount(value, 1, 10000000, count);
    else if (arg == "--years") ok = value && ParseCount(value, 1, 30, years);
    else if (arg == "--end") ok = value && ParseDate(value, end);
    else if (arg == "--user") ok = value && std::string(value).find('@') != std::string::npos && (user = value, true);
    else if (arg == "--sent") ok = value && (sentPath = value, true);
    else if (!arg.empty() && arg[0] == '-') return Usage();
    else {
      // A path takes up one argument only, so "continue" skips the extra step at the loop's end
      // that passes over an option's value. If several paths are given, the last one counts.
      inboxPath = arg;
      continue;
    }
    if (!ok) return Usage();
    ++k;
  }
  if (inboxPath.empty()) return Usage();
  // A bare address gets brackets because Write looks for them in the From line of sent mail.
  if (user.find('<') == std::string::npos) user = "<" + user + ">";

  Random random(static_cast<uint64_t>(seed));
  std::vector<Person> people;
  // The first 24 people get work addresses, eight at each domain, and the other 16 home addresses.
  // Names can repeat, as nothing removes duplicates.
  for (int k = 0; k < 40; ++k) {
    // Two declarators in one statement are evaluated in order, so the first name is always drawn
    // before the last. As arguments of a single call the order would be up to the compiler.
    const std::string first = random.Pick(kFirst), last = random.Pick(kLast);
    std::string local = first + "." + last;
    std::transform(local.begin(), local.end(), local.begin(), [](unsigned char c) { return std::tolower(c); });
    const char* domain = k < 24 ? kWorkDomains[k % 3] : kHomeDomains[k % 3];
    people.push_back({first + " " + last, local + "@" + domain});
  }

  // Years count as 365 days without leap days: the default three make 94,608,000 seconds.
  const time_t span = static_cast<time_t>(years) * 365 * 86400;
  std::vector<Message> inbox, sent;
  inbox.reserve(static_cast<size_t>(count));
  for (long n = 0; n < count; ++n) {
    Message m;
    // The time falls from end - span up to one second before the end.
    m.when = end - span + static_cast<time_t>(random.Next() % static_cast<uint64_t>(span));
    m.to = user;
    // One draw splits the mail: 40 percent from people, 25 from lists, 20 newsletters and 15 spam.
    const int kind = random.Below(100);
    if (kind < 40) {  // people, a fifth of it replies to the user's own mail
      const Person& p = people[static_cast<size_t>(random.Below(static_cast<int>(people.size())))];
      m.from = p.name + " <" + p.address + ">";
      m.subject = random.Chance(20) ? std::string("Re: ") + random.Pick(kTopics) : random.Pick(kTopics);
      // The subject prefix decides whether the header is set, so the two always agree.
      if (m.subject.rfind("Re: ", 0) == 0) m.inReplyTo = "<reply." + std::to_string(n) + "@kelvanta.example>";
      m.body = "Hi,\n\n" + Body(random, 2 + random.Below(6)) + "\n\n" + p.name.substr(0, p.name.find(' '));
      if (random.Chance(8)) {
        static const char* const kNames[] = {"report.pdf", "photo.jpg", "notes.txt", "budget.xls", "slides.ppt"};
        m.attachmentName = random.Pick(kNames);
        // Sizes run from 2000 to 31999 bytes, never empty, so Write always sees the attachment.
        // The content is random bytes whatever the file name's extension.
        m.attachment.resize(static_cast<size_t>(2000 + random.Below(30000)));
        for (char& c : m.attachment) c = static_cast<char>(random.Next() & 0xFF);
      }
      if (random.Chance(12)) {  // the user answers
        Message reply;
        // The answer follows between ten minutes and just under a day and ten minutes later.
        reply.when = m.when + 600 + random.Below(86400);
        reply.from = user;
        reply.to = m.from;
        // A subject that already starts with "Re: " is kept, which avoids "Re: Re: ".
        reply.subject = m.subject.rfind("Re: ", 0) == 0 ? m.subject : "Re: " + m.subject;
        reply.body = Body(random, 1 + random.Below(4));
        reply.read = true;
        // Answers that would fall on or after the end are dropped only after their draws were
        // made, so the messages that follow do not change. They are also collected without --sent,
        // which keeps the inbox the same either way.
        if (reply.when < end) sent.push_back(reply);
      }
    } else if (kind < 65) {  // mailing lists
      const List& list = random.Pick(kLists);
      const Person& p = people[static_cast<size_t>(random.Below(static_cast<int>(people.size())))];
      m.from = p.name + " <" + p.address + ">";
      // List mail is addressed to the list, replacing the user set above.
      m.to = std::string("<") + list.address + ">";
      m.subject = std::string("[") + list.name + "] " + list.topics[random.Below(6)];
      m.listId = std::string(list.name) + ".lists.example";
      m.body = Body(random, 3 + random.Below(8)) + "\n\n-- \nTo leave the list, write to " + list.address;
    } else if (kind < 85) {  // newsletters
      const Sender& s = random.Pick(kNewsletters);
      m.from = std::string(s.name) + " <" + s.address + ">";
      m.subject = s.subjects[random.Below(5)];
      m.bulk = true;
      m.body = "Dear reader,\n\n" + Body(random, 6 + random.Below(10)) + "\n\nTo unsubscribe, reply STOP.";
    } else {  // spam
      const Sender& s = random.Pick(kSpam);
      m.from = std::string(s.name) + " <" + s.address + ">";
      m.subject = s.subjects[random.Below(5)];
      m.body = Body(random, 2 + random.Below(4));
    }
    // Older mail is mostly read; the last month's mostly not.
    m.read = (end - m.when) > 30 * 86400 ? random.Chance(92) : random.Chance(35);
    inbox.push_back(std::move(m));
  }
  auto byTime = [](const Message& a, const Message& b) { return a.when < b.when; };
  // Messages are generated in random time order. A stable sort keeps those with equal times in the
  // order generated, so the result does not hang on the library's sorting method.
  std::stable_sort(inbox.begin(), inbox.end(), byTime);
  std::stable_sort(sent.begin(), sent.end(), byTime);

  // Holds references, so no mailbox is copied, and the address comparison in the loop below can
  // tell which one is being written.
  struct Output {
    const std::string& path;
    const std::vector<Message>& messages;
  };
  for (const Output& o : {Output{inboxPath, inbox}, Output{sentPath, sent}}) {
    // Without --sent the second path is empty and its messages are discarded.
    if (o.path.empty()) continue;
    // The inbox is written first, so if the sent file cannot be opened the inbox is already
    // complete.
    FILE* out = std::fopen(o.path.c_str(), "wb");
    if (!out) {
      std::perror(o.path.c_str());
      return 2;
    }
    int number = 0;
    for (const Message& m : o.messages) Write(out, m, ++number, &o.messages == &sent ? "sent.example" : "gen.example");
    // fclose writes out what is still buffered, so an error such as a full disk may only appear
    // here.
    if (std::fclose(out) != 0) {
      std::perror(o.path.c_str());
      return 2;
    }
    std::printf("%s: %zu messages\n", o.path.c_str(), o.messages.size());
  }
  return 0;
}
