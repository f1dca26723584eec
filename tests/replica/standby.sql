--
-- On the standby, once it has replayed the primary: the extension came
-- by replay, and every prepared call answers as it did on the primary.
-- Prints one "check|passed" line per check, and a "call|detail" line for
-- each call that differs.
--
SELECT 'the standby is in recovery', pg_is_in_recovery();
SELECT 'extension ' || extversion || ' replayed', extversion = :'version'
FROM pg_extension WHERE extname = 'velmora_trsp';

-- A standby session can create nothing, not even a temporary view.
WITH outcome AS (
    SELECT r.valid, replica_outcome(r) AS outcome FROM load_request r)
SELECT format('%s %s calls answered as on the primary', count(o.outcome),
              CASE WHEN v.valid THEN 'valid' ELSE 'invalid' END),
       CASE WHEN count(o.outcome) > 0 AND bool_and(o.outcome = 'same') THEN 't' ELSE 'f' END
FROM (VALUES (true), (false)) v(valid) LEFT JOIN outcome o ON o.valid = v.valid
GROUP BY v.valid
UNION ALL
SELECT 'differs: ' || outcome, 'detail' FROM outcome WHERE outcome <> 'same';

-- The many-route functions, where the extension has them.
SELECT 'many routes: ' || label || ' answered as on the primary',
       CASE WHEN expected_digest IS NOT NULL AND batch_digest(call) = expected_digest THEN 't' ELSE 'f' END
FROM batch_request ORDER BY label;
SELECT 'this version has no many-route functions', 'detail'
WHERE NOT EXISTS (SELECT FROM batch_request);
