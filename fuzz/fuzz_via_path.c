/*
 * fuzz_via_path.c
 *
 * libFuzzer target for via_path_split.  The input bytes, cut at the first
 * NUL, are split and compared with an independent reading of the same
 * text: the C library's strtok on " ," gives the items, strtol says which
 * of the first five fit in 32 bits and what they are, and atoi must agree
 * with it on those.  Also checked: nothing is written outside the five
 * slots, the slots that no item reaches hold -1, the only change to the
 * text is delimiters turned into NULs, and an out-of-range item is
 * reported at its own position.  A broken check aborts, so libFuzzer keeps
 * the input as a crash.
 */
#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "via_path.h"

#define GUARD_VALUE 0x5a5a5a5a

typedef struct reference_split
{
    int         items;                  /* items among the first five */
    int32_t     value[TRSP_MAX_VIA];
    int         first_bad;              /* first item out of range, or -1 */
    size_t      bad_offset;             /* its offset in the text */
} reference_split;

static void
fail(const char *what, const char *text)
{
    fprintf(stderr, "via_path_split broken: %s\ntext: \"", what);
    for (const char *p = text; *p; p++)
        fprintf(stderr, (*p >= 0x20 && *p < 0x7f && *p != '"' && *p != '\\') ? "%c" : "\\x%02x",
                (unsigned char) *p);
    fprintf(stderr, "\"\n");
    abort();
}

static void
split_reference(const char *text, reference_split *ref)
{
    char       *copy = strdup(text);
    char       *item;

    if (copy == NULL)
        abort();
    ref->items = 0;
    ref->first_bad = -1;
    for (item = strtok(copy, " ,"); item != NULL && ref->items < TRSP_MAX_VIA; item = strtok(NULL, " ,"))
    {
        long        value;
        int         in_range;

        errno = 0;
        value = strtol(item, NULL, 10);
        in_range = errno != ERANGE && value >= INT32_MIN && value <= INT32_MAX;
        if (in_range && atoi(item) != value)
            fail("atoi and strtol disagree on an item", text);
        if (!in_range && ref->first_bad < 0)
        {
            ref->first_bad = ref->items;
            ref->bad_offset = (size_t) (item - copy);
        }
        ref->value[ref->items++] = in_range ? (int32_t) value : 0;
    }
    free(copy);
}

int
LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    char       *original = malloc(size + 1);
    char       *text = malloc(size + 1);
    int32_t     slots[TRSP_MAX_VIA + 2];
    int32_t    *via = slots + 1;
    const char *bad_item = NULL;
    reference_split ref;
    via_path_status status;
    size_t      length;
    int         i;

    if (original == NULL || text == NULL)
        abort();
    memcpy(original, data, size);
    original[size] = '\0';
    length = strlen(original);
    memcpy(text, original, length + 1);
    for (i = 0; i < TRSP_MAX_VIA + 2; i++)
        slots[i] = GUARD_VALUE;

    split_reference(original, &ref);
    status = via_path_split(text, via, &bad_item);

    if (slots[0] != GUARD_VALUE || slots[TRSP_MAX_VIA + 1] != GUARD_VALUE)
        fail("wrote outside the five via slots", original);
    for (size_t k = 0; k < length; k++)
        if (text[k] != original[k] && !(text[k] == '\0' && (original[k] == ' ' || original[k] == ',')))
            fail("changed the text other than by ending items at delimiters", original);

    if (ref.first_bad >= 0)
    {
        if (status != VIA_PATH_OUT_OF_RANGE)
            fail("accepted an item outside the 32-bit range", original);
        if (bad_item != text + ref.bad_offset)
            fail("reported the wrong item as out of range", original);
    }
    else
    {
        if (status != VIA_PATH_OK)
            fail("rejected a text whose first five items all fit in 32 bits", original);
        for (i = 0; i < TRSP_MAX_VIA; i++)
        {
            int32_t     expected = i < ref.items ? ref.value[i] : -1;

            if (via[i] != expected)
                fail(i < ref.items ? "an item converted differently from atoi"
                                   : "a slot that no item reaches does not hold -1",
                     original);
        }
    }

    free(text);
    free(original);
    return 0;
}
