-- What the law asks of a partial withdrawal of severance: its purpose and the documents that prove
-- it, the procedure that approves it within its term, and a history of every change that no user
-- rewrites. The tables shared by both engines; the procedure of each advance (NM_ANTDE, keyed by an
-- identity that never goes back) and the triggers that keep the history are each engine's own
-- (005_tramite_historia.pg.sql, 005_tramite_historia.sqlite.sql).

-- The purposes the law allows (Decreto 1072 de 2015, art. 2.2.1.3.3; Ley 50 de 1990, art. 102;
-- Ley 1064 de 2006; Ley 1809 de 2016). National, not per company: the law is the same for every
-- employer, and it changes with the law, by the administrator, as the schema does.
-- GRU_DEST: V housing, E education. PAG_DEST, who may pay: E employer, F fund, A either.
-- PAR_DEST, who may be the beneficiary: T the worker, C spouse or permanent partner, H a child,
-- D a dependent.
CREATE TABLE NM_DESTI (
    COD_DEST VARCHAR(20) NOT NULL PRIMARY KEY,
    NOM_DEST VARCHAR(120) NOT NULL,
    GRU_DEST VARCHAR(1) NOT NULL CHECK (GRU_DEST IN ('V', 'E')),
    NOR_DEST VARCHAR(200) NOT NULL,
    PAG_DEST VARCHAR(1) NOT NULL CHECK (PAG_DEST IN ('E', 'F', 'A')),
    PAR_DEST VARCHAR(4) NOT NULL,
    ORD_DEST SMALLINT NOT NULL
);

-- The documents each purpose requires. NOM_REQU is written as a sentence names it, ART_REQU its
-- article ("El certificado de tradición y libertad tiene 45 días de expedido"). VIG_DIAS: how many
-- days old it may be on the day it is received and on the day it is verified; NULL when it does
-- not expire. PAR_REQU 'F': asked only when the beneficiary is not the worker.
CREATE TABLE NM_DREQU (
    COD_DEST VARCHAR(20) NOT NULL,
    COD_REQU VARCHAR(20) NOT NULL,
    NOM_REQU VARCHAR(120) NOT NULL,
    ART_REQU VARCHAR(3) NOT NULL,
    OBL_REQU VARCHAR(1) NOT NULL CHECK (OBL_REQU IN ('S', 'N')),
    VIG_DIAS INTEGER CHECK (VIG_DIAS > 0),
    PAR_REQU VARCHAR(1) CHECK (PAR_REQU IN ('F')),
    ORD_REQU SMALLINT NOT NULL,
    PRIMARY KEY (COD_DEST, COD_REQU)
);

INSERT INTO NM_DESTI (COD_DEST, NOM_DEST, GRU_DEST, NOR_DEST, PAG_DEST, PAR_DEST, ORD_DEST) VALUES
    ('VIV_COMPRA', 'Compra de vivienda con su terreno', 'V', 'Decreto 1072 de 2015, art. 2.2.1.3.3 (Decreto 2076 de 1967)', 'A', 'TC', 1),
    ('VIV_LOTE', 'Compra de lote para vivienda', 'V', 'Decreto 1072 de 2015, art. 2.2.1.3.3 (Decreto 2076 de 1967)', 'A', 'TC', 2),
    ('VIV_CONSTRUCCION', 'Construcción de vivienda en lote propio', 'V', 'Decreto 1072 de 2015, art. 2.2.1.3.3 (Decreto 2076 de 1967)', 'A', 'TC', 3),
    ('VIV_MEJORA', 'Ampliación, reparación o mejora de la vivienda', 'V', 'Decreto 1072 de 2015, art. 2.2.1.3.3 (Decreto 2076 de 1967)', 'A', 'TC', 4),
    ('VIV_HIPOTECA', 'Pago de la hipoteca de la vivienda', 'V', 'Decreto 1072 de 2015, art. 2.2.1.3.3 (Decreto 2076 de 1967)', 'A', 'TC', 5),
    ('VIV_IMPUESTOS', 'Pago del impuesto predial o de valorización de la vivienda', 'V', 'Decreto 1072 de 2015, art. 2.2.1.3.3 (Decreto 2076 de 1967)', 'A', 'TC', 6),
    ('VIV_PLAN', 'Títulos en planes de vivienda', 'V', 'Decreto 1072 de 2015, art. 2.2.1.3.3 (Decreto 2076 de 1967)', 'A', 'TC', 7),
    ('EDU_MATRICULA', 'Matrícula de educación del trabajador, su cónyuge o compañero(a) e hijos', 'E', 'Ley 50 de 1990, art. 102; Ley 1064 de 2006', 'F', 'TCH', 8),
    ('EDU_AHORRO', 'Ahorro o seguro educativo para hijos y dependientes', 'E', 'Ley 50 de 1990, art. 102, modificado por la Ley 1809 de 2016', 'F', 'HD', 9);

