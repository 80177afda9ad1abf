// The signed list of the files an administrator publishes in a shared folder (the server
// update's folder, the setup's client-files folder). Nothing taken from such a folder is
// copied, loaded or run before it has been checked here.
//
// The manifest is the file kFileName in the folder, plain text with CR LF line ends:
//   "ZB-MANIFEST 1"
//   one line per file: 64 lower-case hex digits of its SHA-256, two blanks, its name relative
//     to the folder ("ZBExt.dll", "ZBHelp\ZB-GS.htm"; "\" between folders)
//   "SIGNATURE " + 128 hex digits: the Ed25519 signature of every byte before this line.
// Nothing may follow the signature line. Names are matched without regard to letter case, as
// Windows does; a name that is empty, absolute, holds "..", "/", ":" or a wildcard, or is
// listed twice makes the whole manifest invalid.
//
// The public key that signatures must match is the machine setting kKeyValue under HKLM
// kKeyPath (64 hex digits); without it the built-in kDefaultPublicKey holds. The secret half
// belongs to the administrator and the signing tool only; it is never part of the product.
//
// Contract for callers (the setup, the server update, the extension's swap of the pending
// copy): Load the folder's manifest once; before using a file of the folder, CheckListedFile
// (or CheckFile with another path for the same name, e.g. a pending copy made from it, right
// before that copy is used). A file whose check fails must not be used; the status text says
// why, naming the file. The share can change between a check and a copy, so a caller that
// copies checks the copy it made as well. A failed Load leaves nothing listed, so every later
// check fails too.
#pragma once

#include "corelib/CStatusMessage.h"
#include "platform/mfc/Afx.h"
#include "platform/mfc/CMapStringToString.h"

class CServerManifest {
 public:
  static const char kFileName[];
  static const char kKeyPath[];
  static const char kKeyValue[];
  static const char kDefaultPublicKey[];

  CServerManifest() = default;
  CServerManifest(const CServerManifest&) = delete;
  CServerManifest& operator=(const CServerManifest&) = delete;

  // Reads folder + kFileName and checks its signature with the machine's public key. FALSE
  // when the manifest is missing, unreadable, malformed or not signed by that key.
  BOOL Load(LPCTSTR pszFolder);
  // The same with a given public key (64 hex digits).
  BOOL LoadWithKey(LPCTSTR pszFolder, const CString& strPublicKeyHex);

  // TRUE when the name (relative to the folder, any letter case) is listed.
  BOOL IsListed(LPCTSTR pszName) const;
  // TRUE when the file at pszPath has the digest listed for pszName. FALSE for a name that is
  // not listed, a file that cannot be read, and a digest that differs.
  BOOL CheckFile(LPCTSTR pszName, LPCTSTR pszPath);
  // CheckFile of the name in the loaded folder.
  BOOL CheckListedFile(LPCTSTR pszName);
  // The listed names as they stand in the manifest, in its order.
  void GetNames(CStringArray& names) const;
  // TRUE for the manifest's own name (any letter case).
  static BOOL IsManifestName(LPCTSTR pszName);

  // The machine's public key: the setting, or the built-in default when the setting is
  // missing or not 64 hex digits.
  static CString GetMachinePublicKey();

  // Signing side (the signing tool and tests). Writes folder + kFileName listing the names
  // with their digests, signed with the 64-byte secret key given as 128 hex digits.
  BOOL Write(LPCTSTR pszFolder, const CStringArray& names, const CString& strSecretKeyHex);
  // A fresh key pair as hex texts (64 and 128 digits).
  static BOOL MakeKeyPair(CString& strPublicKeyHex, CString& strSecretKeyHex);
  // The SHA-256 of a file as 64 lower-case hex digits.
  BOOL HashFile(LPCTSTR pszPath, CString& strDigestHex);

  CString GetStatusText() const { return m_Status.GetText(); }

  CStatusMessage m_Status;

 private:
  BOOL Parse(const CString& strBody);
  BOOL Refuse(const CString& strText);
  static BOOL IsSafeName(const CString& strName);
  static BOOL HexToBytes(const CString& strHex, BYTE* pBytes, int nBytes);

  CString m_strFolder;
  // Upper-case name -> digest hex; names as listed, in order.
  CMapStringToString m_Digests;
  CStringArray m_Names;
};
