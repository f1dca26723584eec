-- backend_rss_kb(): this backend's resident memory (VmRSS) in kB, for the
-- tests that check that repeated calls do not grow it.
CREATE FUNCTION backend_rss_kb() RETURNS int8
LANGUAGE sql AS $$
    SELECT substring(pg_read_file('/proc/self/status') FROM 'VmRSS:\s+(\d+)')::int8
$$;