INSERT INTO NM_DREQU (COD_DEST, COD_REQU, NOM_REQU, ART_REQU, OBL_REQU, VIG_DIAS, PAR_REQU, ORD_REQU) VALUES
    ('VIV_COMPRA', 'PROMESA', 'promesa de compraventa', 'La', 'S', NULL, NULL, 1),
    ('VIV_COMPRA', 'TRADICION', 'certificado de tradición y libertad', 'El', 'S', 30, NULL, 2),
    ('VIV_COMPRA', 'PARENTESCO', 'registro civil o declaración extrajuicio del parentesco', 'El', 'S', NULL, 'F', 3),
    ('VIV_LOTE', 'PROMESA', 'promesa de compraventa', 'La', 'S', NULL, NULL, 1),
    ('VIV_LOTE', 'TRADICION', 'certificado de tradición y libertad', 'El', 'S', 30, NULL, 2),
    ('VIV_LOTE', 'PARENTESCO', 'registro civil o declaración extrajuicio del parentesco', 'El', 'S', NULL, 'F', 3),
    ('VIV_CONSTRUCCION', 'TRADICION', 'certificado de tradición y libertad', 'El', 'S', 30, NULL, 1),
    ('VIV_CONSTRUCCION', 'OBRA', 'contrato de obra o presupuesto', 'El', 'S', NULL, NULL, 2),
    ('VIV_CONSTRUCCION', 'LICENCIA', 'licencia de construcción', 'La', 'N', NULL, NULL, 3),
    ('VIV_CONSTRUCCION', 'PARENTESCO', 'registro civil o declaración extrajuicio del parentesco', 'El', 'S', NULL, 'F', 4),
    ('VIV_MEJORA', 'TRADICION', 'certificado de tradición y libertad', 'El', 'S', 30, NULL, 1),
    ('VIV_MEJORA', 'OBRA', 'contrato de obra o presupuesto', 'El', 'S', NULL, NULL, 2),
    ('VIV_MEJORA', 'PARENTESCO', 'registro civil o declaración extrajuicio del parentesco', 'El', 'S', NULL, 'F', 3),
    ('VIV_HIPOTECA', 'TRADICION', 'certificado de tradición y libertad', 'El', 'S', 30, NULL, 1),
    ('VIV_HIPOTECA', 'HIPOTECA', 'paz y salvo o extracto del crédito hipotecario', 'El', 'S', NULL, NULL, 2),
    ('VIV_HIPOTECA', 'PARENTESCO', 'registro civil o declaración extrajuicio del parentesco', 'El', 'S', NULL, 'F', 3),
    ('VIV_IMPUESTOS', 'TRADICION', 'certificado de tradición y libertad', 'El', 'S', 30, NULL, 1),
    ('VIV_IMPUESTOS', 'FACTURA', 'factura del impuesto predial o de valorización', 'La', 'S', NULL, NULL, 2),
    ('VIV_IMPUESTOS', 'PARENTESCO', 'registro civil o declaración extrajuicio del parentesco', 'El', 'S', NULL, 'F', 3),
    ('VIV_PLAN', 'PLAN', 'contrato o certificado del plan de vivienda', 'El', 'S', NULL, NULL, 1),
    ('VIV_PLAN', 'PARENTESCO', 'registro civil o declaración extrajuicio del parentesco', 'El', 'S', NULL, 'F', 2),
    ('EDU_MATRICULA', 'MATRICULA', 'recibo de matrícula con el NIT de la institución', 'El', 'S', NULL, NULL, 1),
    ('EDU_MATRICULA', 'RECONOCIMIENTO', 'reconocimiento oficial de la institución', 'El', 'S', NULL, NULL, 2),
    ('EDU_MATRICULA', 'PARENTESCO', 'registro civil o declaración extrajuicio del parentesco', 'El', 'S', NULL, 'F', 3),
    ('EDU_AHORRO', 'CONTRATO', 'contrato o póliza del ahorro o seguro educativo', 'El', 'S', NULL, NULL, 1),
    ('EDU_AHORRO', 'PARENTESCO', 'registro civil o declaración extrajuicio del parentesco', 'El', 'S', NULL, 'F', 2);

-- Colombia's public holidays, by date, with their movable ones (Ley 51 de 1983 and Easter); a request
-- is decided within 5 business days, which leave them out. Seeded for 2020 to 2040; the administrator
-- adds later years with zentra-admin holidays. No COD_EMPR: a holiday is the whole country's.
CREATE TABLE GN_FESTI (
    FEC_FEST TIMESTAMP(3) NOT NULL PRIMARY KEY,
    NOM_FEST VARCHAR(120) NOT NULL
);
INSERT INTO GN_FESTI (FEC_FEST, NOM_FEST) VALUES
    ('2020-01-01 00:00:00.000', 'Año Nuevo'),
    ('2020-01-06 00:00:00.000', 'Día de los Reyes Magos'),
    ('2020-03-23 00:00:00.000', 'Día de San José'),
    ('2020-04-09 00:00:00.000', 'Jueves Santo'),
    ('2020-04-10 00:00:00.000', 'Viernes Santo'),
    ('2020-05-01 00:00:00.000', 'Día del Trabajo'),
    ('2020-05-25 00:00:00.000', 'Ascensión del Señor'),
    ('2020-06-15 00:00:00.000', 'Corpus Christi'),
    ('2020-06-22 00:00:00.000', 'Sagrado Corazón de Jesús'),
    ('2020-06-29 00:00:00.000', 'San Pedro y San Pablo'),
    ('2020-07-20 00:00:00.000', 'Día de la Independencia'),
    ('2020-08-07 00:00:00.000', 'Batalla de Boyacá'),
    ('2020-08-17 00:00:00.000', 'Asunción de la Virgen'),
    ('2020-10-12 00:00:00.000', 'Día de la Raza'),
    ('2020-11-02 00:00:00.000', 'Día de Todos los Santos'),
    ('2020-11-16 00:00:00.000', 'Independencia de Cartagena'),
    ('2020-12-08 00:00:00.000', 'Inmaculada Concepción'),
    ('2020-12-25 00:00:00.000', 'Navidad');
