// Hashes and signatures for checking files that come from another machine: SHA-256 and
// Ed25519 detached signatures. The product links the same signature library on Windows; here
// it is libsodium behind these plain calls, so that the system's code includes no library
// header.
#pragma once

#include "platform/win/WinTypes.h"

#define SIG_SHA256_BYTES 32
#define SIG_PUBLIC_KEY_BYTES 32
#define SIG_SECRET_KEY_BYTES 64
#define SIG_SIGNATURE_BYTES 64

// A running SHA-256: opened, fed in pieces, finished (which frees it). NULL when the library
// cannot start.
HANDLE SigHashOpen();
BOOL SigHashData(HANDLE hHash, const void* pData, DWORD cbData);
// Writes the 32-byte digest and frees the handle; a NULL handle gives FALSE.
BOOL SigHashFinish(HANDLE hHash, BYTE* pDigest);
// Frees a hash without a digest (a read failed half-way).
void SigHashAbandon(HANDLE hHash);

// TRUE when the signature of the data is valid for the public key.
BOOL SigVerify(const BYTE* pSignature, const void* pData, DWORD cbData, const BYTE* pPublicKey);
// Signs the data with a 64-byte secret key.
BOOL SigSign(BYTE* pSignature, const void* pData, DWORD cbData, const BYTE* pSecretKey);
// A fresh key pair from the system's random source.
BOOL SigMakeKeyPair(BYTE* pPublicKey, BYTE* pSecretKey);
