/*
 * Checks how a query by example turns what the user types into conditions on a dataset's
 * statement, and which rows come back. The control keeps the dataset's statement as its base:
 * Zquery opens it with a piece of SQL added, Consultar takes criteria by field name, and a click
 * asks for them in a prompt first. Tests replace the prompt through ExecDialog, which fills the
 * editors of the real dialog and returns true to accept or false to cancel. The fixture shares one
 * control, its message recorder and the texts the prompt opened with.
 */
#include "Error.h"
#include "MessageService.h"
#include "TZQbeDialog.h"
#include <QApplication>
#include "TZSDBQbe.h"
#include "WidgetsTestDb.h"
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace zentra;
using namespace zentra::test;

namespace {

class QbeTest : public testing::Test {
protected:
    SClientDataSet* DataSet(const QString& sql)
    {
        SClientDataSet* ds = TemporalDataSet(&owner, sql);
        qbe.SetDataset(ds);
        qbe.SetSQLUpperCase(true);
        return ds;
    }
    // Makes the prompt type `typed` (field name → text) into its editors and accept.
    void AnswerPrompt(const QMap<QString, QString>& typed)
    {
        // Holds its own copy of `typed`, since the hook runs later, once for each prompt, when the
        // caller's map is gone. A field without an editor fails the test and cancels the prompt,
        // so that no null editor is used.
        qbe.ExecDialog = [typed, this](TZQbeDialog& dialog) {
            for (auto it = typed.cbegin(); it != typed.cend(); ++it) {
                QLineEdit* editor = dialog.Editor(it.key());
                EXPECT_NE(editor, nullptr) << it.key().toStdString();
                if (!editor) return false;
                // Keeps the text the editor opened with, before it is cleared; a later prompt
                // overwrites it, so `prompted` tells about the last one only.
                prompted[it.key()] = editor->text();
                editor->clear();
                QTest::keyClicks(editor, it.value());
            }
            return true;
        };
    }
    QStringList Column(SClientDataSet* ds, const QString& field)
    {
        QStringList out;
        // Values are trimmed so that blanks padding a column do not count as a difference.
        for (int r = 0; r < ds->RowCount(); ++r) out << ds->RowValue(r, ds->FieldByName(field)).toString().trimmed();
        return out;
    }

