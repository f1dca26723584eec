\echo Use "ALTER EXTENSION velmora_trsp UPDATE TO '1.3'" to load this file. \quit

-- The name of a prepared network.  A type of its own, so that the routing
-- functions on a prepared network are overloads of their own and a query
-- text can never be taken for a name (or a name for a query).  Written
-- prepared_network('city') or 'city'::prepared_network.
CREATE TYPE prepared_network;

CREATE FUNCTION prepared_network_in(cstring) RETURNS prepared_network
AS 'textin' LANGUAGE internal IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION prepared_network_out(prepared_network) RETURNS cstring
AS 'textout' LANGUAGE internal IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION prepared_network_recv(internal) RETURNS prepared_network
AS 'textrecv' LANGUAGE internal IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION prepared_network_send(prepared_network) RETURNS bytea
AS 'textsend' LANGUAGE internal IMMUTABLE STRICT PARALLEL SAFE;

CREATE TYPE prepared_network (
    INPUT = prepared_network_in,
    OUTPUT = prepared_network_out,
    RECEIVE = prepared_network_recv,
    SEND = prepared_network_send,
    LIKE = text,
    CATEGORY = 'U');

CREATE CAST (text AS prepared_network) WITHOUT FUNCTION;
CREATE CAST (prepared_network AS text) WITHOUT FUNCTION AS ASSIGNMENT;

COMMENT ON TYPE prepared_network IS
'The name of a network prepared with turn_restrict_prepare_network in this database.';

-- Preparing, refreshing and dropping.

CREATE FUNCTION turn_restrict_prepare_network(
    name             text,
    edges_sql        text,
    restrictions_sql text DEFAULT NULL,
    has_reverse_cost bool DEFAULT true,
    landmarks        int4 DEFAULT NULL)
RETURNS prepared_network
AS 'MODULE_PATHNAME', 'turn_restrict_prepare_network'
LANGUAGE C CALLED ON NULL INPUT VOLATILE PARALLEL UNSAFE;

CREATE FUNCTION turn_restrict_refresh_network(network prepared_network)
RETURNS prepared_network
AS 'MODULE_PATHNAME', 'turn_restrict_refresh_network'
LANGUAGE C CALLED ON NULL INPUT VOLATILE PARALLEL UNSAFE;

CREATE FUNCTION turn_restrict_drop_network(network prepared_network, if_exists bool DEFAULT false)
RETURNS bool
AS 'MODULE_PATHNAME', 'turn_restrict_drop_network'
LANGUAGE C CALLED ON NULL INPUT VOLATILE PARALLEL UNSAFE;

CREATE FUNCTION turn_restrict_grant_network(network prepared_network, grantee regrole)
RETURNS void
AS 'MODULE_PATHNAME', 'turn_restrict_grant_network'
LANGUAGE C CALLED ON NULL INPUT VOLATILE PARALLEL UNSAFE;

CREATE FUNCTION turn_restrict_revoke_network(network prepared_network, grantee regrole)
RETURNS void
AS 'MODULE_PATHNAME', 'turn_restrict_revoke_network'
LANGUAGE C CALLED ON NULL INPUT VOLATILE PARALLEL UNSAFE;

CREATE FUNCTION turn_restrict_prepared_networks(
    OUT name              prepared_network,
    OUT owner             regrole,
    OUT edges             int8,
    OUT vertices          int8,
    OUT restrictions      int8,
    OUT bytes             int8,
    OUT landmarks         int4,
    OUT exact_via_chains  bool,
    OUT prepared_at       timestamptz,
    OUT has_reverse_cost  bool,
    OUT edges_sql         text,
    OUT restrictions_sql  text,
    OUT relations         oid[],
    OUT relation_files    oid[],
    OUT relation_writes   int8[],
    OUT grantees          regrole[],
    OUT usable            bool)
RETURNS SETOF record
AS 'MODULE_PATHNAME', 'turn_restrict_prepared_networks'
LANGUAGE C STRICT VOLATILE PARALLEL UNSAFE;

-- One row per prepared network of this database.  tables_written_since is
-- a hint: the statistics counters of the relations read (inserts, updates,
-- deletes) or their files (TRUNCATE, VACUUM FULL) have changed since the
-- network was read; NULL when a relation is gone.
CREATE VIEW prepared_networks AS
SELECT n.name::text AS name, n.owner, n.edges, n.vertices, n.restrictions, n.bytes,
       round(n.bytes::numeric / greatest(n.edges, 1), 1) AS bytes_per_edge,
       n.landmarks, n.exact_via_chains, n.prepared_at,
       (SELECT CASE WHEN bool_or(c.oid IS NULL) THEN NULL
                    ELSE bool_or(c.relfilenode <> r.file
                                 OR pg_stat_get_tuples_inserted(c.oid) + pg_stat_get_tuples_updated(c.oid)
                                    + pg_stat_get_tuples_deleted(c.oid) <> r.writes) END
          FROM unnest(n.relations, n.relation_files, n.relation_writes) AS r(relid, file, writes)
          LEFT JOIN pg_catalog.pg_class c ON c.oid = r.relid) AS tables_written_since,
       ARRAY(SELECT c.oid::regclass::text FROM unnest(n.relations) WITH ORDINALITY AS r(relid, k)
              JOIN pg_catalog.pg_class c ON c.oid = r.relid ORDER BY r.k) AS relations,
       n.grantees, n.usable, n.has_reverse_cost, n.edges_sql, n.restrictions_sql
  FROM turn_restrict_prepared_networks() AS n;
GRANT SELECT ON prepared_networks TO PUBLIC;

-- Routing on a prepared network: the same rows as the function of the
-- same name on the queries the network was prepared from.

