// The module's exports, loaded from CNmAntce.zmod with QLibrary the way a host does, on a demo
// database. The suite's globals live in zentracore, which this test shares with the module.
#include "Application.h"
#include "CNmAntce.h"
#include "ComString.h"
#include "Globals.h"
#include "MessageService.h"
#include "TZInfoAyuda.h"
#include "TZPField.h"
#include "TestDatabase.h"
#include "TfrmFormaMaestro.h"
#include "Error.h"
#include <QDate>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QLabel>
#include <QApplication>
#include <QLibrary>
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include "TestHelpers.h"
#include <gtest/gtest.h>

using namespace zentra;

namespace {

// The module's functions as resolved from the library. The types come from the declarations in
// CNmAntce.h through decltype, so a changed signature there changes the calls here as well;
// resolve itself returns untyped pointers and would not notice.
struct Exports {
    decltype(&ZVeLoadDll) load;
    decltype(&ZVeLoadDllW) loadW;
    decltype(&ZVeUnLoadDll) unload;
    decltype(&getServerGuidNet) guidNet;
    decltype(&getServerNameNet) nameNet;
    decltype(&getServerPublicT) publicT;
    decltype(&getServerGuidNetW) guidNetW;
    decltype(&getServerNameNetW) nameNetW;
    decltype(&getServerPublicTW) publicTW;
    decltype(&CambiarAltura) altura;
    decltype(&CambiarTamano) tamano;
    decltype(&CambiarTamanoW) tamanoW;
};

// Lends the string's own zero-terminated buffer without copying it. The pointer holds only while
// the string lives unchanged; a temporary lasts until the end of the full expression, which covers
// the call it is passed to.
const char16_t* U(const QString& text) { return reinterpret_cast<const char16_t*>(text.utf16()); }

// The database, the user and the library are shared by the tests of a suite, while the globals are
// reset before each test and the module is unloaded after it. A test that stores rows must
// therefore compare with a count taken beforehand and not with a fixed number.
class ModuleExports : public testing::Test {
protected:
    // GoogleTest calls this once for each suite, and so again for each parameterised fixture
    // derived from this class. Each of them gets a new demo database, after the previous suite has
    // deleted its own.
    static void SetUpTestSuite()
    {
        s_db = new test::TestDatabase(test::Backend::Sqlite);
        s_user = new test::TestUser(s_db->InstallDemo());
        s_library = new QLibrary(QString::fromUtf8(CNMANTCE_PATH));
        ASSERT_TRUE(s_library->load()) << s_library->errorString().toStdString();
        // Uses EXPECT because an ASSERT cannot leave a function that returns a value. As a gain,
        // one run names every export that is missing and not just the first.
        auto get = [](const char* name) {
            QFunctionPointer f = s_library->resolve(name);
            EXPECT_NE(f, nullptr) << name;
            return f;
        };
        // The initialisers follow the order of the fields in Exports. The three ComString getters
        // share one type, and so do the three W getters, so two of them swapped here would still
        // compile and only the getter tests would notice.
        s_x = {reinterpret_cast<decltype(Exports::load)>(get("ZVeLoadDll")),
               reinterpret_cast<decltype(Exports::loadW)>(get("ZVeLoadDllW")),
               reinterpret_cast<decltype(Exports::unload)>(get("ZVeUnLoadDll")),
               reinterpret_cast<decltype(Exports::guidNet)>(get("getServerGuidNet")),
               reinterpret_cast<decltype(Exports::nameNet)>(get("getServerNameNet")),
               reinterpret_cast<decltype(Exports::publicT)>(get("getServerPublicT")),
               reinterpret_cast<decltype(Exports::guidNetW)>(get("getServerGuidNetW")),
               reinterpret_cast<decltype(Exports::nameNetW)>(get("getServerNameNetW")),
               reinterpret_cast<decltype(Exports::publicTW)>(get("getServerPublicTW")),
               reinterpret_cast<decltype(Exports::altura)>(get("CambiarAltura")),
               reinterpret_cast<decltype(Exports::tamano)>(get("CambiarTamano")),
               reinterpret_cast<decltype(Exports::tamanoW)>(get("CambiarTamanoW"))};
    }
    static void TearDownTestSuite()
    {
        delete s_user;
        delete s_db;  // the library stays loaded: its metaobjects may still be referenced
    }

