/*
 * prepared_store.c
 *
 * The files of prepared networks: naming, writing a new version beside the
 * old one and renaming it into place under the bound of all networks'
 * sizes, reading headers, grants and the list of a database's networks.
 */
#include "prepared_network.h"

#include <dirent.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/file_perm.h"
#include "executor/spi.h"
#include "miscadmin.h"
#include "storage/fd.h"
#include "utils/builtins.h"
#include "utils/syscache.h"

/* Keeps prepared networks as files, replacing one through a temporary file so that readers see
   either the old version or the complete new one. store_network drives a build: write_network_file
   reads the queries, streams the engine's image through write_image_piece and adds the header,
   then put_in_place checks existence and total size under a lock and renames. Reading goes through
   open_network_file and read_exactly, and network_header_fits decides whether a header matches
   this module's layout. Grants are replaced the same way, but without the lock. Names go into
   paths unchecked, so check_network_name has to come first. */
static const char network_magic[8] = "VMNETW1";

#define NETWORK_SUFFIX ".network"
#define GRANTS_SUFFIX ".grants"
#define LOCK_FILE NETWORK_DIRECTORY "/lock"

void
check_network_name(const char *name)
{
    size_t      length = strlen(name);
    size_t      i;

    /* Stops at the first character that is not allowed, so i < length afterwards means a bad name:
       "a.b" stops at 1 of 3. Neither '/' nor '.' passes, which keeps a name a single path
       component that cannot imitate a suffix. */
    for (i = 0; i < length; i++)
        if (!isalnum((unsigned char) name[i]) && name[i] != '_' && name[i] != '-')
            break;
    if (length == 0 || length > NETWORK_NAME_MAX || i < length)
        ereport(ERROR,
                (errcode(ERRCODE_INVALID_NAME),
                 errmsg("invalid prepared network name \"%s\"", name),
                 errdetail("A name is 1 to %d letters, digits, underscores or hyphens.",
                           NETWORK_NAME_MAX)));
}

static char *
database_directory(Oid database)
{
    return psprintf("%s/%u", NETWORK_DIRECTORY, database);
}

char *
network_path(Oid database, const char *name)
{
    return psprintf("%s/%u/%s" NETWORK_SUFFIX, NETWORK_DIRECTORY, database, name);
}

static char *
grants_path(const char *name)
{
    return psprintf("%s/%u/%s" GRANTS_SUFFIX, NETWORK_DIRECTORY, MyDatabaseId, name);
}

/* Creates one level only, so the parent has to be made first. A directory that is already there,
   perhaps made by another session a moment ago, is no error. */
static void
make_directory(const char *path)
{
    if (MakePGDirectory(path) < 0 && errno != EEXIST)
        ereport(ERROR,
                (errcode_for_file_access(),
                 errmsg("could not create directory \"%s\": %m", path)));
}

/* The answer may be out of date as soon as it is returned; put_in_place looks again under the lock
   before it renames. */
bool
network_exists(const char *name)
{
    struct stat st;

    return stat(network_path(MyDatabaseId, name), &st) == 0;
}

/* The texts lie directly behind the struct, so the header must be part of a larger block, as
   read_network_header allocates it; a bare copy of the struct has nothing there. */
const char *
header_edges_sql(const network_header *header)
{
    return (const char *) (header + 1);
}

const char *
header_restrictions_sql(const network_header *header)
{
    /* The byte count of the edge query includes its NUL, so a count of 41 puts the restriction
       query 41 bytes after the struct. */
    return header->restrictions_sql_bytes > 0 ? header_edges_sql(header) + header->edges_sql_bytes : NULL;
}

void
report_damaged_network(const char *path)
{
    ereport(ERROR,
            (errcode(ERRCODE_DATA_CORRUPTED),
             errmsg("prepared network file \"%s\" is damaged or of another version", path),
             errhint("Drop the network and prepare it again.")));
}

static void
read_exactly(int fd, void *buffer, Size bytes, off_t offset, const char *path)
{
    ssize_t     got = pg_pread(fd, buffer, bytes, offset);

    if (got < 0)
        ereport(ERROR,
                (errcode_for_file_access(),
                 errmsg("could not read file \"%s\": %m", path)));
    /* Fewer bytes than asked for mean that the file ends too early, which is reported as damage
       because errno says nothing about it. */
    if ((Size) got != bytes)
        report_damaged_network(path);
}

