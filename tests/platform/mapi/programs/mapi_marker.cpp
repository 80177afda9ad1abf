// Helper of the multi-process tests, playing the mail client editing mail beside a reader: logs
// on to profile "Test" and, for argv[2] milliseconds, marks the messages "msg 0" to "msg N-1" of
// folder "A" of the default store in turn (N = argv[3]), setting property 0x6710 (a long) of each
// to the step's number and saving it, and after every 16th step adds a message "new K" to the
// folder. The file argv[1] is shared with the reader: after each save this program writes there,
// as 32-bit words, the number of messages added (word 0) and each message's last mark (word
// 1 + its number), so that the reader knows what had been saved before each of its reads.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

// The helpers are compiled into this program too (programs link only the libraries).
#include "../MapiTestSupport.cpp"

using namespace zbtest;

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::atoi(argv[2]));
  const int n = std::atoi(argv[3]);
  const int fd = ::open(argv[1], O_RDWR);
  if (fd < 0 || n <= 0) return 3;
  const size_t bytes = sizeof(uint32_t) * static_cast<size_t>(n + 1);
  void* mapped = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  ::close(fd);
  if (mapped == MAP_FAILED) return 3;
  auto* words = static_cast<uint32_t*>(mapped);

  LPMAPISESSION session = LogonTestProfile("Test");
  LPMDB store = session ? OpenDefaultStore(session) : nullptr;
  LPMAPIFOLDER a = store ? OpenFolderByName(store, "A") : nullptr;
  if (!a) return 4;
  // The entry IDs of the messages to mark, by number.
  std::vector<std::string> ids(static_cast<size_t>(n));
  LPMAPITABLE t = nullptr;
  if (FAILED(a->GetContentsTable(0, &t))) return 5;
  SizedSPropTagArray(2, cols) = {2, {PR_ENTRYID, PR_SUBJECT}};
  t->SetColumns(reinterpret_cast<LPSPropTagArray>(&cols), 0);
  LPSRowSet rows = nullptr;
  if (FAILED(t->QueryRows(n, 0, &rows))) return 5;
  for (ULONG r = 0; r < rows->cRows; ++r) {
    const std::string subject = rows->aRow[r].lpProps[1].Value.lpszA;
    const int k = std::atoi(subject.c_str() + 4);
    if (subject.rfind("msg ", 0) == 0 && k >= 0 && k < n)
      ids[static_cast<size_t>(k)].assign(reinterpret_cast<char*>(rows->aRow[r].lpProps[0].Value.bin.lpb),
                                         rows->aRow[r].lpProps[0].Value.bin.cb);
  }
  FreeProws(rows);
  t->Release();

  uint32_t added = 0;
  for (uint32_t step = 1; std::chrono::steady_clock::now() < until; ++step) {
    const int k = static_cast<int>(step % static_cast<uint32_t>(n));
    std::string& id = ids[static_cast<size_t>(k)];
    if (id.empty()) return 6;
    ULONG type = 0;
    LPMESSAGE message = nullptr;
    if (FAILED(a->OpenEntry(static_cast<ULONG>(id.size()), reinterpret_cast<LPENTRYID>(id.data()), nullptr, MAPI_MODIFY,
                            &type, reinterpret_cast<LPUNKNOWN*>(&message))))
      return 7;
    SPropValue mark;
    mark.ulPropTag = PROP_TAG(PT_LONG, 0x6710);
    mark.Value.l = static_cast<LONG>(step);
    const bool saved = SUCCEEDED(message->SetProps(1, &mark, nullptr)) && SUCCEEDED(message->SaveChanges(0));
    message->Release();
    if (!saved) return 8;
    __atomic_store_n(&words[1 + k], step, __ATOMIC_RELEASE);
    if (step % 16 == 0) {
      if (AddMessage(a, "new " + std::to_string(added)).empty()) return 9;
      __atomic_store_n(&words[0], ++added, __ATOMIC_RELEASE);
    }
    // Paced unevenly, so that a save lands now between two of the reader's reads, now inside one,
    // and at times not for a whole walk.
    std::this_thread::sleep_for(std::chrono::microseconds((step * 37) % 400));
  }
  ::munmap(mapped, bytes);
  for (IUnknown* o : std::initializer_list<IUnknown*>{a, store, session}) o->Release();
  MAPIUninitialize();
  return 0;
}