    RecordingMessageService messages;
    QObject owner;
    TZSDBQbe qbe;
    QMap<QString, QString> prompted;
};

// Each call starts again from the base statement. Had the pieces piled up, the first AND 1=0 would
// still be there and the next two openings would find nothing instead of 4 rows and then 1.
TEST_F(QbeTest, ZqueryAppendsToTheBaseStatementEachTime)
{
    SClientDataSet* ds = DataSet(QStringLiteral("SELECT ID, NOMBRE FROM WT_PERSO\r\nWHERE ID > 0"));
    // Tag is 1 when the base already has a WHERE, here after a line break, so that an added
    // condition starts with AND; it is 0 when the condition has to bring its own WHERE.
    EXPECT_EQ(qbe.Tag(), 1);
    qbe.Zquery(QStringLiteral(" AND 1=0"));
    EXPECT_TRUE(ds->Active());
    EXPECT_EQ(ds->FieldCount(), 2);
    EXPECT_EQ(ds->RowCount(), 0);
    qbe.Zquery(QString());
    EXPECT_EQ(ds->RowCount(), 4);
    qbe.Zquery(QStringLiteral(" AND ID = 2"));
    EXPECT_EQ(Column(ds, QStringLiteral("ID")), QStringList{QStringLiteral("2")});
}

TEST_F(QbeTest, AStatementWithoutWhereHasTagZero)
{
    DataSet(QStringLiteral("SELECT ID, NOMBRE FROM WT_PERSO"));
    EXPECT_EQ(qbe.Tag(), 0);
    qbe.Zquery(QStringLiteral(" WHERE 1=0"));
    EXPECT_EQ(qbe.Dataset()->RowCount(), 0);
}

// The text matches anywhere in the column (a surname after a first name too).
TEST_F(QbeTest, ACriterionWithAQuoteIsBoundNotPasted)
{
    SClientDataSet* ds = DataSet(QStringLiteral("SELECT ID, NOMBRE FROM WT_PERSO ORDER BY ID"));
    // Opens with the columns but no rows. The click must then build on the base without this
    // condition, or it would find nothing.
    qbe.Zquery(QStringLiteral(" WHERE 1=0"));
    AnswerPrompt({{QStringLiteral("NOMBRE"), QStringLiteral("o'brien")}});
    QTest::mouseClick(&qbe, Qt::LeftButton);
    EXPECT_TRUE(messages.messages.isEmpty()) << messages.messages.join(u'\n').toStdString();
    EXPECT_EQ(Column(ds, QStringLiteral("NOMBRE")),
              (QStringList{QStringLiteral("Sean O'Brien"), QStringLiteral("O'Brien Smith")}));
    // No quote at all may be in the statement: the typed text travels as the value of parameter
    // QBE1, with a % on both sides, so its quote cannot end a string in the SQL.
    EXPECT_FALSE(ds->CommandText().contains(QLatin1Char('\''))) << ds->CommandText().toStdString();
    EXPECT_EQ(ds->ParamByName(QStringLiteral("QBE1")).Value().toString(), QStringLiteral("%o'brien%"));
}

struct CriterionCase {
    const char* name;
    QString field;
    QString typed;
    QStringList ids;
};

class QbeCriteria : public QbeTest, public testing::WithParamInterface<CriterionCase> {};

TEST_P(QbeCriteria, SelectTheMatchingRows)
{
    SClientDataSet* ds = DataSet(QStringLiteral("SELECT ID, NOMBRE, FECHA FROM WT_FILAS WHERE ID <= 30 ORDER BY ID"));
    // The fields are created with their types before anything is opened, because the type decides
    // how a criterion is read: as text, as a number or as a date.
    new SField(ds, QStringLiteral("ID"), FieldType::Integer);
    new SField(ds, QStringLiteral("NOMBRE"), FieldType::String, 30);
    new SField(ds, QStringLiteral("FECHA"), FieldType::DateTime);
    // Day first: "<02/01/2024" means before 2 January and gives rows 1, 11 and 21. Read month
    // first it would mean 1 February and take in rows 10, 20 and 30 as well, which are of 10
    // January.
    qbe.SetDateFormat(QStringLiteral("dd/MM/yyyy"));
    qbe.Consultar({{GetParam().field, GetParam().typed}});
    EXPECT_TRUE(messages.messages.isEmpty());
    EXPECT_EQ(Column(ds, QStringLiteral("ID")), GetParam().ids);
}

// Text ignores case, and a % typed by the user works as a wildcard. Numbers and dates may start
// with an operator, with or without a blank after it; without one they mean equality, which for a
// date covers its day.
INSTANTIATE_TEST_SUITE_P(
    Cases, QbeCriteria,
    testing::Values(
        CriterionCase{"textPrefixAnyCase",
                      QStringLiteral("NOMBRE"),
                      QStringLiteral("fila 2"),
                      {QStringLiteral("2"), QStringLiteral("20"), QStringLiteral("21"), QStringLiteral("22"),
                       QStringLiteral("23"), QStringLiteral("24"), QStringLiteral("25"), QStringLiteral("26"),
                       QStringLiteral("27"), QStringLiteral("28"), QStringLiteral("29")}},
        CriterionCase{"textWildcard", QStringLiteral("NOMBRE"), QStringLiteral("%a 30"), {QStringLiteral("30")}},
        CriterionCase{"numberEquals", QStringLiteral("ID"), QStringLiteral("7"), {QStringLiteral("7")}},
        CriterionCase{"numberOperator",
                      QStringLiteral("ID"),
                      QStringLiteral(">= 29"),
                      {QStringLiteral("29"), QStringLiteral("30")}},
        CriterionCase{"dateIsTheWholeDay",
                      QStringLiteral("FECHA"),
                      QStringLiteral("10/01/2024"),
                      {QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("30")}},
        CriterionCase{"dateOperator",
                      QStringLiteral("FECHA"),
                      QStringLiteral("<02/01/2024"),
                      {QStringLiteral("1"), QStringLiteral("11"), QStringLiteral("21")}}),
    [](const auto& info) { return std::string(info.param.name); });

struct BadNumberCase {
    const char* name;
    QString typed;
    QString correction;  // empty: cancel at the second prompt
    QStringList ids;
};
void PrintTo(const BadNumberCase& c, std::ostream* os) { *os << c.name; }

const BadNumberCase kBadNumbers[] = {
    {"corrected", QStringLiteral("1.2.3"), QStringLiteral("2"), {QStringLiteral("2")}},
    {"letters then cancelled", QStringLiteral("uno"), QString(),
     {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")}},
};

class QbeBadNumber : public QbeTest, public testing::WithParamInterface<BadNumberCase> {};

// A criterion that is no number comes back in the prompt, refused once, typed text kept and
// selected; the user corrects it, or cancels and the list stays as it was.
TEST_P(QbeBadNumber, IsRefusedInThePromptWithTheTypedTextKept)
{
    SClientDataSet* ds = DataSet(QStringLiteral("SELECT ID, NOMBRE FROM WT_PERSO"));
    new SField(ds, QStringLiteral("ID"), FieldType::Integer);
    new SField(ds, QStringLiteral("NOMBRE"), FieldType::String, 30);
    const BadNumberCase& c = GetParam();
    messages.messages.clear();
    // Opens the full list of four rows, the state that a cancelled prompt has to leave untouched.
    qbe.Zquery(QString());
    QStringList seen;
    // Notes the text and the selection at each opening, as "text|selection". The first prompt
    // types the bad number and accepts; the second types the correction, or cancels if there is
    // none. From a third on it cancels, so a criterion refused again and again cannot keep the
    // test going for ever.
    qbe.ExecDialog = [&](TZQbeDialog& dialog) {
        QLineEdit* editor = dialog.Editor(QStringLiteral("ID"));
        seen << editor->text() + QLatin1Char('|') + editor->selectedText();
        if (seen.size() == 1) {
            editor->clear();
            QTest::keyClicks(editor, c.typed);
            return true;
        }
        if (seen.size() > 2 || c.correction.isEmpty()) return false;
        editor->clear();
        QTest::keyClicks(editor, c.correction);
        return true;
    };
    qbe.Click();
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen.at(1), c.typed + QLatin1Char('|') + c.typed) << "the refused text stays, selected";
    // One message for the one refusal: neither the corrected number nor the cancel may add
    // another.
    ASSERT_EQ(messages.messages.size(), 1) << messages.messages.join(u'\n').toStdString();
    EXPECT_TRUE(messages.messages.at(0).contains(c.typed)) << messages.messages.at(0).toStdString();
    EXPECT_EQ(Column(ds, QStringLiteral("ID")), c.ids);
}

INSTANTIATE_TEST_SUITE_P(Cases, QbeBadNumber, testing::ValuesIn(kBadNumbers), CaseParamName<BadNumberCase>);

// The prompt opens ready for typing into its first line, no taller than its lines need.
TEST(QbePrompt, OpensInItsFirstLineAndFitsItsLines)
{
    TZQbeDialog few(
        nullptr,
        {{QStringLiteral("ID"), QStringLiteral("Código")}, {QStringLiteral("NOMBRE"), QStringLiteral("Nombre")}}, {},
        QStringLiteral("Textos: el comienzo del valor."));
    few.show();
    few.activateWindow();
    // A window becomes active some time after it is asked to, and until then the application has
    // no focus widget to compare.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&few));
    EXPECT_EQ(QApplication::focusWidget(), few.Editor(QStringLiteral("ID")));
    EXPECT_LT(few.height(), 300);
    QList<QPair<QString, QString>> campos;
    for (int i = 0; i < 60; ++i) campos << qMakePair(QStringLiteral("C%1").arg(i), QStringLiteral("Campo %1").arg(i));
    TZQbeDialog many(nullptr, campos, {}, QString());
    // This dialog is never shown, so its height has to be limited already when it is built; sixty
    // lines would need far more than 480 pixels.
    EXPECT_LE(many.height(), 480) << "a long list scrolls";
}

TEST_F(QbeTest, ColumnsOfAJoinAreQualifiedAndOrderByStaysLast)
{
    // Both tables have an id and a nombre, so a bare column name would be ambiguous. The criterion
    // on `fila` has to reach b.nombre, the column behind the alias, and the conditions have to go
    // in before the order by: "<3" leaves 1 and 2, and the descending order returns 2, 1.
    SClientDataSet* ds = DataSet(QStringLiteral("select a.id, a.nombre, b.nombre as fila from wt_perso a, wt_filas "
                                                "b\r\nwhere a.id = b.id\r\norder by a.id desc"));
    qbe.Zquery(QStringLiteral(" AND 1=0"));
    qbe.Consultar({{QStringLiteral("id"), QStringLiteral("<3")}, {QStringLiteral("fila"), QStringLiteral("fila")}});
    EXPECT_TRUE(messages.messages.isEmpty()) << messages.messages.join(u'\n').toStdString();
    EXPECT_EQ(Column(ds, QStringLiteral("id")), (QStringList{QStringLiteral("2"), QStringLiteral("1")}));
}

struct KeyedListCase {
    const char* name;
    QString sql;
    const char* key;  // null: no key field
    QStringList names;
};
void PrintTo(const KeyedListCase& c, std::ostream* os) { *os << c.name; }

// By ID the names run Ana, Sean, O'Brien Smith, Luis, so the first two cases can pass only if the
// rows were sorted by name. The third asks for descending ID, which begins with Luis and ends with
// Ana.
const KeyedListCase kKeyedLists[] = {
    {"keyed by the name",
     QStringLiteral("SELECT ID, NOMBRE FROM WT_PERSO"),
     "NOMBRE",
     {QStringLiteral("Ana Perez"), QStringLiteral("Luis Obregon"), QStringLiteral("O'Brien Smith"),
      QStringLiteral("Sean O'Brien")}},
    {"keyed, with a condition",
     QStringLiteral("SELECT ID, NOMBRE FROM WT_PERSO WHERE ID > 1"),
     "NOMBRE",
     {QStringLiteral("Luis Obregon"), QStringLiteral("O'Brien Smith"), QStringLiteral("Sean O'Brien")}},
    {"its own order",
     QStringLiteral("SELECT ID, NOMBRE FROM WT_PERSO ORDER BY ID DESC"),
     "NOMBRE",
     {QStringLiteral("Luis Obregon"), QStringLiteral("O'Brien Smith"), QStringLiteral("Sean O'Brien"),
      QStringLiteral("Ana Perez")}},
};

class KeyedList : public QbeTest, public testing::WithParamInterface<KeyedListCase> {};

// A base without its own order over a dataset that names its key lists by the key, on every
// opening (the table holds them by ID); the base's own ORDER BY wins.
TEST_P(KeyedList, ComesInKeyOrderUnlessTheStatementOrdersIt)
{
    const KeyedListCase& c = GetParam();
    // Does not go through DataSet(), because the fields and the key flag have to exist before the
    // control is given the dataset.
    SClientDataSet* ds = TemporalDataSet(&owner, c.sql);
    new SField(ds, QStringLiteral("ID"), FieldType::Integer);
    auto* nombre = new SField(ds, QStringLiteral("NOMBRE"), FieldType::String, 30);
    nombre->SetProviderFlags(pfInUpdate | pfInWhere | pfInKey);
    qbe.SetDataset(ds);
    for (const QString& extra : {QString(), QStringLiteral(" AND 1=1")}) {
        // A piece starting with AND is valid only after a WHERE, so a base without one is simply
        // opened twice as it is.
        qbe.Zquery(c.sql.contains(QLatin1String("WHERE")) ? extra : QString());
        EXPECT_EQ(Column(ds, QStringLiteral("NOMBRE")), c.names) << ds->CommandText().toStdString();
    }
    EXPECT_TRUE(messages.messages.isEmpty()) << messages.messages.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, KeyedList, testing::ValuesIn(kKeyedLists), CaseParamName<KeyedListCase>);

TEST_F(QbeTest, FiltrarShowsThePreviousCriteriaUntilInicializar)
{
    DataSet(QStringLiteral("SELECT ID, NOMBRE FROM WT_PERSO"));
    qbe.SetFiltrar(true);
    qbe.Zquery(QStringLiteral(" WHERE 1=0"));
    AnswerPrompt({{QStringLiteral("NOMBRE"), QStringLiteral("ana")}});
    // The first prompt opens empty and gets "ana"; the second must open with it. After Inicializar
    // the third is empty again, which overwrites the "ana" in `prompted` and so proves that the
    // prompt did open.
    qbe.Click();
    qbe.Click();
    EXPECT_EQ(prompted.value(QStringLiteral("NOMBRE")), QStringLiteral("ana"));
    qbe.Inicializar(false);
    qbe.Click();
    EXPECT_EQ(prompted.value(QStringLiteral("NOMBRE")), QString());
}

TEST_F(QbeTest, AStatementSetAnewBecomesTheBase)
{
    SClientDataSet* ds = DataSet(QStringLiteral("SELECT ID, NOMBRE FROM WT_PERSO WHERE ID = 1"));
    qbe.Zquery(QStringLiteral(" AND 1=0"));
    // The dataset still carries the statement the control made from the old base. Once closed and
    // given another, the next Zquery has to start from that one: rows 3 and 4, where the old base
    // would give row 1.
    ds->Close();
    ds->SetCommandText(QStringLiteral("SELECT ID, NOMBRE FROM WT_PERSO WHERE ID > 2"));
    qbe.Zquery(QString());
    EXPECT_EQ(Column(ds, QStringLiteral("ID")), (QStringList{QStringLiteral("3"), QStringLiteral("4")}));
}

}  // namespace
