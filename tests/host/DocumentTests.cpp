// The documents of an approved advance exported by the launcher without a window, on both engines:
// the letter to the fund (--letter-pdf) and the voucher (--voucher-pdf), their numbers drawn once
// the file is in place, reprints marked «COPIA», and every refusal leaving no number drawn, the
// procedure as it was and nothing under the name given.
#include "PdfTools.h"
#include "TestDatabase.h"
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace zentra;
using test::Backend;

QString S(const char16_t* text) { return QString::fromUtf16(text); }

// An exit code of -1 means the launcher crashed or never set a code. The tests expect 0, 1 or 2,
// so -1 cannot pass for a planned result.
struct Resultado {
    int codigo = -1;
    QString salida, errores;
};

// The demo database with the advances' procedures decided by another user of the company, the
// approver, as the Trámite tab leaves them.
class Documentos {
public:
    // The approver gets a recognisable name because the printed documents must show LAURA
    // APROBADORA even though Imprimir runs the launcher as admin. That is how the tests tell the
    // person who decided the procedure from the one who prints it.
    explicit Documentos(Backend backend) : db(backend)
    {
        admin = db.InstallDemo();
        aprobador = db.MakeUser(QStringLiteral("AD"), {1, 2});
        db.Admin()->Execute(QStringLiteral("UPDATE GN_USUAR SET NOM_USUA = 'LAURA APROBADORA' WHERE COD_USUA = :U"),
                            {aprobador.code});
    }

    // The procedure of the advance as the approver saves it: purpose, payer, fund, beneficiary and state.
    void Tramite(int anticipo, const QString& estado, const QString& paga)
    {
        // The change goes through a session of the approver, not through db.Admin(), so that the
        // procedure is decided by a different user from the one who later prints.
        std::unique_ptr<IAppServer> s = db.Connect(aprobador);
        s->SetCompany(1);
        s->BeginTransaction();
        // The two-argument arg fills %1 and %2 in one pass, then the second call fills %3. With
        // paga "F", estado "A" and anticipo 1 the text ends up with PAG_ANTI = 'F', EST_TRAM = 'A'
        // and RMT_ANTI = 1. An empty paga becomes an unquoted NULL, which is how a test leaves the
        // payer unregistered.
        QVariant sql = QVariantList{
            QStringLiteral("UPDATE NM_ANTDE SET COD_DEST = 'VIV_COMPRA', REG_CESA = 'L', PAG_ANTI = %1, "
                           "NIT_FOND = '800144331', NOM_FOND = 'FONDO DE CESANTIAS PORVENIR', "
                           "NOM_BENE = 'CARLOS ANDRES RAMIREZ GOMEZ', DOC_BENE = '1010123456', PAR_BENE = 'T', "
                           "REF_BIEN = '001-1234567', EST_TRAM = '%2' WHERE COD_EMPR = 1 AND RMT_ANTI = %3")
                .arg(paga.isEmpty() ? QStringLiteral("NULL") : QLatin1Char('\'') + paga + QLatin1Char('\''), estado)
                .arg(anticipo)};
        QVariant filas;
        QString error;
        // A failed ASSERT returns from this method before the commit, but the calling test goes
        // on. ASSERT macros also need a void function, so Tramite cannot return a value.
        ASSERT_EQ(s->EjecutarSQL(sql, filas, error).toInt(), 0) << error.toStdString();
        // This is an UPDATE, so the advance must already have its procedure row. Calling it for an
        // advance that does not exist, such as 99, fails here with 0 rows.
        ASSERT_EQ(filas.toInt(), 1);
        s->CommitTransaction();
    }

