-- Texts compared the way a clerk types them: lower case and without accents. The query by example
-- asks ZFOLD(column) LIKE ZFOLD(:QBEn); SQLite's connections register a function of the same name
-- that folds alike (suite/core/TextFold.h), so nothing above the server knows the engine.
-- unaccent ships with the server; creating it takes the database's owner (it is a trusted
-- extension) or a superuser, which is who applies the schema.
CREATE EXTENSION IF NOT EXISTS unaccent WITH SCHEMA public;

-- IMMUTABLE, so that an expression index may be built on it. The dictionary is named with its
-- schema, so the result never depends on the caller's search_path.
CREATE OR REPLACE FUNCTION public.ZFOLD(TEXT) RETURNS TEXT
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
    AS $$ SELECT lower(public.unaccent('public.unaccent'::regdictionary, $1)) $$;
