/*
 * grid_network_export: writes one generated grid network as two CSV files,
 * for loading into PostgreSQL with COPY ... (FORMAT csv, HEADER).
 *
 *   grid_network_export [--side=N] [--seed=S] [--no-chains] [--long-chains=SHARE] [--shuffle]
 *                       [--layout=rows|two-pass|street-name|way-id|clustered|
 *                        random-rows|shuffled]
 *                       EDGES.csv RESTRICTIONS.csv
 *
 * --long-chains adds chains of 2 to 5 via edges at that share of the
 * intersections (0.05: 5%).  --shuffle writes the same network with random
 * ids and rows in random order (shuffle_grid_network, seeded by --seed),
 * as --layout=shuffled does; --layout writes the rows in one of the orders
 * of lay_out_grid_network.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "grid_network.h"

namespace
{

int usage()
{
    fputs("usage: grid_network_export [--side=N] [--seed=S] [--no-chains] "
          "[--long-chains=SHARE] [--shuffle] [--layout=NAME] EDGES.csv RESTRICTIONS.csv\n",
          stderr);
    return 2;
}

bool write_file(const char *path, bool (*write)(FILE *, const GridNetwork &), const GridNetwork &network)
{
    FILE *out = fopen(path, "w");
    if (!out)
    {
        perror(path);
        return false;
    }
    bool ok = write(out, network);
    ok = (fclose(out) == 0) && ok;
    if (!ok)
        fprintf(stderr, "%s: write failed\n", path);
    return ok;
}

}  // namespace

int main(int argc, char **argv)
{
    GridNetworkOptions options;
    const char *paths[2] = {nullptr, nullptr};
    GridLayout layout = GridLayout::kRows;
    int npaths = 0;
    for (int i = 1; i < argc; ++i)
    {
        const char *arg = argv[i];
        if (strncmp(arg, "--side=", 7) == 0)
            options.side = atoi(arg + 7);
        else if (strncmp(arg, "--seed=", 7) == 0)
            options.seed = strtoull(arg + 7, nullptr, 10);
        else if (strcmp(arg, "--no-chains") == 0)
            options.two_edge_chains = false;
        else if (strcmp(arg, "--shuffle") == 0)
            layout = GridLayout::kShuffled;
        else if (strncmp(arg, "--layout=", 9) == 0)
        {
            if (!parse_grid_layout(arg + 9, &layout))
                return usage();
        }
        else if (strncmp(arg, "--long-chains=", 14) == 0)
            options.long_chain_share = atof(arg + 14);
        else if (arg[0] == '-' || npaths == 2)
            return usage();
        else
            paths[npaths++] = arg;
    }
    if (npaths != 2 || options.side < 2 || options.side > 46340)
        return usage();

    GridNetwork network = make_grid_network(options);
    if (layout != GridLayout::kRows)
        network = lay_out_grid_network(network, layout, options.seed);
    bool ok = write_file(
        paths[0], [](FILE *out, const GridNetwork &n) { return write_edges_csv(out, n.edges); }, network);
    ok = ok &&
        write_file(
             paths[1],
             [](FILE *out, const GridNetwork &n) { return write_restrictions_csv(out, n.restrictions); },
             network);
    if (!ok)
        return 1;
    printf("%zu edges, %zu restrictions, start vertex %d, end vertex %d\n", network.edges.size(),
           network.restrictions.size(), network.start_vertex, network.end_vertex);
    return 0;
}
