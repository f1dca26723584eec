/*
 * Wraps one libpq connection and turns its failures into LoadError. Statements go through execute
 * or query, and bulk rows through copy, which pulls batches from a callback and streams them
 * without blocking. A signal handler shares two globals with this code: the signal number, which
 * the copy loop and the error path look at, and the cancel handle of the open connection. The
 * handle is a single global, so the code relies on one Database at a time.
 */
#include "database.h"

#include <poll.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>

namespace velmora_osm
{

namespace
{

// Of a type that a signal handler may write while normal code reads it.
volatile std::sig_atomic_t received_signal = 0;
std::atomic<PGcancel *> running_cancel{nullptr};

constexpr size_t copy_queue_bytes = 8 << 20;

extern "C" void on_interrupt(int signal_number)
{
    received_signal = signal_number;
    // PQcancel is safe in a signal handler.
    if (PGcancel *cancel = running_cancel.load())
    {
        char message[256];
        PQcancel(cancel, message, sizeof message);
    }
}

struct ResultDeleter
{
    void operator()(PGresult *result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// libpq ends its messages with a newline, which would break up the line the message is put into;
// null becomes an empty text.
std::string trimmed_message(const char *message)
{
    std::string text = message ? message : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

}  // namespace

void install_interrupt_handlers()
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool interrupted()
{
    return received_signal != 0;
}
int interrupt_signal()
{
    return received_signal;
}

Database::Database(const std::string &conninfo)
{
    connection_ = PQconnectdb(conninfo.c_str());
    if (!connection_ || PQstatus(connection_) != CONNECTION_OK)
    {
        // Read before PQfinish, which frees the message together with the connection. The
        // destructor does not run when a constructor throws, so the connection is closed here.
        std::string message = connection_ ? trimmed_message(PQerrorMessage(connection_)) : "out of memory";
        PQfinish(connection_);
        throw LoadError("cannot connect to the database: " + message);
    }
    running_cancel.store(PQgetCancel(connection_));
    // OpenStreetMap text is UTF-8, whatever the database's encoding.
    if (PQsetClientEncoding(connection_, "UTF8") != 0)
        fail("cannot set the client encoding");
    execute("SET client_min_messages = warning");
}

Database::~Database()
{
    // Taken out before it is freed, so that a signal arriving from then on finds nullptr.
    if (PGcancel *cancel = running_cancel.exchange(nullptr))
        PQfreeCancel(cancel);
    // Closing the connection without COMMIT rolls the load back.
    PQfinish(connection_);
}

void Database::fail(const std::string &what)
{
    // Checked first because a cancelled statement comes back as an ordinary server error, which
    // would hide the real cause.
    if (interrupted())
        throw LoadError("interrupted");
    std::string message = trimmed_message(PQerrorMessage(connection_));
    if (PQstatus(connection_) != CONNECTION_OK)
        message = "lost the connection: " + message;
    throw LoadError(what + ": " + message);
}

// The caller owns the result and wraps it in Result. Values travel apart from the SQL as $1, $2
// and so on, so they need no quoting.
PGresult *Database::query(const std::string &sql, const std::vector<std::string> &parameters)
{
    std::vector<const char *> values;
    for (const std::string &p : parameters)
        values.push_back(p.c_str());
    PGresult *result = PQexecParams(connection_, sql.c_str(), static_cast<int>(values.size()), nullptr,
                                    values.data(), nullptr, nullptr, 0);
    ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
    {
        // Cleared by hand because fail throws and nothing owns the result yet.
        PQclear(result);
        fail("query failed");
    }
    return result;
}

// For statements that return no rows; a SELECT would count as a failure.
void Database::execute(const std::string &sql)
{
    Result result(PQexec(connection_, sql.c_str()));
    // Names the statement by its first words: searching from position 7 skips "CREATE ", so
    // "CREATE TABLE x" is reported as "CREATE TABLE".
    if (PQresultStatus(result.get()) != PGRES_COMMAND_OK)
        fail(sql.substr(0, sql.find(' ', 7)));
}

// In a failed transaction the server answers COMMIT with a successful status but the tag ROLLBACK,
// so the tag is compared as well.
void Database::commit()
{
    Result result(PQexec(connection_, "COMMIT"));
    if (PQresultStatus(result.get()) != PGRES_COMMAND_OK ||
        std::strcmp(PQcmdStatus(result.get()), "COMMIT") != 0)
    {
        fail("COMMIT failed");
    }
}

std::string Database::quote_identifier(const std::string &name)
{
    char *quoted = PQescapeIdentifier(connection_, name.data(), name.size());
    if (!quoted)
        fail("cannot quote " + name);
    std::string text = quoted;
    PQfreemem(quoted);
    return text;
}

std::string Database::target_schema(const std::string &schema)
{
    if (schema.empty())
    {
        Result result(query("SELECT current_schema()", {}));
        // current_schema() is null when search_path names no existing schema.
        if (PQgetisnull(result.get(), 0, 0))
        {
            throw LoadError("no schema of search_path exists to create the tables in; use --schema");
        }
        return quote_identifier(PQgetvalue(result.get(), 0, 0));
    }
    // Compared with the raw name, since the catalog stores names unquoted; quoting is applied only
    // to what is returned.
    Result result(query("SELECT 1 FROM pg_namespace WHERE nspname = $1", {schema}));
    if (PQntuples(result.get()) == 0)
        throw LoadError("schema \"" + schema + "\" does not exist");
    return quote_identifier(schema);
}

// schema must come in already quoted, as target_schema returns it, while names are raw and quoted
// here. to_regclass gives null for an unknown relation instead of an error, which would abort an
// open transaction.
std::vector<std::string> Database::existing_relations(const std::string &schema,
                                                      const std::vector<std::string> &names)
{
    std::vector<std::string> existing;
    for (const std::string &name : names)
    {
        Result result(query("SELECT to_regclass($1) IS NOT NULL", {schema + "." + quote_identifier(name)}));
        if (std::strcmp(PQgetvalue(result.get(), 0, 0), "t") == 0)
            existing.push_back(name);
    }
    return existing;
}

std::string Database::postgis_schema()
{
    Result result(query("SELECT n.nspname FROM pg_extension e "
                        "JOIN pg_namespace n ON n.oid = e.extnamespace WHERE e.extname = 'postgis'",
                        {}));
    if (PQntuples(result.get()) == 0)
        return {};
    return quote_identifier(PQgetvalue(result.get(), 0, 0));
}

// The connection is non-blocking while rows go out, so that the next
// rows are made while the server reads the last ones; every few megabytes
// the queue is drained, which bounds the memory it takes.
void Database::copy(const std::string &copy_sql, const std::function<bool(CopyRows *)> &produce)
{
    {
        Result result(PQexec(connection_, copy_sql.c_str()));
        if (PQresultStatus(result.get()) != PGRES_COPY_IN)
            fail("COPY failed");
    }
    if (PQsetnonblocking(connection_, 1) != 0)
        fail("COPY failed");
    // Bytes handed over since the last drain. With 3 MiB batches the third brings it past 8 MiB
    // and triggers the next one.
    size_t queued = 0;
    auto send = [&](const char *bytes, size_t size) {
        int status;
        // Zero means that nothing was queued, so the same bytes are offered again once the socket
        // accepts more.
        while ((status = PQputCopyData(connection_, bytes, static_cast<int>(size))) == 0)
        {
            wait_until_writable();
        }
        if (status < 0)
            fail("COPY failed");
        queued += size;
        if (queued >= copy_queue_bytes)
        {
            drain();
            queued = 0;
        }
        else if (PQflush(connection_) < 0)
        {
            fail("COPY failed");
        }
    };
    send(CopyRows::header().data(), CopyRows::header().size());
    CopyRows batch;
    bool more = true;
    while (more)
    {
        // Keeps the allocated memory, so later batches reuse it.
        batch.clear();
        // The batch is sent even when this returns false, so the last call may still add rows.
        more = produce(&batch);
        if (interrupted())
        {
            // A non-null message asks the server to fail the COPY instead of keeping the rows sent
            // so far.
            PQputCopyEnd(connection_, "interrupted");
            throw LoadError("interrupted");
        }
        send(batch.data(), batch.size());
    }
    send(CopyRows::trailer().data(), CopyRows::trailer().size());
    int status;
    while ((status = PQputCopyEnd(connection_, nullptr)) == 0)
        wait_until_writable();
    if (status < 0)
        fail("COPY failed");
    // The end marker may still be queued; it has to go out before the wait for the server's
    // verdict.
    drain();
    if (PQsetnonblocking(connection_, 0) != 0)
        fail("COPY failed");
    // Errors the server found in the rows show up here, since queueing them successfully says
    // nothing about their content.
    Result result(PQgetResult(connection_));
    if (PQresultStatus(result.get()) != PGRES_COMMAND_OK)
        fail("COPY failed");
    // libpq accepts the next command only after PQgetResult has returned null.
    while (PGresult *rest = PQgetResult(connection_))
        PQclear(rest);
}

void Database::wait_until_writable()
{
    // Waits without a time limit. A signal ends poll with EINTR, which is let through so that the
    // check below can stop the load.
    pollfd socket{PQsocket(connection_), POLLOUT, 0};
    if (poll(&socket, 1, -1) < 0 && errno != EINTR)
        fail("COPY failed");
    if (interrupted())
        throw LoadError("interrupted");
}

// PQflush returns 1 while data remains, 0 when all is sent and -1 on error.
void Database::drain()
{
    int status;
    while ((status = PQflush(connection_)) == 1)
        wait_until_writable();
    if (status < 0)
        fail("COPY failed");
}

}  // namespace velmora_osm