    // Takes the first column of the first row, so a query that may return several rows needs an
    // ORDER BY that puts the wanted one first. With no rows, value(0) yields an invalid QVariant,
    // which the callers read as an empty string or 0 instead of going out of range.
    QVariant Uno(const QString& sql, const QVariantList& valores = {})
    {
        return db.Admin()->Query(sql, valores).rows.value(0).value(0);
    }
    QString Estado(int anticipo)
    {
        return Uno(QStringLiteral("SELECT EST_TRAM FROM NM_ANTDE WHERE COD_EMPR = 1 AND RMT_ANTI = :R"), {anticipo})
            .toString();
    }
    // A NULL number, meaning none drawn yet, turns into 0 through the callers' toInt, which cannot
    // be confused with a drawn number because those start at 1.
    QVariant NumeroCarta(int anticipo)
    {
        return Uno(QStringLiteral("SELECT NRO_CART FROM NM_ANTDE WHERE COD_EMPR = 1 AND RMT_ANTI = :R"), {anticipo});
    }
    int Eventos(int anticipo)
    {
        return Uno(QStringLiteral("SELECT COUNT(*) FROM NM_ANEVE WHERE COD_EMPR = 1 AND RMT_ANTI = :R"), {anticipo})
            .toInt();
    }
    // The column name is pasted into the text because SQL cannot bind identifiers. MAX over an
    // empty table is NULL, and COALESCE turns it into 0, so 0 reads as "no number drawn" whether
    // or not the company has a row.
    int Contador(const char* columna)
    {
        return Uno(QStringLiteral("SELECT COALESCE(MAX(%1), 0) FROM NM_CORCA WHERE COD_EMPR = 1")
                       .arg(QLatin1String(columna)))
            .toInt();
    }

    // SQLite is reached by its file alone, while PostgreSQL needs the protocol, host:port and
    // database name. The password is not among the arguments; Lanzar passes it through the
    // environment.
    QStringList Argumentos(const test::TestUser& usuario, const QString& empresa = QStringLiteral("1")) const
    {
        if (db.GetBackend() == Backend::Sqlite)
            return {QStringLiteral("--database"), db.SqliteFile(), QStringLiteral("--user"), usuario.code,
                    QStringLiteral("--company"),  empresa};
        const ServerConfig c = db.ConfigFor(usuario);
        return {QStringLiteral("--protocol"), QStringLiteral("POSTGRESQL"),
                QStringLiteral("--server"),   QStringLiteral("%1:%2").arg(c.host).arg(c.port),
                QStringLiteral("--database"), c.database,
                QStringLiteral("--user"),     usuario.code,
                QStringLiteral("--company"),  empresa};
    }

    // Starts the launcher and returns without waiting, which lets a test have several running at
    // once. The caller must hand the pointer to Esperar, which deletes it. A null usuario means
    // admin, but clave is not derived from the user, so the two must be chosen to match.
    QProcess* Lanzar(const QStringList& extra, const QString& clave, const test::TestUser* usuario = nullptr,
                     const QString& empresa = QStringLiteral("1"))
    {
        auto* p = new QProcess;
        QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
        // Without these two variables the launcher finds neither an X display nor a Qt platform
        // chosen for it, so it has to manage the export without a window by itself, whatever
        // machine runs the tests.
        entorno.remove(QStringLiteral("DISPLAY"));
        entorno.remove(QStringLiteral("QT_QPA_PLATFORM"));
        // A null clave removes the variable even if the test's own environment has it, which is
        // the case of no password given. The test is isNull and not isEmpty, so an empty but
        // non-null string would still be set as a value.
        if (clave.isNull()) entorno.remove(QStringLiteral("ZENTRA_PASSWORD"));
        else entorno.insert(QStringLiteral("ZENTRA_PASSWORD"), clave);
        p->setProcessEnvironment(entorno);
        p->start(QString::fromUtf8(ZENTRA_PATH), Argumentos(usuario ? *usuario : admin, empresa) + extra);
        return p;
    }
    static Resultado Esperar(QProcess* p)
    {
        // -1 waits without a time limit, so a launcher that hangs holds the test. It is EXPECT and
        // not ASSERT because this function returns a value, and because the process must still be
        // deleted below.
        EXPECT_TRUE(p->waitForFinished(-1));
        Resultado r{p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1,
                    QString::fromUtf8(p->readAllStandardOutput()), QString::fromUtf8(p->readAllStandardError())};
        delete p;
        return r;
    }
    Resultado Imprimir(const char* opcion, int anticipo, const QString& pdf)
    {
        return Esperar(Lanzar({QStringLiteral("--advance"), QString::number(anticipo), QLatin1String(opcion), pdf},
                              admin.password));
    }

    test::TestDatabase db;
    test::TestUser admin, aprobador;
};

class LauncherDocuments : public testing::TestWithParam<Backend> {
protected:
    // The backend is checked here, before the test body builds its Documentos, whose constructor
    // is what sets up the database on that engine.
    void SetUp() override { ZENTRA_REQUIRE_BACKEND(GetParam()); }
};

