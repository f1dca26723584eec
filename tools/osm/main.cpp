// velmora-osm: reads an OpenStreetMap file and loads its routable streets
// and turn restrictions into PostgreSQL in one transaction.
#include "database.h"
#include "load.h"
#include "load_error.h"
#include "options.h"

#include <cstdio>
#include <exception>
#include <new>

int main(int argc, char *argv[])
{
    using namespace velmora_osm;
    // Stays outside the try block because bad usage ends the process inside parse_options, with
    // status 2.
    Options options = parse_options(argc, argv);
    try
    {
        load(options);
        return 0;
    }
    catch (const LoadError &e)
    {
        // Once a signal has come, a LoadError is reported as an interrupt whatever its message
        // says. The status follows the shell convention: SIGINT is 2, so 128 + 2 = 130.
        if (interrupted())
        {
            std::fprintf(stderr, "velmora-osm: interrupted\nvelmora-osm: nothing was loaded\n");
            return 128 + interrupt_signal();
        }
        std::fprintf(stderr, "velmora-osm: %s\n", e.what());
    }
    catch (const std::bad_alloc &)
    {
        std::fprintf(stderr, "velmora-osm: out of memory\n");
    }
    catch (const std::exception &e)
    {
        std::fprintf(stderr, "velmora-osm: %s\n", e.what());
    }
    std::fprintf(stderr, "velmora-osm: nothing was loaded\n");
    return 1;
}
