/*
 * Checks how an edit bound to a field passes text both ways: what it shows, when typing starts an
 * edit of the record, and when the typed text reaches the field. While the user types, the text
 * lives only in the edit; it is written when the focus leaves, on Return, or when the dataset
 * posts. At that point the field may refuse it, and then the field keeps its value and the edit
 * keeps the text. The fixture opens a real window with two edits, because leaving one means giving
 * the focus to the other.
 */
#include "Error.h"
#include "FormatSettings.h"
#include "MessageService.h"
#include "TDBEdit.h"
#include "WidgetsTestDb.h"
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace zentra;
using namespace zentra::test;

namespace {

// A window with two bound edits (NOMBRE, VALOR) over WT_PERSO, active so that focus moves.
class DBEditTest : public testing::Test {
protected:
    // Builds the dataset, its source and the two edits, and opens the dataset last. VALOR is ID
    // times 1234.5, so record 1 holds 1234.5 and record 2 holds 2469.
    void SetUp() override
    {
        ds = TemporalDataSet(&window,
                             QStringLiteral("SELECT ID, NOMBRE, ID * 1234.5 AS VALOR FROM WT_PERSO ORDER BY ID"));
        new SField(ds, QStringLiteral("ID"), FieldType::Integer);
        nombre = new SField(ds, QStringLiteral("NOMBRE"), FieldType::String, 30);
        valor = new SField(ds, QStringLiteral("VALOR"), FieldType::Float);
        // The two formats differ only in the thousands mark, which lets a test tell from the text
        // which one the edit is using.
        valor->SetDisplayFormat(QStringLiteral("#,##0.00"));
        valor->SetEditFormat(QStringLiteral("0.00"));
        source = new SDataSource(&window);
        source->SetDataSet(ds);
        auto* layout = new QVBoxLayout(&window);
        edtNombre = new TDBEdit(&window, QStringLiteral("DBENombre"));
        edtNombre->SetDataSource(source);
        edtNombre->SetDataField(QStringLiteral("NOMBRE"));
        edtValor = new TDBEdit(&window, QStringLiteral("DBEValor"));
        edtValor->SetDataSource(source);
        edtValor->SetDataField(QStringLiteral("VALOR"));
        layout->addWidget(edtNombre);
        layout->addWidget(edtValor);
        window.show();
        window.activateWindow();
        // Focus moves only in an active window. Without it the edits would never be left and
        // nothing would be written, so the test stops here.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        ds->Open();
    }

    // Types as a user would. Clearing also goes through keys, so the edit sees it as typing and
    // not as a text set from code; a new record is empty and needs no clearing.
    void TypeInto(TDBEdit* edit, const QString& text, bool clearFirst = true)
    {
        edit->setFocus();
        if (clearFirst) {
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(edit, Qt::Key_Backspace);
        }
        QTest::keyClicks(edit, text);
    }
    // Gives the focus to the other edit, which is what makes the first one write its text. An edit
    // that is neither of the two is left for edtNombre.
    void LeaveEdit(TDBEdit* edit) { (edit == edtNombre ? edtValor : edtNombre)->setFocus(); }

