/*
 * make_city_osm: writes a seeded synthetic city for the loader benchmark.
 *
 *   make_city_osm [--ways N] [--seed S] [--features] FILE.osm.pbf
 *
 * Prints "nodes N ways N relations N" on stdout; --features adds what
 * was made, by feature, one "name<TAB>count" a line.
 */
#include "synthetic_city.h"

#include <getopt.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

namespace
{

void usage(FILE *out)
{
    std::fprintf(out,
                 "usage: make_city_osm [--ways N] [--seed S] [--features] FILE\n"
                 "Writes a synthetic city of at least N ways (default 1000000) in the format\n"
                 "the file name says (.osm.pbf, .osm, .osm.bz2, ...); one seed, one file.\n");
}

// Needs the whole text to be a decimal number and leaves value alone on failure, so main can pass
// it a field of the options directly.
bool parse_count(const char *text, uint64_t &value)
{
    char *end = nullptr;
    const unsigned long long parsed = std::strtoull(text, &end, 10);
    // With no digits, strtoull leaves end at the start of the text; with trailing characters it
    // stops at the first of them. "30k" parses as 30 with end on the 'k' and is refused.
    if (end == text || *end != '\0')
        return false;
    value = parsed;
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    // Each long name returns the letter of its short form, so one switch serves both spellings.
    // The all-zero entry ends the table for getopt_long.
    static const option long_options[] = {{"ways", required_argument, nullptr, 'w'},
                                          {"seed", required_argument, nullptr, 's'},
                                          {"features", no_argument, nullptr, 'f'},
                                          {"help", no_argument, nullptr, 'h'},
                                          {nullptr, 0, nullptr, 0}};
    CityOptions options;
    bool features = false;
    for (int c; (c = getopt_long(argc, argv, "w:s:fh", long_options, nullptr)) != -1;)
    {
        switch (c)
        {
        case 'w':
            if (!parse_count(optarg, options.ways) || options.ways == 0)
            {
                std::fprintf(stderr, "make_city_osm: --ways needs a positive number\n");
                return 2;
            }
            break;
        case 's':
            if (!parse_count(optarg, options.seed))
            {
                std::fprintf(stderr, "make_city_osm: --seed needs a number\n");
                return 2;
            }
            break;
        case 'f': features = true; break;
        case 'h': usage(stdout); return 0;
        default: usage(stderr); return 2;
        }
    }
    // After the options, optind is the index of the first operand, and exactly one file name must
    // remain. For "make_city_osm --ways 5 a.osm" argc is 4 and optind is 3, which passes.
    if (optind + 1 != argc)
    {
        usage(stderr);
        return 2;
    }
    // Generating and writing both report failure by exception, which ends in status 1; bad
    // arguments have already returned 2. The counts are printed after the write has returned, so a
    // failed write leaves stdout empty.
    try
    {
        const SyntheticCity city = make_synthetic_city(options);
        write_city_osm(city, argv[optind]);
        std::printf("nodes %zu ways %zu relations %zu\n", city.nodes(), city.ways(), city.relations());
        if (features)
            for (const auto &feature : city.features)
                std::printf("%s\t%llu\n", feature.first.c_str(),
                            static_cast<unsigned long long>(feature.second));
    }
    catch (const std::exception &e)
    {
        std::fprintf(stderr, "make_city_osm: %s\n", e.what());
        return 1;
    }
    return 0;
}