INSERT INTO GN_FESTI (FEC_FEST, NOM_FEST) VALUES
    ('2021-01-01 00:00:00.000', 'Año Nuevo'),
    ('2021-01-11 00:00:00.000', 'Día de los Reyes Magos'),
    ('2021-03-22 00:00:00.000', 'Día de San José'),
    ('2021-04-01 00:00:00.000', 'Jueves Santo'),
    ('2021-04-02 00:00:00.000', 'Viernes Santo'),
    ('2021-05-01 00:00:00.000', 'Día del Trabajo'),
    ('2021-05-17 00:00:00.000', 'Ascensión del Señor'),
    ('2021-06-07 00:00:00.000', 'Corpus Christi'),
    ('2021-06-14 00:00:00.000', 'Sagrado Corazón de Jesús'),
    ('2021-07-05 00:00:00.000', 'San Pedro y San Pablo'),
    ('2021-07-20 00:00:00.000', 'Día de la Independencia'),
    ('2021-08-07 00:00:00.000', 'Batalla de Boyacá'),
    ('2021-08-16 00:00:00.000', 'Asunción de la Virgen'),
    ('2021-10-18 00:00:00.000', 'Día de la Raza'),
    ('2021-11-01 00:00:00.000', 'Día de Todos los Santos'),
    ('2021-11-15 00:00:00.000', 'Independencia de Cartagena'),
    ('2021-12-08 00:00:00.000', 'Inmaculada Concepción'),
    ('2021-12-25 00:00:00.000', 'Navidad');
INSERT INTO GN_FESTI (FEC_FEST, NOM_FEST) VALUES
    ('2022-01-01 00:00:00.000', 'Año Nuevo'),
    ('2022-01-10 00:00:00.000', 'Día de los Reyes Magos'),
    ('2022-03-21 00:00:00.000', 'Día de San José'),
    ('2022-04-14 00:00:00.000', 'Jueves Santo'),
    ('2022-04-15 00:00:00.000', 'Viernes Santo'),
    ('2022-05-01 00:00:00.000', 'Día del Trabajo'),
    ('2022-05-30 00:00:00.000', 'Ascensión del Señor'),
    ('2022-06-20 00:00:00.000', 'Corpus Christi'),
    ('2022-06-27 00:00:00.000', 'Sagrado Corazón de Jesús'),
    ('2022-07-04 00:00:00.000', 'San Pedro y San Pablo'),
    ('2022-07-20 00:00:00.000', 'Día de la Independencia'),
    ('2022-08-07 00:00:00.000', 'Batalla de Boyacá'),
    ('2022-08-15 00:00:00.000', 'Asunción de la Virgen'),
    ('2022-10-17 00:00:00.000', 'Día de la Raza'),
    ('2022-11-07 00:00:00.000', 'Día de Todos los Santos'),
    ('2022-11-14 00:00:00.000', 'Independencia de Cartagena'),
    ('2022-12-08 00:00:00.000', 'Inmaculada Concepción'),
    ('2022-12-25 00:00:00.000', 'Navidad');
INSERT INTO GN_FESTI (FEC_FEST, NOM_FEST) VALUES
    ('2023-01-01 00:00:00.000', 'Año Nuevo'),
    ('2023-01-09 00:00:00.000', 'Día de los Reyes Magos'),
    ('2023-03-20 00:00:00.000', 'Día de San José'),
    ('2023-04-06 00:00:00.000', 'Jueves Santo'),
    ('2023-04-07 00:00:00.000', 'Viernes Santo'),
    ('2023-05-01 00:00:00.000', 'Día del Trabajo'),
    ('2023-05-22 00:00:00.000', 'Ascensión del Señor'),
    ('2023-06-12 00:00:00.000', 'Corpus Christi'),
    ('2023-06-19 00:00:00.000', 'Sagrado Corazón de Jesús'),
    ('2023-07-03 00:00:00.000', 'San Pedro y San Pablo'),
    ('2023-07-20 00:00:00.000', 'Día de la Independencia'),
    ('2023-08-07 00:00:00.000', 'Batalla de Boyacá'),
    ('2023-08-21 00:00:00.000', 'Asunción de la Virgen'),
    ('2023-10-16 00:00:00.000', 'Día de la Raza'),
    ('2023-11-06 00:00:00.000', 'Día de Todos los Santos'),
    ('2023-11-13 00:00:00.000', 'Independencia de Cartagena'),
    ('2023-12-08 00:00:00.000', 'Inmaculada Concepción'),
    ('2023-12-25 00:00:00.000', 'Navidad');
INSERT INTO GN_FESTI (FEC_FEST, NOM_FEST) VALUES
    ('2024-01-01 00:00:00.000', 'Año Nuevo'),
    ('2024-01-08 00:00:00.000', 'Día de los Reyes Magos'),
    ('2024-03-25 00:00:00.000', 'Día de San José'),
    ('2024-03-28 00:00:00.000', 'Jueves Santo'),
    ('2024-03-29 00:00:00.000', 'Viernes Santo'),
    ('2024-05-01 00:00:00.000', 'Día del Trabajo'),
    ('2024-05-13 00:00:00.000', 'Ascensión del Señor'),
    ('2024-06-03 00:00:00.000', 'Corpus Christi'),
    ('2024-06-10 00:00:00.000', 'Sagrado Corazón de Jesús'),
    ('2024-07-01 00:00:00.000', 'San Pedro y San Pablo'),
    ('2024-07-20 00:00:00.000', 'Día de la Independencia'),
    ('2024-08-07 00:00:00.000', 'Batalla de Boyacá'),
    ('2024-08-19 00:00:00.000', 'Asunción de la Virgen'),
    ('2024-10-14 00:00:00.000', 'Día de la Raza'),
    ('2024-11-04 00:00:00.000', 'Día de Todos los Santos'),
    ('2024-11-11 00:00:00.000', 'Independencia de Cartagena'),
    ('2024-12-08 00:00:00.000', 'Inmaculada Concepción'),
    ('2024-12-25 00:00:00.000', 'Navidad');
