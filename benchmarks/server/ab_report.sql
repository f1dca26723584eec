-- The A/B table: per network, the checkout's call time over the
-- reference's (all its calls of a run together) with min, median and max
-- over the runs, and each build's mean call over the read floor.
\pset format unaligned
\pset tuples_only on
SELECT '| network | calls | checkout / reference: min | median | max | call, checkout (ms) | call, reference (ms) | read floor (ms) | call / floor, checkout | call / floor, reference |';
SELECT '|---------|------:|-----:|-----:|-----:|-----:|-----:|-----:|-----:|-----:|';
WITH per_run AS (
    SELECT network, run, checkout_ms / reference_ms AS ratio, checkout_ms / calls AS checkout_call,
           reference_ms / calls AS reference_call, floor_ms, calls
    FROM ab_run
    UNION ALL
    SELECT 'all', run, sum(checkout_ms) / sum(reference_ms), NULL, NULL, NULL, sum(calls)
    FROM ab_run GROUP BY run
)
SELECT format('| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |', network, max(calls),
              to_char(min(ratio), 'FM0.000'),
              to_char(percentile_cont(0.5) WITHIN GROUP (ORDER BY ratio), 'FM0.000'),
              to_char(max(ratio), 'FM0.000'),
              coalesce(to_char(percentile_cont(0.5) WITHIN GROUP (ORDER BY checkout_call), 'FM999990.0'), ''),
              coalesce(to_char(percentile_cont(0.5) WITHIN GROUP (ORDER BY reference_call), 'FM999990.0'), ''),
              coalesce(to_char(percentile_cont(0.5) WITHIN GROUP (ORDER BY floor_ms), 'FM999990.0'), ''),
              coalesce(to_char(percentile_cont(0.5) WITHIN GROUP (ORDER BY checkout_call / floor_ms), 'FM990.00'), ''),
              coalesce(to_char(percentile_cont(0.5) WITHIN GROUP (ORDER BY reference_call / floor_ms), 'FM990.00'), ''))
FROM per_run
GROUP BY network
ORDER BY network = 'all', network;
