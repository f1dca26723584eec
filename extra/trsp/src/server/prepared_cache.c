/*
 * prepared_cache.c
 *
 * The prepared networks this backend has mapped.  A use looks the file up
 * by its path: when it is still the file mapped (same device, inode, size
 * and change time) the mapping is used again, otherwise the new file is
 * mapped and the old mapping dropped.  A refresh renames a new file over
 * the old one, so a backend sees it at its next use, and a backend still
 * in a call keeps the old one until then.  Mappings are read-only and
 * shared: the pages are the kernel's cache of the file, one copy for every
 * backend.
 */
#include "prepared_network.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "miscadmin.h"
#include "storage/fd.h"

typedef struct mapped_network
{
    Oid         database;
    char        name[NETWORK_NAME_MAX + 1];
    dev_t       device;
    ino_t       inode;
    off_t       size;
    struct timespec changed;
    void       *mapping;
    trsp_network *network;
} mapped_network;

/* Few networks are in use at once; a linear list is enough. */
#define MAPPED_NETWORKS_MAX 16

static mapped_network mapped[MAPPED_NETWORKS_MAX];
static int  mapped_count = 0;

static void
unmap(mapped_network *entry)
{
    if (entry->network != NULL)
        trsp_network_close(entry->network);
    if (entry->mapping != NULL)
        munmap(entry->mapping, (size_t) entry->size);
    entry->network = NULL;
    entry->mapping = NULL;
}

static bool
is_same_file(const mapped_network *entry, const struct stat *st)
{
    return entry->device == st->st_dev && entry->inode == st->st_ino && entry->size == st->st_size &&
        entry->changed.tv_sec == st->st_ctim.tv_sec && entry->changed.tv_nsec == st->st_ctim.tv_nsec;
}

static void pg_attribute_noreturn()
report_missing(const char *name)
{
    ereport(ERROR,
            (errcode(ERRCODE_UNDEFINED_OBJECT),
             errmsg("prepared network \"%s\" does not exist", name),
             errhint("Prepare it with turn_restrict_prepare_network; prepared networks belong to one "
                     "database of one server (a standby prepares its own).")));
}

/* Maps the file into the entry; the entry is empty on entry. */
static void
map_network(mapped_network *entry, const char *path)
{
    struct stat st;
    int         fd = open_network_file(path, &st);
    const network_header *header;
    void       *mapping;

    if (fd < 0)
        report_missing(entry->name);
    if ((size_t) st.st_size < sizeof(network_header))
        report_damaged_network(path);
    mapping = mmap(NULL, (size_t) st.st_size, PROT_READ, MAP_SHARED, fd, 0);
    CloseTransientFile(fd);
    if (mapping == MAP_FAILED)
        ereport(ERROR,
                (errcode(ERRCODE_OUT_OF_MEMORY),
                 errmsg("could not map prepared network file \"%s\": %m", path)));
    header = mapping;
    entry->mapping = mapping;
    entry->size = st.st_size;
    entry->device = st.st_dev;
    entry->inode = st.st_ino;
    entry->changed = st.st_ctim;
    if (!network_header_fits(header, st.st_size) ||
        trsp_network_open((const char *) mapping + header->image_offset, header->image_bytes,
                          &entry->network) != TRSP_OK)
    {
        entry->network = NULL;
        unmap(entry);
        report_damaged_network(path);
    }
}

/* The entry of the network, mapped from the file now at its path. */
static mapped_network *
mapped_entry(const char *name)
{
    char       *path = network_path(MyDatabaseId, name);
    struct stat st;
    mapped_network *entry = NULL;
    int         i;

    if (stat(path, &st) < 0)
        report_missing(name);
    for (i = 0; i < mapped_count; i++)
        if (mapped[i].database == MyDatabaseId && strcmp(mapped[i].name, name) == 0)
            entry = &mapped[i];
    if (entry != NULL && is_same_file(entry, &st))
        return entry;
    if (entry == NULL)
    {
        /* The list is full: the first one goes, it is mapped again when used. */
        if (mapped_count == MAPPED_NETWORKS_MAX)
        {
            unmap(&mapped[0]);
            memmove(&mapped[0], &mapped[1], sizeof(mapped_network) * (MAPPED_NETWORKS_MAX - 1));
            mapped_count--;
        }
        entry = &mapped[mapped_count++];
        memset(entry, 0, sizeof(*entry));
        entry->database = MyDatabaseId;
        strlcpy(entry->name, name, sizeof(entry->name));
    }
    else
        unmap(entry);
    map_network(entry, path);
    return entry;
}

const trsp_network *
use_prepared_network(const char *name)
{
    mapped_network *entry;
    const network_header *header;

    check_network_name(name);
    entry = mapped_entry(name);
    header = entry->mapping;
    if (!may_use_network(name, header))
        ereport(ERROR,
                (errcode(ERRCODE_INSUFFICIENT_PRIVILEGE),
                 errmsg("permission denied for prepared network \"%s\"", name),
                 errdetail("It was prepared from relations this role may not read, "
                           "or from queries whose rows may depend on who reads them."),
                 errhint("Its owner may grant it with turn_restrict_grant_network.")));
    if (header->summary.has_long_rules && header->summary.exact_via_chains != velmora_trsp_exact_via_chains)
        ereport(ERROR,
                (errcode(ERRCODE_INVALID_PARAMETER_VALUE),
                 errmsg("prepared network \"%s\" was prepared with velmora_trsp.exact_via_chains %s",
                        name, header->summary.exact_via_chains ? "on" : "off"),
                 errdetail("Its restrictions with two or more via edges are searched as that setting says."),
                 errhint("Set velmora_trsp.exact_via_chains to %s, or prepare the network again under the "
                         "setting wanted.", header->summary.exact_via_chains ? "on" : "off")));
    return entry->network;
}

void
check_network_ids(const trsp_network *network, bool dovertex, const id_check *checks, int check_count)
{
    int         c;
    int32       i;

    for (c = 0; c < check_count; c++)
        for (i = 0; i < checks[c].count; i++)
        {
            int32       id = checks[c].ids[i];

            if (dovertex ? trsp_network_has_vertex(network, id) : trsp_network_has_edge(network, id))
                continue;
            report_missing_id(checks[c].role, id);
        }
}
