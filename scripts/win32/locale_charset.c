/* The narrow encoding of the process for GNU libiconv's "char" (and ""): the ANSI code page,
 * under the name libiconv knows it by ("CP1252" and so on). */
#include <stdio.h>
#include <windows.h>

#include "localcharset.h"

const char* locale_charset(void) {
  static char name[16];
  snprintf(name, sizeof name, "CP%u", (unsigned)GetACP());
  return name;
}