bool
network_header_fits(const network_header *header, off_t file_size)
{
    /* The file size is tested first, so that no field is judged in a file too short to hold a
       header. header_size rejects a struct of another layout, and the exact sum rejects a
       truncated file: an image of 1000000 bytes at offset 16384 needs a file of 1016384. The
       relation count is bounded because it indexes a fixed array. */
    return (size_t) file_size >= sizeof(network_header) &&
        memcmp(header->magic, network_magic, sizeof(network_magic)) == 0 &&
        header->header_size == sizeof(network_header) &&
        header->image_offset >= sizeof(network_header) + header->edges_sql_bytes + header->restrictions_sql_bytes &&
        (uint64) file_size == header->image_offset + header->image_bytes &&
        header->relation_count >= 0 && header->relation_count <= NETWORK_MAX_RELATIONS;
}

/* The caller closes the descriptor with CloseTransientFile; if an error is raised first, the
   server closes it when the transaction aborts. *st is left unfilled when -1 is returned. */
int
open_network_file(const char *path, struct stat *st)
{
    int         fd = OpenTransientFile(path, O_RDONLY | PG_BINARY);

    if (fd < 0)
    {
        if (errno == ENOENT)
            return -1;
        ereport(ERROR,
                (errcode_for_file_access(),
                 errmsg("could not open file \"%s\": %m", path)));
    }
    if (fstat(fd, st) < 0)
        ereport(ERROR,
                (errcode_for_file_access(),
                 errmsg("could not stat file \"%s\": %m", path)));
    return fd;
}

network_header *
read_network_header(const char *name)
{
    char       *path = network_path(MyDatabaseId, name);
    struct stat st;
    int         fd = open_network_file(path, &st);
    network_header head;
    network_header *header;

    if (fd < 0)
        return NULL;
    /* The fixed part is read alone first, because only it tells how long the query texts are. Both
       reads use one descriptor, so a version renamed into place between them cannot mix with this
       one. */
    read_exactly(fd, &head, sizeof(head), 0, path);
    if (!network_header_fits(&head, st.st_size))
        report_damaged_network(path);
    /* One block holds header and texts, as header_edges_sql and header_restrictions_sql expect. */
    header = palloc(sizeof(network_header) + head.edges_sql_bytes + head.restrictions_sql_bytes);
    *header = head;
    read_exactly(fd, header + 1, head.edges_sql_bytes + head.restrictions_sql_bytes,
                 sizeof(network_header), path);
    CloseTransientFile(fd);
    return header;
}

/* Where the engine's image goes while it is written. */
typedef struct image_file
{
    int         fd;
    /* Where the next piece goes; after a build it is the end of the image, from which the image's
       size is computed. */
    off_t       offset;
    int         error;          /* errno of a failed write */
} image_file;

/* The engine's writer: plain writes, no error raised (see trsp_image_writer). */
static bool
write_image_piece(void *context, const void *bytes, uint64_t length)
{
    image_file *file = context;
    const char *next = bytes;

    while (length > 0)
    {
        /* A call asks for at most 1 GiB and may write less, so the loop goes on from what was
           really written; a piece of 2.5 GiB takes at least three calls. */
        ssize_t     written = pg_pwrite(file->fd, next, Min(length, (uint64) (1 << 30)), file->offset);

        if (written <= 0)
        {
            /* A write of zero bytes sets no errno, so it is recorded as a full disk; otherwise the
               error would stay 0 and look like no write failure at all. */
            file->error = written < 0 ? errno : ENOSPC;
            return false;
        }
        next += written;
        length -= (uint64) written;
        file->offset += written;
    }
    return true;
}

static void
report_write_failure(const char *path, int error)
{
    /* %m takes its text from errno, which closing or unlinking the file may have changed since the
       write failed. */
    errno = error;
    ereport(ERROR,
            (errcode_for_file_access(),
             errmsg("could not write file \"%s\": %m", path)));
}

