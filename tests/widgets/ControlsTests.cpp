/*
 * Exercises the application's own controls one at a time, mostly with simulated clicks and keys,
 * and checks what reached the dataset, the database or the user. Messages are collected by a
 * RecordingMessageService that stands in the test, so a test can both read them and require that
 * there were none. Where a control would open a dialog, the test puts a callback in its place: the
 * lookup button has one dialog shared by all buttons and tied to an owner, the notes button has
 * its own ExecDialog. The tests of the date and notes buttons work over a dataset that must be
 * open before the click.
 */
#include "Application.h"
#include "MessageService.h"
#include "TZInfoAyuda.h"
#include "TZNotas.h"
#include "TZPField.h"
#include "TZsCmbCodigo.h"
#include "TZsFecha.h"
#include "WidgetsTestDb.h"
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include "SpanishUi.h"
#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>

using namespace zentra;
using namespace zentra::test;

namespace {

// Qt's own buttons and the calendar speak Spanish, and dates and amounts are Colombian.
TEST(SpanishUi, StandardButtonsCalendarAndNumbersAreColombianSpanish)
{
    // Stops the test when the translation is missing, since the button texts below depend on it.
    ASSERT_TRUE(InstallSpanish()) << "Qt's Spanish translation (qt6-translations-l10n) is missing";
    QDialogButtonBox botones(QDialogButtonBox::Yes | QDialogButtonBox::No | QDialogButtonBox::Cancel
                             | QDialogButtonBox::Ok);
    // A translated button may carry a mnemonic mark; it is removed so that only the word is
    // compared.
    EXPECT_EQ(botones.button(QDialogButtonBox::Yes)->text().remove(u'&'), QStringLiteral("Sí"));
    EXPECT_EQ(botones.button(QDialogButtonBox::No)->text().remove(u'&'), QStringLiteral("No"));
    EXPECT_EQ(botones.button(QDialogButtonBox::Cancel)->text().remove(u'&'), QStringLiteral("Cancelar"));
    EXPECT_EQ(botones.button(QDialogButtonBox::Ok)->text().remove(u'&'), QStringLiteral("Aceptar"));
    EXPECT_EQ(QLocale().monthName(1), QStringLiteral("enero"));
    EXPECT_EQ(QLocale().dayName(1), QStringLiteral("lunes"));
    // QLocale() is the default locale, so this checks what any code that names no locale will get:
    // points between thousands, a comma before the cents.
    EXPECT_EQ(QLocale().toString(1234567.89, 'f', 2), QStringLiteral("1.234.567,89"));
    QCalendarWidget calendario;
    calendario.setSelectedDate(QDate(2026, 12, 24));
    // The calendar was given no locale, so it must have taken the default one.
    EXPECT_EQ(calendario.locale().monthName(12), QStringLiteral("diciembre"));
}

TEST(TZsCmbCodigo, CodesStandBesideTheShownItems)
{
    // Items and codes are two lists matched by position: the code at index 1 belongs to the item
    // at index 1. Whoever fills or clears one must do the same with the other.
    TZsCmbCodigo combo;
    combo.Items().Add(QStringLiteral("Código Empleado"));
    combo.Codigos().Add(QStringLiteral("COD_EMPL"));
    combo.Items().Add(QStringLiteral("Contrato"));
    combo.Codigos().Add(QStringLiteral("NRO_CONT"));
    ASSERT_EQ(combo.count(), 2);
    combo.SetItemIndex(1);
    EXPECT_EQ(combo.ItemIndex(), 1);
    EXPECT_EQ(combo.currentText(), QStringLiteral("Contrato"));
    EXPECT_EQ(combo.Codigo(), QStringLiteral("NRO_CONT"));
    combo.Items().Clear();
    combo.Codigos().Clear();
    EXPECT_EQ(combo.count(), 0);
    // With nothing selected the index is -1, and the code must then be an empty text rather than a
    // read outside the list.
    EXPECT_EQ(combo.ItemIndex(), -1);
    EXPECT_EQ(combo.Codigo(), QString());
}

TEST(TZInfoAyuda, KeysAreReplacedAtEachAssignmentAndAPressShowsThem)
{
    RecordingMessageService messages;
    TZInfoAyuda ayuda(nullptr, QStringLiteral("ZInfoAyuda1"));
    QLabel label(QStringLiteral("&Identificación"));
    ayuda.AsignarEventosMouseDown({&label}, 0,
                                  QVariantList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    // Assigning replaces: after A, B, C and then D only D is left, and an empty list leaves no
    // keys at all.
    ayuda.AsignarEventosMouseDown({&label}, 0, QVariantList{QStringLiteral("D")});
    EXPECT_EQ(TZInfoAyuda::Llaves(&label), QStringList{QStringLiteral("D")});
    ayuda.AsignarEventosMouseDown({&label}, 0, QVariantList{});
    EXPECT_TRUE(TZInfoAyuda::Llaves(&label).isEmpty());
    ayuda.AsignarEventosMouseDown({&label}, 0, QVariantList{QStringLiteral("K1"), QStringLiteral("K2")});
    ayuda.CrearLlavesInformacion(QStringLiteral("COD_EMPL"), QStringLiteral("COD_EMPL"), &label);
    // The same pair given twice must be held once; otherwise the message would repeat the field.
    ayuda.CrearLlavesInformacion(QStringLiteral("COD_EMPL"), QStringLiteral("COD_EMPL"), &label);
    EXPECT_EQ(TZInfoAyuda::Informacion(&label).size(), 1);

    label.show();
    QTest::mouseClick(&label, Qt::LeftButton);
    // Keys were assigned four times by now. If each assignment added a handler, this one click
    // would show several messages.
    ASSERT_EQ(messages.messages.size(), 1) << "one handler however often keys are assigned";
    EXPECT_TRUE(messages.messages.at(0).contains(QStringLiteral("K1, K2")));
    EXPECT_TRUE(messages.messages.at(0).contains(QStringLiteral("COD_EMPL")));
}

// How the button is set up, and what a single activation must log and show. The test activates it
// twice and so compares with these lists doubled.
struct CasoClic {
    const char* nombre;
    bool conManejador;
    bool habilitado;
    bool conDialogo;
    QStringList orden;
    QStringList mensajes;
};
void PrintTo(const CasoClic& c, std::ostream* os) { *os << c.nombre; }

// With a handler of the form, neither AssignSQL nor the dialog runs. Without a dialog the
// statement is still asked for first, and only then comes the message, which begins with the
// button's name.
const CasoClic kClics[] = {
    {"own lookup", false, true, true, {QStringLiteral("AssignSQL"), QStringLiteral("dialog select 1")}, {}},
    {"form handler", true, true, true, {QStringLiteral("OnClick")}, {}},
    {"disabled", false, false, true, {}, {}},
    {"disabled with handler", true, false, true, {}, {}},
    {"no dialog", false, true, false, {QStringLiteral("AssignSQL")},
     {QStringLiteral("ZPFNmtprot: no hay una lista de valores disponible.")}},
};

class TZPFieldClick : public testing::TestWithParam<CasoClic> {};

// What a click does, by how the button is set: its own statement first and then the dialog;
// a form's handler instead of both; nothing while disabled; a message when no dialog is there.
TEST_P(TZPFieldClick, AsksForTheStatementThenOpensTheInstalledDialog)
{
    const CasoClic& c = GetParam();
    RecordingMessageService messages;
    QWidget ventana;
    TZPField button(&ventana, QStringLiteral("ZPFNmtprot"));
    ventana.show();
    QStringList orden;
    button.AssignSQL = [&](QObject* sender) {
        EXPECT_EQ(sender, &button);
        // The button is activated twice, so the list is emptied first; otherwise the second
        // statement would be added below the first.
        button.SQL().Clear();
        button.SQL().Add(QStringLiteral("select 1"));
        orden << QStringLiteral("AssignSQL");
    };
    if (c.conManejador) button.OnClick = [&](QObject*) { orden << QStringLiteral("OnClick"); };
    // The dialog belongs to the class, not to one button, and lasts as long as this owner. It is
    // held by pointer so that the test can end its life and see the dialog go. It is declared
    // after orden, which the dialog writes to, so it is also destroyed first.
    auto duenio = std::make_unique<QObject>();
    if (c.conDialogo)
        TZPField::SetLookupDialog(duenio.get(), [&](TZPField* b) {
            // Logs the statement the dialog finds, which proves that AssignSQL had already filled
            // it.
            orden << QStringLiteral("dialog ") + b->SQL()[0];
            return true;
        });
    button.setEnabled(c.habilitado);
    QTest::mouseClick(&button, Qt::LeftButton);
    // Click() is a call from code and does not pass through Qt's handling of the mouse, so a
    // disabled button has to refuse it as well.
    button.Click();
    QStringList dosVeces = c.orden + c.orden;
    EXPECT_EQ(orden, dosVeces) << "a mouse click and Click() do the same";
    EXPECT_EQ(messages.messages, c.mensajes + c.mensajes);
    duenio.reset();
    EXPECT_FALSE(TZPField::HasLookupDialog()) << "the dialog went with its owner";
}

INSTANTIATE_TEST_SUITE_P(Cases, TZPFieldClick, testing::ValuesIn(kClics), CaseParamName<CasoClic>);

TEST(TZPField, TheDialogIsRemovedOnlyByItsOwner)
{
    QObject primero, segundo;
    auto duenio = std::make_unique<QObject>();
    TZPField::SetLookupDialog(&primero, [](TZPField*) { return true; });
    // A null dialog is a removal, and it counts only for the owner whose dialog is installed. The
    // steps: primero installs, segundo removes nothing, duenio replaces it, primero can no longer
    // remove it, and the end of duenio does.
    TZPField::SetLookupDialog(&segundo, nullptr);
    EXPECT_TRUE(TZPField::HasLookupDialog()) << "another owner's removal leaves it";
    TZPField::SetLookupDialog(duenio.get(), [](TZPField*) { return false; });
    TZPField::SetLookupDialog(&primero, nullptr);
    EXPECT_TRUE(TZPField::HasLookupDialog()) << "the replaced owner no longer removes it";
    duenio.reset();
    EXPECT_FALSE(TZPField::HasLookupDialog());
}

TEST(TZPField, TheLookedUpTextStandsUnderTheHintInTheTooltip)
{
    TZPField button;
    button.SetHint(QStringLiteral("Lupa"));
    EXPECT_EQ(button.toolTip(), QStringLiteral("Lupa"));
    button.SetText(QStringLiteral("ANA MARIA"));
    EXPECT_EQ(button.Text(), QStringLiteral("ANA MARIA"));
    EXPECT_EQ(button.toolTip(), QStringLiteral("Lupa\nANA MARIA"));
    // An empty text takes its line away with it, so no blank line stays under the hint.
    button.SetText(QString());
    EXPECT_EQ(button.toolTip(), QStringLiteral("Lupa"));
}

// A dataset with a date field, for the date button.
class DateButtonTest : public testing::Test {
protected:
    // The fields are made and the button is bound while the dataset is closed; opening comes last,
    // so the button meets the record as it would on a form.
    void SetUp() override
    {
        ds = TemporalDataSet(&owner, QStringLiteral("SELECT ID, FECHA FROM WT_FILAS WHERE ID = 1"));
        new SField(ds, QStringLiteral("ID"), FieldType::Integer);
        fecha = new SField(ds, QStringLiteral("FECHA"), FieldType::DateTime);
        source.SetDataSet(ds);
        button.SetDataSource(&source);
        button.SetDatField(QStringLiteral("FECHA"));
        button.show();
        ds->Open();
    }
    // Members are destroyed from last to first: the button and the source go before the owner
    // given to the dataset, and the message service goes last.
    RecordingMessageService messages;
    QObject owner;
    SClientDataSet* ds = nullptr;
    SField* fecha = nullptr;
    SDataSource source;
    TZsFecha button;
};

TEST_F(DateButtonTest, TheChosenDayGoesToTheFieldOnlyWhileEditing)
{
    QTest::mouseClick(&button, Qt::LeftButton);
    ASSERT_NE(button.Calendario(), nullptr);
    // The calendar opens on the date the field holds, not on today's.
    EXPECT_EQ(button.Calendario()->selectedDate(), QDate(2024, 1, 1));
    // Choosing a day while browsing neither writes the field nor starts an edit.
    button.Elegir(QDate(2024, 3, 5));
    EXPECT_EQ(ds->State(), DataSetState::Browse);
    EXPECT_EQ(fecha->AsDateTime().date(), QDate(2024, 1, 1));

    ds->Edit();
    QTest::mouseClick(&button, Qt::LeftButton);
    button.Calendario()->setSelectedDate(QDate(2024, 3, 5));
    // The calendar handles its keys in an inner table, so Return is sent there; it accepts the
    // selected day as a user would from the keyboard.
    QTest::keyClick(button.Calendario()->findChild<QTableView*>(), Qt::Key_Return);
    EXPECT_EQ(fecha->AsDateTime().date(), QDate(2024, 3, 5));
    EXPECT_TRUE(messages.messages.isEmpty());
}

TEST(TZNotas, SavesTheNoteOfTheCurrentRecordAndShowsItNextTime)
{
    RecordingMessageService messages;
    // The notes are stored in the database, so one left by an earlier run would appear as the
    // first text shown and add to the rows counted below.
    WidgetsAdmin().Execute(QStringLiteral("DELETE FROM GN_NOTAS WHERE NOM_FORM = 'frmNotas'"));
    Application().SetTag(1);
    QObject owner;
    SClientDataSet* ds = TemporalDataSet(&owner, QStringLiteral("SELECT ID, NOMBRE FROM WT_PERSO ORDER BY ID"));
    ds->Open();
    // The second record has ID 2, the value looked for below in VAL_CAMP, where it is kept as
    // text.
    ds->SetRecNo(2);
    TZNotas notas;
    notas.SetDataSet(ds);
    notas.SetForma(QStringLiteral("frmNotas"));
    notas.SetCampo(QStringLiteral("ID"));
    notas.SetUsuario(QStringLiteral("PRUEBA"));
    QString shown;
    QString typed = QStringLiteral("Llamar el lunes");
    // Takes the place of showing the dialog: it notes what the memo held on opening, types over it
    // and returns true as if accepted. It captures typed by reference, so the second click writes
    // another note.
    notas.ExecDialog = [&](QDialog& dialog) {
        auto* memo = dialog.findChild<QPlainTextEdit*>(QStringLiteral("memNota"));
        shown = memo->toPlainText();
        memo->selectAll();
        QTest::keyClicks(memo, typed);
        return true;
    };
    QTest::mouseClick(&notas, Qt::LeftButton);
    EXPECT_EQ(shown, QString());
    typed = QStringLiteral("Hecho");
    QTest::mouseClick(&notas, Qt::LeftButton);
    EXPECT_EQ(shown, QStringLiteral("Llamar el lunes"));
    const ResultSet stored = WidgetsAdmin().Query(
        QStringLiteral("SELECT COD_EMPR, VAL_CAMP, TEX_NOTA, ACT_USUA FROM GN_NOTAS WHERE NOM_FORM = 'frmNotas'"));
    // Two notes were saved for the same record, so a single row shows that the second replaced the
    // first.
    ASSERT_EQ(stored.rows.size(), 1);
    EXPECT_EQ(stored.rows[0][0].toInt(), 1);
    EXPECT_EQ(stored.rows[0][1].toString(), QStringLiteral("2"));
    EXPECT_EQ(stored.rows[0][2].toString(), QStringLiteral("Hecho"));
    EXPECT_EQ(stored.rows[0][3].toString(), QStringLiteral("PRUEBA"));
    EXPECT_TRUE(messages.messages.isEmpty()) << messages.messages.join(u'\n').toStdString();
    Application().SetTag(0);
}

}  // namespace
