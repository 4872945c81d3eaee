-- PostgreSQL's part of the documents' numbers: a number once printed stays the advance's, and the
-- counters belong to their companies as every other NM_ table does. Application roles draw numbers
-- (insert and raise a counter) and never delete one, or a number would be handed out twice.
CREATE FUNCTION ZENTRA_DOCUMENTOS_ANTDE() RETURNS TRIGGER LANGUAGE plpgsql AS $$
BEGIN
    IF (OLD.NRO_CART IS NOT NULL AND NEW.NRO_CART IS DISTINCT FROM OLD.NRO_CART)
       OR (OLD.NRO_COMP IS NOT NULL AND NEW.NRO_COMP IS DISTINCT FROM OLD.NRO_COMP) THEN
        RAISE EXCEPTION 'El número del documento impreso del anticipo N.º % no cambia.', OLD.RMT_ANTI
            USING ERRCODE = '42501';
    END IF;
    RETURN NEW;
END $$;
CREATE TRIGGER NM_ANTDE_DOCUMENTOS BEFORE UPDATE ON NM_ANTDE
    FOR EACH ROW EXECUTE FUNCTION ZENTRA_DOCUMENTOS_ANTDE();
DO $$
BEGIN
    EXECUTE format('ALTER FUNCTION ZENTRA_DOCUMENTOS_ANTDE() SET search_path = %I, pg_temp', current_schema());
    EXECUTE 'REVOKE EXECUTE ON FUNCTION ZENTRA_DOCUMENTOS_ANTDE() FROM PUBLIC';
END $$;

ALTER TABLE NM_CORCA ENABLE ROW LEVEL SECURITY;
CREATE POLICY EMPRESAS_DEL_USUARIO ON NM_CORCA
    USING (COD_EMPR IN (SELECT COD_EMPR FROM GN_UEMPR WHERE COD_USUA = CAST(CURRENT_USER AS VARCHAR)))
    WITH CHECK (COD_EMPR IN (SELECT COD_EMPR FROM GN_UEMPR WHERE COD_USUA = CAST(CURRENT_USER AS VARCHAR)));

-- The users already registered: what AddUser gives a new one (ServerAdmin.cpp).
DO $$
DECLARE
    usuario RECORD;
BEGIN
    FOR usuario IN SELECT U.COD_USUA FROM GN_USUAR U
                     JOIN pg_catalog.pg_roles R ON R.rolname = U.COD_USUA
                    WHERE U.COD_USUA <> CAST(CURRENT_USER AS VARCHAR) LOOP
        EXECUTE format('GRANT SELECT, INSERT, UPDATE ON NM_CORCA TO %I', usuario.COD_USUA);
        EXECUTE format('REVOKE DELETE, TRUNCATE ON NM_CORCA FROM %I', usuario.COD_USUA);
    END LOOP;
END $$;

-- Who signs a document is named by the history, and the approver is often another user: the
-- names of the users of the session's own companies (EMP_USUA), though GN_USUAR shows each role
-- its own row. A view has no row-level security of its own: its WHERE is the rule.
CREATE VIEW NM_USUEM AS
SELECT DISTINCT C.COD_EMPR AS EMP_USUA, U.COD_USUA, U.NOM_USUA
  FROM GN_USUAR U JOIN GN_UEMPR C ON C.COD_USUA = U.COD_USUA
 WHERE C.COD_EMPR IN (SELECT M.COD_EMPR FROM GN_UEMPR M WHERE M.COD_USUA = CAST(CURRENT_USER AS VARCHAR));
DO $$
DECLARE
    usuario RECORD;
BEGIN
    FOR usuario IN SELECT U.COD_USUA FROM GN_USUAR U
                     JOIN pg_catalog.pg_roles R ON R.rolname = U.COD_USUA
                    WHERE U.COD_USUA <> CAST(CURRENT_USER AS VARCHAR) LOOP
        EXECUTE format('GRANT SELECT ON NM_USUEM TO %I', usuario.COD_USUA);
    END LOOP;
END $$;