// The locale is fixed so that the month comes out in Spanish on any machine. The quotes around
// 'de' keep its d from being read as the day: 5 March 2026 gives "5 de marzo de 2026".
QString Hoy()
{
    return QLocale(QLocale::Spanish, QLocale::Colombia)
        .toString(QDate::currentDate(), QStringLiteral("d 'de' MMMM 'de' yyyy"));
}

// Blanks as pdftotext leaves them (line breaks of a wrapped paragraph, the layout's columns) made one.
QString Plano(const QString& texto)
{
    // replace works in place, so it runs on a copy of the const argument. As \s also matches line
    // breaks, a sentence wrapped over two lines of the PDF can be searched for as one phrase.
    return QString(texto).replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
}

// First print and reprint run against the same database, since the second depends on the state E
// and the number left by the first.
TEST_P(LauncherDocuments, TheLetterIsNumberedDeliveredAndReprintedAsACopy)
{
    Documentos d(GetParam());
    d.Tramite(1, QStringLiteral("A"), QStringLiteral("F"));
    // Counted after Tramite, so any event recorded by the approval is already in the base and the
    // difference measured later belongs to the print alone.
    const int eventos = d.Eventos(1);
    QTemporaryDir carpeta;
    const QString pdf = carpeta.filePath(QStringLiteral("carta.pdf"));
    const Resultado r = d.Imprimir("--letter-pdf", 1, pdf);
    ASSERT_EQ(r.codigo, 0) << r.errores.toStdString();

    const QString texto = Plano(test::PdfText(pdf));
    // The phrases combine data saved by Tramite (fund, beneficiary, property), the company's data,
    // the amount in words and figures, and the approver's name. EXPECT lets one run report every
    // phrase that is missing.
    for (const QString& frase : QStringList{
             S(u"ZENTRA DEMOSTRACION S.A.S."), S(u"NIT: 900123456"), S(u"Medellín, ") + Hoy(), S(u"Carta N.º 1"),
             S(u"FONDO DE CESANTIAS PORVENIR"), S(u"NIT: 800144331"), S(u"CARLOS ANDRES RAMIREZ GOMEZ"),
             S(u"N.º 1010123456"), S(u"un millón de pesos ($ 1.000.000,00)"), S(u"Compra de vivienda con su terreno"),
             S(u"Decreto 1072 de 2015"), S(u"Matrícula inmobiliaria: 001-1234567"),
             S(u"La empresa certifica que verificó los documentos que soportan la destinación de este retiro parcial y "
               u"se "
               u"compromete a vigilar la inversión de los recursos."),
             S(u"LAURA APROBADORA"), S(u"Página 1 de 1")})
        EXPECT_TRUE(texto.contains(frase)) << frase.toStdString() << " in\n" << texto.toStdString();
    EXPECT_FALSE(texto.contains(QStringLiteral("COPIA")));
    EXPECT_EQ(d.Estado(1), QStringLiteral("E"));
    EXPECT_EQ(d.NumeroCarta(1).toInt(), 1);
    EXPECT_EQ(d.Contador("NRO_CART"), 1);
    EXPECT_EQ(d.Eventos(1), eventos + 1) << "the move to E is the history's event";
    // Old and new state are joined into one string, so "AE" reads as from A to E. The descending
    // order matters because Uno keeps just the first row, here the latest event.
    EXPECT_EQ(d.Uno(QStringLiteral("SELECT EST_ANTE || EST_NUEV FROM NM_ANEVE WHERE COD_EMPR = 1 AND RMT_ANTI = 1 "
                                   "ORDER BY NRO_EVEN DESC")).toString(),
              QStringLiteral("AE"));

    // Printed again: the same number, marked as a copy, and nothing recorded.
    const QString copia = carpeta.filePath(QStringLiteral("copia.pdf"));
    // The procedure is now in E, not A, and the print must still succeed. The checks below show it
    // reuses number 1: the counter stays at 1 and the history gains no further event.
    const Resultado otra = d.Imprimir("--letter-pdf", 1, copia);
    ASSERT_EQ(otra.codigo, 0) << otra.errores.toStdString();
    const QString textoCopia = Plano(test::PdfText(copia));
    EXPECT_TRUE(textoCopia.contains(QStringLiteral("COPIA"))) << textoCopia.toStdString();
    EXPECT_TRUE(textoCopia.contains(S(u"Carta N.º 1"))) << textoCopia.toStdString();
    EXPECT_EQ(d.Contador("NRO_CART"), 1);
    EXPECT_EQ(d.Eventos(1), eventos + 1);
}