INSERT INTO GN_FESTI (FEC_FEST, NOM_FEST) VALUES
    ('2025-01-01 00:00:00.000', 'Año Nuevo'),
    ('2025-01-06 00:00:00.000', 'Día de los Reyes Magos'),
    ('2025-03-24 00:00:00.000', 'Día de San José'),
    ('2025-04-17 00:00:00.000', 'Jueves Santo'),
    ('2025-04-18 00:00:00.000', 'Viernes Santo'),
    ('2025-05-01 00:00:00.000', 'Día del Trabajo'),
    ('2025-06-02 00:00:00.000', 'Ascensión del Señor'),
    ('2025-06-23 00:00:00.000', 'Corpus Christi'),
    ('2025-06-30 00:00:00.000', 'Sagrado Corazón de Jesús; San Pedro y San Pablo'),
    ('2025-07-20 00:00:00.000', 'Día de la Independencia'),
    ('2025-08-07 00:00:00.000', 'Batalla de Boyacá'),
    ('2025-08-18 00:00:00.000', 'Asunción de la Virgen'),
    ('2025-10-13 00:00:00.000', 'Día de la Raza'),
    ('2025-11-03 00:00:00.000', 'Día de Todos los Santos'),
    ('2025-11-17 00:00:00.000', 'Independencia de Cartagena'),
    ('2025-12-08 00:00:00.000', 'Inmaculada Concepción'),
    ('2025-12-25 00:00:00.000', 'Navidad');
INSERT INTO GN_FESTI (FEC_FEST, NOM_FEST) VALUES
    ('2026-01-01 00:00:00.000', 'Año Nuevo'),
    ('2026-01-12 00:00:00.000', 'Día de los Reyes Magos'),
    ('2026-03-23 00:00:00.000', 'Día de San José'),
    ('2026-04-02 00:00:00.000', 'Jueves Santo'),
    ('2026-04-03 00:00:00.000', 'Viernes Santo'),
    ('2026-05-01 00:00:00.000', 'Día del Trabajo'),
    ('2026-05-18 00:00:00.000', 'Ascensión del Señor'),
    ('2026-06-08 00:00:00.000', 'Corpus Christi'),
    ('2026-06-15 00:00:00.000', 'Sagrado Corazón de Jesús'),
    ('2026-06-29 00:00:00.000', 'San Pedro y San Pablo'),
    ('2026-07-20 00:00:00.000', 'Día de la Independencia'),
    ('2026-08-07 00:00:00.000', 'Batalla de Boyacá'),
    ('2026-08-17 00:00:00.000', 'Asunción de la Virgen'),
    ('2026-10-12 00:00:00.000', 'Día de la Raza'),
    ('2026-11-02 00:00:00.000', 'Día de Todos los Santos'),
    ('2026-11-16 00:00:00.000', 'Independencia de Cartagena'),
    ('2026-12-08 00:00:00.000', 'Inmaculada Concepción'),
    ('2026-12-25 00:00:00.000', 'Navidad');
INSERT INTO GN_FESTI (FEC_FEST, NOM_FEST) VALUES
    ('2027-01-01 00:00:00.000', 'Año Nuevo'),
    ('2027-01-11 00:00:00.000', 'Día de los Reyes Magos'),
    ('2027-03-22 00:00:00.000', 'Día de San José'),
    ('2027-03-25 00:00:00.000', 'Jueves Santo'),
    ('2027-03-26 00:00:00.000', 'Viernes Santo'),
    ('2027-05-01 00:00:00.000', 'Día del Trabajo'),
    ('2027-05-10 00:00:00.000', 'Ascensión del Señor'),
    ('2027-05-31 00:00:00.000', 'Corpus Christi'),
    ('2027-06-07 00:00:00.000', 'Sagrado Corazón de Jesús'),
    ('2027-07-05 00:00:00.000', 'San Pedro y San Pablo'),
    ('2027-07-20 00:00:00.000', 'Día de la Independencia'),
    ('2027-08-07 00:00:00.000', 'Batalla de Boyacá'),
    ('2027-08-16 00:00:00.000', 'Asunción de la Virgen'),
    ('2027-10-18 00:00:00.000', 'Día de la Raza'),
    ('2027-11-01 00:00:00.000', 'Día de Todos los Santos'),
    ('2027-11-15 00:00:00.000', 'Independencia de Cartagena'),
    ('2027-12-08 00:00:00.000', 'Inmaculada Concepción'),
    ('2027-12-25 00:00:00.000', 'Navidad');
INSERT INTO GN_FESTI (FEC_FEST, NOM_FEST) VALUES
    ('2028-01-01 00:00:00.000', 'Año Nuevo'),
    ('2028-01-10 00:00:00.000', 'Día de los Reyes Magos'),
    ('2028-03-20 00:00:00.000', 'Día de San José'),
    ('2028-04-13 00:00:00.000', 'Jueves Santo'),
    ('2028-04-14 00:00:00.000', 'Viernes Santo'),
    ('2028-05-01 00:00:00.000', 'Día del Trabajo'),
    ('2028-05-29 00:00:00.000', 'Ascensión del Señor'),
    ('2028-06-19 00:00:00.000', 'Corpus Christi'),
    ('2028-06-26 00:00:00.000', 'Sagrado Corazón de Jesús'),
    ('2028-07-03 00:00:00.000', 'San Pedro y San Pablo'),
    ('2028-07-20 00:00:00.000', 'Día de la Independencia'),
    ('2028-08-07 00:00:00.000', 'Batalla de Boyacá'),
    ('2028-08-21 00:00:00.000', 'Asunción de la Virgen'),
    ('2028-10-16 00:00:00.000', 'Día de la Raza'),
    ('2028-11-06 00:00:00.000', 'Día de Todos los Santos'),
    ('2028-11-13 00:00:00.000', 'Independencia de Cartagena'),
    ('2028-12-08 00:00:00.000', 'Inmaculada Concepción'),
    ('2028-12-25 00:00:00.000', 'Navidad');
