/*
 * Reads, checks and writes a signed list of file digests kept in a folder. Loading takes the whole
 * list into memory, verifies the signature over everything before the last signature line, and
 * only then parses the lines into a map from upper-case name to hex digest and an array of names
 * in file order. CheckFile compares a freshly computed SHA-256 with that map, so a load must have
 * succeeded first. Writing goes the other way: it hashes the named files, signs the text and
 * stores it. Loading, checking and writing leave a text in m_Status when they fail.
 */
#include "corelib/CServerManifest.h"

#include <string>

#include "corelib/CRegistryKey.h"
#include "platform/win/WinErrors.h"
#include "platform/win/WinFiles.h"
#include "platform/win/WinHandles.h"
#include "platform/win/WinSignature.h"

const char CServerManifest::kFileName[] = "ZB - Server Manifest.dat";
const char CServerManifest::kKeyPath[] = "Software\\Kelvanta\\Zorbel";
const char CServerManifest::kKeyValue[] = "Update Public Key";
const char CServerManifest::kDefaultPublicKey[] = "34903f4713b049ea5627dc630f5a76c474537675337a94935bb171b55c33ddd8";

namespace {

const char kHeaderLine[] = "ZB-MANIFEST 1";
// The leading line break makes the mark match only at the start of a line.
const char kSignatureMark[] = "\r\nSIGNATURE ";
// A manifest lists a few hundred files at most; anything far larger is not one.
const DWORD kMaxManifestBytes = 4u * 1024u * 1024u;
const char kHexDigits[] = "0123456789abcdef";

CString BytesToHex(const BYTE* pBytes, int nBytes) {
  CString text;
  for (int i = 0; i < nBytes; i++) {
    text += kHexDigits[pBytes[i] >> 4];
    // High half first, in lower case: 0xA3 gives a3. CheckFile compares such texts directly, so
    // both sides must come from here.
    text += kHexDigits[pBytes[i] & 15];
  }
  return text;
}

CString WithBackslash(const CString& folder) {
  if (folder.IsEmpty() || folder[folder.GetLength() - 1] == '\\') return folder;
  return folder + "\\";
}

// The whole file, or FALSE with the Windows error.
BOOL ReadWholeFile(const CString& path, std::string& bytes, DWORD dwLimit, DWORD& dwError) {
  HANDLE hFile = ::CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                               OPEN_EXISTING, 0, NULL);
  if (hFile == INVALID_HANDLE_VALUE) {
    dwError = ::GetLastError();
    return FALSE;
  }
  bytes.clear();
  char buffer[65536];
  DWORD dwRead = 0;
  BOOL bOk = TRUE;
  while ((bOk = ::ReadFile(hFile, buffer, sizeof buffer, &dwRead, NULL)) && dwRead > 0) {
    bytes.append(buffer, dwRead);
    // Stops after at most one buffer beyond the limit and still returns TRUE, so the caller must
    // test the size itself.
    if (bytes.size() > dwLimit) break;
  }
  if (!bOk) dwError = ::GetLastError();
  ::CloseHandle(hFile);
  return bOk;
}

}  // namespace

BOOL CServerManifest::Refuse(const CString& strText) {
  // Names from an earlier load go too, so after a refusal IsListed finds nothing.
  m_Digests.RemoveAll();
  m_Names.RemoveAll();
  m_Status.SetText(strText);
  return FALSE;
}

BOOL CServerManifest::HexToBytes(const CString& strHex, BYTE* pBytes, int nBytes) {
  if (strHex.GetLength() != nBytes * 2) return FALSE;
  for (int i = 0; i < nBytes * 2; i++) {
    const char c = strHex[i];
    int v = 0;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    else return FALSE;
    // The high digit assigns and the low one adds to it, so the buffer needs no clearing: 4F gives
    // 0x40, then 0x4F. A bad digit can leave the buffer partly written.
    if (i % 2 == 0) pBytes[i / 2] = BYTE(v << 4);
    else pBytes[i / 2] |= BYTE(v);
  }
  return TRUE;
}

BOOL CServerManifest::IsSafeName(const CString& strName) {
  if (strName.IsEmpty() || strName[0] == '\\' || strName[strName.GetLength() - 1] == '\\') return FALSE;
  if (strName.FindOneOf("/:*?\"<>|") >= 0) return FALSE;
  CString parts = "\\" + strName + "\\";
  if (parts.Find("\\..\\") >= 0 || parts.Find("\\.\\") >= 0 || parts.Find("\\\\") >= 0) return FALSE;
  for (int i = 0; i < strName.GetLength(); i++) {
    // char may be signed; without the cast, letters above 127 would be negative and refused.
    if (static_cast<unsigned char>(strName[i]) < 32) return FALSE;
  }
  return TRUE;
}

CString CServerManifest::GetMachinePublicKey() {
  CRegistryKey key;
  CString value;
  BYTE probe[SIG_PUBLIC_KEY_BYTES];
  // The registry text is used only if it is hex of the exact length; otherwise the built-in key
  // applies.
  if (key.Open(HKEY_LOCAL_MACHINE, kKeyPath, KEY_READ) && key.GetStringValue(kKeyValue, value) &&
      HexToBytes(value, probe, SIG_PUBLIC_KEY_BYTES)) {
    return value;
  }
  return kDefaultPublicKey;
}