/* One image build and what it needs. */
typedef struct build_request
{
    edge       *edges;
    int32       edge_count;
    restriction *restricts;
    int32       restrict_count;
    int32       landmarks;
    image_file *file;
    /* Where run_build puts the write position back to at the start of each run. */
    off_t       image_offset;
    const char *path;
    trsp_network_summary summary;
} build_request;

/* The file error behind a failed write, as the error's detail. */
static char *
describe_build_failure(void *context)
{
    const build_request *b = context;

    /* No write failed, so the build stopped for another reason and there is no file error to add. */
    if (b->file->error == 0)
        return NULL;
    return psprintf("Writing \"%s\" failed: %s.", b->path, strerror(b->file->error));
}

static trsp_status
run_build(trsp_call *call, void *context)
{
    build_request *b = context;

    /* A rerun after an interrupt writes the image again from its start. */
    b->file->offset = b->image_offset;
    /* An errno left by an earlier run would otherwise be reported by describe_build_failure for a
       failure it did not cause. */
    b->file->error = 0;
    return trsp_network_build(call, b->edges, (uint32) b->edge_count, b->restricts, b->restrict_count,
                              b->landmarks, write_image_piece, b->file, &b->summary);
}

/* Reads the queries and writes header and image to the open file. */
static void
write_network_file(const network_source *source, network_header *header, const char *path, int fd)
{
    build_request b = {0};
    engine_request request = {run_build, &b, describe_build_failure, NULL, NULL};
    image_file  image = {fd, 0, 0};
    /* Both lengths count the terminating NUL, so the stored texts can be used in place as C
       strings. An absent restriction query has length 0, while an empty one has length 1, which
       keeps the two apart. */
    Size        edges_bytes = strlen(source->edges_sql) + 1;
    Size        restrictions_bytes = source->restrictions_sql != NULL ? strlen(source->restrictions_sql) + 1 : 0;
    Size        head_bytes = sizeof(network_header) + edges_bytes + restrictions_bytes;
    char       *head;
    uint64      image_size;

    if (SPI_connect() != SPI_OK_CONNECT)
        elog(ERROR, "turn_restrict_prepare_network: couldn't open a connection to SPI");
    record_relations(header, source->edges_sql, source->restrictions_sql);
    b.edges = read_query_read_only(source->edges_sql, QUERY_EDGES, source->has_reverse_cost, &b.edge_count);
    check_vertex_span(b.edges, b.edge_count);
    if (source->restrictions_sql != NULL)
        b.restricts = read_query_read_only(source->restrictions_sql, QUERY_RESTRICTIONS, false,
                                           &b.restrict_count);
    b.landmarks = source->landmarks;
    b.file = &image;

    /* The image goes after the header's page(s); the header last, once its
     * sizes are known. */
    header->image_offset = (uint32) TYPEALIGN(BLCKSZ, head_bytes);
    b.image_offset = header->image_offset;
    b.path = path;
    run_engine_request(&request);
    /* Must be taken before image.offset is set back to 0 for writing the header. */
    image_size = (uint64) image.offset - header->image_offset;

    memcpy(header->magic, network_magic, sizeof(network_magic));
    header->header_size = sizeof(network_header);
    header->image_bytes = image_size;
    header->summary = b.summary;
    /* The notice is for callers who would expect landmarks; one who asked for none is not told. */
    if (b.summary.has_long_rules && !b.summary.exact_via_chains && source->landmarks != TRSP_LANDMARKS_NONE)
        ereport(NOTICE,
                (errmsg("prepared network \"%s\" is searched without landmarks", source->name),
                 errdetail("Its restrictions of two or more via edges are read with velmora_trsp.exact_via_chains off, "
                           "where a route's total depends on the order of the search."),
                 errhint("Prepare it with velmora_trsp.exact_via_chains on for exact routes and landmarks.")));
    header->edges_sql_bytes = (uint32) edges_bytes;
    header->restrictions_sql_bytes = (uint32) restrictions_bytes;
    head = palloc0(head_bytes);
    memcpy(head, header, sizeof(network_header));
    memcpy(head + sizeof(network_header), source->edges_sql, edges_bytes);
    if (restrictions_bytes > 0)
        memcpy(head + sizeof(network_header) + edges_bytes, source->restrictions_sql, restrictions_bytes);
    /* The same writer now fills the space left free at the start of the file. */
    image.offset = 0;
    if (!write_image_piece(&image, head, head_bytes))
        report_write_failure(path, image.error);
    /* The contents must reach the disk before put_in_place renames the file, or a crash could
       leave the final name on a file with missing data. */
    if (pg_fsync(fd) != 0)
        ereport(ERROR,
                (errcode_for_file_access(),
                 errmsg("could not fsync file \"%s\": %m", path)));
    finish();
}

