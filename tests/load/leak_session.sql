-- One measurement of leak.sql, in a new session: :kind of calls.
\connect
SET search_path = leak, public;
\o /dev/null
SELECT leak_statements(:'kind', :warmup) \gexec
SELECT backend_rss_kb() AS before_kb \gset
SELECT leak_statements(:'kind', :calls) \gexec
SELECT backend_rss_kb() AS after_kb \gset
\o
\echo leak :kind :before_kb :after_kb
