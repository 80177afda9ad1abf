// The C library's multi-byte string comparisons. The stand-in's ANSI code page is single-byte,
// so they compare bytes (unsigned); "i" forms fold ASCII letters to lower case first.
#pragma once

#include "platform/win/WinTypes.h"

// <0, 0 or >0 as string1 sorts before, equal to or after string2.
int _mbscmp(const unsigned char* string1, const unsigned char* string2);
int _mbsicmp(const unsigned char* string1, const unsigned char* string2);
