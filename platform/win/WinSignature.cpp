/*
 * Puts libsodium's SHA-256 and Ed25519 calls behind BOOL and HANDLE functions, turning its 0 for
 * success into TRUE. A hash handle is the heap-allocated state itself: SigHashOpen makes it,
 * SigHashData feeds it, and either SigHashFinish or SigHashAbandon deletes it, after which it must
 * not be used.
 */
#include "platform/win/WinSignature.h"

#include <sodium.h>

#include <new>

namespace {

// sodium_init answers 1 when it has already run, so only a negative result is a failure. The first
// answer is kept for the whole process.
bool LibraryReady() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

}  // namespace

HANDLE SigHashOpen() {
  if (!LibraryReady()) return NULL;
  auto* state = new (std::nothrow) crypto_hash_sha256_state;
  if (state == nullptr) return NULL;
  crypto_hash_sha256_init(state);
  return state;
}

BOOL SigHashData(HANDLE hHash, const void* pData, DWORD cbData) {
  if (hHash == NULL) return FALSE;
  return crypto_hash_sha256_update(static_cast<crypto_hash_sha256_state*>(hHash),
                                   static_cast<const unsigned char*>(pData), cbData) == 0;
}

BOOL SigHashFinish(HANDLE hHash, BYTE* pDigest) {
  if (hHash == NULL) return FALSE;
  auto* state = static_cast<crypto_hash_sha256_state*>(hHash);
  const bool ok = crypto_hash_sha256_final(state, pDigest) == 0;
  // The state is freed even when the digest fails, so the caller must not abandon it afterwards.
  delete state;
  return ok;
}

void SigHashAbandon(HANDLE hHash) { delete static_cast<crypto_hash_sha256_state*>(hHash); }

BOOL SigVerify(const BYTE* pSignature, const void* pData, DWORD cbData, const BYTE* pPublicKey) {
  if (!LibraryReady()) return FALSE;
  return crypto_sign_verify_detached(pSignature, static_cast<const unsigned char*>(pData), cbData, pPublicKey) == 0;
}

BOOL SigSign(BYTE* pSignature, const void* pData, DWORD cbData, const BYTE* pSecretKey) {
  if (!LibraryReady()) return FALSE;
  return crypto_sign_detached(pSignature, NULL, static_cast<const unsigned char*>(pData), cbData, pSecretKey) == 0;
}

BOOL SigMakeKeyPair(BYTE* pPublicKey, BYTE* pSecretKey) {
  if (!LibraryReady()) return FALSE;
  return crypto_sign_keypair(pPublicKey, pSecretKey) == 0;
}
