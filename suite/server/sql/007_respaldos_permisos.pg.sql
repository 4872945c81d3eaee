-- The backup records are the administrator's: application roles read them (the window tells an
-- administrator how old the last backup is) and write none of them, or a clerk could hide that.
DO $$
DECLARE
    usuario RECORD;
BEGIN
    FOR usuario IN SELECT U.COD_USUA FROM GN_USUAR U
                     JOIN pg_catalog.pg_roles R ON R.rolname = U.COD_USUA
                    WHERE U.COD_USUA <> CAST(CURRENT_USER AS VARCHAR) LOOP
        EXECUTE format('GRANT SELECT ON GN_RESPA, GN_IDBAS TO %I', usuario.COD_USUA);
        EXECUTE format('REVOKE INSERT, UPDATE, DELETE, TRUNCATE ON GN_RESPA, GN_IDBAS FROM %I',
                       usuario.COD_USUA);
    END LOOP;
END $$;