INSERT INTO GN_FESTI (FEC_FEST, NOM_FEST) VALUES
    ('2029-01-01 00:00:00.000', 'Año Nuevo'),
    ('2029-01-08 00:00:00.000', 'Día de los Reyes Magos'),
    ('2029-03-19 00:00:00.000', 'Día de San José'),
    ('2029-03-29 00:00:00.000', 'Jueves Santo'),
    ('2029-03-30 00:00:00.000', 'Viernes Santo'),
    ('2029-05-01 00:00:00.000', 'Día del Trabajo'),
    ('2029-05-14 00:00:00.000', 'Ascensión del Señor'),
    ('2029-06-04 00:00:00.000', 'Corpus Christi'),
    ('2029-06-11 00:00:00.000', 'Sagrado Corazón de Jesús'),
    ('2029-07-02 00:00:00.000', 'San Pedro y San Pablo'),
    ('2029-07-20 00:00:00.000', 'Día de la Independencia'),
    ('2029-08-07 00:00:00.000', 'Batalla de Boyacá'),
    ('2029-08-20 00:00:00.000', 'Asunción de la Virgen'),
    ('2029-10-15 00:00:00.000', 'Día de la Raza'),
    ('2029-11-05 00:00:00.000', 'Día de Todos los Santos'),
    ('2029-11-12 00:00:00.000', 'Independencia de Cartagena'),
    ('2029-12-08 00:00:00.000', 'Inmaculada Concepción'),
    ('2029-12-25 00:00:00.000', 'Navidad');
INSERT INTO GN_FESTI (FEC_FEST, NOM_FEST) VALUES
    ('2030-01-01 00:00:00.000', 'Año Nuevo'),
    ('2030-01-07 00:00:00.000', 'Día de los Reyes Magos'),
    ('2030-03-25 00:00:00.000', 'Día de San José'),
    ('2030-04-18 00:00:00.000', 'Jueves Santo'),
    ('2030-04-19 00:00:00.000', 'Viernes Santo'),
    ('2030-05-01 00:00:00.000', 'Día del Trabajo'),
    ('2030-06-03 00:00:00.000', 'Ascensión del Señor'),
    ('2030-06-24 00:00:00.000', 'Corpus Christi'),
    ('2030-07-01 00:00:00.000', 'Sagrado Corazón de Jesús; San Pedro y San Pablo'),
    ('2030-07-20 00:00:00.000', 'Día de la Independencia'),
    ('2030-08-07 00:00:00.000', 'Batalla de Boyacá'),
    ('2030-08-19 00:00:00.000', 'Asunción de la Virgen'),
    ('2030-10-14 00:00:00.000', 'Día de la Raza'),
    ('2030-11-04 00:00:00.000', 'Día de Todos los Santos'),
    ('2030-11-11 00:00:00.000', 'Independencia de Cartagena'),
    ('2030-12-08 00:00:00.000', 'Inmaculada Concepción'),
    ('2030-12-25 00:00:00.000', 'Navidad');
INSERT INTO GN_FESTI (FEC_FEST, NOM_FEST) VALUES
    ('2031-01-01 00:00:00.000', 'Año Nuevo'),
    ('2031-01-06 00:00:00.000', 'Día de los Reyes Magos'),
    ('2031-03-24 00:00:00.000', 'Día de San José'),
    ('2031-04-10 00:00:00.000', 'Jueves Santo'),
    ('2031-04-11 00:00:00.000', 'Viernes Santo'),
    ('2031-05-01 00:00:00.000', 'Día del Trabajo'),
    ('2031-05-26 00:00:00.000', 'Ascensión del Señor'),
    ('2031-06-16 00:00:00.000', 'Corpus Christi'),
    ('2031-06-23 00:00:00.000', 'Sagrado Corazón de Jesús'),
    ('2031-06-30 00:00:00.000', 'San Pedro y San Pablo'),
    ('2031-07-20 00:00:00.000', 'Día de la Independencia'),
    ('2031-08-07 00:00:00.000', 'Batalla de Boyacá'),
    ('2031-08-18 00:00:00.000', 'Asunción de la Virgen'),
    ('2031-10-13 00:00:00.000', 'Día de la Raza'),
    ('2031-11-03 00:00:00.000', 'Día de Todos los Santos'),
    ('2031-11-17 00:00:00.000', 'Independencia de Cartagena'),
    ('2031-12-08 00:00:00.000', 'Inmaculada Concepción'),
    ('2031-12-25 00:00:00.000', 'Navidad');
