/*
 * via_path.c
 *
 * The via_path splitter.  strtok_r splits exactly like strtok but keeps its
 * position in a local, so nothing else that tokenizes in the process can
 * disturb a row half-way.
 */
#include "via_path.h"

#include <string.h>

#define VIA_PATH_DELIMITERS " ,"

/* The white space atoi skips in the C locale. */
static int
is_c_space(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

/*
 * Converts like atoi, but reports a number outside the 32-bit range instead
 * of overflowing.  The magnitude is capped just past the range, so a long
 * run of digits cannot overflow the accumulator either.
 */
static int
convert_item(const char *item, int32_t *value)
{
    const char *p = item;
    int         negative = 0;
    int64_t     magnitude = 0;

    while (is_c_space(*p))
        p++;
    if (*p == '+' || *p == '-')
    {
        negative = (*p == '-');
        p++;
    }
    for (; *p >= '0' && *p <= '9'; p++)
    {
        magnitude = magnitude * 10 + (*p - '0');
        if (magnitude > (int64_t) INT32_MAX + 1)
            return 0;
    }
    if (negative)
        magnitude = -magnitude;
    else if (magnitude > INT32_MAX)
        return 0;
    *value = (int32_t) magnitude;
    return 1;
}

via_path_status
via_path_split(char *text, int32_t via[TRSP_MAX_VIA], const char **bad_item)
{
    char       *position = NULL;
    char       *item;
    int         slot;

    for (slot = 0; slot < TRSP_MAX_VIA; slot++)
        via[slot] = -1;

    item = strtok_r(text, VIA_PATH_DELIMITERS, &position);
    for (slot = 0; item != NULL && slot < TRSP_MAX_VIA; slot++)
    {
        if (!convert_item(item, &via[slot]))
        {
            *bad_item = item;
            return VIA_PATH_OUT_OF_RANGE;
        }
        if (slot + 1 < TRSP_MAX_VIA)
            item = strtok_r(NULL, VIA_PATH_DELIMITERS, &position);
    }
    return VIA_PATH_OK;
}
