// The connection to PostgreSQL: checks before the load, one transaction
// for it, COPY, and cancelling on Ctrl-C.
#pragma once

#include "copy_writer.h"
#include "load_error.h"

#include <libpq-fe.h>

#include <functional>
#include <string>
#include <vector>

namespace velmora_osm
{

class Database
{
public:
    // Connects with a libpq connection string or URI; empty: PG* defaults.
    explicit Database(const std::string &conninfo);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // The schema to create in: the given one, which must exist, or the
    // first existing schema of search_path.  Returns it quoted.
    std::string target_schema(const std::string &schema);
    // Those of names (in schema) that already exist.
    std::vector<std::string> existing_relations(const std::string &schema,
                                                const std::vector<std::string> &names);
    // PostGIS's schema, quoted, or empty when the extension is not there.
    std::string postgis_schema();

    void execute(const std::string &sql);
    // COMMIT, failing unless the server reports that it committed.
    void commit();
    // Runs COPY ... FROM STDIN; produce adds a batch of rows and returns
    // false after the last one.
    void copy(const std::string &copy_sql, const std::function<bool(CopyRows *)> &produce);

    std::string quote_identifier(const std::string &name);
    const char *database_name() const { return PQdb(connection_); }

private:
    PGresult *query(const std::string &sql, const std::vector<std::string> &parameters);
    [[noreturn]] void fail(const std::string &what);
    void wait_until_writable();
    void drain();  // sends everything queued

    PGconn *connection_ = nullptr;
};

// Ctrl-C (SIGINT) and SIGTERM: remembered, and a running statement of the
// current connection is cancelled, so that the load stops and rolls back.
void install_interrupt_handlers();
bool interrupted();
int interrupt_signal();

}  // namespace velmora_osm