INSERT INTO GN_FESTI (FEC_FEST, NOM_FEST) VALUES
    ('2032-01-01 00:00:00.000', 'Año Nuevo'),
    ('2032-01-12 00:00:00.000', 'Día de los Reyes Magos'),
    ('2032-03-22 00:00:00.000', 'Día de San José'),
    ('2032-03-25 00:00:00.000', 'Jueves Santo'),
    ('2032-03-26 00:00:00.000', 'Viernes Santo'),
    ('2032-05-01 00:00:00.000', 'Día del Trabajo'),
    ('2032-05-10 00:00:00.000', 'Ascensión del Señor'),
    ('2032-05-31 00:00:00.000', 'Corpus Christi'),
    ('2032-06-07 00:00:00.000', 'Sagrado Corazón de Jesús'),
    ('2032-07-05 00:00:00.000', 'San Pedro y San Pablo'),
    ('2032-07-20 00:00:00.000', 'Día de la Independencia'),
    ('2032-08-07 00:00:00.000', 'Batalla de Boyacá'),
    ('2032-08-16 00:00:00.000', 'Asunción de la Virgen'),
    ('2032-10-18 00:00:00.000', 'Día de la Raza'),
    ('2032-11-01 00:00:00.000', 'Día de Todos los Santos'),
    ('2032-11-15 00:00:00.000', 'Independencia de Cartagena'),
    ('2032-12-08 00:00:00.000', 'Inmaculada Concepción'),
    ('2032-12-25 00:00:00.000', 'Navidad');
INSERT INTO GN_FESTI (FEC_FEST, NOM_FEST) VALUES
    ('2033-01-01 00:00:00.000', 'Año Nuevo'),
    ('2033-01-10 00:00:00.000', 'Día de los Reyes Magos'),
    ('2033-03-21 00:00:00.000', 'Día de San José'),
    ('2033-04-14 00:00:00.000', 'Jueves Santo'),
    ('2033-04-15 00:00:00.000', 'Viernes Santo'),
    ('2033-05-01 00:00:00.000', 'Día del Trabajo'),
    ('2033-05-30 00:00:00.000', 'Ascensión del Señor'),
    ('2033-06-20 00:00:00.000', 'Corpus Christi'),
    ('2033-06-27 00:00:00.000', 'Sagrado Corazón de Jesús'),
    ('2033-07-04 00:00:00.000', 'San Pedro y San Pablo'),
    ('2033-07-20 00:00:00.000', 'Día de la Independencia'),
    ('2033-08-07 00:00:00.000', 'Batalla de Boyacá'),
    ('2033-08-15 00:00:00.000', 'Asunción de la Virgen'),
    ('2033-10-17 00:00:00.000', 'Día de la Raza'),
    ('2033-11-07 00:00:00.000', 'Día de Todos los Santos'),
    ('2033-11-14 00:00:00.000', 'Independencia de Cartagena'),
    ('2033-12-08 00:00:00.000', 'Inmaculada Concepción'),
    ('2033-12-25 00:00:00.000', 'Navidad');
INSERT INTO GN_FESTI (FEC_FEST, NOM_FEST) VALUES
    ('2034-01-01 00:00:00.000', 'Año Nuevo'),
    ('2034-01-09 00:00:00.000', 'Día de los Reyes Magos'),
    ('2034-03-20 00:00:00.000', 'Día de San José'),
    ('2034-04-06 00:00:00.000', 'Jueves Santo'),
    ('2034-04-07 00:00:00.000', 'Viernes Santo'),
    ('2034-05-01 00:00:00.000', 'Día del Trabajo'),
    ('2034-05-22 00:00:00.000', 'Ascensión del Señor'),
    ('2034-06-12 00:00:00.000', 'Corpus Christi'),
    ('2034-06-19 00:00:00.000', 'Sagrado Corazón de Jesús'),
    ('2034-07-03 00:00:00.000', 'San Pedro y San Pablo'),
    ('2034-07-20 00:00:00.000', 'Día de la Independencia'),
    ('2034-08-07 00:00:00.000', 'Batalla de Boyacá'),
    ('2034-08-21 00:00:00.000', 'Asunción de la Virgen'),
    ('2034-10-16 00:00:00.000', 'Día de la Raza'),
    ('2034-11-06 00:00:00.000', 'Día de Todos los Santos'),
    ('2034-11-13 00:00:00.000', 'Independencia de Cartagena'),
    ('2034-12-08 00:00:00.000', 'Inmaculada Concepción'),
    ('2034-12-25 00:00:00.000', 'Navidad');
INSERT INTO GN_FESTI (FEC_FEST, NOM_FEST) VALUES
    ('2035-01-01 00:00:00.000', 'Año Nuevo'),
    ('2035-01-08 00:00:00.000', 'Día de los Reyes Magos'),
    ('2035-03-19 00:00:00.000', 'Día de San José'),
    ('2035-03-22 00:00:00.000', 'Jueves Santo'),
    ('2035-03-23 00:00:00.000', 'Viernes Santo'),
    ('2035-05-01 00:00:00.000', 'Día del Trabajo'),
    ('2035-05-07 00:00:00.000', 'Ascensión del Señor'),
    ('2035-05-28 00:00:00.000', 'Corpus Christi'),
    ('2035-06-04 00:00:00.000', 'Sagrado Corazón de Jesús'),
    ('2035-07-02 00:00:00.000', 'San Pedro y San Pablo'),
    ('2035-07-20 00:00:00.000', 'Día de la Independencia'),
    ('2035-08-07 00:00:00.000', 'Batalla de Boyacá'),
    ('2035-08-20 00:00:00.000', 'Asunción de la Virgen'),
    ('2035-10-15 00:00:00.000', 'Día de la Raza'),
    ('2035-11-05 00:00:00.000', 'Día de Todos los Santos'),
    ('2035-11-12 00:00:00.000', 'Independencia de Cartagena'),
    ('2035-12-08 00:00:00.000', 'Inmaculada Concepción'),
    ('2035-12-25 00:00:00.000', 'Navidad');