BOOL CServerManifest::Load(LPCTSTR pszFolder) { return LoadWithKey(pszFolder, GetMachinePublicKey()); }

BOOL CServerManifest::LoadWithKey(LPCTSTR pszFolder, const CString& strPublicKeyHex) {
  m_strFolder = WithBackslash(pszFolder);
  const CString path = m_strFolder + kFileName;
  BYTE publicKey[SIG_PUBLIC_KEY_BYTES];
  if (!HexToBytes(strPublicKeyHex, publicKey, SIG_PUBLIC_KEY_BYTES)) {
    return Refuse("The public key for checking '" + path + "' is not valid.");
  }
  std::string bytes;
  DWORD dwError = 0;
  if (!ReadWholeFile(path, bytes, kMaxManifestBytes, dwError)) {
    Refuse("Could not read the file list '" + path + "'.");
    m_Status.AddWin32Error(dwError);
    return FALSE;
  }
  const CString malformed = "The file list '" + path + "' is not a valid signed file list.";
  if (bytes.size() > kMaxManifestBytes) return Refuse(malformed);
  const size_t mark = bytes.rfind(kSignatureMark);
  if (mark == std::string::npos) return Refuse(malformed);
  // The line break in front of the mark counts as signed text, and 10 is the length of the word
  // SIGNATURE and its blank. With only the header line, the mark is at 13, the body ends at 15 and
  // the signature starts at 25.
  const size_t bodyEnd = mark + 2;
  std::string signatureHex = bytes.substr(bodyEnd + 10);
  if (signatureHex.size() >= 2 && signatureHex.compare(signatureHex.size() - 2, 2, "\r\n") == 0) {
    signatureHex.resize(signatureHex.size() - 2);
  }
  BYTE signature[SIG_SIGNATURE_BYTES];
  // A zero byte would end the CString early and hide whatever follows it, so it is refused before
  // the conversion.
  if (signatureHex.find('\0') != std::string::npos ||
      !HexToBytes(CString(signatureHex.c_str()), signature, SIG_SIGNATURE_BYTES)) {
    return Refuse(malformed);
  }
  // The signature is checked on the raw bytes before Parse sees them, so only signed text can fill
  // the lists.
  if (!SigVerify(signature, bytes.data(), DWORD(bodyEnd), publicKey)) {
    return Refuse("The signature of the file list '" + path + "' does not match the administrator's key.");
  }
  // Without a zero byte find gives npos, the largest size_t, so the comparison is false and
  // parsing goes on.
  if (bytes.find('\0') < bodyEnd || !Parse(CString(bytes.c_str(), int(bodyEnd)))) {
    return Refuse(malformed);
  }
  return TRUE;
}

BOOL CServerManifest::Parse(const CString& strBody) {
  m_Digests.RemoveAll();
  m_Names.RemoveAll();
  int start = 0;
  BOOL bHeader = TRUE;
  while (start < strBody.GetLength()) {
    const int end = strBody.Find("\r\n", start);
    if (end < 0) return FALSE;
    const CString line = strBody.Mid(start, end - start);
    start = end + 2;
    if (bHeader) {
      if (line != kHeaderLine) return FALSE;
      bHeader = FALSE;
      continue;
    }
    BYTE digest[SIG_SHA256_BYTES];
    // 64 hex digits, two blanks and a name of at least one character make 67.
    if (line.GetLength() < 67 || line.Mid(64, 2) != "  " || !HexToBytes(line.Left(64), digest, SIG_SHA256_BYTES)) {
      return FALSE;
    }
    const CString name = line.Mid(66);
    CString key = name;
    key.MakeUpper();
    CString known;
    // Names that differ only in letter case count as duplicates, as they would normally be one
    // file on Windows.
    if (!IsSafeName(name) || m_Digests.Lookup(key, known)) return FALSE;
    // Going through bytes and back turns upper-case hex digits in the list into the lower case
    // that HashFile produces.
    m_Digests.SetAt(key, BytesToHex(digest, SIG_SHA256_BYTES));
    m_Names.Add(name);
  }
  // An empty body fails; a header with no files after it is a valid empty list.
  return !bHeader;
}

BOOL CServerManifest::IsListed(LPCTSTR pszName) const {
  CString key = pszName;
  key.MakeUpper();
  CString digest;
  return m_Digests.Lookup(key, digest);
}

BOOL CServerManifest::CheckFile(LPCTSTR pszName, LPCTSTR pszPath) {
  CString key = pszName;
  key.MakeUpper();
  CString listed;
  if (!m_Digests.Lookup(key, listed)) {
    m_Status.SetText("The file '" + CString(pszName) + "' is not in the signed file list of '" + m_strFolder + "'.");
    return FALSE;
  }
  CString actual;
  if (!HashFile(pszPath, actual)) return FALSE;
  if (actual != listed) {
    m_Status.SetText("The file '" + CString(pszPath) + "' does not match the signed file list of '" + m_strFolder +
                     "'.");
    return FALSE;
  }
  return TRUE;
}

