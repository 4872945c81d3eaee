-- The documents printed from an advance once it is approved: the letter to the severance fund
-- (the fund pays) and the voucher of the partial settlement (the employer pays). Each is numbered
-- per company by its own consecutive, drawn in the transaction that records the print: NM_CORCA
-- holds the last number handed out of each (0: none yet), and the procedure of the advance keeps
-- its numbers for every reprint. A company without a row gets it on its first document.
CREATE TABLE NM_CORCA (
    COD_EMPR SMALLINT NOT NULL PRIMARY KEY,
    NRO_CART INTEGER NOT NULL CHECK (NRO_CART >= 0),
    NRO_COMP INTEGER NOT NULL CHECK (NRO_COMP >= 0)
);
INSERT INTO NM_CORCA (COD_EMPR, NRO_CART, NRO_COMP) SELECT COD_EMPR, 0, 0 FROM GN_EMPRE;

-- A number belongs to one advance of its company: never two letters, nor two vouchers, alike.
ALTER TABLE NM_ANTDE ADD COLUMN NRO_CART INTEGER;
ALTER TABLE NM_ANTDE ADD COLUMN NRO_COMP INTEGER;
CREATE UNIQUE INDEX NM_ANTDE_CARTA ON NM_ANTDE (COD_EMPR, NRO_CART);
CREATE UNIQUE INDEX NM_ANTDE_COMPROBANTE ON NM_ANTDE (COD_EMPR, NRO_COMP);

-- The city a letter is dated in.
ALTER TABLE GN_EMPRE ADD COLUMN CIU_EMPR VARCHAR(60);
