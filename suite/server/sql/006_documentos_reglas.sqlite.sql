-- SQLite's part of the documents' numbers: a number once printed stays the advance's.
CREATE TRIGGER NM_ANTDE_DOCUMENTOS BEFORE UPDATE OF NRO_CART, NRO_COMP ON NM_ANTDE
    WHEN (OLD.NRO_CART IS NOT NULL AND NEW.NRO_CART IS NOT OLD.NRO_CART)
      OR (OLD.NRO_COMP IS NOT NULL AND NEW.NRO_COMP IS NOT OLD.NRO_COMP)
BEGIN
    SELECT RAISE(ABORT, 'El número del documento impreso del anticipo no cambia.');
END;

-- The names of the users of each company, as PostgreSQL's view of the same name gives them.
CREATE VIEW NM_USUEM AS
SELECT DISTINCT C.COD_EMPR AS EMP_USUA, U.COD_USUA, U.NOM_USUA
  FROM GN_USUAR U JOIN GN_UEMPR C ON C.COD_USUA = U.COD_USUA;
