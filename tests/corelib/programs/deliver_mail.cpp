// Test helper: delivers one Internet message with the given subject into the Inbox of the
// default store of a profile, as a mail server would while the test's process watches it.
//   deliver_mail PROFILE SUBJECT
#include <memory>
#include <string>

#include "platform/mapi/MailDelivery.h"

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  std::unique_ptr<platform::MailDelivery> target;
  std::string error;
  if (FAILED(platform::MailDelivery::OpenTarget(argv[1], "", "", target, &error))) return 3;
  std::string text = std::string("From: Sender <sender@example.com>\r\nTo: test.user@example.com\r\nSubject: ") + argv[2] +
                     "\r\nDate: Mon, 14 Dec 2026 10:00:00 +0000\r\n\r\nHello.\r\n";
  platform::DeliveryResult result;
  if (FAILED(target->DeliverText(text, "test", false, result)) || result.delivered != 1) return 4;
  return 0;
}