TEST_P(LauncherDocuments, TheVoucherShowsTheBalanceBeforeAndAfterTheAdvance)
{
    Documentos d(GetParam());
    // Payer E, the employer, is what the voucher requires; with F the launcher refuses it and
    // points to the letter.
    d.Tramite(3, QStringLiteral("A"), QStringLiteral("E"));
    QTemporaryDir carpeta;
    const QString pdf = carpeta.filePath(QStringLiteral("comprobante.pdf"));
    const Resultado r = d.Imprimir("--voucher-pdf", 3, pdf);
    ASSERT_EQ(r.codigo, 0) << r.errores.toStdString();

    // The balance as the window computes it, outside SENA mode: the consolidated severance less
    // the year's advances (this one included) plus the accrued severance of the latest settlement.
    const QVariantList a =
        d.db.Admin()
            ->Query(
                QStringLiteral("SELECT CES_CONS, TOT_ANTI, VAL_ANTI FROM NM_ANTCE WHERE COD_EMPR = 1 AND RMT_ANTI = 3"))
            .rows.value(0);
    // An employee's contract may have several settlements, so the newest comes first and Uno takes
    // that one.
    const double causado =
        d.Uno(QStringLiteral(
                  "SELECT CES_CAUS FROM NM_CESEN WHERE COD_EMPR = 1 AND COD_EMPL = 52345678 AND NRO_CONT = '2020-007' "
                  "ORDER BY FEC_LIQU DESC"))
            .toDouble();
    // TOT_ANTI already includes this advance, so the subtraction gives the balance after it, and
    // adding VAL_ANTI back gives the one before. For example, 3.000.000 consolidated, 500.000 in
    // advances and 200.000 accrued give 2.700.000 after and, with an advance of 500.000, 3.200.000
    // before.
    const double despues = a[0].toDouble() - a[1].toDouble() + causado, antes = despues + a[2].toDouble();
    const QLocale co(QLocale::Spanish, QLocale::Colombia);
    const QString texto = Plano(test::PdfText(pdf));
    for (const QString& frase :
         QStringList{S(u"Comprobante de liquidación parcial de cesantías N.º 1"), S(u"MARIA FERNANDA LOPEZ DIAZ"),
                     S(u"52345678"), S(u"2020-007"),
                     S(u"Saldo de cesantías antes del anticipo $ ") + co.toString(antes, 'f', 2),
                     S(u"Valor del anticipo $ 500.000,00"),
                     S(u"Saldo de cesantías después del anticipo $ ") + co.toString(despues, 'f', 2),
                     S(u"Son: quinientos mil pesos"), S(u"Firma del trabajador"), S(u"Firma de la empresa"),
                     S(u"LAURA APROBADORA"), S(u"Página 1 de 1")})
        EXPECT_TRUE(texto.contains(frase)) << frase.toStdString() << " in\n" << texto.toStdString();
    EXPECT_EQ(d.Estado(3), QStringLiteral("E"));
    EXPECT_EQ(d.Contador("NRO_COMP"), 1);
    EXPECT_EQ(d.Contador("NRO_CART"), 0) << "the letters count apart";
}

