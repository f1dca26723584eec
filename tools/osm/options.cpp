/*
 * Turns argv into an Options value or ends the process. The getopt loop stores values as they come
 * and rejects unknown profiles and cache types at once. Checks that depend on several arguments,
 * or on whether an option was given, wait until the loop is over. Failures all go through
 * usage_error, which does not return, so the caller of parse_options gets a complete set of
 * options.
 */
#include "options.h"

#include "profile.h"

#include <getopt.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace velmora_osm
{

namespace
{

// Lies above every character code, so it cannot collide with a short option letter in the switch.
constexpr int node_cache_type_option = 1000;  // a long option only

const char *const usage_line = "Usage: velmora-osm [OPTIONS] FILE\n";

const char *const help_text =
    "Loads the streets of an OpenStreetMap file (.osm, .osm.gz, .osm.bz2, .osm.pbf)\n"
    "and its turn restrictions into tables for the velmora_trsp functions, in one\n"
    "transaction.\n"
    "\n"
    "  -d, --dsn=CONNINFO     libpq connection string or URI (default: PG* environment)\n"
    "  -p, --prefix=NAME      table name prefix (default: osm)\n"
    "  -s, --schema=NAME      schema of the tables (default: first of search_path)\n"
    "  -P, --profile=NAME     car, bicycle or foot (default: car)\n"
    "  -r, --replace          replace existing tables (else they are an error)\n"
    "  -g, --geometry         add PostGIS geometry columns (postgis must be installed)\n"
    "  -n, --node-cache=FILE  keep node locations in FILE instead of memory\n"
    "      --node-cache-type=sparse|dense\n"
    "                         sparse (default): FILE grows with the number of\n"
    "                         nodes; dense: with the largest node id (planets)\n"
    "  -v, --verbose          list every skipped restriction relation\n"
    "  -h, --help             show this help and exit\n"
    "  -V, --version          show the version and exit\n"
    "\n"
    "Tables: PREFIX_edges, PREFIX_vertices, PREFIX_restrictions.  Route with e.g.\n"
    "  SELECT * FROM turn_restrict_shortest_path_vertex(\n"
    "    'SELECT id, source, target, cost_s AS cost, reverse_cost_s AS reverse_cost\n"
    "     FROM osm_edges WHERE access IS NULL', 1, 2, true, true,\n"
    "    'SELECT target_id, via_path, to_cost FROM osm_restrictions\n"
    "     WHERE condition IS NULL');\n"
    "Ways with access set (private, destination, ...) are for trips that start or\n"
    "end on them: leave them out as here, or add a cost to their open directions.\n"
    "Exit status: 0 when the load committed, 1 when it failed, 2 for bad usage.\n";

// The argument may be null, and then the colon before it is left out too. Being noreturn, it lets
// the cases that call it end without a break.
[[noreturn]] void usage_error(const char *message, const char *argument)
{
    std::fprintf(stderr, "velmora-osm: %s%s%s\n%sTry 'velmora-osm --help'.\n", message, argument ? ": " : "",
                 argument ? argument : "", usage_line);
    std::exit(2);
}

// Compares with mode_name, so the accepted spellings are exactly the names the program prints.
// Case matters, and an unknown name leaves *mode as it was.
bool parse_mode(const char *text, Mode *mode)
{
    for (Mode candidate : {Mode::car, Mode::bicycle, Mode::foot})
    {
        if (std::strcmp(text, mode_name(candidate)) == 0)
        {
            *mode = candidate;
            return true;
        }
    }
    return false;
}

// Table and schema names go into SQL quoted, but a name that PostgreSQL
// would truncate or that holds no characters is refused here.
void check_name(const char *what, const std::string &name)
{
    // The longest suffix added to the prefix is "_restrictions" with 13 bytes, and 50 + 13 = 63 is
    // the longest identifier PostgreSQL keeps in a standard build. size() counts bytes, so
    // accented letters use up the limit faster.
    if (name.empty() || name.size() > 50 || name.find('\0') != std::string::npos)
    {
        // The option name takes the place of the message here, which prints as "--prefix: must be
        // 1 to 50 characters long".
        usage_error(what, "must be 1 to 50 characters long");
    }
}

}  // namespace

Options parse_options(int argc, char *argv[])
{
    // With a null flag field, getopt_long returns the last field, so long and short forms end in
    // the same case. The row of zeros marks the end of the table.
    static const option long_options[] = {
        {"dsn", required_argument, nullptr, 'd'},
        {"prefix", required_argument, nullptr, 'p'},
        {"schema", required_argument, nullptr, 's'},
        {"profile", required_argument, nullptr, 'P'},
        {"replace", no_argument, nullptr, 'r'},
        {"geometry", no_argument, nullptr, 'g'},
        {"node-cache", required_argument, nullptr, 'n'},
        {"node-cache-type", required_argument, nullptr, node_cache_type_option},
        {"verbose", no_argument, nullptr, 'v'},
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'V'},
        {nullptr, 0, nullptr, 0},
    };
    Options options;
    // Tells an explicit empty --schema= from no option at all: the first is an error, the second
    // means the first schema of search_path.
    bool schema_given = false;
    bool node_cache_type_given = false;
    // Silences getopt's own messages, as usage_error prints them in the program's form.
    opterr = 0;
    int c;
    // The leading colon makes getopt return ':' for a missing value, apart from '?' for an unknown
    // option. An option given twice keeps its last value.
    while ((c = getopt_long(argc, argv, ":d:p:s:P:rgn:vhV", long_options, nullptr)) != -1)
    {
        switch (c)
        {
        case 'd': options.dsn = optarg; break;
        case 'p': options.prefix = optarg; break;
        case 's':
            options.schema = optarg;
            schema_given = true;
            break;
        case 'P':
            if (!parse_mode(optarg, &options.mode))
            {
                usage_error("unknown profile (car, bicycle or foot)", optarg);
            }
            break;
        case 'r': options.replace = true; break;
        case 'g': options.geometry = true; break;
        case 'n': options.node_cache = optarg; break;
        case node_cache_type_option:
            if (std::strcmp(optarg, "sparse") == 0)
                options.node_cache_type = NodeCache::sparse;
            else if (std::strcmp(optarg, "dense") == 0)
                options.node_cache_type = NodeCache::dense;
            else
                usage_error("unknown node cache type (sparse or dense)", optarg);
            node_cache_type_given = true;
            break;
        case 'v': options.verbose = true; break;
        // Acts as soon as it is met, so a faulty option earlier on the line is still reported
        // instead of the help.
        case 'h':
            std::fputs(usage_line, stdout);
            std::fputs(help_text, stdout);
            std::exit(0);
        case 'V': std::puts("velmora-osm " VELMORA_VERSION); std::exit(0);
        case ':': usage_error("option needs a value", argv[optind - 1]);
        default: usage_error("unknown option", argv[optind - 1]);
        }
    }
    // After the loop, optind is the index of the first argument that is not an option.
    if (optind == argc)
    {
        usage_error("no input file given", nullptr);
    }
    if (optind + 1 < argc)
    {
        usage_error("only one input file can be given", argv[optind + 1]);
    }
    options.input_file = argv[optind];
    // Tested after the loop so that the two options may come in either order. An empty
    // --node-cache= counts as not given.
    if (node_cache_type_given && options.node_cache.empty())
    {
        usage_error("--node-cache-type needs --node-cache", nullptr);
    }
    check_name("--prefix", options.prefix);
    if (schema_given)
    {
        check_name("--schema", options.schema);
    }
    return options;
}

}  // namespace velmora_osm
