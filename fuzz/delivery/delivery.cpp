// Internet mail delivered into a store: the input as one message file, or as an mbox when it
// starts with "From ". Refused messages are fine; a crash, a leak or a failure of the store is not.
#include <memory>

#include "fuzz/FuzzRoot.h"
#include "platform/mapi/MailDelivery.h"
#include "platform/mapi/Profiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::unique_ptr<platform::MailDelivery> target = [] {
    zbfuzz::Root();
    std::unique_ptr<platform::MailDelivery> made;
    std::string error;
    if (SUCCEEDED(platform::Profiles::Create("Fuzz", "Fuzz User", "fuzz@example.com", true)))
      platform::MailDelivery::OpenTarget("Fuzz", "", "", made, &error);
    return made;
  }();
  if (!target) return 0;
  zbfuzz::WriteInput("Mail/input.eml", data, size);
  platform::DeliveryResult result;
  target->DeliverPath(zbfuzz::Root().Path() / "drive_c" / "Mail" / "input.eml", result);
  return 0;
}
