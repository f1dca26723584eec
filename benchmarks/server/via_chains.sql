-- The exact via-chain statements of the server benchmark, loaded after
-- driver.sql: each network's corner-to-corner calls with the setting
-- velmora_trsp.exact_via_chains off and on, with the network's own
-- restrictions (a few two-edge chains) and with the long-chain variant
-- (restrictions_long_<side>: the same plus chains of 2 to 5 via edges at 5%
-- of the intersections).  The plain vertex_corner statement is the "off"
-- of the network's own restrictions.

-- The restrictions of both variants: how many, and how many chains.
CREATE TABLE bench_chain_network (
    side        int PRIMARY KEY REFERENCES bench_network,
    own_rules   bigint NOT NULL,
    own_chains  bigint NOT NULL,
    long_rules  bigint NOT NULL,
    long_chains bigint NOT NULL
);

CREATE FUNCTION bench_add_chains(side int)
RETURNS void LANGUAGE plpgsql VOLATILE AS $$
DECLARE
    edges_sql text := format('SELECT id, source, target, cost, reverse_cost FROM %I', 'edges_' || side);
    own_sql text := format('SELECT target_id, via_path, to_cost FROM %I', 'restrictions_' || side);
    long_sql text := format('SELECT target_id, via_path, to_cost FROM %I', 'restrictions_long_' || side);
    last_vertex int := side * side - 1;
    edge_count int;
    counted text := 'SELECT count(*), count(*) FILTER (WHERE via_path LIKE ''%%,%%'') FROM %I';
    own_rules bigint;
    own_chains bigint;
    long_rules bigint;
    long_chains bigint;
    vertex_call text := 'SELECT count(*) FROM turn_restrict_shortest_path_vertex(%L, %s, %s, true, true, %L)';
    edge_call text := 'SELECT count(*) FROM turn_restrict_shortest_path_edge(%L, 1, 0.5, %s, 0.5, true, true, %L)';
BEGIN
    SELECT edges INTO edge_count FROM bench_network n WHERE n.side = bench_add_chains.side;
    EXECUTE format(counted, 'restrictions_' || side) INTO own_rules, own_chains;
    EXECUTE format(counted, 'restrictions_long_' || side) INTO long_rules, long_chains;
    INSERT INTO bench_chain_network VALUES (side, own_rules, own_chains, long_rules, long_chains);
    INSERT INTO bench_query (side, kind, label, sql, exact_via_chains) VALUES
        (side, 'chains', 'vertex corners, own restrictions, exact on',
         format(vertex_call, edges_sql, 0, last_vertex, own_sql), true),
        (side, 'chains', 'vertex corners, long chains, exact off',
         format(vertex_call, edges_sql, 0, last_vertex, long_sql), false),
        (side, 'chains', 'vertex corners, long chains, exact on',
         format(vertex_call, edges_sql, 0, last_vertex, long_sql), true),
        (side, 'chains', 'edge corners, long chains, exact off',
         format(edge_call, edges_sql, edge_count, long_sql), false),
        (side, 'chains', 'edge corners, long chains, exact on',
         format(edge_call, edges_sql, edge_count, long_sql), true);
END
$$;
