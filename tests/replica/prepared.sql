--
-- Prepared networks on the standby, as "check|t or f" lines.  Networks
-- are files of each server, not replayed: the one the primary prepared is
-- not here, and the standby prepares its own from the replayed tables,
-- in its read-only transactions.
--
SET client_min_messages = warning;
SELECT 'the primary''s network is not on the standby',
       NOT EXISTS (SELECT 1 FROM prepared_networks WHERE name = 'primary_grid');
SELECT 'a call on it says it does not exist',
       error_of($$turn_restrict_shortest_path_vertex('primary_grid'::prepared_network, 1, 2)$$)
       = '42704: prepared network "primary_grid" does not exist';
SELECT 'the standby prepares a network of its own',
       turn_restrict_prepare_network('standby_grid', 'SELECT * FROM grid_edge', 'SELECT * FROM grid_turn')
       IS NOT NULL;
SET velmora_trsp.landmarks = off;
SELECT 'its routes are those of the reading calls on the standby',
       NOT EXISTS (SELECT * FROM turn_restrict_shortest_path_vertex('standby_grid'::prepared_network, 1, 500)
                   EXCEPT ALL
                   SELECT * FROM turn_restrict_shortest_path_vertex('SELECT * FROM grid_edge', 1, 500, true, true,
                                                                    'SELECT * FROM grid_turn'))
       AND (SELECT count(*) FROM turn_restrict_shortest_path_vertex('standby_grid'::prepared_network, 1, 500))
         = (SELECT count(*) FROM turn_restrict_shortest_path_vertex('SELECT * FROM grid_edge', 1, 500, true, true,
                                                                    'SELECT * FROM grid_turn'));
SELECT 'the standby refreshes and drops it',
       turn_restrict_refresh_network('standby_grid') IS NOT NULL
       AND turn_restrict_drop_network('standby_grid');
