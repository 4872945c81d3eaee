-- Each application role reaches only the companies GN_UEMPR gives it, whatever it sends (psql
-- included): row-level security on every table with COD_EMPR, for the rows it reads and for the
-- rows it writes. The tables' owner, the administrator's connection, is not bound by it.
-- Users, their companies and the schema versions are the administrator's: application roles read
-- them (of GN_USUAR and GN_UEMPR only their own rows) and write none of them.
-- SQLite has no roles: whoever may write the file administers it, so this version is PostgreSQL's.

-- Its own rows only; a policy that read GN_UEMPR here would recurse.
ALTER TABLE GN_UEMPR ENABLE ROW LEVEL SECURITY;
CREATE POLICY FILAS_DEL_USUARIO ON GN_UEMPR FOR SELECT
    USING (COD_USUA = CAST(CURRENT_USER AS VARCHAR));

ALTER TABLE GN_USUAR ENABLE ROW LEVEL SECURITY;
CREATE POLICY FILAS_DEL_USUARIO ON GN_USUAR FOR SELECT
    USING (COD_USUA = CAST(CURRENT_USER AS VARCHAR));

-- The same rule on reading (USING) and on writing (WITH CHECK), so a row can neither be seen in
-- another company nor be moved or inserted into one.
DO $$
DECLARE
    tabla TEXT;
    regla CONSTANT TEXT :=
        'COD_EMPR IN (SELECT COD_EMPR FROM GN_UEMPR WHERE COD_USUA = CAST(CURRENT_USER AS VARCHAR))';
BEGIN
    FOREACH tabla IN ARRAY ARRAY['NM_ANTCE', 'NM_DANTC', 'NM_PACES', 'GN_CORMT', 'NM_CESEN', 'NM_CONTR',
                                 'BI_EMPLE', 'NM_TPROT', 'NM_PROTO', 'NM_CONCE', 'NM_FACON', 'GN_EMPRE',
                                 'GN_NOTAS'] LOOP
        EXECUTE format('ALTER TABLE %s ENABLE ROW LEVEL SECURITY', tabla);
        EXECUTE format('CREATE POLICY EMPRESAS_DEL_USUARIO ON %s USING (%s) WITH CHECK (%s)',
                       tabla, regla, regla);
    END LOOP;
END $$;

-- The roles of the users already registered lose what let them grant themselves a company, raise
-- their own type or fake the schema version. The administrator running this keeps its rights.
DO $$
DECLARE
    usuario RECORD;
BEGIN
    FOR usuario IN SELECT U.COD_USUA FROM GN_USUAR U
                     JOIN pg_catalog.pg_roles R ON R.rolname = U.COD_USUA
                    WHERE U.COD_USUA <> CAST(CURRENT_USER AS VARCHAR) LOOP
        EXECUTE format('REVOKE INSERT, UPDATE, DELETE, TRUNCATE ON GN_USUAR, GN_UEMPR, GN_VERSI FROM %I',
                       usuario.COD_USUA);
    END LOOP;
END $$;
