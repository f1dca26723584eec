/*
 * query_reader.c
 *
 * The chunked read loop that every query reader shares.  At most one chunk
 * of server rows is held at a time: each is copied into the record array
 * and released before the next fetch.
 */
#include "trsp_server.h"

#include "executor/spi.h"
#include "miscadmin.h"

bool
is_column_missing(int column)
{
    return column == SPI_ERROR_NOATTRIBUTE;
}

Datum
required_value(HeapTuple row, TupleDesc desc, int column, const char *name)
{
    bool        isnull;
    Datum       value = SPI_getbinval(row, desc, column, &isnull);

    if (isnull)
        ereport(ERROR,
                (errcode(ERRCODE_NULL_VALUE_NOT_ALLOWED),
                 errmsg("%s contains a null value", name)));
    return value;
}

/*
 * Resizes the array to room for `capacity` records.  The huge variants let
 * an array pass 1 GB (about 33 million edges).
 */
static char *
resize_records(char *records, Size record_size, int64 capacity)
{
    Size        size = (Size) capacity * record_size;

    if (records == NULL)
        records = MemoryContextAllocExtended(CurrentMemoryContext, size,
                                             MCXT_ALLOC_HUGE | MCXT_ALLOC_NO_OOM);
    else
    {
#ifdef HAVE_REPALLOC_EXTENDED
        records = repalloc_extended(records, size,
                                    MCXT_ALLOC_HUGE | MCXT_ALLOC_NO_OOM);
#else
        /* Older servers offer no quiet variant: theirs raises its own error. */
        records = repalloc_huge(records, size);
#endif
    }
    if (records == NULL)
        report_out_of_memory();
    return records;
}

/*
 * Makes room for count + added records.  The room grows by half rather
 * than by one chunk: a big array is a mapping of its own, and a grow may
 * move it whole (its page tables with it), which chunk by chunk made a
 * 34-million-row read spend about a second in the kernel.  Room not yet
 * written is not touched, so it costs address space, not memory, and
 * read_cursor gives it back at the end.  The counts handed to the engine
 * are 32-bit, which caps the number of rows.
 */
static char *
grow_records(char *records, Size record_size, int64 count, uint64 added,
             int64 *capacity)
{
    int64       needed;

    if (added > (uint64) (PG_INT32_MAX - count))
        ereport(ERROR,
                (errcode(ERRCODE_PROGRAM_LIMIT_EXCEEDED),
                 errmsg("Out of memory"),
                 errdetail("A query may return at most %d rows.", PG_INT32_MAX)));
    needed = count + (int64) added;
    if (needed <= *capacity)
        return records;
    *capacity = Max(needed, Min(*capacity + *capacity / 2, (int64) PG_INT32_MAX));
    return resize_records(records, record_size, *capacity);
}

void *
read_cursor(Portal cursor, const record_reader *reader, int32 *count)
{
    char       *records = NULL;
    int64       total = 0;
    int64       capacity = 0;
    bool        columns_found = false;

    for (;;)
    {
        uint64      fetched;
        uint64      t;

        CHECK_FOR_INTERRUPTS();
        SPI_cursor_fetch(cursor, true, TRSP_FETCH_CHUNK);
        if (SPI_tuptable == NULL)
            elog(ERROR, "SPI_tuptable is NULL");

        /* Columns are tested on the first chunk, also when it is empty. */
        if (!columns_found)
        {
            reader->find_columns(SPI_tuptable->tupdesc, reader->columns);
            columns_found = true;
        }

        fetched = SPI_processed;
        if (fetched == 0)
        {
            SPI_freetuptable(SPI_tuptable);
            break;
        }

        records = grow_records(records, reader->record_size, total, fetched, &capacity);
        for (t = 0; t < fetched; t++)
            reader->read_row(SPI_tuptable->vals[t], SPI_tuptable->tupdesc,
                             reader->columns,
                             records + (total + t) * reader->record_size);
        SPI_freetuptable(SPI_tuptable);
        total += fetched;
    }
    SPI_cursor_close(cursor);
    if (total > 0 && total < capacity)
        records = resize_records(records, reader->record_size, total);

    *count = (int32) total;
    return records;
}
