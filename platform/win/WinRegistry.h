// The Windows registry of the machine root: the RegXxxA functions with their Win32 error codes,
// kept in one SQLite database (ROOT/registry.db) that every process of the root shares.
// Key and value names compare without regard to ASCII letter case and keep the case they were
// created with. HKEY_CLASSES_ROOT is HKEY_LOCAL_MACHINE\SOFTWARE\Classes, as on a machine
// without per-user classes. The first use in a fresh root seeds what a Windows machine holds
// and the system reads (regional settings, shell folders, file types and the shell's open
// commands, product options), from the root's settings at that moment.
#pragma once

#include <string>

#include "platform/win/WinTypes.h"

// ---- Predefined keys (sign-extended on 64 bits, as on Windows) ------------------------
#define HKEY_CLASSES_ROOT ((HKEY)(ULONG_PTR)((LONG)0x80000000))
#define HKEY_CURRENT_USER ((HKEY)(ULONG_PTR)((LONG)0x80000001))
#define HKEY_LOCAL_MACHINE ((HKEY)(ULONG_PTR)((LONG)0x80000002))

// ---- Access rights -------------------------------------------------------------------
#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_NOTIFY 0x0010
#define KEY_CREATE_LINK 0x0020
#define KEY_WOW64_64KEY 0x0100
#define KEY_WOW64_32KEY 0x0200
#ifndef DELETE
#define DELETE 0x00010000L
#endif
#ifndef READ_CONTROL
#define READ_CONTROL 0x00020000L
#endif
#ifndef WRITE_DAC
#define WRITE_DAC 0x00040000L
#endif
#ifndef WRITE_OWNER
#define WRITE_OWNER 0x00080000L
#endif
#ifndef MAXIMUM_ALLOWED
#define MAXIMUM_ALLOWED 0x02000000L
#endif
#ifndef GENERIC_READ
#define GENERIC_READ 0x80000000L
#define GENERIC_WRITE 0x40000000L
#define GENERIC_EXECUTE 0x20000000L
#define GENERIC_ALL 0x10000000L
#endif
#define KEY_READ 0x20019
#define KEY_EXECUTE KEY_READ
#define KEY_WRITE 0x20006
#define KEY_ALL_ACCESS 0xF003F

// ---- Options and dispositions --------------------------------------------------------
#define REG_OPTION_NON_VOLATILE 0x00000000L
#define REG_OPTION_VOLATILE 0x00000001L
#define REG_CREATED_NEW_KEY 0x00000001L
#define REG_OPENED_EXISTING_KEY 0x00000002L

// ---- Value types ---------------------------------------------------------------------
#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_DWORD_LITTLE_ENDIAN 4
#define REG_DWORD_BIG_ENDIAN 5
#define REG_LINK 6
#define REG_MULTI_SZ 7
#define REG_QWORD 11

// ---- Functions -----------------------------------------------------------------------
// All return ERROR_SUCCESS or a Win32 error code; none sets the thread's last error.

// Opens `sub_key` below `key` (NULL or "" opens a new handle to `key` itself). 2 when the key
// does not exist, 5 when the key is protected and write access is asked for, 161 for a path
// that starts with "\" or holds an empty part.
LONG RegOpenKeyExA(HKEY key, LPCSTR sub_key, DWORD options, REGSAM access, PHKEY result);
// Opens or creates `sub_key` and every missing key on the way; `disposition` (may be NULL)
// receives REG_CREATED_NEW_KEY or REG_OPENED_EXISTING_KEY. Creating needs KEY_CREATE_SUB_KEY
// on `key`. Class, options and security are accepted and ignored (every key is non-volatile).
LONG RegCreateKeyExA(HKEY key, LPCSTR sub_key, DWORD reserved, LPSTR key_class, DWORD options,
                     REGSAM access, LPSECURITY_ATTRIBUTES security, PHKEY result,
                     LPDWORD disposition);
// The old forms: open with KEY_ALL_ACCESS-like rights.
LONG RegOpenKeyA(HKEY key, LPCSTR sub_key, PHKEY result);
LONG RegCreateKeyA(HKEY key, LPCSTR sub_key, PHKEY result);
// Closes a handle from the functions above; closing a predefined key is a no-op.
LONG RegCloseKey(HKEY key);