/* Bytes of every network of the server, but the one at `except`. */
static uint64
bytes_of_all_networks(const char *except)
{
    DIR        *top = AllocateDir(NETWORK_DIRECTORY);
    struct dirent *database;
    uint64      total = 0;

    while ((database = ReadDir(top, NETWORK_DIRECTORY)) != NULL)
    {
        char       *dir_path;
        DIR        *dir;
        struct dirent *entry;

        /* Database directories are named by their oid, so ".", ".." and the lock file are passed
           over here. */
        if (strspn(database->d_name, "0123456789") != strlen(database->d_name) || database->d_name[0] == '\0')
            continue;
        dir_path = psprintf("%s/%s", NETWORK_DIRECTORY, database->d_name);
        /* The networks of a dropped database can never be used again. */
        if (!SearchSysCacheExists1(DATABASEOID, ObjectIdGetDatum(atooid(database->d_name))))
        {
            (void) rmtree(dir_path, true);
            continue;
        }
        dir = AllocateDir(dir_path);
        while ((entry = ReadDir(dir, dir_path)) != NULL)
        {
            size_t      length = strlen(entry->d_name);
            char       *path;
            struct stat st;

            /* Grants and temporary files do not end in the suffix, so they do not count towards
               the bound. */
            if (length <= strlen(NETWORK_SUFFIX) ||
                strcmp(entry->d_name + length - strlen(NETWORK_SUFFIX), NETWORK_SUFFIX) != 0)
                continue;
            path = psprintf("%s/%s", dir_path, entry->d_name);
            /* except is compared as text and must therefore be spelled as network_path spells it,
               for example "velmora_networks/5/roads.network". A file that vanished since the
               directory was read adds nothing. */
            if (strcmp(path, except) != 0 && stat(path, &st) == 0)
                total += (uint64) st.st_size;
            pfree(path);
        }
        FreeDir(dir);
        pfree(dir_path);
    }
    FreeDir(top);
    return total;
}

/*
 * Renames the written file into place while holding the lock that every
 * such rename takes, so that two sessions cannot both fit under the bound
 * with room for one.  The lock is a flock, which the kernel drops with the
 * process should it die holding it.
 */
static void
put_in_place(const network_source *source, const char *temporary, const char *path,
             uint64 bytes, bool replace)
{
    int         lock = OpenTransientFile(LOCK_FILE, O_RDWR | O_CREAT | PG_BINARY);
    uint64      others;
    uint64      bound = (uint64) velmora_trsp_prepared_memory * 1024;
    struct stat st;
    bool        exists;

    /* Waits until any other session has finished its own check and rename. The lock goes with the
       descriptor, so an error below also releases it once the transaction aborts and closes the
       file. */
    if (lock < 0 || flock(lock, LOCK_EX) < 0)
        ereport(ERROR,
                (errcode_for_file_access(),
                 errmsg("could not lock file \"%s\": %m", LOCK_FILE)));
    /* Tested under the lock, since another session may have prepared the same name while this one
       was building. */
    exists = stat(path, &st) == 0;
    if (!replace && exists)
        ereport(ERROR,
                (errcode(ERRCODE_DUPLICATE_OBJECT),
                 errmsg("prepared network \"%s\" already exists", source->name),
                 errhint("Refresh it with turn_restrict_refresh_network, or drop it first.")));
    if (replace && !exists)
        ereport(ERROR,
                (errcode(ERRCODE_UNDEFINED_OBJECT),
                 errmsg("prepared network \"%s\" does not exist", source->name),
                 errdetail("It was dropped while it was read again.")));
    /* The version being replaced is left out, as the new one takes its room. With a bound of 100
       MB and 60 MB of others, a refresh from 30 to 40 MB just fits and one to 41 MB is refused. */
    others = bytes_of_all_networks(path);
    if (others + bytes > bound)
        ereport(ERROR,
                (errcode(ERRCODE_CONFIGURATION_LIMIT_EXCEEDED),
                 errmsg("prepared network \"%s\" needs more room than velmora_trsp.prepared_memory allows",
                        source->name),
                 errdetail("It takes " UINT64_FORMAT " kB; the prepared networks of this server take "
                           UINT64_FORMAT " kB besides, and the bound is %d kB.",
                           (bytes + 1023) / 1024, (others + 1023) / 1024, velmora_trsp_prepared_memory),
                 errhint("Drop networks that are no longer used, or raise velmora_trsp.prepared_memory.")));
    /* Grants left by an earlier network of this name must not apply to the new one. A refresh
       keeps its grants. */
    if (!replace)
        (void) unlink(grants_path(source->name));
    if (rename(temporary, path) < 0)
        ereport(ERROR,
                (errcode_for_file_access(),
                 errmsg("could not rename file \"%s\" to \"%s\": %m", temporary, path)));
    /* Syncing the directory makes the rename itself survive a crash; syncing the file covered only
       its contents. */
    fsync_fname(database_directory(MyDatabaseId), true);
    CloseTransientFile(lock);
}

