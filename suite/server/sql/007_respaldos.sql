-- Backups made by zentra-admin backup. Each backup records itself here before the copy is taken,
-- so the copy carries when it was made, by whom and at which schema version; FIN_RESP is set in
-- the database once the copy was verified and put in place (a failed one never gets it).
-- No COD_EMPR: these rows belong to the whole database, not to a company.
CREATE TABLE GN_RESPA (
    IDE_RESP VARCHAR(36) NOT NULL PRIMARY KEY,
    FEC_RESP TIMESTAMP(3) NOT NULL,
    FIN_RESP TIMESTAMP(3),
    USU_RESP VARCHAR(64),
    EQU_RESP VARCHAR(255),
    ROL_RESP VARCHAR(63),
    NUM_VERS INTEGER NOT NULL,
    ARC_RESP VARCHAR(1000)
);

-- The identity of this database, made by its first backup: a backup tells whose it is by it, and
-- it travels through a restore.
CREATE TABLE GN_IDBAS (
    NUM_IDEN SMALLINT NOT NULL PRIMARY KEY CHECK (NUM_IDEN = 1),
    IDE_BASE VARCHAR(36) NOT NULL
);