INSERT INTO GN_FESTI (FEC_FEST, NOM_FEST) VALUES
    ('2036-01-01 00:00:00.000', 'Año Nuevo'),
    ('2036-01-07 00:00:00.000', 'Día de los Reyes Magos'),
    ('2036-03-24 00:00:00.000', 'Día de San José'),
    ('2036-04-10 00:00:00.000', 'Jueves Santo'),
    ('2036-04-11 00:00:00.000', 'Viernes Santo'),
    ('2036-05-01 00:00:00.000', 'Día del Trabajo'),
    ('2036-05-26 00:00:00.000', 'Ascensión del Señor'),
    ('2036-06-16 00:00:00.000', 'Corpus Christi'),
    ('2036-06-23 00:00:00.000', 'Sagrado Corazón de Jesús'),
    ('2036-06-30 00:00:00.000', 'San Pedro y San Pablo'),
    ('2036-07-20 00:00:00.000', 'Día de la Independencia'),
    ('2036-08-07 00:00:00.000', 'Batalla de Boyacá'),
    ('2036-08-18 00:00:00.000', 'Asunción de la Virgen'),
    ('2036-10-13 00:00:00.000', 'Día de la Raza'),
    ('2036-11-03 00:00:00.000', 'Día de Todos los Santos'),
    ('2036-11-17 00:00:00.000', 'Independencia de Cartagena'),
    ('2036-12-08 00:00:00.000', 'Inmaculada Concepción'),
    ('2036-12-25 00:00:00.000', 'Navidad');
INSERT INTO GN_FESTI (FEC_FEST, NOM_FEST) VALUES
    ('2037-01-01 00:00:00.000', 'Año Nuevo'),
    ('2037-01-12 00:00:00.000', 'Día de los Reyes Magos'),
    ('2037-03-23 00:00:00.000', 'Día de San José'),
    ('2037-04-02 00:00:00.000', 'Jueves Santo'),
    ('2037-04-03 00:00:00.000', 'Viernes Santo'),
    ('2037-05-01 00:00:00.000', 'Día del Trabajo'),
    ('2037-05-18 00:00:00.000', 'Ascensión del Señor'),
    ('2037-06-08 00:00:00.000', 'Corpus Christi'),
    ('2037-06-15 00:00:00.000', 'Sagrado Corazón de Jesús'),
    ('2037-06-29 00:00:00.000', 'San Pedro y San Pablo'),
    ('2037-07-20 00:00:00.000', 'Día de la Independencia'),
    ('2037-08-07 00:00:00.000', 'Batalla de Boyacá'),
    ('2037-08-17 00:00:00.000', 'Asunción de la Virgen'),
    ('2037-10-12 00:00:00.000', 'Día de la Raza'),
    ('2037-11-02 00:00:00.000', 'Día de Todos los Santos'),
    ('2037-11-16 00:00:00.000', 'Independencia de Cartagena'),
    ('2037-12-08 00:00:00.000', 'Inmaculada Concepción'),
    ('2037-12-25 00:00:00.000', 'Navidad');
INSERT INTO GN_FESTI (FEC_FEST, NOM_FEST) VALUES
    ('2038-01-01 00:00:00.000', 'Año Nuevo'),
    ('2038-01-11 00:00:00.000', 'Día de los Reyes Magos'),
    ('2038-03-22 00:00:00.000', 'Día de San José'),
    ('2038-04-22 00:00:00.000', 'Jueves Santo'),
    ('2038-04-23 00:00:00.000', 'Viernes Santo'),
    ('2038-05-01 00:00:00.000', 'Día del Trabajo'),
    ('2038-06-07 00:00:00.000', 'Ascensión del Señor'),
    ('2038-06-28 00:00:00.000', 'Corpus Christi'),
    ('2038-07-05 00:00:00.000', 'Sagrado Corazón de Jesús; San Pedro y San Pablo'),
    ('2038-07-20 00:00:00.000', 'Día de la Independencia'),
    ('2038-08-07 00:00:00.000', 'Batalla de Boyacá'),
    ('2038-08-16 00:00:00.000', 'Asunción de la Virgen'),
    ('2038-10-18 00:00:00.000', 'Día de la Raza'),
    ('2038-11-01 00:00:00.000', 'Día de Todos los Santos'),
    ('2038-11-15 00:00:00.000', 'Independencia de Cartagena'),
    ('2038-12-08 00:00:00.000', 'Inmaculada Concepción'),
    ('2038-12-25 00:00:00.000', 'Navidad');
INSERT INTO GN_FESTI (FEC_FEST, NOM_FEST) VALUES
    ('2039-01-01 00:00:00.000', 'Año Nuevo'),
    ('2039-01-10 00:00:00.000', 'Día de los Reyes Magos'),
    ('2039-03-21 00:00:00.000', 'Día de San José'),
    ('2039-04-07 00:00:00.000', 'Jueves Santo'),
    ('2039-04-08 00:00:00.000', 'Viernes Santo'),
    ('2039-05-01 00:00:00.000', 'Día del Trabajo'),
    ('2039-05-23 00:00:00.000', 'Ascensión del Señor'),
    ('2039-06-13 00:00:00.000', 'Corpus Christi'),
    ('2039-06-20 00:00:00.000', 'Sagrado Corazón de Jesús'),
    ('2039-07-04 00:00:00.000', 'San Pedro y San Pablo'),
    ('2039-07-20 00:00:00.000', 'Día de la Independencia'),
    ('2039-08-07 00:00:00.000', 'Batalla de Boyacá'),
    ('2039-08-15 00:00:00.000', 'Asunción de la Virgen'),
    ('2039-10-17 00:00:00.000', 'Día de la Raza'),
    ('2039-11-07 00:00:00.000', 'Día de Todos los Santos'),
    ('2039-11-14 00:00:00.000', 'Independencia de Cartagena'),
    ('2039-12-08 00:00:00.000', 'Inmaculada Concepción'),
    ('2039-12-25 00:00:00.000', 'Navidad');
