// Delivery of Internet mail into a message store: RFC 5322 messages from single files, mbox files
// and Maildir folders become messages of a folder, with the properties rules read of them
// (sender, recipients by type, dates, body and RTF, attachments, importance, sensitivity,
// categories, size, read state, transport headers). Each message is delivered as new mail.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/mapi/StoreDb.h"

namespace platform {

struct DeliveryResult {
  int delivered = 0;
  int refused = 0;
  // Messages already in the target folder (same Message-ID and size), not delivered again.
  int skipped = 0;
  // Messages cut short (the file ends inside them), delivered as far as they go.
  int truncated = 0;
  // Messages not tried because the store had failed before them (a full disk): counted and
  // named, not delivered.
  int not_reached = 0;
  // One line per message refused or delivered in part, naming its file (and its number in an mbox).
  std::vector<std::string> problems;
};

// How far the delivery of one source has got: bytes read of its size, messages delivered.
using DeliveryProgress = std::function<void(uint64_t done, uint64_t total, int delivered)>;

class MailDelivery {
 public:
  MailDelivery(std::shared_ptr<StoreDb> db, int64_t folder) : db_(std::move(db)), folder_(folder) {}

  // The folder of a profile's store that mail is delivered to: `store` is a store's display name
  // (empty: the default store), `folder` a path of folder names below its top folder separated
  // by "\" or "/", compared ignoring case (empty: the Inbox). On failure *error says why.
  static HRESULT OpenTarget(const std::string& profile, const std::string& store, const std::string& folder,
                            std::unique_ptr<MailDelivery>& out, std::string* error);

  // Delivers every message found at `source`: a directory with "cur" or "new" is a Maildir, a
  // file starting with "From " an mbox, any other file one message. Messages that cannot be read
  // are refused and noted; the rest are still delivered. FAILED (with a problem line) only when
  // the source itself cannot be read or the store refuses to write. Once the store has refused,
  // this source's later messages and every later source's are read only to be counted as not
  // reached (the store's failure is returned for them).
  HRESULT DeliverPath(const std::filesystem::path& source, DeliveryResult& result);
  // One message from its text; `origin` names it in problem lines; `read` marks it read.
  HRESULT DeliverText(const std::string& text, const std::string& origin, bool read, DeliveryResult& result);

  // Delivering the same mail twice skips messages already in the folder unless this is set.
  void SetKeepDuplicates(bool keep) { keep_duplicates_ = keep; }
  // Called now and then while an mbox is read (from the delivering thread).
  void SetProgress(DeliveryProgress progress) { progress_ = std::move(progress); }

  const std::shared_ptr<StoreDb>& Db() const { return db_; }
  int64_t Folder() const { return folder_; }

 private:
  HRESULT DeliverMbox(const std::filesystem::path& file, DeliveryResult& result);
  HRESULT DeliverMaildir(const std::filesystem::path& dir, DeliveryResult& result);
  HRESULT DeliverFile(const std::filesystem::path& file, bool read, DeliveryResult& result);
  // Saves one parsed message unless it is a duplicate; FAILED only when the store refuses.
  HRESULT Save(MessageRecord& m, const std::string& origin, DeliveryResult& result);

  std::shared_ptr<StoreDb> db_;
  int64_t folder_;
  bool keep_duplicates_ = false;
  DeliveryProgress progress_;
  HRESULT store_failure_ = S_OK;  // the store's first refusal; nothing is written after it
};

// The categories property that rules read (multi-valued text).
constexpr ULONG kCategoriesTag = 0x8039101E;
// The follow-up flag text that rules read.
constexpr ULONG kFlagRequestTag = 0x802C001E;

}  // namespace platform