/*
 * Removes the temporary files that backends which died while writing a
 * network left in this database's directory: "<name>.<pid>.tmp" of a pid
 * that is no longer running.
 */
static void
remove_leftovers(const char *directory)
{
    DIR        *dir = AllocateDir(directory);
    struct dirent *entry;

    while ((entry = ReadDir(dir, directory)) != NULL)
    {
        size_t      length = strlen(entry->d_name);
        const char *pid_start;
        long        pid;

        if (length < 5 || strcmp(entry->d_name + length - 4, ".tmp") != 0)
            continue;
        /* Walks back over the digits before ".tmp": in "roads.network.4711.tmp" it stops at the 4
           of 4711. Without digits strtol yields 0, and the file is left alone. */
        for (pid_start = entry->d_name + length - 4; pid_start > entry->d_name && isdigit((unsigned char) pid_start[-1]);)
            pid_start--;
        pid = strtol(pid_start, NULL, 10);
        /* Signal 0 only asks whether the process exists. Any answer but ESRCH, such as a lack of
           permission, keeps the file, because its writer may still be running. */
        if (pid > 0 && pid != MyProcPid && kill((pid_t) pid, 0) < 0 && errno == ESRCH)
            (void) unlink(psprintf("%s/%s", directory, entry->d_name));
    }
    FreeDir(dir);
}

void
store_network(const network_source *source, bool replace)
{
    char       *directory = database_directory(MyDatabaseId);
    char       *path = network_path(MyDatabaseId, source->name);
    /* The pid keeps sessions that build the same network out of each other's file, and lets
       remove_leftovers tell whether the writer is alive. */
    char       *temporary = psprintf("%s.%d.tmp", path, MyProcPid);
    network_header *header = palloc0(sizeof(network_header));
    int         fd;
    struct stat st;

    make_directory(NETWORK_DIRECTORY);
    make_directory(directory);
    remove_leftovers(directory);
    header->database = MyDatabaseId;
    header->owner = source->owner;
    header->prepared_at = GetCurrentTimestamp();
    header->has_reverse_cost = source->has_reverse_cost;
    header->landmarks_requested = source->landmarks;

    fd = OpenTransientFile(temporary, O_RDWR | O_CREAT | O_TRUNC | PG_BINARY);
    if (fd < 0)
        ereport(ERROR,
                (errcode_for_file_access(),
                 errmsg("could not create file \"%s\": %m", temporary)));
    PG_TRY();
    {
        write_network_file(source, header, temporary, fd);
        CloseTransientFile(fd);
        fd = -1;
        if (stat(temporary, &st) < 0)
            ereport(ERROR,
                    (errcode_for_file_access(),
                     errmsg("could not stat file \"%s\": %m", temporary)));
        /* The size passed is that of the whole file, header included, the same measure
           bytes_of_all_networks adds up. */
        put_in_place(source, temporary, path, (uint64) st.st_size, replace);
    }
    /* Any failure, also a refusal by put_in_place, ends with the temporary file removed. Until the
       rename the previous version has not been touched, so a failed refresh leaves it in use. */
    PG_CATCH();
    {
        if (fd >= 0)
            CloseTransientFile(fd);
        (void) unlink(temporary);
        PG_RE_THROW();
    }
    PG_END_TRY();
}