INSERT INTO GN_FESTI (FEC_FEST, NOM_FEST) VALUES
    ('2040-01-01 00:00:00.000', 'Año Nuevo'),
    ('2040-01-09 00:00:00.000', 'Día de los Reyes Magos'),
    ('2040-03-19 00:00:00.000', 'Día de San José'),
    ('2040-03-29 00:00:00.000', 'Jueves Santo'),
    ('2040-03-30 00:00:00.000', 'Viernes Santo'),
    ('2040-05-01 00:00:00.000', 'Día del Trabajo'),
    ('2040-05-14 00:00:00.000', 'Ascensión del Señor'),
    ('2040-06-04 00:00:00.000', 'Corpus Christi'),
    ('2040-06-11 00:00:00.000', 'Sagrado Corazón de Jesús'),
    ('2040-07-02 00:00:00.000', 'San Pedro y San Pablo'),
    ('2040-07-20 00:00:00.000', 'Día de la Independencia'),
    ('2040-08-07 00:00:00.000', 'Batalla de Boyacá'),
    ('2040-08-20 00:00:00.000', 'Asunción de la Virgen'),
    ('2040-10-15 00:00:00.000', 'Día de la Raza'),
    ('2040-11-05 00:00:00.000', 'Día de Todos los Santos'),
    ('2040-11-12 00:00:00.000', 'Independencia de Cartagena'),
    ('2040-12-08 00:00:00.000', 'Inmaculada Concepción'),
    ('2040-12-25 00:00:00.000', 'Navidad');

-- What each company decided where the law leaves room; without a row, the conservative reading.
-- APR_DIST 'S': the approver is a different user from the one who entered the advance.
-- ANT_CAUS 'S': under Ley 50 the employer may pay an advance itself, out of the current year's
-- accrual it still holds; 'N': the fund pays every Ley 50 advance.
CREATE TABLE NM_PATRA (
    COD_EMPR SMALLINT NOT NULL PRIMARY KEY,
    APR_DIST VARCHAR(1) NOT NULL CHECK (APR_DIST IN ('S', 'N')),
    ANT_CAUS VARCHAR(1) NOT NULL CHECK (ANT_CAUS IN ('S', 'N'))
);

-- The documents received for an advance, with the file itself (its bytes in base64, as GN_EMPRE
-- keeps the logo) so every user of the company sees it. Never changed nor deleted once received.
-- FEC_DOCU is the document's own date (the day it was made out); USU_RECI and FEC_RECI who
-- received it and when.
-- TIP_ARCH is what the file's first bytes say it is, never its name.
CREATE TABLE NM_ANSOP (
    ID_ANTI INTEGER NOT NULL,
    NRO_SOPO INTEGER NOT NULL,
    COD_EMPR SMALLINT NOT NULL,
    RMT_ANTI INTEGER NOT NULL,
    COD_DEST VARCHAR(20) NOT NULL,
    COD_REQU VARCHAR(20) NOT NULL,
    FEC_DOCU TIMESTAMP(3) NOT NULL,
    USU_RECI VARCHAR(63) NOT NULL,
    FEC_RECI TIMESTAMP(3) NOT NULL,
    NOM_ARCH VARCHAR(255) NOT NULL,
    TIP_ARCH VARCHAR(4) NOT NULL CHECK (TIP_ARCH IN ('PDF', 'PNG', 'JPG', 'TIF')),
    TAM_ARCH INTEGER NOT NULL CHECK (TAM_ARCH BETWEEN 1 AND 10485760),
    SHA_ARCH VARCHAR(64) NOT NULL,
    CON_ARCH TEXT NOT NULL,
    PRIMARY KEY (ID_ANTI, NRO_SOPO)
);

-- The history: one event per save (one server transaction) of an advance, its lines, its procedure
-- or its documents, numbered per advance, with the state of the procedure before and after it and
-- the reason of a rejection or an annulment. EST_NUEV NULL: the advance was deleted. NRO_TRAN is the
-- transaction that wrote it (0: written by this schema step for an advance saved before it).
-- Written by the database's own triggers only, never changed nor deleted.
CREATE TABLE NM_ANEVE (
    ID_ANTI INTEGER NOT NULL,
    NRO_EVEN INTEGER NOT NULL,
    COD_EMPR SMALLINT NOT NULL,
    RMT_ANTI INTEGER NOT NULL,
    NRO_TRAN BIGINT NOT NULL,
    EST_ANTE VARCHAR(1),
    EST_NUEV VARCHAR(1),
    MOT_EVEN VARCHAR(400),
    USU_EVEN VARCHAR(63) NOT NULL,
    FEC_EVEN TIMESTAMP(3) NOT NULL,
    PRIMARY KEY (ID_ANTI, NRO_EVEN)
);
CREATE INDEX NM_ANEVE_TRAN ON NM_ANEVE (ID_ANTI, NRO_TRAN);

-- What each event changed: a field of a row (NOM_TABL; REF_FILA names the row of a table with
-- several per advance: the concept of a line, the number of a document), as text before and after.
CREATE TABLE NM_ANCAM (
    ID_ANTI INTEGER NOT NULL,
    NRO_EVEN INTEGER NOT NULL,
    NRO_CAMB INTEGER NOT NULL,
    COD_EMPR SMALLINT NOT NULL,
    NOM_TABL VARCHAR(30) NOT NULL,
    REF_FILA VARCHAR(60),
    NOM_CAMP VARCHAR(30) NOT NULL,
    VAL_ANTE TEXT,
    VAL_NUEV TEXT,
    PRIMARY KEY (ID_ANTI, NRO_EVEN, NRO_CAMB)
);