// Reads a value (NULL or "" is the key's default value). Needs KEY_QUERY_VALUE.
// `type` (may be NULL) receives the stored type. With `data` NULL and `size` given: the size
// needed. With a buffer smaller than the value: ERROR_MORE_DATA and *size = the size needed.
// A missing value: ERROR_FILE_NOT_FOUND. REG_SZ data is returned as stored.
LONG RegQueryValueExA(HKEY key, LPCSTR value_name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                      LPDWORD size);
// Writes a value of any type; the bytes are stored as given (a REG_SZ caller includes the
// terminating zero in `size`). Needs KEY_SET_VALUE, else ERROR_ACCESS_DENIED.
LONG RegSetValueExA(HKEY key, LPCSTR value_name, DWORD reserved, DWORD type, const BYTE* data,
                    DWORD size);
// Removes a value; ERROR_FILE_NOT_FOUND when missing. Needs KEY_SET_VALUE.
LONG RegDeleteValueA(HKEY key, LPCSTR value_name);
// Removes the key `sub_key` below `key` with its values. As on Windows it fails with
// ERROR_ACCESS_DENIED while the key has sub-keys, and the rights of `key` are not checked.
LONG RegDeleteKeyA(HKEY key, LPCSTR sub_key);

// The name of sub-key `index`, sub-keys in upper-cased name order; ERROR_NO_MORE_ITEMS past
// the end, ERROR_MORE_DATA when `name` (of `name_size` characters) cannot hold it and its zero.
// Needs KEY_ENUMERATE_SUB_KEYS.
LONG RegEnumKeyA(HKEY key, DWORD index, LPSTR name, DWORD name_size);
// The same; *name_size is the buffer size in, the name's length without zero out. Class and
// time: an empty class and the zero time.
LONG RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD name_size, LPDWORD reserved,
                   LPSTR key_class, LPDWORD class_size, PFILETIME last_write);
// Value `index`, values in the order they were first set. *name_size: buffer size in
// characters in, name length without zero out. ERROR_MORE_DATA when the name or the data does
// not fit (*data_size then holds the size needed). Needs KEY_QUERY_VALUE.
LONG RegEnumValueA(HKEY key, DWORD index, LPSTR name, LPDWORD name_size, LPDWORD reserved,
                   LPDWORD type, LPBYTE data, LPDWORD data_size);
// Counts and longest lengths (names without zero) of the sub-keys and values; any out
// pointer may be NULL.
LONG RegQueryInfoKeyA(HKEY key, LPSTR key_class, LPDWORD class_size, LPDWORD reserved,
                      LPDWORD sub_keys, LPDWORD max_sub_key_len, LPDWORD max_class_len,
                      LPDWORD values, LPDWORD max_value_name_len, LPDWORD max_value_len,
                      LPDWORD security_descriptor_size, PFILETIME last_write);
// Writes are committed at once; kept for callers that flush.
LONG RegFlushKey(HKEY key);

#define RegOpenKeyEx RegOpenKeyExA
#define RegCreateKeyEx RegCreateKeyExA
#define RegOpenKey RegOpenKeyA
#define RegCreateKey RegCreateKeyA
#define RegQueryValueEx RegQueryValueExA
#define RegSetValueEx RegSetValueExA
#define RegDeleteValue RegDeleteValueA
#define RegDeleteKey RegDeleteKeyA
#define RegEnumKey RegEnumKeyA
#define RegEnumKeyEx RegEnumKeyExA
#define RegEnumValue RegEnumValueA
#define RegQueryInfoKey RegQueryInfoKeyA

namespace platform {

// Test switch: a protected key (and every key below it) can be opened for reading only;
// asking for write access, creating a key below it or deleting it gives ERROR_ACCESS_DENIED,
// as for a standard user under HKEY_LOCAL_MACHINE. The key must exist. Returns a Win32 code.
LONG RegistryProtectKey(HKEY root, const std::string& sub_key, bool protect);

}  // namespace platform