bool
remove_network(const char *name)
{
    char       *path = network_path(MyDatabaseId, name);

    /* The network goes first and its grants after it. A grants file that could not be removed is
       ignored here, as put_in_place deletes it before the name is used anew. */
    if (unlink(path) < 0)
    {
        if (errno == ENOENT)
            return false;
        ereport(ERROR,
                (errcode_for_file_access(),
                 errmsg("could not remove file \"%s\": %m", path)));
    }
    (void) unlink(grants_path(name));
    fsync_fname(database_directory(MyDatabaseId), true);
    return true;
}

Oid *
read_grants(const char *name, int *count)
{
    char       *path = grants_path(name);
    struct stat st;
    int         fd = open_network_file(path, &st);
    Oid        *roles;

    *count = 0;
    /* No grants file means that nobody was granted the network; that is no error. */
    if (fd < 0)
        return NULL;
    roles = palloc(Max(st.st_size, 1));
    read_exactly(fd, roles, (Size) st.st_size, 0, path);
    CloseTransientFile(fd);
    *count = (int) (st.st_size / sizeof(Oid));
    return roles;
}

void
write_grants(const char *name, const Oid *roles, int count)
{
    char       *path = grants_path(name);
    char       *temporary = psprintf("%s.%d.tmp", path, MyProcPid);
    int         fd = OpenTransientFile(temporary, O_RDWR | O_CREAT | O_TRUNC | PG_BINARY);
    image_file  file = {fd, 0, 0};

    if (fd < 0)
        ereport(ERROR,
                (errcode_for_file_access(),
                 errmsg("could not create file \"%s\": %m", temporary)));
    /* With a count of 0 the writer has nothing to do and an empty file is put in place, which
       read_grants reads as no roles. */
    if (!write_image_piece(&file, roles, (uint64) count * sizeof(Oid)) || pg_fsync(fd) != 0)
    {
        /* A failed sync leaves its reason only in errno, which has to be saved before the close
           and the unlink below can change it. */
        int         error = file.error != 0 ? file.error : errno;

        CloseTransientFile(fd);
        (void) unlink(temporary);
        report_write_failure(temporary, error);
    }
    CloseTransientFile(fd);
    if (rename(temporary, path) < 0)
        ereport(ERROR,
                (errcode_for_file_access(),
                 errmsg("could not rename file \"%s\" to \"%s\": %m", temporary, path)));
    fsync_fname(database_directory(MyDatabaseId), true);
}

static int
compare_names(const void *a, const void *b)
{
    /* qsort passes pointers to the array's elements, hence the extra level. The order is by bytes,
       so "Zoo" comes before "area". */
    return strcmp(*(char *const *) a, *(char *const *) b);
}

char **
list_networks(int *count)
{
    char       *path = database_directory(MyDatabaseId);
    DIR        *dir;
    struct dirent *entry;
    int         capacity = 16;
    char      **names = palloc_array(char *, capacity);

    *count = 0;
    dir = AllocateDir(path);
    /* The directory is made by the first prepare in a database, so its absence means an empty
       list. Other failures are left to ReadDir, which raises for a NULL directory. */
    if (dir == NULL && errno == ENOENT)
        return names;
    while ((entry = ReadDir(dir, path)) != NULL)
    {
        size_t      length = strlen(entry->d_name);
        size_t      suffix = strlen(NETWORK_SUFFIX);

        if (length <= suffix || strcmp(entry->d_name + length - suffix, NETWORK_SUFFIX) != 0)
            continue;
        if (*count == capacity)
        {
            capacity *= 2;
            names = repalloc_array(names, char *, capacity);
        }
        /* Cuts the suffix off: "roads.network" has 13 characters, 8 of them the suffix, which
           leaves "roads". */
        names[(*count)++] = pnstrdup(entry->d_name, length - suffix);
    }
    FreeDir(dir);
    qsort(names, *count, sizeof(char *), compare_names);
    return names;
}