    void SetUp() override
    {
        // The module and the test use the same globals, so whatever an earlier test or load left
        // in them would be seen by the next load. The lines below then set up the session as a
        // host does after the sign-in, for company 1.
        ResetSessionGlobals();
        gStCodiUsua = s_user->code;
        gStPassUsua = s_user->password;
        gStCodiEmpr = QStringLiteral("1");
        gStTipoUsuario = s_user->type;
        Application().SetTag(1);
    }
    // Runs also after tests that have unloaded the module themselves: a further unload finds
    // nothing to free. It also clears what a failed load left behind.
    void TearDown() override { s_x.unload(); }

    // A load with the test's session; argument 1 and the texts 8 and 9 as given.
    std::uint32_t Load(const QString& parametros = QString(),
                       const QString& version = QStringLiteral("3.1.0;2026-05-04"), int primero = 0)
    {
        // Named variables and not temporaries, so that the buffers U lends stay alive through the
        // call. The server text stays empty because a SQLite file needs no server.
        const QString protocolo = QStringLiteral("SQLITE"), empresa = QStringLiteral("1"), servidor;
        return s_x.loadW(primero, U(protocolo), U(s_db->SqliteFile()), U(servidor), U(s_user->code),
                         U(s_user->password), U(empresa), U(parametros), U(version));
    }

    // Looks the object up by name among the application's components. The module registers its
    // objects there, so the test sees them without a call into the module, and gets null once they
    // are gone.
    static QObject* Owned(const char* name) { return Application().FindComponent(QString::fromLatin1(name)); }