CREATE FUNCTION turn_restrict_shortest_path_vertex(
    network          prepared_network,
    source_vertex    int4,
    target_vertex    int4)
RETURNS SETOF path_result
AS 'MODULE_PATHNAME', 'turn_restrict_shortest_path_vertex_prepared'
LANGUAGE C CALLED ON NULL INPUT VOLATILE PARALLEL UNSAFE;

CREATE FUNCTION turn_restrict_shortest_path_edge(
    network          prepared_network,
    source_edge      int4,
    source_pos       float8,
    target_edge      int4,
    target_pos       float8)
RETURNS SETOF path_result
AS 'MODULE_PATHNAME', 'turn_restrict_shortest_path_edge_prepared'
LANGUAGE C CALLED ON NULL INPUT VOLATILE PARALLEL UNSAFE;

CREATE FUNCTION turn_restrict_shortest_path_vertex(
    network          prepared_network,
    source_vertices  int4[],
    target_vertices  int4[])
RETURNS SETOF path_batch_result
AS 'MODULE_PATHNAME', 'turn_restrict_shortest_path_vertex_batch_prepared'
LANGUAGE C CALLED ON NULL INPUT VOLATILE PARALLEL UNSAFE;

CREATE FUNCTION turn_restrict_shortest_path_vertex(
    network          prepared_network,
    combinations_sql text)
RETURNS SETOF path_batch_result
AS 'MODULE_PATHNAME', 'turn_restrict_shortest_path_vertex_combinations_prepared'
LANGUAGE C CALLED ON NULL INPUT VOLATILE PARALLEL UNSAFE;

CREATE FUNCTION turn_restrict_shortest_path_edge(
    network          prepared_network,
    source_edges     int4[],
    source_positions float8[],
    target_edges     int4[],
    target_positions float8[])
RETURNS SETOF edge_path_batch_result
AS 'MODULE_PATHNAME', 'turn_restrict_shortest_path_edge_batch_prepared'
LANGUAGE C CALLED ON NULL INPUT VOLATILE PARALLEL UNSAFE;

CREATE FUNCTION turn_restrict_cost_matrix(
    network          prepared_network,
    vertices         int4[])
RETURNS SETOF cost_matrix_result
AS 'MODULE_PATHNAME', 'turn_restrict_cost_matrix_prepared'
LANGUAGE C CALLED ON NULL INPUT VOLATILE PARALLEL UNSAFE;

CREATE FUNCTION turn_restrict_driving_distance(
    network          prepared_network,
    start_vertices   int4[],
    max_cost         float8,
    service_areas    bool DEFAULT false)
RETURNS TABLE (start_vertex int4, edge_id int4, forward bool, from_vertex int4,
               start_cost float8, end_cost float8, fraction float8)
AS 'MODULE_PATHNAME', 'turn_restrict_driving_distance_vertex_prepared'
LANGUAGE C CALLED ON NULL INPUT VOLATILE PARALLEL UNSAFE;

CREATE FUNCTION turn_restrict_driving_distance(
    network          prepared_network,
    start_edges      int4[],
    start_positions  float8[],
    max_cost         float8,
    service_areas    bool DEFAULT false)
RETURNS TABLE (start_edge int4, start_position float8, edge_id int4, forward bool, from_vertex int4,
               start_cost float8, end_cost float8, fraction float8)
AS 'MODULE_PATHNAME', 'turn_restrict_driving_distance_edge_prepared'
LANGUAGE C CALLED ON NULL INPUT VOLATILE PARALLEL UNSAFE;

CREATE FUNCTION turn_restrict_reached_vertices(
    network          prepared_network,
    start_vertices   int4[],
    max_cost         float8,
    service_areas    bool DEFAULT false)
RETURNS TABLE (start_vertex int4, vertex_id int4, agg_cost float8)
AS 'MODULE_PATHNAME', 'turn_restrict_reached_vertices_vertex_prepared'
LANGUAGE C CALLED ON NULL INPUT VOLATILE PARALLEL UNSAFE;

CREATE FUNCTION turn_restrict_reached_vertices(
    network          prepared_network,
    start_edges      int4[],
    start_positions  float8[],
    max_cost         float8,
    service_areas    bool DEFAULT false)
RETURNS TABLE (start_edge int4, start_position float8, vertex_id int4, agg_cost float8)
AS 'MODULE_PATHNAME', 'turn_restrict_reached_vertices_edge_prepared'
LANGUAGE C CALLED ON NULL INPUT VOLATILE PARALLEL UNSAFE;

COMMENT ON FUNCTION turn_restrict_prepare_network(text, text, text, bool, int4) IS
'Reads edges_sql and restrictions_sql once, with the caller''s rights and snapshot, and keeps the built network under name in this database for every session of this server. landmarks: how many landmarks to build for faster routes between two vertices (NULL: as suits the network, 0: none). Takes effect at once, whatever becomes of the transaction.';
COMMENT ON FUNCTION turn_restrict_refresh_network(prepared_network) IS
'Reads the network''s queries again and replaces it atomically: calls already running finish on the old one. Owner or superuser.';
COMMENT ON FUNCTION turn_restrict_drop_network(prepared_network, bool) IS
'Drops a prepared network (owner or superuser); false when it did not exist and if_exists is set.';
COMMENT ON FUNCTION turn_restrict_grant_network(prepared_network, regrole) IS
'Lets a role use a prepared network without the rights to read what it was prepared from.';
COMMENT ON FUNCTION turn_restrict_revoke_network(prepared_network, regrole) IS
'Takes back a grant of turn_restrict_grant_network.';
COMMENT ON VIEW prepared_networks IS
'The prepared networks of this database: size, when and by whom they were read, and whether the relations they read have been written since (a hint).';
