/*
 * prepared_network.h
 *
 * Prepared networks on the server side.  Each is one file in the data
 * directory, velmora_networks/<database oid>/<name>.network: a header
 * (who prepared it, from which queries and relations, when) followed, at a
 * page boundary, by the engine's image of the built network.  Backends map
 * the file read-only, so the server holds one copy however many sessions
 * search it.  A new version is written to a temporary file and renamed
 * over the old one: calls that mapped the old one finish on it.  Grants
 * live in <name>.grants beside it, so that granting rewrites a few bytes.
 *
 * The files belong to this server alone: they are not WAL-logged, so a
 * standby keeps (and may prepare) its own, and they outlive a restart.
 */
#ifndef TRSP_PREPARED_NETWORK_H
#define TRSP_PREPARED_NETWORK_H

#include "trsp_server.h"

#include <sys/stat.h>

#include "access/sysattr.h"
#include "utils/timestamp.h"

#define NETWORK_DIRECTORY "velmora_networks"
#define NETWORK_NAME_MAX 63
/* The relations a network's queries may read, at most. */
#define NETWORK_MAX_RELATIONS 64
/* One bit per column number, offset as the planner's column sets are. */
#define NETWORK_COLUMN_BITS (MaxHeapAttributeNumber - FirstLowInvalidHeapAttributeNumber + 1)
#define NETWORK_COLUMN_BYTES ((NETWORK_COLUMN_BITS + 7) / 8)

/* A relation the queries read, with the columns they read of it. */
typedef struct network_relation
{
    Oid         relid;
    /* The role its rights were checked against (a view's owner), or
     * InvalidOid for the caller. */
    Oid         check_as;
    /* What the view's hint compares: its file and its write counters. */
    Oid         filenode;
    int64       writes;
    uint8       columns[NETWORK_COLUMN_BYTES];
} network_relation;

typedef struct network_header
{
    char        magic[8];
    uint32      header_size;    /* sizeof(network_header), as written */
    uint32      image_offset;   /* a multiple of the page size */
    uint64      image_bytes;
    Oid         database;
    Oid         owner;
    TimestampTz prepared_at;
    trsp_network_summary summary;
    bool        has_reverse_cost;
    /*
     * The queries call a function that is not built in, or read a relation
     * with row security: what they return may depend on who runs them, so
     * the rights to read the relations are not enough to use the network.
     */
    bool        needs_grant;
    int32       landmarks_requested;    /* -1: as suits the network */
    int32       relation_count;
    network_relation relations[NETWORK_MAX_RELATIONS];
    uint32      edges_sql_bytes;        /* with their terminating NULs */
    uint32      restrictions_sql_bytes; /* 0: no restriction query */
    /* Followed by the edge query and the restriction query. */
} network_header;

/* What preparing reads and records. */
typedef struct network_source
{
    const char *name;
    const char *edges_sql;
    const char *restrictions_sql;   /* NULL: none */
    bool        has_reverse_cost;
    int32       landmarks;          /* -1: as suits the network */
    Oid         owner;
} network_source;

/* prepared_store.c: files */

/* Raises unless the name is 1 to 63 letters, digits, '_' or '-'. */
extern void check_network_name(const char *name);
/* The network file's path (relative to the data directory), palloc'd. */
extern char *network_path(Oid database, const char *name);
/* Whether the network exists in this database. */
extern bool network_exists(const char *name);
/*
 * Reads the queries, builds the image and puts it in place under the
 * bound of velmora_trsp.prepared_memory.  replace: refreshing, so the
 * network must exist; otherwise it must not.
 */
extern void store_network(const network_source *source, bool replace);
/*
 * Opens a file of a network read-only and fills *st: -1 when there is no
 * such file; raises for any other failure.
 */
extern int  open_network_file(const char *path, struct stat *st);
/* Whether a header at the start of a file of file_size bytes is one this
 * module writes, and fits the file. */
extern bool network_header_fits(const network_header *header, off_t file_size);
extern void report_damaged_network(const char *path) pg_attribute_noreturn();
/* Reads a network file's header and queries (palloc'd); NULL when the
 * network does not exist.  Raises for a damaged header. */
extern network_header *read_network_header(const char *name);
/* The query texts that follow a header. */
extern const char *header_edges_sql(const network_header *header);
extern const char *header_restrictions_sql(const network_header *header);
/* Removes the network; false when it did not exist. */
extern bool remove_network(const char *name);
/* The roles granted the network (palloc'd), and their number. */
extern Oid *read_grants(const char *name, int *count);
extern void write_grants(const char *name, const Oid *roles, int count);
/* The names of this database's networks (palloc'd), sorted. */
extern char **list_networks(int *count);

/* prepared_access.c: whose rights a network asks for */

/* Fills the header's relations and needs_grant from the queries' plans. */
extern void record_relations(network_header *header, const char *edges_sql,
                             const char *restrictions_sql);
/* Whether the current role may use the network (raises nothing). */
extern bool may_use_network(const char *name, const network_header *header);
/* Raises unless the current role owns the network or is a superuser. */
extern void check_network_owner(const char *name, const network_header *header, const char *action);

/* prepared_cache.c: the networks this backend has mapped */

/*
 * The opened network of that name, after checking that the current role
 * may use it and that the session's via-chain mode is the network's (when
 * it matters).  Valid until the next call of this function.
 */
extern const trsp_network *use_prepared_network(const char *name);
/* Raises for the first id no stored edge has, as the reading calls do. */
extern void check_network_ids(const trsp_network *network, bool dovertex,
                              const id_check *checks, int check_count);

#endif                          /* TRSP_PREPARED_NETWORK_H */