BOOL CServerManifest::CheckListedFile(LPCTSTR pszName) { return CheckFile(pszName, m_strFolder + pszName); }

void CServerManifest::GetNames(CStringArray& names) const { names.Copy(m_Names); }

BOOL CServerManifest::IsManifestName(LPCTSTR pszName) { return CString(pszName).CompareNoCase(kFileName) == 0; }

BOOL CServerManifest::HashFile(LPCTSTR pszPath, CString& strDigestHex) {
  HANDLE hFile = ::CreateFileA(pszPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                               OPEN_EXISTING, 0, NULL);
  if (hFile == INVALID_HANDLE_VALUE) {
    m_Status.SetText("Could not read the file '" + CString(pszPath) + "'.");
    m_Status.AddWin32Error(::GetLastError());
    return FALSE;
  }
  HANDLE hHash = ::SigHashOpen();
  char buffer[65536];
  DWORD dwRead = 0;
  BOOL bOk = hHash != NULL;
  while (bOk && (bOk = ::ReadFile(hFile, buffer, sizeof buffer, &dwRead, NULL)) && dwRead > 0) {
    bOk = ::SigHashData(hHash, buffer, dwRead);
  }
  const DWORD dwError = bOk ? 0 : ::GetLastError();
  ::CloseHandle(hFile);
  BYTE digest[SIG_SHA256_BYTES];
  if (!bOk || !::SigHashFinish(hHash, digest)) {
    if (!bOk) ::SigHashAbandon(hHash);
    m_Status.SetText("Could not read the file '" + CString(pszPath) + "'.");
    m_Status.AddWin32Error(dwError);
    return FALSE;
  }
  strDigestHex = BytesToHex(digest, SIG_SHA256_BYTES);
  return TRUE;
}

BOOL CServerManifest::MakeKeyPair(CString& strPublicKeyHex, CString& strSecretKeyHex) {
  BYTE publicKey[SIG_PUBLIC_KEY_BYTES];
  BYTE secretKey[SIG_SECRET_KEY_BYTES];
  if (!::SigMakeKeyPair(publicKey, secretKey)) return FALSE;
  strPublicKeyHex = BytesToHex(publicKey, SIG_PUBLIC_KEY_BYTES);
  strSecretKeyHex = BytesToHex(secretKey, SIG_SECRET_KEY_BYTES);
  return TRUE;
}

BOOL CServerManifest::Write(LPCTSTR pszFolder, const CStringArray& names, const CString& strSecretKeyHex) {
  const CString folder = WithBackslash(pszFolder);
  const CString path = folder + kFileName;
  BYTE secretKey[SIG_SECRET_KEY_BYTES];
  if (!HexToBytes(strSecretKeyHex, secretKey, SIG_SECRET_KEY_BYTES)) {
    m_Status.SetText("The signing key is not valid.");
    return FALSE;
  }
  CString body = CString(kHeaderLine) + "\r\n";
  CMapStringToString seen;
  for (INT_PTR i = 0; i < names.GetSize(); i++) {
    CString key = names[i];
    key.MakeUpper();
    CString known;
    // Applies the same two tests as Parse, so a list written here is not refused later for its
    // names.
    if (!IsSafeName(names[i]) || seen.Lookup(key, known)) {
      m_Status.SetText("The name '" + names[i] + "' cannot be listed in a signed file list.");
      return FALSE;
    }
    seen.SetAt(key, key);
    CString digest;
    if (!HashFile(folder + names[i], digest)) return FALSE;
    body += digest + "  " + names[i] + "\r\n";
  }
  BYTE signature[SIG_SIGNATURE_BYTES];
  if (!::SigSign(signature, body.GetString(), DWORD(body.GetLength()), secretKey)) {
    m_Status.SetText("Could not sign the file list '" + path + "'.");
    return FALSE;
  }
  // The body already ends in a line break, which together with SIGNATURE forms the mark that
  // LoadWithKey searches for.
  const CString text = body + "SIGNATURE " + BytesToHex(signature, SIG_SIGNATURE_BYTES) + "\r\n";
  // Earlier failures leave an existing list as it was; from here on it is replaced.
  HANDLE hFile = ::CreateFileA(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
  DWORD dwWritten = 0;
  if (hFile == INVALID_HANDLE_VALUE ||
      !::WriteFile(hFile, text.GetString(), DWORD(text.GetLength()), &dwWritten, NULL) ||
      dwWritten != DWORD(text.GetLength())) {
    const DWORD dwError = ::GetLastError();
    if (hFile != INVALID_HANDLE_VALUE) ::CloseHandle(hFile);
    m_Status.SetText("Could not write the file '" + path + "'.");
    m_Status.AddWin32Error(dwError);
    return FALSE;
  }
  ::CloseHandle(hFile);
  return TRUE;
}