// Letters of different advances printed at once by several processes: each gets its own number,
// consecutive, none lost and none twice.
TEST_P(LauncherDocuments, ConcurrentPrintsDrawDistinctConsecutiveNumbers)
{
    Documentos d(GetParam());
    constexpr int kCartas = 5;
    // More advances, copies of the first under new numbers (their procedures start with them).
    for (int n = 4; n <= kCartas; ++n)
        d.db.Admin()->Execute(
            QStringLiteral(
                "INSERT INTO NM_ANTCE (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_ANTI, FEC_LIQU, ANO_LIQU, COD_EMPL, "
                "NRO_CONT, COD_PROT, COD_REGI, VAL_ANTI, TOT_ANTI, CES_CONS, TIP_ANTI, PRO_CESA, EST_ANTI, PAG_MENS) "
                "SELECT ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, :N, FEC_LIQU, ANO_LIQU, COD_EMPL, NRO_CONT, COD_PROT, "
                "COD_REGI, VAL_ANTI, TOT_ANTI, CES_CONS, TIP_ANTI, PRO_CESA, EST_ANTI, PAG_MENS FROM NM_ANTCE "
                "WHERE COD_EMPR = 1 AND RMT_ANTI = 1"),
            {n});
    // Every advance is approved before any launcher starts, so the processes compete just for the
    // numbers and not with these updates.
    for (int n = 1; n <= kCartas; ++n) d.Tramite(n, QStringLiteral("A"), QStringLiteral("F"));
    QTemporaryDir carpeta;
    std::vector<QProcess*> procesos;
    // All the processes are started in this loop and waited for in the next one. Waiting here
    // would run them one after another and the test would no longer exercise concurrent drawing.
    for (int n = 1; n <= kCartas; ++n)
        procesos.push_back(d.Lanzar({QStringLiteral("--advance"), QString::number(n), QStringLiteral("--letter-pdf"),
                                     carpeta.filePath(QStringLiteral("carta%1.pdf").arg(n))},
                                    d.admin.password));
    QList<int> numeros;
    for (int n = 1; n <= kCartas; ++n) {
        const Resultado r = Documentos::Esperar(procesos[static_cast<size_t>(n - 1)]);
        // EXPECT keeps the loop going after a failure, so the remaining processes are still waited
        // for and deleted.
        EXPECT_EQ(r.codigo, 0) << r.errores.toStdString();
        const int numero = d.NumeroCarta(n).toInt();
        numeros << numero;
        EXPECT_TRUE(Plano(test::PdfText(carpeta.filePath(QStringLiteral("carta%1.pdf").arg(n))))
                        .contains(S(u"Carta N.º ") + QString::number(numero)))
            << "the letter prints the number its advance keeps";
    }
    // Which process draws first is not fixed: advance 1 may end up with number 4. Sorting removes
    // that order, and comparing with 1 to 5 then catches both a gap and a repeated number.
    std::sort(numeros.begin(), numeros.end());
    EXPECT_EQ(numeros, (QList<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(d.Contador("NRO_CART"), kCartas);
}

// The totals against sums the test makes of the stored rows itself, with a procedure moved on.
TEST_P(LauncherDocuments, TheSummaryTotalsTheCompanysAdvances)
{
    Documentos d(GetParam());
    // Moving advance 3 to V puts one advance of 500.000 under «Soportes verificados», the figures
    // looked for near the end. It also gives it a purpose, so the query by purpose has at least
    // one row.
    d.Tramite(3, QStringLiteral("V"), QStringLiteral("E"));
    QTemporaryDir carpeta;
    const QString pdf = carpeta.filePath(QStringLiteral("resumen.pdf"));
    const Resultado r = d.Esperar(d.Lanzar({QStringLiteral("--summary-pdf"), pdf}, d.admin.password));
    ASSERT_EQ(r.codigo, 0) << r.errores.toStdString();
    const QString texto = Plano(test::PdfText(pdf));
    const QLocale co(QLocale::Spanish, QLocale::Colombia);
    const auto monto = [&](const QVariant& v) { return co.toString(v.toDouble(), 'f', 2); };
    const auto contiene = [&](const QString& frase) {
        EXPECT_TRUE(texto.contains(frase)) << frase.toStdString() << " in\n" << texto.toStdString();
    };
    // Once Plano has joined the blanks, a table row reads as label, count and amount separated by
    // single spaces, so the expected text is built in that same order.
    contiene(S(u"Total de los anticipos ")
             + d.Uno(QStringLiteral("SELECT COUNT(*) FROM NM_ANTCE WHERE COD_EMPR = 1")).toString() + u' '
             + monto(d.Uno(QStringLiteral("SELECT SUM(VAL_ANTI) FROM NM_ANTCE WHERE COD_EMPR = 1"))));
    contiene(S(u"Total de las líneas de concepto ")
             + monto(d.Uno(QStringLiteral("SELECT SUM(VAL_CONC) FROM NM_DANTC WHERE COD_EMPR = 1"))));
    for (const QVariantList& f :
         d.db.Admin()
             ->Query(QStringLiteral(
                 "SELECT E.NOM_EMPL, E.APE_EMPL, COUNT(*), SUM(A.VAL_ANTI) FROM NM_ANTCE A JOIN BI_EMPLE E "
                 "ON E.COD_EMPR = A.COD_EMPR AND E.COD_EMPL = A.COD_EMPL WHERE A.COD_EMPR = 1 "
                 "GROUP BY E.NOM_EMPL, E.APE_EMPL"))
             .rows)
        contiene(f[0].toString().trimmed() + u' ' + f[1].toString().trimmed() + u' ' + f[2].toString() + u' '
                 + monto(f[3]));
    // The inner joins leave out advances whose procedure has no purpose listed in NM_DESTI, so
    // this loop checks the lines by purpose but not that they add up to the company's total.
    for (const QVariantList& f :
         d.db.Admin()
             ->Query(QStringLiteral(
                 "SELECT X.NOM_DEST, COUNT(*), SUM(A.VAL_ANTI) FROM NM_ANTCE A JOIN NM_ANTDE D "
                 "ON D.COD_EMPR = A.COD_EMPR AND D.RMT_ANTI = A.RMT_ANTI JOIN NM_DESTI X ON X.COD_DEST = D.COD_DEST "
                 "WHERE A.COD_EMPR = 1 GROUP BY X.NOM_DEST"))
             .rows)
        contiene(f[0].toString() + u' ' + f[1].toString() + u' ' + monto(f[2]));
    contiene(S(u"Soportes verificados 1 500.000,00"));
    contiene(S(u"Página 1 de 1"));
    contiene(S(u"Anticipos por mes de 2026"));
    EXPECT_EQ(d.Contador("NRO_CART") + d.Contador("NRO_COMP"), 0) << "a summary numbers nothing";
}

INSTANTIATE_TEST_SUITE_P(Engines, LauncherDocuments, test::AllBackends(), test::BackendParamName);

// The rows of kRechazos fill these fields by position, so a new field must go where every row
// still lines up. otraExportacion is last and has a default, which lets most rows omit it.
struct Rechazo {
    const char* nombre;
    const char* opcion;
    // 0 means that no --advance is passed, as for the summary, which covers the whole company.
    int anticipo;
    const char* estado;   // the procedure's state; null: left as the demo has it (S)
    const char* paga;     // E, F or "" (none)
    const char* archivo;  // in the test's folder
    bool sinClave;
    bool otraEmpresa;     // a user who may not open company 1
    // In the table, 2 goes with a missing password or exports that cannot be combined, and 1 with
    // a refusal over the advance, its procedure, the target file or the company.
    int codigo;
    // A fragment that the error output must contain, not the whole message.
    const char16_t* mensaje;
    const char* otraExportacion = nullptr;  // another export asked for at once, to a file in the folder
};

// GoogleTest finds this overload through the type's namespace and prints the case's name in a
// failure instead of the raw bytes of the struct.
void PrintTo(const Rechazo& c, std::ostream* os) { *os << c.nombre; }

class LauncherDocumentRefusal : public testing::TestWithParam<std::tuple<Backend, Rechazo>> {
protected:
    void SetUp() override { ZENTRA_REQUIRE_BACKEND(std::get<0>(GetParam())); }
};

TEST_P(LauncherDocumentRefusal, SaysWhyDrawsNoNumberAndLeavesNothing)
{
    const Rechazo& c = std::get<1>(GetParam());
    Documentos d(std::get<0>(GetParam()));
    // Cases with a null state skip Tramite because advances 99 and 0 have no row to update. For
    // them Estado gives an empty string and Eventos 0, before and after.
    if (c.estado) d.Tramite(c.anticipo, QLatin1String(c.estado), QLatin1String(c.paga));
    const QString antes = d.Estado(c.anticipo);
    const int eventos = d.Eventos(c.anticipo);
    QTemporaryDir carpeta;
    const QString pdf = carpeta.filePath(QLatin1String(c.archivo));
    // This user belongs to company 2 alone, while Lanzar asks for company 1 unless told otherwise.
    // The login itself uses the right password, so the refusal comes from the company.
    const test::TestUser otro = d.db.MakeUser(QStringLiteral("AD"), {2});
    QStringList argumentos{QLatin1String(c.opcion), pdf};
    if (c.anticipo != 0)
        argumentos = QStringList{QStringLiteral("--advance"), QString::number(c.anticipo)} + argumentos;
    if (c.otraExportacion) argumentos << QLatin1String(c.otraExportacion) << carpeta.filePath(QStringLiteral("otra"));
    const Resultado r = Documentos::Esperar(
        d.Lanzar(argumentos, c.sinClave ? QString() : (c.otraEmpresa ? otro.password : d.admin.password),
                 c.otraEmpresa ? &otro : nullptr));
    EXPECT_EQ(r.codigo, c.codigo) << r.errores.toStdString();
    EXPECT_TRUE(r.errores.contains(QString::fromUtf16(c.mensaje))) << r.errores.toStdString();
    // Hidden entries count too, so a temporary file with a leading dot would be noticed. For the
    // "no-hay/" targets it also shows that the missing folder was not created.
    EXPECT_TRUE(QDir(carpeta.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
        << "nothing is left";
    EXPECT_EQ(d.Estado(c.anticipo), antes);
    EXPECT_EQ(d.Eventos(c.anticipo), eventos);
    EXPECT_EQ(d.Contador("NRO_CART"), 0);
    EXPECT_EQ(d.Contador("NRO_COMP"), 0);
}

// Each row is meant to fail for a single reason. The unwritable target, for instance, uses state A
// and payer F, with which the letter would otherwise print, so the file is the cause, and the test
// then shows that no number was spent on it.
const Rechazo kRechazos[] = {
    {"Solicitado", "--letter-pdf", 1, "S", "F", "carta.pdf", false, false, 1,
     u"No se imprime la carta al fondo de cesantías del anticipo N.º 1 antes de su aprobación: su trámite está "
     u"«Solicitado»."},
    {"Verificado", "--letter-pdf", 1, "V", "F", "carta.pdf", false, false, 1,
     u"su trámite está «Soportes verificados». Verifique"},
    {"Rechazado", "--letter-pdf", 1, "R", "F", "carta.pdf", false, false, 1,
     u"su trámite está «Rechazado» y ese anticipo no se paga"},
    {"Anulado", "--voucher-pdf", 1, "N", "E", "comprobante.pdf", false, false, 1, u"su trámite está «Anulado»"},
    {"LetterOfAnAdvanceTheEmployerPays", "--letter-pdf", 1, "A", "E", "carta.pdf", false, false, 1,
     u"lo paga el empleador. Imprima el comprobante de liquidación parcial de cesantías."},
    {"VoucherOfAnAdvanceTheFundPays", "--voucher-pdf", 1, "A", "F", "comprobante.pdf", false, false, 1,
     u"lo paga el fondo de cesantías. Imprima la carta al fondo de cesantías."},
    {"NoPayer", "--letter-pdf", 1, "A", "", "carta.pdf", false, false, 1, u"no se ha registrado quién lo paga"},
    {"NoSuchAdvance", "--letter-pdf", 99, nullptr, "", "carta.pdf", false, false, 1,
     u"el anticipo N.º 99 no está en la lista"},
    {"UnwritableTarget", "--letter-pdf", 1, "A", "F", "no-hay/carta.pdf", false, false, 1,
     u"No se puede escribir el archivo"},
    {"NoPassword", "--letter-pdf", 1, "A", "F", "carta.pdf", true, false, 2, u"ZENTRA_PASSWORD"},
    {"WithTheListsExport", "--letter-pdf", 1, "A", "F", "carta.pdf", false, false, 2,
     u"no van con --report-pdf, --list-csv ni --list-xlsx", "--list-csv"},
    {"SummaryWithTheReport", "--summary-pdf", 0, nullptr, "", "resumen.pdf", false, false, 2,
     u"no van con --report-pdf", "--report-pdf"},
    {"ACompanyTheUserMayNotOpen", "--letter-pdf", 1, "A", "F", "carta.pdf", false, true, 1,
     u"no puede abrir la empresa 1"},
    {"SummaryUnwritableTarget", "--summary-pdf", 0, nullptr, "", "no-hay/resumen.pdf", false, false, 1,
     u"No se puede escribir el archivo"},
    {"SummaryNoPassword", "--summary-pdf", 0, nullptr, "", "resumen.pdf", true, false, 2, u"ZENTRA_PASSWORD"},
    {"SummaryOfACompanyTheUserMayNotOpen", "--summary-pdf", 0, nullptr, "", "resumen.pdf", false, true, 1,
     u"no puede abrir la empresa 1"},
};

// GoogleTest accepts only letters, digits and underscores in these names and requires them to be
// unique, so each nombre must be a plain, distinct identifier. The backend's name is added because
// every case runs once per engine.
std::string RefusalName(const testing::TestParamInfo<std::tuple<Backend, Rechazo>>& info)
{
    return std::string(std::get<1>(info.param).nombre) + "_" + test::BackendName(std::get<0>(info.param));
}

INSTANTIATE_TEST_SUITE_P(Cases, LauncherDocumentRefusal,
                         testing::Combine(test::AllBackends(), testing::ValuesIn(kRechazos)), RefusalName);

}  // namespace
