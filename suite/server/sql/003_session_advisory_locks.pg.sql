-- The numbering of advances holds a company's advisory key only while its save lasts
-- (pg_advisory_xact_lock). A key taken for the whole session outlives every transaction: a role
-- that took one from psql would keep every other user's save waiting. The session-level forms are
-- taken from every role (PUBLIC, and so every application role zentra-admin creates); the
-- transaction-level ones stay. The sessions' lock timeout bounds what a role can still hold.
--
-- These functions belong to the bootstrap superuser, so only a superuser can take them away.
-- Installed by another owner of the database, the step changes nothing (REVOKE would only warn):
-- a superuser then runs these statements on the database by hand (README, PostgreSQL).
DO $$
BEGIN
    IF (SELECT rolsuper FROM pg_catalog.pg_roles WHERE rolname = CURRENT_USER) THEN
        REVOKE EXECUTE ON FUNCTION
            pg_catalog.pg_advisory_lock(bigint), pg_catalog.pg_advisory_lock(integer, integer),
            pg_catalog.pg_advisory_lock_shared(bigint), pg_catalog.pg_advisory_lock_shared(integer, integer),
            pg_catalog.pg_try_advisory_lock(bigint), pg_catalog.pg_try_advisory_lock(integer, integer),
            pg_catalog.pg_try_advisory_lock_shared(bigint), pg_catalog.pg_try_advisory_lock_shared(integer, integer)
        FROM PUBLIC;
    END IF;
END $$;
