// The incremental search's index (TIndiceBusqueda) finds what a scan with Locate finds — partial
// key, without regard to case or accents — for every column and every kind of value the lookup
// lists show, on a real database, also after the list was sorted or read again.
#include "IndiceBusqueda.h"
#include "SClientDataSet.h"
#include "SDCOMConnection.h"
#include "TestDatabase.h"
#include "TestHelpers.h"
#include <QDateTime>
#include <gtest/gtest.h>

using namespace zentra;
using zentra::test::Backend;

namespace {

// The index takes no options of its own, so the scan is told to match as the index must: under
// these three, "pér" finds "perez" as well as "PÉREZ".
const int kOpciones = loPartialKey | loCaseInsensitive | loAccentInsensitive;

// Each test starts with a new database, a connected list and an index over that list. The expected
// rows come from Locate on the same list, so a search can be added without working out its row by
// hand.
class SearchIndex : public testing::TestWithParam<Backend> {
protected:
    // The table and its rows must exist before the list opens, and the user must exist before the
    // connection is made in its name.
    void SetUp() override
    {
        ZENTRA_REQUIRE_BACKEND(GetParam());
        db = std::make_unique<test::TestDatabase>(GetParam());
        db->InstallSchema();
        const test::TestUser user = db->MakeUser();
        // Accents, case, ñ, repeated and prefixed names, a NULL, numbers and dates that repeat.
        db->Admin()->Execute(test::U(u"INSERT INTO NM_CESEN (COD_EMPR, COD_EMPL, NRO_CONT, ANO_LIQU, FEC_LIQU, "
                                     u"TIP_CESA, CES_CONS, CES_CAUS) VALUES "
                                     u"(1, 30, 'PÉREZ', 2024, '2024-12-31 00:00:00.000', 'A', 100.5, 1),"
                                     u"(1, 10, 'perez', 2023, '2023-12-31 00:00:00.000', 'A', 200, 2),"
                                     u"(1, 20, 'PEÑA', 2024, '2024-12-31 00:00:00.000', 'D', 100.5, 3),"
                                     u"(1, 40, 'Pena', 2022, '2022-06-30 00:00:00.000', 'A', 300, 4),"
                                     u"(1, 10, 'PÉREZ GÓMEZ', 2024, '2024-12-31 00:00:00.000', 'A', 400, 5),"
                                     u"(1, 50, 'ZETA', NULL, NULL, NULL, NULL, 6),"
                                     u"(1, 60, 'ÁLVAREZ', 2021, '2021-01-15 00:00:00.000', 'A', 0, 7),"
                                     u"(1, 70, 'alvarez', 2021, '2021-01-15 00:00:00.000', 'A', 0, 8)"));
        connection.SetAppServer(std::shared_ptr<IAppServer>(db->Connect(user)));
        lista.SetRemoteServer(&connection);
        lista.SetProviderName(QStringLiteral("DtsPTemporal"));
        // The order by CES_CAUS fixes the row numbers the tests rely on: CES_CAUS 1 to 8 become
        // rows 0 to 7.
        lista.SetCommandText(QStringLiteral("SELECT COD_EMPL, NRO_CONT, TIP_CESA, ANO_LIQU, FEC_LIQU, CES_CONS, "
                                            "CES_CAUS FROM NM_CESEN ORDER BY CES_CAUS"));
        lista.Open();
    }

