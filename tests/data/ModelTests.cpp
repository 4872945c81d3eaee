// The record model as the clerk and the database meet it: texts held to their columns' widths,
// amounts shown and edited in their formats, only stored fields sent to the server, and what each
// statement brings back.
#include "Application.h"
#include "DtmGnLibre.h"
#include "NmAntceFixture.h"
#include <gtest/gtest.h>
#include <algorithm>

using namespace zentra;
using zentra::test::AllBackends;
using zentra::test::BackendCaseName;
using zentra::test::CaseParamName;
using zt::AnoActual;
using zt::Refusal;
using zt::U;

namespace {

SClientDataSet* Conjunto(TdtmNmAntce& dtm, bool linea) { return linea ? dtm.QryNmDAntc : dtm.QryNmAntce; }

// The names of the columns a table has in the database, as the server reports them.
QStringList ColumnasDe(IAppServer& servidor, const QString& tabla)
{
    const ResultSet r =
        servidor.Open(QStringLiteral("DtsPTemporal"),
                      ParsedSql(QStringLiteral("SELECT * FROM ") + tabla + QStringLiteral(" WHERE 1 = 0")), {});
    QStringList nombres;
    for (const ResultColumn& c : r.columns) nombres << c.name.toUpper();
    nombres.sort();
    return nombres;
}

// ---------------------------------------------------------------- widths

struct CasoAncho {
    const char* nombre;
    bool linea;             // a field of the concept line, else of the advance
    const char* campo;
    int ancho;
    const char16_t* etiqueta;
    const char16_t* cabe;   // a text of exactly the width (accents count as one character)
};

void PrintTo(const CasoAncho& c, std::ostream* os) { *os << c.nombre; }

const CasoAncho kAnchos[] = {
    {"Observaciones", false, "OBS_ERVA", 100, u"Observaciones",
     u"ANTICIPO PARA VIVIENDA DE LA SEÑORA PEÑA, SEGÚN SOLICITUD RADICADA EN DICIEMBRE Y APROBADA EN ENERO."},
    {"NumeroDeContrato", false, "NRO_CONT", 12, u"Nro. Contrato", u"CONTRATO-Ñ12"},
    {"IdentificadorGuid", false, "ADJ_GUID", 36, u"Identificador GUID", u"123e4567-e89b-12d3-a456-426614174000"},
    {"Usuario", false, "ACT_USUA", 8, u"Usuario", u"USUARIOÑ"},
    {"Operacion", false, "ACT_ESTA", 1, u"Operación", u"A"},
    {"TipoDeAnticipo", false, "TIP_ANTI", 1, u"Tipo de Anticipo", u"R"},
    {"Procesado", false, "PRO_CESA", 1, u"Procesado", u"N"},
    {"EstadoAnticipo", false, "EST_ANTI", 1, u"Estado Anticipo", u"N"},
    {"Mensual", false, "PAG_MENS", 1, u"Mensual", u"S"},
    {"UsuarioDeLaLinea", true, "ACT_USUA", 8, u"Usuario Actualización", u"USUARIOÑ"},
    {"EstadoDeLaLinea", true, "ACT_ESTA", 1, u"Estado Actualización", u"A"},
};

class TextWidth : public zt::AnticiposCasos<CasoAncho> {
protected:
    // A new advance of 1006 (nothing stored against its 1,000,000), or a new line of advance 6.
    void NuevoRegistro()
    {
        if (!TheCase().linea) {
            if (QLatin1String(TheCase().campo) == QLatin1String("NRO_CONT")) {
                // The contract the text names is 1006's too, with a severance to stand against.
                base->Exec(U(u"INSERT INTO NM_CONTR (COD_EMPR, COD_EMPL, NRO_CONT, IND_ACTI) VALUES (1, 1006, "
                             u"'CONTRATO-Ñ12', 2)"));
                base->Exec(
                    U(u"INSERT INTO NM_CESEN (COD_EMPR, COD_EMPL, NRO_CONT, ANO_LIQU, TIP_CESA, CES_CONS, CES_CAUS) "
                      u"VALUES (1, 1006, 'CONTRATO-Ñ12', %1, 'A', 1000000, 0)")
                        .arg(AnoActual() - 1));
            }
            NuevoCon(1006);
            return;
        }
        ASSERT_TRUE(dtm().QryNmAntce->Locate(QStringLiteral("COD_EMPR;RMT_ANTI"), QVariantList{1, 6}));
        dtm().QryNmDAntc->Append();
        dtm().QryNmDAntcCOD_CONC->SetAsInteger(130);
        dtm().QryNmDAntcVAL_CONC->SetAsFloat(5);
    }
    QVariant Guardado()
    {
        const CasoAncho& c = TheCase();
        return c.linea ? base->Valor(QStringLiteral("SELECT %1 FROM NM_DANTC WHERE COD_EMPR = 1 AND RMT_ANTI = 6")
                                         .arg(QLatin1String(c.campo)))
                       : base->Valor(QStringLiteral("SELECT %1 FROM NM_ANTCE WHERE COD_EMPR = 1 AND RMT_ANTI = 41")
                                         .arg(QLatin1String(c.campo)));
    }
};

// SQLite would store an over-long text without a word: the field refuses it, names itself and
// its width, and keeps what it held; a text of the width goes through a real save whole.
TEST_P(TextWidth, ALongerTextIsRefusedAndOneOfTheWidthIsSavedWhole)
{
    const CasoAncho& c = TheCase();
    ASSERT_NO_FATAL_FAILURE(NuevoRegistro());
    SField* f = Conjunto(dtm(), c.linea)->FieldByName(QLatin1String(c.campo));
    const QString cabe = U(c.cabe);
    ASSERT_EQ(cabe.size(), c.ancho);
    const QVariant antes = f->Value();
    EXPECT_EQ(Refusal([&] { f->SetAsString(cabe + QStringLiteral("X")); }),
              QStringLiteral("El texto de '%1' no puede tener más de %2 caracteres.").arg(U(c.etiqueta)).arg(c.ancho));
    EXPECT_EQ(f->Value(), antes);
    EXPECT_EQ(Refusal([&] { f->SetAsString(cabe + QStringLiteral("   ")); }), QString())
        << "trailing blanks are padding";
    EXPECT_EQ(f->AsString(), cabe);
    // A save settles the advance, so it needs a value; set last, as a contract's severance resets it.
    if (!c.linea) dtm().QryNmAntceVAL_ANTI->SetAsFloat(1000);
    EXPECT_EQ(Refusal([&] { Conjunto(dtm(), c.linea)->Post(); }), QString());
    EXPECT_EQ(Guardado().toString(), cabe) << "as the database holds it";
}

INSTANTIATE_TEST_SUITE_P(Engines, TextWidth, testing::Combine(AllBackends(), testing::ValuesIn(kAnchos)),
                         BackendCaseName<CasoAncho>);

// ---------------------------------------------------------------- what a save sends

struct CasoGuardado {
    const char* nombre;
    bool linea;
    bool nuevo;
    const char* cambiado;  // the one field the clerk changes
    const char* cambios;   // an update's changed fields: the clerk's and the rules' stamps
};

void PrintTo(const CasoGuardado& c, std::ostream* os) { *os << c.nombre; }

const CasoGuardado kGuardados[] = {
    {"ANewAdvance", false, true, "OBS_ERVA", ""},
    {"AnEditedAdvance", false, false, "OBS_ERVA", "OBS_ERVA"},
    {"ANewLine", true, true, "VAL_CONC", ""},
    {"AnEditedLine", true, false, "VAL_CONC", "ACT_ESTA,ACT_HORA,ACT_USUA,VAL_CONC"},
};

class SaveRequest : public zt::AnticiposCasos<CasoGuardado> {};

// The row a save sends holds every column of its table and nothing else: no calculated or looked-up
// field reaches the server, though each holds a value by then; an update changes what changed and
// finds the row by every column as read (by its key too, for an advance).
TEST_P(SaveRequest, CarriesEveryStoredColumnAndNeverACalculatedOrLookedUpField)
{
    const CasoGuardado& c = TheCase();
    QList<RowDelta> enviadas;
    servidor->AntesDeActualizar = [&](const RowDelta& d) { enviadas << d; };
    ASSERT_TRUE(dtm().QryNmAntce->Locate(QStringLiteral("COD_EMPR;RMT_ANTI"), QVariantList{1, 5}));
    SClientDataSet* ds = Conjunto(dtm(), c.linea);
    if (c.nuevo && !c.linea) {
        NuevoCon(1001);
        dtm().QryNmAntceVAL_ANTI->SetAsFloat(1000);  // a save settles the advance
    } else if (c.nuevo) {
        ds->Append();
        dtm().QryNmDAntcCOD_CONC->SetAsInteger(121);
    } else {
        ds->Edit();
    }
    const QList<SField*> calculados = [&] {
        QList<SField*> l;
        for (SField* f : ds->Fields())
            if (f->IsCalculated()) l << f;
        return l;
    }();
    ASSERT_FALSE(calculados.isEmpty());
    ds->FieldByName(QLatin1String(c.cambiado))
        ->SetAsString(c.linea ? QStringLiteral("4321") : QStringLiteral("CAMBIADO"));
    for (SField* f : calculados) EXPECT_FALSE(f->AsString().trimmed().isEmpty()) << f->FieldName().toStdString();
    enviadas.clear();
    ASSERT_EQ(Refusal([&] { ds->Post(); }), QString());

    const QString tabla = c.linea ? QStringLiteral("NM_DANTC") : QStringLiteral("NM_ANTCE");
    // The save of an advance sends its settlement's concept lines too.
    QList<RowDelta> deLaTabla;
    for (const RowDelta& e : enviadas) {
        if (e.table == tabla) {
            deLaTabla << e;
        } else {
            EXPECT_FALSE(c.linea) << e.table.toStdString();
            EXPECT_EQ(e.table, QStringLiteral("NM_DANTC"));
        }
    }
    ASSERT_EQ(deLaTabla.size(), 1);
    const RowDelta& d = deLaTabla.first();
    EXPECT_EQ(d.table, tabla);
    EXPECT_EQ(d.kind, c.nuevo ? UpdateKind::Insert : UpdateKind::Modify);
    QStringList nombres, clave, cambiados, donde;
    for (const DeltaField& f : d.fields) {
        nombres << f.name.toUpper();
        if (f.inKey) clave << f.name;
        if (f.changed) cambiados << f.name;
        if (f.inWhere) donde << f.name.toUpper();
        EXPECT_TRUE(f.inUpdate) << f.name.toStdString();
    }
    nombres.sort();
    donde.sort();
    cambiados.sort();
    EXPECT_EQ(nombres, ColumnasDe(*servidor, tabla));
    for (SField* f : calculados)
        EXPECT_FALSE(nombres.contains(f->FieldName().toUpper())) << f->FieldName().toStdString();
    EXPECT_EQ(clave, c.linea ? QStringList() : QStringList({QStringLiteral("COD_EMPR"), QStringLiteral("RMT_ANTI")}));
    if (!c.nuevo) {
        EXPECT_EQ(donde, nombres);
        EXPECT_EQ(cambiados, QString::fromLatin1(c.cambios).split(QLatin1Char(',')));
    }

    const QString fila = c.linea
        ? QStringLiteral("COD_EMPR = 1 AND RMT_ANTI = 5 AND COD_CONC = %1").arg(c.nuevo ? 121 : 120)
        : QStringLiteral("COD_EMPR = 1 AND RMT_ANTI = %1").arg(c.nuevo ? 41 : 5);
    EXPECT_EQ(base->Cuenta(tabla, fila), 1);
    EXPECT_EQ(base->Valor(QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(QLatin1String(c.cambiado), tabla, fila))
                  .toString()
                  .trimmed(),
              c.linea ? QStringLiteral("4321") : QStringLiteral("CAMBIADO"));
}

INSTANTIATE_TEST_SUITE_P(Engines, SaveRequest, testing::Combine(AllBackends(), testing::ValuesIn(kGuardados)),
                         BackendCaseName<CasoGuardado>);

struct CasoConflicto {
    const char* nombre;
    bool linea;
    const char* cambiado;
    const char* otro;     // what another user changes meanwhile: a column the clerk did not touch
    const char* quedan;   // the row as the other user left it
};

void PrintTo(const CasoConflicto& c, std::ostream* os) { *os << c.nombre; }

const CasoConflicto kConflictos[] = {
    {"AnAdvance", false, "OBS_ERVA", "UPDATE NM_ANTCE SET CAS_CONT = 77 WHERE COD_EMPR = 1 AND RMT_ANTI = 5",
     "COD_EMPR = 1 AND RMT_ANTI = 5 AND CAS_CONT = 77 AND OBS_ERVA = 'GUARDADO'"},
    {"ALine", true, "VAL_CONC", "UPDATE NM_DANTC SET SEC_CONC = 3 WHERE COD_EMPR = 1 AND RMT_ANTI = 5",
     "COD_EMPR = 1 AND RMT_ANTI = 5 AND SEC_CONC = 3 AND VAL_CONC = 200000"},
};

class ChangedMeanwhile : public zt::AnticiposCasos<CasoConflicto> {};

// Every stored column is part of the update's condition: whichever another user changed, the
// clerk's save is refused and the row keeps the other user's change.
TEST_P(ChangedMeanwhile, TheClerksSaveIsRefusedAndTheOtherUsersChangeStays)
{
    const CasoConflicto& c = TheCase();
    ASSERT_TRUE(dtm().QryNmAntce->Locate(QStringLiteral("COD_EMPR;RMT_ANTI"), QVariantList{1, 5}));
    SClientDataSet* ds = Conjunto(dtm(), c.linea);
    ds->Edit();
    ds->FieldByName(QLatin1String(c.cambiado))
        ->SetAsString(c.linea ? QStringLiteral("4321") : QStringLiteral("CAMBIADO"));
    base->Exec(QLatin1String(c.otro));
    EXPECT_EQ(Refusal([&] { ds->Post(); }),
              QStringLiteral("El registro fue modificado o eliminado por otro usuario. Vuelva a "
                             "consultar los datos."));
    ds->Cancel();
    EXPECT_EQ(base->Cuenta(c.linea ? QStringLiteral("NM_DANTC") : QStringLiteral("NM_ANTCE"), QLatin1String(c.quedan)),
              1);
}

INSTANTIATE_TEST_SUITE_P(Engines, ChangedMeanwhile, testing::Combine(AllBackends(), testing::ValuesIn(kConflictos)),
                         BackendCaseName<CasoConflicto>);

// ---------------------------------------------------------------- amounts

struct CasoMonto {
    const char* nombre;
    bool linea;
    const char* campo;
    const char* mostrado;
    const char* editado;  // null: not edited (calculated)
};

void PrintTo(const CasoMonto& c, std::ostream* os) { *os << c.nombre; }

// Advance 70 of 1006 (accrued severance 0): 1,234,567.89 advanced of 2,469,135.78, so the balance
// is 1,234,567.89 too.
const CasoMonto kMontos[] = {
    {"ValorAnticipo", false, "VAL_ANTI", "1.234.567,89", "1234567,89"},
    {"TotalAnticipos", false, "TOT_ANTI", "1.234.567,89", "1234567,89"},
    {"CesantiasConsolidadas", false, "CES_CONS", "2.469.135,78", "2469135,78"},
    {"Saldo", false, "DtfSaldo", "1.234.567,89", nullptr},
    {"ValorConcepto", true, "VAL_CONC", "1.234.567,89", "1234567,89"},
    {"IdentificacionNoEsMonto", false, "COD_EMPL", "1006", "1006"},
};

class AmountFormat : public zt::AnticiposCasos<CasoMonto> {};

// Amounts show with thousands and cents and are edited as plain cents, in Colombian Spanish; what
// is edited reads back as the same amount. An identification is a number, not an amount.
TEST_P(AmountFormat, ShowsThousandsAndCentsAndEditsPlainCents)
{
    const CasoMonto& c = TheCase();
    base->Exec(
        QStringLiteral(
            "INSERT INTO NM_ANTCE (COD_EMPR, RMT_ANTI, ANO_LIQU, COD_EMPL, NRO_CONT, COD_PROT, VAL_ANTI, TOT_ANTI, "
            "CES_CONS, TIP_ANTI, PRO_CESA, EST_ANTI, PAG_MENS) VALUES (1, 70, %1, 1006, 'X-1', 10, 1234567.89, "
            "1234567.89, 2469135.78, 'A', 'N', 'N', 'N')")
            .arg(AnoActual()));
    base->Exec(QStringLiteral(
        "INSERT INTO NM_DANTC (COD_EMPR, RMT_ANTI, COD_CONC, SEC_CONC, VAL_CONC) VALUES (1, 70, 120, 0, 1234567.89)"));
    dtm().QryNmAntce->Refresh();
    ASSERT_TRUE(dtm().QryNmAntce->Locate(QStringLiteral("COD_EMPR;RMT_ANTI"), QVariantList{1, 70}));
    SClientDataSet* ds = Conjunto(dtm(), c.linea);
    if (c.linea) {
        ASSERT_EQ(ds->RecordCount(), 1);
    }
    SField* f = ds->FieldByName(QLatin1String(c.campo));
    EXPECT_EQ(f->DisplayText(), QLatin1String(c.mostrado));
    if (!c.editado) return;
    EXPECT_EQ(f->EditText(), QLatin1String(c.editado));
    const double valor = f->AsFloat();
    ds->Edit();
    EXPECT_EQ(Refusal([&] { f->SetEditText(f->EditText()); }), QString());
    EXPECT_EQ(f->AsFloat(), valor);
    ds->Cancel();
}

INSTANTIATE_TEST_SUITE_P(Engines, AmountFormat, testing::Combine(AllBackends(), testing::ValuesIn(kMontos)),
                         BackendCaseName<CasoMonto>);

// ---------------------------------------------------------------- what the statements bring

class Statements : public zt::AnticiposTest {};

// The list holds the stored advances, each column in its own field, as another user reads them.
TEST_P(Statements, TheListHoldsEveryStoredAdvanceColumnByColumn)
{
    const ResultSet guardados =
        base->admin->Query(QStringLiteral("SELECT * FROM NM_ANTCE WHERE COD_EMPR = 1 ORDER BY RMT_ANTI"));
    ASSERT_EQ(guardados.rows.size(), 5);
    for (const QVariantList& fila : guardados.rows) {
        const auto columna = [&](const char* nombre) {
            for (int i = 0; i < guardados.columns.size(); ++i)
                if (guardados.columns[i].name.compare(QLatin1String(nombre), Qt::CaseInsensitive) == 0)
                    return fila.value(i);
            ADD_FAILURE() << "no column " << nombre;
            return QVariant();
        };
        const int rmt = columna("RMT_ANTI").toInt();
        SCOPED_TRACE(rmt);
        ASSERT_TRUE(dtm().QryNmAntce->Locate(QStringLiteral("COD_EMPR;RMT_ANTI"), QVariantList{1, rmt}));
        int comparados = 0;
        for (int i = 0; i < guardados.columns.size(); ++i) {
            SField* f = dtm().QryNmAntce->FindField(guardados.columns[i].name);
            ASSERT_NE(f, nullptr) << guardados.columns[i].name.toStdString();
            ++comparados;
            const QVariant esperado = fila.value(i);
            if (!esperado.isValid() || esperado.isNull()) {
                EXPECT_TRUE(f->IsNull()) << f->FieldName().toStdString();
            } else if (f->DataType() == FieldType::DateTime) {
                // The wall clock as stored, whatever zone each side's value carries.
                const QString reloj = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");
                EXPECT_EQ(f->AsDateTime().toString(reloj), esperado.toDateTime().toString(reloj))
                    << f->FieldName().toStdString();
            } else if (f->DataType() == FieldType::Float) {
                EXPECT_EQ(f->AsFloat(), esperado.toDouble()) << f->FieldName().toStdString();
            } else {
                EXPECT_EQ(f->AsString(), esperado.toString().trimmed()) << f->FieldName().toStdString();
            }
        }
        EXPECT_EQ(comparados, 21);
    }
    ASSERT_TRUE(dtm().QryNmAntce->Locate(QStringLiteral("COD_EMPR;RMT_ANTI"), QVariantList{1, 5}));
    EXPECT_EQ(dtm().QryNmAntceCOD_EMPL->AsFloat(), 1001);
    EXPECT_EQ(dtm().QryNmAntceNRO_CONT->AsString(), QStringLiteral("C-1"));
    EXPECT_EQ(dtm().QryNmAntceVAL_ANTI->AsFloat(), 200000);
    EXPECT_EQ(dtm().QryNmAntceOBS_ERVA->AsString(), QStringLiteral("GUARDADO"));
    EXPECT_EQ(dtm().QryNmAntceFEC_LIQU->AsDateTime(), QDate(AnoActual(), 1, 15).startOfDay());
}

// The lines are those of the current advance of the current company, with their concept's name.
TEST_P(Statements, TheLinesAreThoseOfTheAdvanceOfTheCompany)
{
    base->Exec(QStringLiteral(
        "INSERT INTO NM_DANTC (COD_EMPR, RMT_ANTI, COD_CONC, SEC_CONC, VAL_CONC) VALUES (2, 5, 120, 0, 999)"));
    base->Exec(QStringLiteral(
        "INSERT INTO NM_DANTC (COD_EMPR, RMT_ANTI, COD_CONC, SEC_CONC, VAL_CONC) VALUES (1, 6, 122, 1, 15000.5)"));
    dtm().QryNmAntce->Refresh();
    ASSERT_TRUE(dtm().QryNmAntce->Locate(QStringLiteral("COD_EMPR;RMT_ANTI"), QVariantList{1, 5}));
    SClientDataSet* l = dtm().QryNmDAntc;
    ASSERT_EQ(l->RecordCount(), 1);
    EXPECT_EQ(dtm().QryNmDAntcCOD_EMPR->AsInteger(), 1);
    EXPECT_EQ(dtm().QryNmDAntcRMT_ANTI->AsInteger(), 5);
    EXPECT_EQ(dtm().QryNmDAntcCOD_CONC->AsInteger(), 120);
    EXPECT_EQ(dtm().QryNmDAntcSEC_CONC->AsInteger(), 0);
    EXPECT_EQ(dtm().QryNmDAntcVAL_CONC->AsFloat(), 200000);
    EXPECT_EQ(dtm().QryNmDAntcACT_USUA->AsString(), QStringLiteral("SEMILLA"));
    EXPECT_EQ(dtm().QryNmDAntcACT_ESTA->AsString(), QStringLiteral("A"));
    EXPECT_EQ(dtm().QryNmDAntcACT_HORA->AsDateTime(), QDate(AnoActual(), 1, 15).startOfDay());
    EXPECT_EQ(dtm().QryNmDAntcDtfNmbConce->AsString(), QStringLiteral("ANTICIPO"));
    ASSERT_TRUE(dtm().QryNmAntce->Locate(QStringLiteral("COD_EMPR;RMT_ANTI"), QVariantList{1, 6}));
    ASSERT_EQ(l->RecordCount(), 1);
    EXPECT_EQ(dtm().QryNmDAntcCOD_CONC->AsInteger(), 122);
    EXPECT_EQ(dtm().QryNmDAntcSEC_CONC->AsInteger(), 1);
    EXPECT_EQ(dtm().QryNmDAntcVAL_CONC->AsFloat(), 15000.5);
    EXPECT_EQ(dtm().QryNmDAntcDtfNmbConce->AsString(), QStringLiteral("AJUSTE"));
}

INSTANTIATE_TEST_SUITE_P(Engines, Statements, AllBackends(), zentra::test::BackendParamName);

struct CasoNombres {
    const char* nombre;
    int empresa;
    double empleado;  // 0: none chosen
    const char* empleadoSe;
    const char* prototipoSe;
    const char* empresaSe;
};

void PrintTo(const CasoNombres& c, std::ostream* os) { *os << c.nombre; }

const CasoNombres kNombres[] = {
    {"AnEmployeeOfTheFirstCompany", 1, 1001, "ANA MARIA ROJAS", "PROTO ANTICIPOS", "EMPRESA UNO"},
    {"AnEmployeeOfTheSecondCompany", 2, 2001, "SENA UNO", "PROTO DOS", "EMPRESA DOS"},
    {"NoEmployeeYet", 2, 0, " ", "PROTO DOS", "EMPRESA DOS"},
};

class AdvanceNames : public zt::AnticiposCasos<CasoNombres> {};

// The names a new advance shows are read for the company of the moment: the employee's, the
// prototype's and the company's.
TEST_P(AdvanceNames, AreThoseOfTheCurrentCompany)
{
    const CasoNombres& c = TheCase();
    Application().SetTag(c.empresa);
    dtm().QryNmAntce->Insert();
    if (c.empleado > 0) dtm().QryNmAntceCOD_EMPL->SetAsFloat(c.empleado);
    EXPECT_EQ(dtm().QryNmAntcedtfNmbEmple->AsString(), QLatin1String(c.empleadoSe));
    EXPECT_EQ(dtm().QryNmAntceDtfNmbProto->AsString(), QLatin1String(c.prototipoSe));
    EXPECT_EQ(dtm().QryNmAntcedtfNmbEmpresa->AsString(), QLatin1String(c.empresaSe));
    dtm().QryNmAntce->Cancel();
}

INSTANTIATE_TEST_SUITE_P(Engines, AdvanceNames, testing::Combine(AllBackends(), testing::ValuesIn(kNombres)),
                         BackendCaseName<CasoNombres>);

struct CasoPrototipo {
    const char* nombre;
    int empresa;
    int prototipo;
    QList<std::pair<int, const char*>> conceptos;  // code and name, in code order
    const char* nombreProto;
};

void PrintTo(const CasoPrototipo& c, std::ostream* os) { *os << c.nombre; }

const CasoPrototipo kPrototipos[] = {
    {"ThreeConcepts", 1, 10, {{120, "ANTICIPO"}, {121, "RETENCION"}, {122, "AJUSTE"}}, "PROTO ANTICIPOS"},
    {"NoConcepts", 1, 20, {}, nullptr},
    {"TheSameCodeInAnotherCompany", 2, 10, {{120, "ANTICIPO"}}, "PROTO DOS"},
    {"NoSuchPrototype", 1, 99, {}, nullptr},
};

class PrototypeConcepts : public zt::AnticiposCasos<CasoPrototipo> {};

// The concepts a settlement values: those of the prototype in its company, each with its name.
TEST_P(PrototypeConcepts, AreThoseOfThePrototypeInItsCompany)
{
    const CasoPrototipo& c = TheCase();
    DtmGnLibre.ReConsultar(dtm().QryNmProto, {c.empresa, c.prototipo}, 1);
    QList<std::pair<int, QString>> leidos;
    for (dtm().QryNmProto->First(); !dtm().QryNmProto->Eof(); dtm().QryNmProto->Next()) {
        leidos.append({dtm().QryNmProtoCOD_CONC->AsInteger(), dtm().QryNmProtoNOM_CONC->AsString()});
        EXPECT_EQ(dtm().QryNmProtoCOD_PROT->AsInteger(), c.prototipo);
        EXPECT_EQ(dtm().QryNmProtoNOM_PROT->AsString(), QLatin1String(c.nombreProto));
    }
    std::sort(leidos.begin(), leidos.end());
    QList<std::pair<int, QString>> esperados;
    for (const auto& [codigo, nombre] : c.conceptos) esperados.append({codigo, QLatin1String(nombre)});
    EXPECT_EQ(leidos, esperados);
}

INSTANTIATE_TEST_SUITE_P(Engines, PrototypeConcepts, testing::Combine(AllBackends(), testing::ValuesIn(kPrototipos)),
                         BackendCaseName<CasoPrototipo>);

// ---------------------------------------------------------------- before the main form

struct CasoSinForma {
    const char* nombre;
};

void PrintTo(const CasoSinForma& c, std::ostream* os) { *os << c.nombre; }

const CasoSinForma kSinForma[] = {{"QryNmAntce"}, {"QryNmDAntc"}, {"QrEmple"}, {"QrProto"},
                                  {"QryNmProto"}, {"QryTemporal"}, {"QryNmCesen"}};

class BeforeTheMainForm : public testing::TestWithParam<CasoSinForma> {};

// The datasets reach the server through the main form's connection: a data module on its own
// opens nothing, and says which dataset has no connection.
TEST_P(BeforeTheMainForm, NoDatasetReachesTheServer)
{
    TdtmNmAntce dtm;
    const QString nombre = QLatin1String(GetParam().nombre);
    auto* ds = dtm.findChild<SClientDataSet*>(nombre);
    ASSERT_NE(ds, nullptr);
    if (ds->SQL().Count() == 0) ds->SQL().Add(QStringLiteral("SELECT 1"));
    for (int i = 0; i < ds->Params().Count(); ++i) ds->Params()[i].SetValue(1);
    EXPECT_EQ(Refusal([&] { ds->Open(); }), QStringLiteral("'%1' no tiene conexión con el servidor.").arg(nombre));
    EXPECT_FALSE(ds->Active());
}

INSTANTIATE_TEST_SUITE_P(Cases, BeforeTheMainForm, testing::ValuesIn(kSinForma), CaseParamName<CasoSinForma>);

// ---------------------------------------------------------------- SENA's number, rounding

struct CasoNit {
    const char* nombre;
    const char* nit;
    bool sena;
};

void PrintTo(const CasoNit& c, std::ostream* os) { *os << c.nombre; }

const CasoNit kNits[] = {
    {"TheNumber", "899999034", true},         {"WithBlanksAround", " 899999034 ", true},
    {"WithADecimalZero", "899999034.0", true}, {"WithACheckDigit", "899999034-1", false},
    {"WithLetters", "NIT899999034", false},   {"TheNextNumber", "899999035", false},
    {"Empty", "", false},                     {"AnotherCompany", "900000001", false},
};

class SenaTaxNumber : public testing::TestWithParam<CasoNit> {};

TEST_P(SenaTaxNumber, OnlySenasNumberReadAsANumberIsSena)
{
    EXPECT_EQ(TdtmNmAntce::NitEsSena(QString::fromLatin1(GetParam().nit)), GetParam().sena);
}

INSTANTIATE_TEST_SUITE_P(Cases, SenaTaxNumber, testing::ValuesIn(kNits), CaseParamName<CasoNit>);

struct CasoRedondeo {
    const char* nombre;
    long double valor;
    double esperado;
};

void PrintTo(const CasoRedondeo& c, std::ostream* os) { *os << c.nombre; }

const CasoRedondeo kRedondeos[] = {
    {"HalfDownToEven", 1234.5L, 1234},
    {"HalfUpToEven", 1235.5L, 1236},
    {"HalfCentsDownToEven", 850400.50L, 850400},
    {"JustOverHalf", 850400.51L, 850401},
    {"HalfOfOne", 0.5L, 0},
    {"NegativeHalf", -2.5L, -2},
    {"Whole", 600000, 600000},
};

class DefinitiveRounding : public testing::TestWithParam<CasoRedondeo> {};

TEST_P(DefinitiveRounding, GoesToTheNearestWholeHalvesToTheEvenOne)
{
    EXPECT_EQ(TdtmNmAntce::RedondearPar(GetParam().valor), GetParam().esperado);
}

INSTANTIATE_TEST_SUITE_P(Cases, DefinitiveRounding, testing::ValuesIn(kRedondeos), CaseParamName<CasoRedondeo>);

}  // namespace
