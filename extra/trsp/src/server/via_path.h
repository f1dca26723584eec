/*
 * via_path.h
 *
 * Splitting a restriction's via_path text into edge ids.  Kept free of
 * server headers and of error raising so that it can be unit-tested and
 * fuzzed on its own; the restriction reader turns a bad status into the
 * SQL error.
 */
#ifndef VIA_PATH_H
#define VIA_PATH_H

#include "trsp_boundary.h"

typedef enum via_path_status
{
    VIA_PATH_OK = 0,
    VIA_PATH_OUT_OF_RANGE       /* an item's number does not fit in 32 bits */
} via_path_status;

/*
 * Splits text at runs of blanks and commas, exactly as strtok does with the
 * delimiters " ,", and converts the first TRSP_MAX_VIA items the way atoi
 * does (leading white space, optional sign, decimal digits up to the first
 * other character; no digits gives 0).  Item i goes into via[i]; the slots
 * no item reaches hold -1, and items after the last slot are ignored.
 *
 * text is modified in place (the delimiters after items become NULs).  On
 * VIA_PATH_OUT_OF_RANGE *bad_item points at the offending item inside text
 * and the contents of via are unspecified.
 */
via_path_status via_path_split(char *text, int32_t via[TRSP_MAX_VIA],
                               const char **bad_item);

#endif /* VIA_PATH_H */
