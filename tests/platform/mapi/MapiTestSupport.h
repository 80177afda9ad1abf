// Helpers of the MAPI stand-in tests: a profile in a fresh machine root, folders by name and
// messages with a subject.
#pragma once

#include <string>
#include <vector>

#include "platform/mapi/MapiCore.h"

namespace zbtest {

// Creates the profile (when missing) and logs on to it; nullptr on failure.
LPMAPISESSION LogonTestProfile(const std::string& profile = "Test");
LPMDB OpenDefaultStore(LPMAPISESSION session);
// The store of row `index` of the message-store table.
LPMDB OpenStoreAt(LPMAPISESSION session, ULONG index);
// The IPM subtree, or a folder by name below it (created when missing).
LPMAPIFOLDER OpenSubtree(LPMDB store);
LPMAPIFOLDER OpenFolderByName(LPMDB store, const std::string& name);
// A folder by name below the IPM subtree, found by reading only; nullptr when there is none.
LPMAPIFOLDER FindFolderByName(LPMDB store, const std::string& name);
std::string EntryIdOf(IMAPIProp* object);
std::string StringProp(IMAPIProp* object, ULONG tag);
// Saves a new message with the subject in `folder`; returns its entry ID.
std::string AddMessage(LPMAPIFOLDER folder, const std::string& subject);
// Subjects of the whole contents table, read in batches of `batch`.
std::vector<std::string> ReadSubjects(LPMAPIFOLDER folder, LONG batch = 100);
// Moves every message of `from` to `to`, reading and moving `batch` at a time.
HRESULT MoveAllMessages(LPMAPIFOLDER from, LPMAPIFOLDER to, LONG batch);
ENTRYLIST MakeEntryList(std::vector<std::string>& ids, std::vector<SBinary>& storage);

}  // namespace zbtest