    RecordingMessageService messages;  // first: it must outlive the window
    QWidget window;
    SClientDataSet* ds = nullptr;
    SField* nombre = nullptr;
    SField* valor = nullptr;
    SDataSource* source = nullptr;
    TDBEdit* edtNombre = nullptr;
    TDBEdit* edtValor = nullptr;
};

TEST_F(DBEditTest, TypingInInsertStateAssignsTheFieldWhenFocusLeaves)
{
    ds->Insert();
    TypeInto(edtNombre, QStringLiteral("Nueva Persona"), false);
    EXPECT_TRUE(nombre->IsNull()) << "nothing is written while the user types";
    LeaveEdit(edtNombre);
    EXPECT_EQ(nombre->AsString(), QStringLiteral("Nueva Persona"));
    EXPECT_EQ(ds->State(), DataSetState::Insert);
    EXPECT_TRUE(messages.messages.isEmpty());
}

TEST_F(DBEditTest, TheFirstKeyPutsABrowsingDataSetIntoEditState)
{
    ASSERT_EQ(ds->State(), DataSetState::Browse);
    edtNombre->setFocus();
    // End puts the cursor after the name, so the z typed next is added to it: "Ana Perez" becomes
    // "Ana Perezz".
    QTest::keyClick(edtNombre, Qt::Key_End);
    EXPECT_EQ(ds->State(), DataSetState::Browse) << "moving the cursor changes nothing";
    QTest::keyClicks(edtNombre, QStringLiteral("z"));
    EXPECT_EQ(ds->State(), DataSetState::Edit);
    // Return writes the field although the focus stays where it is.
    QTest::keyClick(edtNombre, Qt::Key_Return);
    EXPECT_EQ(nombre->AsString(), QStringLiteral("Ana Perezz"));
}

TEST_F(DBEditTest, ARefusedValueIsReportedTheTypedTextStaysAndTheFieldKeepsItsValue)
{
    // While it is being validated the field already answers with the new text, so f->AsString() is
    // "Xavier" here. After the throw it must answer "Ana Perez" again.
    nombre->OnValidate = [](SField* f) {
        if (f->AsString().startsWith(QLatin1Char('X'))) throw Error(QStringLiteral("No se admite X."));
    };
    ds->Edit();
    TypeInto(edtNombre, QStringLiteral("Xavier"));
    LeaveEdit(edtNombre);
    EXPECT_EQ(messages.messages, QStringList{QStringLiteral("No se admite X.")});
    EXPECT_EQ(nombre->AsString(), QStringLiteral("Ana Perez"));
    EXPECT_EQ(edtNombre->text(), QStringLiteral("Xavier"));
    // The user is brought back to correct it, the refused text selected, instead of moving on.
    QCoreApplication::processEvents();
    EXPECT_TRUE(edtNombre->hasFocus());
    EXPECT_EQ(edtNombre->selectedText(), QStringLiteral("Xavier"));

    TypeInto(edtNombre, QStringLiteral("Javier"));
    LeaveEdit(edtNombre);
    EXPECT_EQ(nombre->AsString(), QStringLiteral("Javier"));
    // Still the one message from the refusal: the corrected name was accepted without another.
    EXPECT_EQ(messages.messages.size(), 1);
}

// One typed text and the amount it stands for. When ok is false the value is not looked at, since
// the field must keep the one it had.
struct AmountCase {
    const char* name;
    const char* typed;
    double value;
    bool ok;
};
void PrintTo(const AmountCase& c, std::ostream* os) { *os << '"' << c.typed << '"'; }

// One or two digits after a single point make it a decimal point: "1234.5", "1000.50". Points
// between full groups of three are thousands: "1.234.567,89". "1234.567" fits neither reading,
// with three digits after the point but four before it, so it is refused rather than guessed. More
// than two decimals, a second comma, letters and exponents are refused too.
const AmountCase kAmounts[] = {
    {"ThousandsAndCents", "1.234.567,89", 1234567.89, true},
    {"CentsWithoutThousands", "1234567,89", 1234567.89, true},
    {"AKeypadPointBeforeOneDigit", "1234.5", 1234.5, true},
    {"AKeypadPointAfterOneDigit", "1.5", 1.5, true},
    {"AKeypadPointBeforeTwoDigits", "1000.50", 1000.5, true},
    {"DotsThatDoNotGroupByThree", "1.2.3", 0, false},
    {"ThreeDigitsAfterAKeypadPoint", "1234.567", 0, false},
    {"TwoDecimalCommas", "1,2,3", 0, false},
    {"ALetter", "12a", 0, false},
    {"DigitsBeyondTheCents", "0,001", 0, false},
    {"AnExponent", "4.9e-324", 0, false},
    {"OneCent", "0,01", 0.01, true},
};

// Takes the window and the edits from DBEditTest and adds the parameter, so each amount is typed
// into a newly built window.
class TypedAmount : public DBEditTest, public testing::WithParamInterface<AmountCase> {};

// Amounts as a Colombian clerk types them; a text that could be misread is refused, once, with the
// typed text kept in the edit for correction.
TEST_P(TypedAmount, IsReadAsMeantOrRefusedWithTheTextKept)
{
    ds->Edit();
    const AmountCase& c = GetParam();
    messages.messages.clear();
    // A value that none of the cases types, so a refused text that changed the field would be
    // noticed.
    valor->SetAsFloat(7);
    TypeInto(edtValor, QString::fromLatin1(c.typed));
    LeaveEdit(edtValor);
    if (c.ok) {
        EXPECT_TRUE(messages.messages.isEmpty()) << messages.messages.join(u'\n').toStdString();
        EXPECT_DOUBLE_EQ(valor->AsFloat(), c.value);
    } else {
        ASSERT_EQ(messages.messages.size(), 1);
        // The expected message comes from the same function the application has for it, so a
        // change of wording does not break the test.
        EXPECT_EQ(messages.messages.at(0), NotANumberText(QString::fromLatin1(c.typed), valor->DisplayLabel()))
            << "the amount message: the text named, an example given";
        EXPECT_EQ(valor->AsFloat(), 7.0) << "the field keeps its value";
        EXPECT_EQ(edtValor->text(), QString::fromLatin1(c.typed)) << "the typed text stays for correction";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TypedAmount, testing::ValuesIn(kAmounts), CaseParamName<AmountCase>);

// A fixed-width text shows without its padding, so the edit has room for what the user types.
TEST_F(DBEditTest, AFixedWidthTextIsTypedIntoWithoutItsPadding)
{
    SClientDataSet* fijo = TemporalDataSet(&window, QStringLiteral("SELECT ID, NOMBRE FROM WT_PERSO ORDER BY ID"));
    new SField(fijo, QStringLiteral("ID"), FieldType::Integer);
    // A field of type FixedChar fills its value with spaces up to 40. The text below has 12
    // characters, so 28 of the 40 are padding.
    SField* texto = new SField(fijo, QStringLiteral("NOMBRE"), FieldType::FixedChar, 40);
    auto* fuente = new SDataSource(&window);
    fuente->SetDataSet(fijo);
    auto* edit = new TDBEdit(&window, QStringLiteral("DBEFijo"));
    edit->SetDataSource(fuente);
    edit->SetDataField(QStringLiteral("NOMBRE"));
    window.layout()->addWidget(edit);
    edit->show();
    fijo->Open();
    fijo->Edit();
    texto->SetAsString(QStringLiteral(" DESCRIPCION"));
    ASSERT_EQ(texto->AsString().size(), 40);
    // Only the padding at the end is dropped; the space in front belongs to the text and stays.
    EXPECT_EQ(edit->text(), QStringLiteral(" DESCRIPCION"));
    edit->setFocus();
    // The cursor must land right after the last letter. With the padding shown it would stand
    // after 40 characters, and the words typed next would follow the spaces.
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClicks(edit, QStringLiteral(" DE PRUEBA"));
    EXPECT_EQ(edit->text(), QStringLiteral(" DESCRIPCION DE PRUEBA")) << "every key reaches the edit";
    // Sends the focus to edtValor, which leaves the new edit just as well.
    LeaveEdit(edtNombre);
    EXPECT_EQ(texto->DisplayText(), QStringLiteral(" DESCRIPCION DE PRUEBA"));
    EXPECT_EQ(texto->AsString().size(), 40);
    fijo->Cancel();
}

TEST_F(DBEditTest, APostWritesPendingTypedTextAndARefusalStopsThePost)
{
    nombre->OnValidate = [](SField*) { throw Error(QStringLiteral("Nombre rechazado.")); };
    ds->Edit();
    TypeInto(edtNombre, QStringLiteral("Otro"));
    // The text was never written by leaving the edit, so the post has to write it first. The
    // refusal comes out of Post() as an exception for the caller, and the record stays in edit
    // with the typed text in place.
    EXPECT_THROW(ds->Post(), Error);
    EXPECT_EQ(ds->State(), DataSetState::Edit);
    EXPECT_EQ(edtNombre->text(), QStringLiteral("Otro"));
}

TEST_F(DBEditTest, ShowsDisplayTextAndTheEditTextWhileEditingWithFocus)
{
    // FormatSettings() hands out the shared settings themselves, so a copy is kept and put back at
    // the end; otherwise the separators would change for later tests.
    FormatSettingsData saved = FormatSettings();
    FormatSettings().DecimalSeparator = QLatin1Char(',');
    FormatSettings().ThousandSeparator = QLatin1Char('.');
    // Reloading and moving to record 2 make the edit build its text with the separators just set.
    ds->Refresh();
    ds->SetRecNo(2);
    EXPECT_EQ(edtValor->text(), QStringLiteral("2.469,00"));
    ds->Edit();
    edtValor->setFocus();
    // The plain edit format appears only with the record in edit and the focus here; when the
    // focus leaves, the thousands mark comes back.
    EXPECT_EQ(edtValor->text(), QStringLiteral("2469,00"));
    LeaveEdit(edtValor);
    EXPECT_EQ(edtValor->text(), QStringLiteral("2.469,00"));
    FormatSettings() = saved;
}

TEST_F(DBEditTest, UpperCaseTurnsTypedTextToUpperCase)
{
    edtNombre->SetCharCase(TDBEdit::CharCase::Upper);
    ds->Insert();
    TypeInto(edtNombre, QStringLiteral("pe"), false);
    // The ñ is sent as the text of an unknown key, so the change to upper case must work from the
    // text and reach beyond the plain letters.
    QTest::sendKeyEvent(QTest::Click, edtNombre, Qt::Key_unknown, QStringLiteral("ñ"), Qt::NoModifier);
    QTest::keyClicks(edtNombre, QStringLiteral("a"));
    LeaveEdit(edtNombre);
    EXPECT_EQ(nombre->AsString(), QStringLiteral("PEÑA"));
}

TEST_F(DBEditTest, AReadOnlyEditNeverStartsEditing)
{
    edtNombre->SetReadOnly(true);
    edtNombre->setFocus();
    QTest::keyClicks(edtNombre, QStringLiteral("abc"));
    // The keys must change neither the state nor the text: a record put into edit by a field that
    // cannot be written would wait for a post for nothing.
    EXPECT_EQ(ds->State(), DataSetState::Browse);
    EXPECT_EQ(edtNombre->text(), QStringLiteral("Ana Perez"));
}

TEST_F(DBEditTest, ColorSetsTheBackground)
{
    edtNombre->SetColor(QColor(233, 233, 233));
    // Base is the palette role Qt paints behind the text of an edit.
    EXPECT_EQ(edtNombre->palette().color(QPalette::Base), QColor(233, 233, 233));
}

}  // namespace
