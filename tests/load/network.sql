--
-- The load network: a square grid of :side x :side vertices, every edge
-- priced by a fixed hash of its id, about one edge in ten one-way, a few
-- thousand turn restrictions, and a three-edge island that nothing on the
-- grid can reach.  The same :side always gives the same network.
--
-- Vertex (r, c) is r * :side + c + 1; horizontal edges come first, then
-- vertical ones.
--

-- A fixed integer hash (multiplicative, then folded), so that costs and
-- choices do not depend on the server's own hash functions.  Every
-- product stays below 2^63.
CREATE FUNCTION mix_step(x int8, salt int8) RETURNS int8
LANGUAGE sql IMMUTABLE STRICT AS $$
    SELECT ((x % 2147483647 + salt * 1000003) % 2147483647) * 2654435761 % 4294967291
$$;
CREATE FUNCTION mix(x int8, salt int8) RETURNS int8
LANGUAGE sql IMMUTABLE STRICT AS $$
    SELECT (mix_step(x, salt) # (mix_step(x, salt) >> 13)) % 1000000
$$;

CREATE TABLE grid_edge (id int4, source int4, target int4, cost float8, reverse_cost float8);

INSERT INTO grid_edge (id, source, target)
SELECT r * (:side - 1) + c + 1, r * :side + c + 1, r * :side + c + 2
FROM generate_series(0, :side - 1) r, generate_series(0, :side - 2) c;
INSERT INTO grid_edge (id, source, target)
SELECT :side * (:side - 1) + r * :side + c + 1, r * :side + c + 1, (r + 1) * :side + c + 1
FROM generate_series(0, :side - 2) r, generate_series(0, :side - 1) c;

-- Costs from 1 to 9.99 in steps of 0.01; one edge in ten runs only forward.
UPDATE grid_edge SET
    cost = 1 + mix(id, 1) % 900 / 100.0,
    reverse_cost = CASE WHEN mix(id, 2) % 10 = 0 THEN -1 ELSE 1 + mix(id, 3) % 900 / 100.0 END;

-- The island: vertices above every grid vertex, edges above every grid edge.
INSERT INTO grid_edge
SELECT max_id + k, max_vertex + k, max_vertex + k % 3 + 1, 1, 1
FROM (SELECT max(id) AS max_id, max(target) AS max_vertex FROM grid_edge) m,
     generate_series(1, 3) k;

CREATE TABLE grid_size AS SELECT :side AS side;

-- Every way onto an edge: (from, onto) pairs of distinct edges that meet
-- at a vertex, whichever way each is travelled.
CREATE TABLE grid_turn (target_id int4, via_path text, to_cost float8);
CREATE TEMP TABLE adjacent AS
    WITH incidence AS (
        SELECT id, source AS vertex FROM grid_edge
        UNION ALL
        SELECT id, target FROM grid_edge)
    SELECT a.id AS from_id, b.id AS onto_id
    FROM incidence a JOIN incidence b ON b.vertex = a.vertex AND b.id <> a.id;

-- One pair in two hundred gets a turn cost, one in ten of those bans the
-- turn in practice; a few hundred more rules look two edges back.
INSERT INTO grid_turn
SELECT onto_id, from_id::text,
       CASE WHEN mix(from_id::int8 * 7 + onto_id, 5) % 10 = 0 THEN 1e15 ELSE 1 + mix(onto_id, from_id) % 20 END
FROM adjacent
WHERE mix(from_id::int8 * 131071 + onto_id, 4) % 200 = 0;
INSERT INTO grid_turn
SELECT b.onto_id, b.from_id || ', ' || a.from_id, 5 + mix(a.from_id, b.onto_id) % 30
FROM adjacent a
JOIN adjacent b ON b.from_id = a.onto_id AND b.onto_id <> a.from_id
WHERE mix(a.from_id::int8 * 131071 + b.onto_id, 6) % 2000 = 0;
DROP TABLE adjacent;

ANALYZE grid_edge;
ANALYZE grid_turn;
