--
-- What the load clients recorded: calls by outcome and kind, then every
-- wrong answer and unexpected error (the first twenty).
--
\pset footer off
SELECT CASE WHEN valid THEN 'valid' ELSE 'invalid' END AS calls, label, outcome, count(*)
FROM load_outcome GROUP BY 1, 2, 3 ORDER BY 1 DESC, 2, 3;

SELECT outcome, detail FROM load_outcome
WHERE outcome NOT IN ('ok', 'expected error') LIMIT 20;