    // New for each test, so the counts of messages and questions begin at zero. It takes the place
    // of dialogs, whose answers a test sets in advance.
    RecordingMessageService messages;
    static inline test::TestDatabase* s_db = nullptr;
    static inline test::TestUser* s_user = nullptr;
    static inline QLibrary* s_library = nullptr;
    static inline Exports s_x{};
};

TEST_F(ModuleExports, LoadStoresTheSessionAndCreatesTheThreeObjects)
{
    // The part between double quotes goes whole and without its quotes to gStParHpv, and the words
    // around it go to the list. Here that gives "and cod_empl > 10" on one side, and "alpha" and
    // "beta" on the other.
    const std::uint32_t handle = Load(QStringLiteral("alpha \"and cod_empl > 10\" beta"));
    ASSERT_NE(handle, 0u) << messages.messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(messages.messages.isEmpty()) << messages.messages.join(QLatin1Char('\n')).toStdString();

    EXPECT_EQ(gStProtocolo, QStringLiteral("SQLITE"));
    EXPECT_EQ(gStAliasCnx, s_db->SqliteFile());
    EXPECT_EQ(gStParSrv, QString());
    EXPECT_EQ(gStParUsu, s_user->code);
    EXPECT_EQ(gStParPas, s_user->password);
    EXPECT_EQ(gStParEmp, QStringLiteral("1"));
    EXPECT_EQ(gStParHpv, QStringLiteral("and cod_empl > 10"));
    EXPECT_EQ(gSlParams, (QStringList{QStringLiteral("alpha"), QStringLiteral("beta")}));
    EXPECT_EQ(gStServerGUID, QStringLiteral("{E39597C9-D95B-4B92-ACA5-1A4128A05443}"));
    EXPECT_EQ(gStServerName, QStringLiteral("ZNmAntce.ZNmAntceDmr"));
    EXPECT_EQ(gStServerGUIDNet, QStringLiteral("{B4A6580A-EE6B-4348-9861-540BCD36EEBB}"));
    EXPECT_EQ(gStServerNameNet, QStringLiteral("ZNmAntceBD.ZNmAntce"));
    EXPECT_EQ(gStPublicKeyToken, QStringLiteral("5c20e7b93f6a0d48"));
    EXPECT_EQ(gStVersionCliente, QStringLiteral("3.1.0"));
    EXPECT_EQ(gStFechaCliente, QStringLiteral("2026-05-04"));
    EXPECT_EQ(gStNombProg, QStringLiteral("ZNmAntce"));

    QObject* form = Owned("frmNmAntCe");
    ASSERT_NE(Owned("dtmNmAntce"), nullptr);
    ASSERT_NE(form, nullptr);
    ASSERT_NE(Owned("Captura"), nullptr);
    // The returned number is the form's window identifier. QWidget::find can turn it back into the
    // widget only because module and test run in the same process with the same Qt.
    EXPECT_EQ(QWidget::find(WId(handle)), form);
    EXPECT_EQ(qobject_cast<QWidget*>(form)->windowTitle(),
              QStringLiteral("GESTION Y ADMON. DE REC. HUMANOS - Nómina - Anticipos sobre Cesantias"));
    auto* button = form->findChild<QPushButton*>(QStringLiteral("FDestino"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("&Liquidar Novedades"));
}

TEST_F(ModuleExports, UnloadFreesAndAReloadCreatesNewObjects)
{
    // Counts are compared with this one and not with fixed numbers, because the application may
    // own components that are not the module's.
    const int before = Application().ComponentCount();
    const std::uint32_t first = Load();
    ASSERT_NE(first, 0u);
    // A QPointer becomes null when its object is destroyed, so the checks below prove that the
    // objects are gone and not merely taken off the application's list.
    const QPointer<QObject> data = Owned("dtmNmAntce"), form = Owned("frmNmAntCe"), dialog = Owned("Captura");
    EXPECT_EQ(Application().ComponentCount(), before + 3);
    EXPECT_TRUE(TZPField::HasLookupDialog()) << "the lookup dialog serves the lookup buttons";

    s_x.unload();
    EXPECT_TRUE(data.isNull());
    EXPECT_TRUE(form.isNull());
    EXPECT_TRUE(dialog.isNull());
    EXPECT_FALSE(TZPField::HasLookupDialog()) << "no function of the unloaded module is left behind";
    EXPECT_EQ(Owned("frmNmAntCe"), nullptr);
    EXPECT_EQ(Application().ComponentCount(), before);
    s_x.unload();  // a second unload has nothing to free
    EXPECT_EQ(Application().ComponentCount(), before);

    // The first argument is -7 here and 0 in the other loads, and the load has to succeed just the
    // same.
    const std::uint32_t second = Load(QString(), QStringLiteral("3.1.0;2026-05-04"), -7);
    ASSERT_NE(second, 0u);
    QObject* newForm = Owned("frmNmAntCe");
    ASSERT_NE(newForm, nullptr);
    // Compared by widget and not with the first handle, since the system may hand out a freed
    // window identifier again.
    EXPECT_EQ(QWidget::find(WId(second)), newForm);
    EXPECT_EQ(Application().ComponentCount(), before + 3);
    EXPECT_TRUE(messages.messages.isEmpty()) << messages.messages.join(QLatin1Char('\n')).toStdString();
}

TEST_F(ModuleExports, ASecondLoadWithoutUnloadChangesNothing)
{
    const std::uint32_t first = Load();
    ASSERT_NE(first, 0u);
    QObject* form = Owned("frmNmAntCe");
    const int count = Application().ComponentCount();

    // The texts differ from the first load's on purpose: had the second load taken them, the
    // version below would read "9" and no longer "3.1.0".
    EXPECT_EQ(Load(QStringLiteral("otro"), QStringLiteral("9;9")), first);
    EXPECT_EQ(Owned("frmNmAntCe"), form);
    EXPECT_EQ(Application().ComponentCount(), count);
    EXPECT_EQ(gStVersionCliente, QStringLiteral("3.1.0"));
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_TRUE(messages.messages[0].contains(QStringLiteral("ya está cargado")));
}

// The raw text is stored as it came, blanks and tab included, while the parsed list has no value
// at all. Code that reads gSlParams has to tell an absent list from an empty one.
TEST_F(ModuleExports, ABlankHostParameterTextIsKeptAndLeavesTheListAbsent)
{
    ASSERT_NE(Load(QStringLiteral(" \t ")), 0u);
    EXPECT_EQ(gStParHpv, QStringLiteral(" \t "));
    EXPECT_FALSE(gSlParams.has_value());
}

struct CasoVersion {
    const char* nombre;
    const char16_t* argumento;
    const char16_t* version;
    const char16_t* fecha;
};
// Prints the argument and not the case's name, so a failure shows the very text that was split.
void PrintTo(const CasoVersion& c, std::ostream* os) { *os << QString::fromUtf16(c.argumento).toStdString(); }

// Only the first semicolon separates: "3.1.0;2026;extra" gives the version "3.1.0" and the date
// "2026;extra". A text without a semicolon is all version and leaves the date empty.
const CasoVersion kVersiones[] = {
    {"NoVersion", u";2026-05-04", u"", u"2026-05-04"},
    {"NoDate", u"3.1.0", u"3.1.0", u""},
    {"ADateWithASemicolon", u"3.1.0;2026;extra", u"3.1.0", u"2026;extra"},
    {"AnEmptyDate", u"3.1.0;", u"3.1.0", u""},
    {"Nothing", u"", u"", u""},
};

// WithParamInterface adds the parameter to the existing fixture. TestWithParam would bring in a
// second testing::Test base, and the class would be ambiguous.
class VersionAndDate : public ModuleExports, public testing::WithParamInterface<CasoVersion> {};

TEST_P(VersionAndDate, SplitAtTheFirstSemicolon)
{
    const CasoVersion& caso = GetParam();
    ASSERT_NE(Load(QString(), QString::fromUtf16(caso.argumento)), 0u);
    EXPECT_EQ(gStVersionCliente, QString::fromUtf16(caso.version));
    EXPECT_EQ(gStFechaCliente, QString::fromUtf16(caso.fecha));
}

INSTANTIATE_TEST_SUITE_P(Cases, VersionAndDate, testing::ValuesIn(kVersiones), test::CaseParamName<CasoVersion>);

// The strings belong to the test from beginning to end: the load has to copy what it keeps, and
// the test frees all eight afterwards.
TEST_F(ModuleExports, TheComStringLoadCopiesTheCallersTexts)
{
    const QStringList textos{QStringLiteral("SQLITE"), s_db->SqliteFile(), QString(), s_user->code,
                             s_user->password, QStringLiteral("1"), QStringLiteral("x"), QStringLiteral("1;2")};
    QList<ComString> args;
    for (const QString& t : textos) args << ComStringFromQString(t);
    // Counted after the arguments were made, so an equal count after the load means that it kept
    // none of its own and released none of the caller's.
    const long live = ComStringsLive();

    const std::uint32_t handle = s_x.load(0, args[0], args[1], args[2], args[3], args[4], args[5], args[6], args[7]);
    EXPECT_NE(handle, 0u);
    EXPECT_EQ(ComStringsLive(), live);
    // The caller's string is still readable with the same text, and the global holds that text as
    // well, so the one was copied from the other.
    EXPECT_EQ(ComStringToQString(args[1]), s_db->SqliteFile());
    EXPECT_EQ(gStAliasCnx, s_db->SqliteFile());
    EXPECT_EQ(gSlParams, QStringList{QStringLiteral("x")});
    for (ComString s : args) ComStringFree(s);
}

// The path with ".falta" added names no database, so the load fails partway, after its data object
// was created. A host has to call the unload after a result of 0 as well, or that object stays
// among the application's components.
TEST_F(ModuleExports, AFailedLoadReturnsZeroAndTheUnloadFreesWhatItLeft)
{
    const int before = Application().ComponentCount();
    const QString protocolo = QStringLiteral("SQLITE"), nada, archivo = s_db->SqliteFile() + QStringLiteral(".falta");
    const std::uint32_t handle = s_x.loadW(0, U(protocolo), U(archivo), U(nada), U(s_user->code),
                                           U(s_user->password), U(QStringLiteral("1")), U(nada), U(nada));
    EXPECT_EQ(handle, 0u);
    EXPECT_FALSE(messages.messages.isEmpty());
    EXPECT_NE(Owned("dtmNmAntce"), nullptr);  // created before the failure, kept until the unload
    s_x.unload();
    EXPECT_EQ(Application().ComponentCount(), before);
}

// The getter is held as a pointer to a member of Exports and not as a function pointer, because
// the table is built before SetUpTestSuite has resolved the functions. The test reads the real
// pointer from s_x when it runs.
struct CasoGetterW {
    const char* nombre;
    decltype(Exports::guidNetW) Exports::*getter;
    const char16_t* esperado;
};
void PrintTo(const CasoGetterW& c, std::ostream* os) { *os << c.nombre; }

const CasoGetterW kGettersW[] = {
    {"getServerGuidNetW", &Exports::guidNetW, u"{B4A6580A-EE6B-4348-9861-540BCD36EEBB}"},
    {"getServerNameNetW", &Exports::nameNetW, u"ZNmAntceBD.ZNmAntce"},
    {"getServerPublicTW", &Exports::publicTW, u"5c20e7b93f6a0d48"},
};

class WGetter : public ModuleExports, public testing::WithParamInterface<CasoGetterW> {};

// The text is one constant that belongs to the module: two calls hand out the same address, and it
// comes back both as the result and through the argument. Callers must not free it.
TEST_P(WGetter, HandsOutOneConstantText)
{
    const auto getter = s_x.*GetParam().getter;
    const char16_t* primero = nullptr;
    const char16_t* segundo = nullptr;
    const char16_t* devuelto = getter(&primero);
    getter(&segundo);
    EXPECT_EQ(devuelto, primero);
    // Compares addresses, which is what shows that no copy is made for each call. The contents are
    // compared separately on the next line, through QString.
    EXPECT_EQ(primero, segundo);
    EXPECT_EQ(QString::fromUtf16(primero), QString::fromUtf16(GetParam().esperado));
    // The out argument may be null; the address then comes only as the return value.
    EXPECT_EQ(getter(nullptr), primero);
}

INSTANTIATE_TEST_SUITE_P(Cases, WGetter, testing::ValuesIn(kGettersW), test::CaseParamName<CasoGetterW>);

// The counterpart of CasoGetterW for the getters that hand the text out as a ComString, which the
// caller owns.
struct CasoGetter {
    const char* nombre;
    decltype(Exports::guidNet) Exports::*getter;
    const char16_t* esperado;
};
void PrintTo(const CasoGetter& c, std::ostream* os) { *os << c.nombre; }

const CasoGetter kGetters[] = {
    {"getServerGuidNet", &Exports::guidNet, u"{B4A6580A-EE6B-4348-9861-540BCD36EEBB}"},
    {"getServerNameNet", &Exports::nameNet, u"ZNmAntceBD.ZNmAntce"},
    {"getServerPublicT", &Exports::publicT, u"5c20e7b93f6a0d48"},
};

class ComStringGetter : public ModuleExports, public testing::WithParamInterface<CasoGetter> {};

// Follows the count of living strings: one more after the first call, still one more after the
// second, which frees the old string and makes a new one, and the starting count once the test has
// freed the last.
TEST_P(ComStringGetter, ReleasesTheOldStringAndAllocatesANewOne)
{
    const auto getter = s_x.*GetParam().getter;
    const long live = ComStringsLive();
    // Has to start as null: the getter releases the string it finds in the variable, so a variable
    // left unset would make it free an arbitrary address.
    ComString variable = nullptr;
    getter(&variable);
    EXPECT_EQ(ComStringsLive(), live + 1);
    EXPECT_EQ(ComStringToQString(variable), QString::fromUtf16(GetParam().esperado));
    getter(&variable);  // the first one is released
    EXPECT_EQ(ComStringsLive(), live + 1);
    ComStringFree(variable);
    EXPECT_EQ(ComStringsLive(), live);
}

INSTANTIATE_TEST_SUITE_P(Cases, ComStringGetter, testing::ValuesIn(kGetters), test::CaseParamName<CasoGetter>);

// Goes through the three resize exports in turn, each from the size the previous one left: 700 by
// 400, then only the height to 350, then both from text. The order matters, since the second step
// expects the width of the first.
TEST_F(ModuleExports, ResizeExports)
{
    s_x.tamano(500, 300);  // outside a load: nothing to resize, nothing said
    s_x.tamanoW(u"500", u"300");
    EXPECT_TRUE(messages.messages.isEmpty());

    ASSERT_NE(Load(), 0u);
    auto* form = qobject_cast<QWidget*>(Owned("frmNmAntCe"));
    s_x.tamano(700, 400);
    EXPECT_EQ(form->size(), QSize(700, 400));
    s_x.altura(350);
    EXPECT_EQ(form->size(), QSize(700, 350));
    // The blanks around 480 are accepted; only the number counts.
    s_x.tamanoW(u"640", u" 480 ");
    EXPECT_EQ(form->size(), QSize(640, 480));
    EXPECT_TRUE(messages.messages.isEmpty());
}

struct CasoTamano {
    const char* nombre;
    const char16_t* primero;
    const char16_t* segundo;
};
void PrintTo(const CasoTamano& c, std::ostream* os)
{
    *os << QString::fromUtf16(c.primero).toStdString() << " / " << QString::fromUtf16(c.segundo).toStdString();
}

// In each row one value is no integer and the other is a valid 640 or 480, so the refusal can be
// traced to a single value. 99999999999 has only digits but lies beyond 2147483647, the largest
// 32-bit integer.
const CasoTamano kTamanosMalos[] = {
    {"LettersInTheWidth", u"12x", u"480"},
    {"NoHeight", u"640", u""},
    {"AFractionForTheWidth", u"6.5", u"480"},
    {"AHeightBeyondAnInteger", u"640", u"99999999999"},
};

class TextSize : public ModuleExports, public testing::WithParamInterface<CasoTamano> {};

// A size given as text that is no integer is refused with a message and leaves the window as it was.
TEST_P(TextSize, ThatIsNoIntegerIsRefusedAndTheSizeStays)
{
    ASSERT_NE(Load(), 0u);
    auto* form = qobject_cast<QWidget*>(Owned("frmNmAntCe"));
    // Gives the form a known size first, so that the check after the refused call has something to
    // compare with.
    s_x.tamanoW(u"640", u"480");
    ASSERT_EQ(form->size(), QSize(640, 480));
    // Cleared so that the count of one below belongs to the refused call alone.
    messages.messages.clear();
    s_x.tamanoW(GetParam().primero, GetParam().segundo);
    EXPECT_EQ(form->size(), QSize(640, 480));
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_TRUE(messages.messages[0].contains(QStringLiteral("no es un valor entero válido")));
}

INSTANTIATE_TEST_SUITE_P(Cases, TextSize, testing::ValuesIn(kTamanosMalos), test::CaseParamName<CasoTamano>);

// The form as the module created it: the company change of its creation fetched the label's
// help keys, and the header of an advance is open only while one is being inserted.
TEST_F(ModuleExports, TheLoadedFormLocksTheHeaderOutsideInsertion)
{
    ASSERT_NE(Load(), 0u);
    auto* form = qobject_cast<TfrmFormaMaestro*>(Owned("frmNmAntCe"));
    ASSERT_NE(form, nullptr);
    auto* label = form->findChild<QLabel*>(QStringLiteral("LblCOD_EMPL"));
    ASSERT_NE(label, nullptr);
    // The demo's help keys of "ZBiEmple", split as comma text, and the field's information key.
    EXPECT_EQ(TZInfoAyuda::Llaves(label),
              (QStringList{QStringLiteral("COD_EMPL"), QStringLiteral("NOM_EMPL"), QStringLiteral("APE_EMPL")}));
    EXPECT_EQ(TZInfoAyuda::Informacion(label),
              (QList<QPair<QString, QString>>{{QStringLiteral("COD_EMPL"), QStringLiteral("COD_EMPL")}}));

    // The controls of an advance's header. They are enabled only while a record is being inserted,
    // and the FDestino button is enabled exactly when they are not.
    const QStringList cabeza{QStringLiteral("DbEdtCOD_EMPL"), QStringLiteral("DBENroCont"),
                             QStringLiteral("DBEdtFEC_LIQU"), QStringLiteral("ZPFBiEmple")};
    auto* boton = form->findChild<QPushButton*>(QStringLiteral("FDestino"));
    // An ASSERT inside the lambda leaves only the lambda, so the test goes on to its next step
    // after a missing control.
    const auto abierta = [&](bool esperado) {
        for (const QString& nombre : cabeza) {
            QWidget* w = form->findChild<QWidget*>(nombre);
            ASSERT_NE(w, nullptr) << nombre.toStdString();
            EXPECT_EQ(w->isEnabled(), esperado) << nombre.toStdString();
        }
        EXPECT_EQ(boton->isEnabled(), !esperado);
    };
    abierta(false);
    form->dtsFrm->DataSet()->Insert();
    abierta(true);
    // Cancel returns the form to its locked state and discards the new record, so the database
    // shared by the suite stays unchanged.
    form->dtsFrm->DataSet()->Cancel();
    abierta(false);
    EXPECT_TRUE(messages.messages.isEmpty()) << messages.messages.join(QLatin1Char('\n')).toStdString();
}

// The module works only for the user the server verified with the load's user and password, and
// only in that user's companies.
TEST_F(ModuleExports, OnlyTheVerifiedUserAndTheirCompaniesAreOpened)
{
    // The session names one user and the load's arguments another. The load is refused, and the
    // message names the user that was verified, not the one the session claimed.
    gStCodiUsua = QStringLiteral("OTRO");
    EXPECT_EQ(Load(), 0u);
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_TRUE(messages.messages.at(0).contains(QStringLiteral("verificó al usuario ") + s_user->code))
        << messages.messages.at(0).toStdString();
    s_x.unload();

    messages.messages.clear();
    gStCodiUsua.clear();
    ASSERT_NE(Load(), 0u) << messages.messages.join(u'\n').toStdString();
    EXPECT_EQ(gStCodiUsua, s_user->code) << "an empty session user is the verified one";
    s_x.unload();

    // No row in GN_UEMPR: nothing of any company, whatever the application's tag says.
    static const test::TestUser sinEmpresas = s_db->MakeUser(QStringLiteral("US"), {});
    messages.messages.clear();
    // The session user has to match the load's user here. Otherwise the load would be refused as
    // above, before the companies came into play.
    gStCodiUsua = sinEmpresas.code;
    // The tag and the company argument both ask for company 2, so it is the user's missing
    // assignment that keeps the company closed.
    Application().SetTag(2);
    const QString protocolo = QStringLiteral("SQLITE"), nada;
    // The load itself succeeds: the window exists and a message explains the situation, but the
    // list stays closed and the company table is empty.
    ASSERT_NE(s_x.loadW(0, U(protocolo), U(s_db->SqliteFile()), U(nada), U(sinEmpresas.code), U(sinEmpresas.password),
                        U(QStringLiteral("2")), U(nada), U(QStringLiteral("1;1"))),
              0u);
    auto* form = qobject_cast<TfrmFormaMaestro*>(Owned("frmNmAntCe"));
    ASSERT_NE(form, nullptr);
    SClientDataSet* list = form->dtsFrm->DataSet();
    EXPECT_FALSE(list->Active()) << "no list is opened";
    EXPECT_EQ(form->CdsGnEmpre->RowCount(), 0);
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_TRUE(messages.messages.at(0).contains(QStringLiteral("no tiene empresas asignadas")))
        << messages.messages.at(0).toStdString();
    EXPECT_THROW(list->Insert(), Error) << "nothing can be saved either";
    // Changing the company later does not get round the rule either: the call returns false for a
    // company that is not the user's.
    EXPECT_FALSE(form->CambiarEmpresa(2));
}

// The report exported without a window waits for the window's unload: while it is loaded the
// session is the window's; afterwards the same call writes the report.
TEST_F(ModuleExports, TheReportExportWithoutAWindowWaitsForTheUnload)
{
    const auto exportar =
        reinterpret_cast<decltype(&ZVeExportarReportePdfW)>(s_library->resolve("ZVeExportarReportePdfW"));
    ASSERT_NE(exportar, nullptr);
    ASSERT_NE(Load(), 0u) << messages.messages.join(u'\n').toStdString();
    QTemporaryDir carpeta;
    const QString pdf = carpeta.filePath(QStringLiteral("anticipos.pdf"));
    const QString protocolo = QStringLiteral("SQLITE"), empresa = QStringLiteral("1"), nada,
                  version = QStringLiteral("9;9");
    // Makes the same call before and after the unload, so the window's presence is the only
    // difference between the two results. It returns 1 when refused and 0 when the report was
    // written.
    const auto llamar = [&](char16_t** mensaje) {
        return exportar(U(protocolo), U(s_db->SqliteFile()), U(nada), U(s_user->code), U(s_user->password), U(empresa),
                        U(nada), U(version), U(pdf), mensaje);
    };
    // Starts as null because the export releases the string it finds here before it sets a new
    // one. After the refusal it holds a message, which is handed in again on purpose by the second
    // call.
    char16_t* mensaje = nullptr;
    EXPECT_EQ(llamar(&mensaje), 1);
    EXPECT_EQ(ComStringToQString(mensaje),
              QStringLiteral("El módulo de anticipos sobre cesantías está cargado; descárguelo antes de exportar el "
                             "reporte sin ventana."));
    // The refused call carried the version "9;9", so an export that stored its session before
    // checking for the window would show here.
    EXPECT_EQ(gStVersionCliente, QStringLiteral("3.1.0")) << "the window's session stays as it was";
    EXPECT_FALSE(QFileInfo::exists(pdf));
    ASSERT_NE(Owned("frmNmAntCe"), nullptr) << "the window stays";

    s_x.unload();
    EXPECT_EQ(llamar(&mensaje), 0) << ComStringToQString(mensaje).toStdString();
    EXPECT_EQ(mensaje, nullptr) << "the refusal's message was released";
    EXPECT_TRUE(QFileInfo::exists(pdf));
    EXPECT_EQ(Owned("dtmNmAntce"), nullptr) << "the export loads nothing that stays";
    EXPECT_TRUE(messages.messages.isEmpty()) << messages.messages.join(u'\n').toStdString();
}

// An unload with an advance not saved asks first; Cancelar keeps the module loaded with every value.
TEST_F(ModuleExports, TheUnloadAsksAboutAnAdvanceNotSavedYet)
{
    const int ano = QDate::currentDate().year();
    auto admin = s_db->Admin();
    // Makes sure the employee has a NM_CESEN row for last year. It is inserted only when the count
    // is zero, so a row already in the database is not doubled.
    if (admin
            ->Query(QStringLiteral(
                        "SELECT COUNT(*) FROM NM_CESEN WHERE COD_EMPR = 1 AND COD_EMPL = 79876543 AND ANO_LIQU = %1")
                        .arg(ano - 1))
            .rows.value(0)
            .value(0)
            .toInt()
        == 0)
        admin->Execute(
            QStringLiteral(
                "INSERT INTO NM_CESEN (COD_EMPR, COD_EMPL, NRO_CONT, ANO_LIQU, TIP_CESA, CES_CONS, CES_CAUS) "
                "VALUES (1, 79876543, '2018-003', %1, 'A', 2000000, 0)")
                .arg(ano - 1));
    // Counts the matching rows in the database and not in the form's dataset, so a record that is
    // only being edited does not count. The odd value 123456 marks the test's own advance.
    const auto guardados = [&] {
        return admin
            ->Query(QStringLiteral(
                "SELECT COUNT(*) FROM NM_ANTCE WHERE COD_EMPR = 1 AND COD_EMPL = 79876543 AND VAL_ANTI = 123456"))
            .rows.value(0)
            .value(0)
            .toInt();
    };
    const int antes = guardados();
    ASSERT_NE(Load(), 0u);
    auto* form = qobject_cast<TfrmFormaMaestro*>(Owned("frmNmAntCe"));
    SClientDataSet* list = form->dtsFrm->DataSet();
    list->Insert();
    // The two values are set without a Post, so the dataset stays in insert state. That is the
    // unsaved change the unload has to ask about.
    list->FieldByName(QStringLiteral("COD_EMPL"))->SetAsFloat(79876543);
    list->FieldByName(QStringLiteral("VAL_ANTI"))->SetAsFloat(123456);

    // The answer is set before the unload, because the question is asked and answered within that
    // call.
    messages.answers = {Answer::Cancel};
    s_x.unload();
    ASSERT_EQ(messages.questions.size(), 1);
    EXPECT_TRUE(messages.questions.at(0).contains(QStringLiteral("cambios sin grabar")));
    ASSERT_EQ(Owned("frmNmAntCe"), form) << "still loaded";
    // Cancelling has to leave more than the window: the dataset is still inserting, the typed
    // value is still there and nothing was stored, so the clerk can go on where they were.
    EXPECT_EQ(list->State(), DataSetState::Insert);
    EXPECT_EQ(list->FieldByName(QStringLiteral("VAL_ANTI"))->AsFloat(), 123456);
    EXPECT_EQ(guardados(), antes);

    // With Save the same unload first stores the advance and then frees the module. The count
    // rises by exactly one, and the two objects looked up are gone.
    messages.answers = {Answer::Save};
    s_x.unload();
    EXPECT_EQ(Owned("frmNmAntCe"), nullptr);
    EXPECT_EQ(Owned("dtmNmAntce"), nullptr);
    EXPECT_EQ(guardados(), antes + 1);
    EXPECT_TRUE(messages.messages.isEmpty()) << messages.messages.join(u'\n').toStdString();
}

}  // namespace