    // Every search of the table, by the index and by a scan: the same row, or none for both.
    void ComparaTodas()
    {
        struct Busqueda {
            const char* columna;
            QVariant valor;
        };
        // The keys mix hits and misses, and types that differ from the column's, such as the text
        // "10" or the double 40.0 for COD_EMPL. "perez gomez x" is longer than the name it begins
        // like, so it is no prefix of it.
        const Busqueda busquedas[] = {
            {"NRO_CONT", test::U(u"p")},          {"NRO_CONT", test::U(u"PE")},      {"NRO_CONT", test::U(u"pér")},
            {"NRO_CONT", test::U(u"PEREZ G")},    {"NRO_CONT", test::U(u"peña")},    {"NRO_CONT", test::U(u"pena")},
            {"NRO_CONT", test::U(u"Á")},          {"NRO_CONT", test::U(u"alvarez")}, {"NRO_CONT", test::U(u"z")},
            {"NRO_CONT", test::U(u"perez gomez x")}, {"NRO_CONT", test::U(u" ")},  {"TIP_CESA", test::U(u"d")},
            {"TIP_CESA", test::U(u"a")},
            {"COD_EMPL", qlonglong(10)},          {"COD_EMPL", 40.0},                {"COD_EMPL", qlonglong(99)},
            {"COD_EMPL", test::U(u"1")},          {"COD_EMPL", test::U(u"10")},
            {"ANO_LIQU", qlonglong(2024)},        {"ANO_LIQU", qlonglong(2021)},     {"ANO_LIQU", qlonglong(1999)},
            {"CES_CONS", 100.5},                  {"CES_CONS", 0.0},                 {"CES_CONS", test::U(u"10")},
            {"FEC_LIQU", QDate(2024, 12, 31).startOfDay()}, {"FEC_LIQU", QDate(2021, 1, 15).startOfDay()},
            {"FEC_LIQU", QDate(2020, 1, 1).startOfDay()},
        };
        for (const Busqueda& b : busquedas) {
            SCOPED_TRACE(std::string(b.columna) + " " + b.valor.toString().toStdString());
            SField* campo = lista.FieldByName(QString::fromLatin1(b.columna));
            // Locate moves the cursor, so each scan is set back to the first row and does not
            // depend on the search before it.
            lista.First();
            const int esperada =
                lista.Locate(campo->FieldName(), QVariantList{b.valor}, kOpciones) ? lista.CurrentRow() : -1;
            // Both sides give a zero-based row of the list as it is now ordered, or -1 when
            // nothing matches.
            EXPECT_EQ(indice.Buscar(campo, b.valor), esperada);
        }
    }

    // Members are destroyed in reverse order: the index goes before the list it points to, and the
    // list before its connection.
    std::unique_ptr<test::TestDatabase> db;
    SDCOMConnection connection;
    SClientDataSet lista{nullptr, QStringLiteral("CdsTmp")};
    TIndiceBusqueda indice{&lista};
};

// "PE" matches rows 0 to 4. Sorted by name, Pena and PEÑA (rows 3 and 2) come before PÉREZ, so
// returning the first hit in sorted order would miss row 0.
TEST_P(SearchIndex, FindsTheRowAScanFindsForEveryColumnAndKindOfValue)
{
    ComparaTodas();
    // A text found several times: the first in the list's order, not in the index's.
    EXPECT_EQ(indice.Buscar(lista.FieldByName(QStringLiteral("NRO_CONT")), test::U(u"PE")), 0);
}

TEST_P(SearchIndex, FollowsTheListWhenItIsSortedOrReadAgain)
{
    SField* contrato = lista.FieldByName(QStringLiteral("NRO_CONT"));
    // Searching before the sort gives the index a chance to keep something from the old order,
    // which the later searches would then expose.
    ASSERT_EQ(indice.Buscar(contrato, test::U(u"pe")), 0);
    // Descending order turns CES_CAUS 8 to 1 into rows 0 to 7, so the first "pe" is now PÉREZ
    // GÓMEZ (CES_CAUS 5) at row 3.
    lista.SortRows(lista.FieldByName(QStringLiteral("CES_CAUS")), Qt::DescendingOrder);
    ComparaTodas();
    EXPECT_EQ(lista.RowValue(indice.Buscar(contrato, test::U(u"pe")), contrato).toString(), test::U(u"PÉREZ GÓMEZ"));

    // The change goes straight to the database, past the list, so only reading it again can bring
    // it in.
    db->Admin()->Execute(test::U(u"UPDATE NM_CESEN SET NRO_CONT = 'ÑANDÚ' WHERE CES_CAUS = 1"));
    lista.Refresh();
    ComparaTodas();
    EXPECT_EQ(lista.RowValue(indice.Buscar(contrato, test::U(u"nan")), contrato).toString(), test::U(u"ÑANDÚ"));

    lista.Close();
    EXPECT_EQ(indice.Buscar(contrato, test::U(u"pe")), -1) << "a closed list has no rows";
}

INSTANTIATE_TEST_SUITE_P(Engines, SearchIndex, test::AllBackends(), test::BackendParamName);

}  // namespace
