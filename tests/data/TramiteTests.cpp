// The procedure the law asks of a partial withdrawal, on a seeded database, both engines: the moves
// between its states, the documents and their validity, the supported value, who pays, who
// approves, the term in business days, what freezes once approved, processed advances, a number
// taken again, and one event of the history per save.
#include "Application.h"
#include "CalendarioHabil.h"
#include "DNmAntce_Tramite.h"
#include "Error.h"
#include "NmAntceFixture.h"
#include <QCryptographicHash>
#include <gtest/gtest.h>

using namespace zentra;
using namespace nmantce;
using zt::Refusal;
using zt::U;

// GoogleTest looks for a printer in the namespace of the type, and this macro pair puts the
// function in Qt's own, wherever that is.
QT_BEGIN_NAMESPACE
inline void PrintTo(QDate d, std::ostream* os) { *os << d.toString(Qt::ISODate).toStdString(); }
QT_END_NAMESPACE

namespace {

// Documents are dated relative to the current day, so their age in a test does not depend on when
// it runs.
QDate Hoy() { return QDate::currentDate(); }

// The smallest text that starts and ends like a PDF. The filler goes between both ends, so the
// size grows by exactly that many bytes and the header stays first, which the size limit cases
// rely on.
QByteArray Pdf(int relleno = 0)
{
    QByteArray b("%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\n");
    b.append(QByteArray(relleno, 'x'));
    b.append("\ntrailer << /Root 1 0 R >>\n%%EOF\n");
    return b;
}

// Fixture of the procedure tests. Its helpers change the procedure through the module, as a user
// would, and read the outcome from the database, except Poner, which writes the state directly.
// Everything is public because the approval cases prepare themselves from functions outside the
// class.
class EntornoTramite : public zt::EntornoAnticipos {
public:
    void SetUp() override
    {
        zt::EntornoAnticipos::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        // Turned on once for the whole fixture: En expects the procedure of an advance to be there
        // as soon as the advance has been located.
        T()->SetSiguiendo(true);
    }
    TdtmNmTramite* T() { return dtm().Tramite; }
    zt::BaseAnticipos& Base() { return *base; }
    void En(int empresa, int rmt)
    {
        // Both assertions leave this helper alone, so after a failure the test continues on
        // another advance or without a procedure.
        ASSERT_TRUE(dtm().QryNmAntce->Locate(QStringLiteral("COD_EMPR;RMT_ANTI"), QVariantList{empresa, rmt}));
        ASSERT_TRUE(T()->HayTramite());
    }
    // Sets the fields in the order given and saves them with a single Post, which makes one event
    // in the history. If the Post is refused the dataset stays in Edit, and the test has to cancel
    // it before going on.
    void Llenar(std::initializer_list<std::pair<SField*, QVariant>> valores)
    {
        T()->QryNmAntde->Edit();
        for (const auto& [campo, valor] : valores) campo->SetValue(valor);
        T()->QryNmAntde->Post();
    }
    // Advance 6 (1002, 300,000 of Ley 50, paid by the fund) ready to be approved but for its
    // documents: a house bought by the worker, supported by 300,000.
    void ViviendaCompleta(double soportado = 300000)
    {
        En(1, 6);
        // Each of these values is asked for at approval, and the approval cases blank or change
        // them one at a time. The default supported value equals the advance, 300,000.
        Llenar({{T()->QryNmAntdeCOD_DEST, QStringLiteral("VIV_COMPRA")},
                {T()->QryNmAntdeREG_CESA, QStringLiteral("L")},
                {T()->QryNmAntdeNIT_FOND, QStringLiteral("800227940-6")},
                {T()->QryNmAntdeNOM_FOND, QStringLiteral("FONDO PORVENIR")},
                {T()->QryNmAntdeNOM_BENE, QStringLiteral("LUIS PEREZ")},
                {T()->QryNmAntdeDOC_BENE, QStringLiteral("1002")},
                {T()->QryNmAntdePAR_BENE, QStringLiteral("T")},
                {T()->QryNmAntdeREF_BIEN, QStringLiteral("50C-1234567")},
                {T()->QryNmAntdeVAL_SOPO, soportado}});
    }
    // Dates the document a number of days before the day it is received: 3 means three days ago, 0
    // the same day and -1 the day after, which must be refused.
    void Recibir(const char* requisito, int diasDeExpedido, const QByteArray& archivo = Pdf(), QDate hoy = Hoy())
    {
        T()->RecibirSoporte(QString::fromLatin1(requisito), hoy.addDays(-diasDeExpedido), QStringLiteral("soporte.pdf"),
                            archivo, hoy);
    }
    // The two documents a house purchase requires when the worker is the beneficiary. Ten days is
    // well within the 30 accepted for TRADICION.
    void SoportesDeVivienda()
    {
        Recibir("PROMESA", 3);
        Recibir("TRADICION", 10);
    }
    // The stored state of advance 6, whichever advance the module is on. Tests of other advances
    // need their own query.
    QString Estado()
    {
        return base->Valor(QStringLiteral("SELECT EST_TRAM FROM NM_ANTDE WHERE COD_EMPR = 1 AND RMT_ANTI = 6"))
            .toString();
    }
    // Counts the history rows that meet a condition. The tests compare a count taken before with
    // one taken after, so earlier events do not matter.
    int Eventos(const QString& donde)
    {
        return base->Cuenta(QStringLiteral("NM_ANEVE"), donde);
    }
    // Puts the stored procedure of advance 6 in a state, as another session would have left it.
    void Poner(QChar estado)
    {
        // Writes past the module's rules, which is how a test reaches states such as Entregado
        // without walking through the earlier ones. Seguir is needed afterwards so that the module
        // reads the new state.
        base->Exec(
            QStringLiteral("UPDATE NM_ANTDE SET EST_TRAM = '%1' WHERE COD_EMPR = 1 AND RMT_ANTI = 6").arg(estado));
        T()->Seguir();
    }
};

// Tests that run once per engine use this type; those that also take a row of a table derive from
// TramiteCasos, because GoogleTest wants one fixture type per parameter type.
class Tramite : public zentra::test::OnEngines<EntornoTramite> {};
template <typename Caso>
class TramiteCasos : public zentra::test::OnEnginesWithCases<EntornoTramite, Caso> {};

// ---------------------------------------------------------------- the moves between states

struct Movimiento {
    // A pair of states to try. Whether the move is allowed is not stored here: the test decides it
    // from its own list of pairs.
    const char* nombre;
    QChar desde, hasta;
};
void PrintTo(const Movimiento& c, std::ostream* os) { *os << c.nombre; }

// Every state to every state it could be moved to.
const Movimiento kMovimientos[] = {
    {"de Solicitado a Verificado", kSolicitado, kVerificado},
    {"de Solicitado a Aprobado", kSolicitado, kAprobado},
    {"de Solicitado a Entregado", kSolicitado, kEntregado},
    {"de Solicitado a Rechazado", kSolicitado, kRechazado},
    {"de Solicitado a Anulado", kSolicitado, kAnulado},
    {"de Verificado a Verificado", kVerificado, kVerificado},
    {"de Verificado a Aprobado", kVerificado, kAprobado},
    {"de Verificado a Entregado", kVerificado, kEntregado},
    {"de Verificado a Rechazado", kVerificado, kRechazado},
    {"de Verificado a Anulado", kVerificado, kAnulado},
    {"de Aprobado a Verificado", kAprobado, kVerificado},
    {"de Aprobado a Aprobado", kAprobado, kAprobado},
    {"de Aprobado a Entregado", kAprobado, kEntregado},
    {"de Aprobado a Rechazado", kAprobado, kRechazado},
    {"de Aprobado a Anulado", kAprobado, kAnulado},
    {"de Entregado a Verificado", kEntregado, kVerificado},
    {"de Entregado a Aprobado", kEntregado, kAprobado},
    {"de Entregado a Entregado", kEntregado, kEntregado},
    {"de Entregado a Rechazado", kEntregado, kRechazado},
    {"de Entregado a Anulado", kEntregado, kAnulado},
    {"de Rechazado a Verificado", kRechazado, kVerificado},
    {"de Rechazado a Aprobado", kRechazado, kAprobado},
    {"de Rechazado a Entregado", kRechazado, kEntregado},
    {"de Rechazado a Rechazado", kRechazado, kRechazado},
    {"de Rechazado a Anulado", kRechazado, kAnulado},
    {"de Anulado a Verificado", kAnulado, kVerificado},
    {"de Anulado a Aprobado", kAnulado, kAprobado},
    {"de Anulado a Entregado", kAnulado, kEntregado},
    {"de Anulado a Rechazado", kAnulado, kRechazado},
    {"de Anulado a Anulado", kAnulado, kAnulado},
};

class MovimientoTramite : public TramiteCasos<Movimiento> {};

// For each pair, checks that three answers agree: TransicionPrevista, the reason given in advance
// by MotivoNoPermitido, and what CambiarEstado really does.
TEST_P(MovimientoTramite, EveryMoveTheLawForeseesAndNoOther)
{
    // The data and documents are complete, so the state is the one thing that can stop a move.
    ViviendaCompleta();
    SoportesDeVivienda();
    // Two letters for each allowed move, from and to; the other 21 of the 30 pairs must be
    // refused. The spaces matter: without them SV and VA would join as SVVA, and a search for VV
    // would find a move that does not exist.
    const QString permitidas = QStringLiteral("SV VA AE SR VR AR SN VN AN");
    const QChar desde = TheCase().desde, hasta = TheCase().hasta;
    const bool permitida = permitidas.contains(QString(desde) + hasta);
    EXPECT_EQ(TransicionPrevista(desde, hasta), permitida);
    Poner(desde);
    // Counted after Poner, so whatever that direct update left in the history is not taken for the
    // move's event.
    const int antes = Eventos(QStringLiteral("COD_EMPR = 1 AND RMT_ANTI = 6"));
    const QString motivo = T()->MotivoNoPermitido(hasta, Hoy());
    const QString refusal =
        Refusal([&] { T()->CambiarEstado(hasta, QStringLiteral("EL TRABAJADOR DESISTIÓ"), Hoy()); });
    // The reason offered beforehand and the refusal on trying must be the same text, and both are
    // empty when the move is allowed.
    EXPECT_EQ(refusal, motivo);
    if (permitida) {
        EXPECT_EQ(motivo, QString());
        EXPECT_EQ(Estado(), QString(hasta));
        EXPECT_EQ(Eventos(QStringLiteral("COD_EMPR = 1 AND RMT_ANTI = 6")), antes + 1);
        // The newest event comes first by descending number, so row 0 is the one this move has
        // just written.
        const QVariantList evento =
            base->admin
                ->Query(QStringLiteral("SELECT EST_ANTE, EST_NUEV, MOT_EVEN FROM NM_ANEVE WHERE COD_EMPR = 1 AND "
                                       "RMT_ANTI = 6 ORDER BY NRO_EVEN DESC"))
                .rows.value(0);
        EXPECT_EQ(evento.value(0).toString(), QString(desde));
        EXPECT_EQ(evento.value(1).toString(), QString(hasta));
        // A reason is passed with every move, but it is kept just for a rejection or an annulment;
        // for the others the event's reason is empty.
        EXPECT_EQ(evento.value(2).toString(),
                  hasta == kRechazado || hasta == kAnulado ? U(u"EL TRABAJADOR DESISTIÓ") : QString());
    } else {
        EXPECT_NE(motivo, QString());
        EXPECT_TRUE(motivo.contains(U(u"anticipo N.º 6"))) << motivo.toStdString();
        // A refused move leaves no trace: same state, same number of events.
        EXPECT_EQ(Estado(), QString(desde));
        EXPECT_EQ(Eventos(QStringLiteral("COD_EMPR = 1 AND RMT_ANTI = 6")), antes);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, MovimientoTramite,
                         testing::Combine(test::AllBackends(), testing::ValuesIn(kMovimientos)),
                         test::BackendCaseName<Movimiento>);

// Like Movimiento, with the full text of the refusal.
struct MovimientoRechazado {
    const char* nombre;
    QChar desde, hasta;
    const char16_t* mensaje;
};
void PrintTo(const MovimientoRechazado& c, std::ostream* os) { *os << c.nombre; }

// There are two kinds of message. While the procedure is open, the text names the state the target
// can be reached from; once it is Entregado or Rechazado, it says that the procedure has ended.
const MovimientoRechazado kMovimientosRechazados[] = {
    {"de Solicitado a Aprobado", kSolicitado, kAprobado,
     u"El anticipo N.º 6 está Solicitado: pasa a Aprobado solo desde Soportes verificados."},
    {"de Verificado a Entregado", kVerificado, kEntregado,
     u"El anticipo N.º 6 está Soportes verificados: pasa a Entregado solo desde Aprobado."},
    {"de Entregado a Anulado", kEntregado, kAnulado,
     u"El anticipo N.º 6 está Entregado: su trámite terminó y no pasa a Anulado."},
    {"de Rechazado a Verificado", kRechazado, kVerificado,
     u"El anticipo N.º 6 está Rechazado: su trámite terminó y no pasa a Soportes verificados."},
};

class MovimientoRechazadoTramite : public TramiteCasos<MovimientoRechazado> {};

TEST_P(MovimientoRechazadoTramite, RefusedMovesNameTheAdvanceAndWhatToDo)
{
    const MovimientoRechazado& c = TheCase();
    // No documents are received and no reason is given, yet the messages speak of the state. The
    // state is therefore checked before either of those.
    ViviendaCompleta();
    Poner(c.desde);
    EXPECT_EQ(Refusal([&] { T()->CambiarEstado(c.hasta, QString(), Hoy()); }), U(c.mensaje));
}

INSTANTIATE_TEST_SUITE_P(Engines, MovimientoRechazadoTramite,
                         testing::Combine(test::AllBackends(), testing::ValuesIn(kMovimientosRechazados)),
                         test::BackendCaseName<MovimientoRechazado>);

TEST_P(Tramite, RejectingAndAnnullingNeedAReason)
{
    ViviendaCompleta();
    // Three spaces count as no reason. Neither refused attempt moves the state, which is still S
    // below.
    EXPECT_EQ(Refusal([&] { T()->CambiarEstado(kRechazado, QStringLiteral("   "), Hoy()); }),
              U(u"Indique el motivo para rechazar el anticipo N.º 6."));
    EXPECT_EQ(Refusal([&] { T()->CambiarEstado(kAnulado, QString(), Hoy()); }),
              U(u"Indique el motivo para anular el anticipo N.º 6."));
    EXPECT_EQ(Estado(), QStringLiteral("S"));
    // The spaces around the reason are removed before it is stored. The annulment needs no
    // documents, so it works straight from Solicitado.
    T()->CambiarEstado(kAnulado, QStringLiteral("  SOLICITUD DUPLICADA "), Hoy());
    EXPECT_EQ(Estado(), QStringLiteral("N"));
    EXPECT_EQ(T()->QryNmAntdeMOT_TRAM->AsString(), QStringLiteral("SOLICITUD DUPLICADA"));
}

TEST_P(Tramite, AMoveSavesThePendingEditsInTheSameEvent)
{
    ViviendaCompleta();
    SoportesDeVivienda();
    const int antes = Eventos(QStringLiteral("COD_EMPR = 1 AND RMT_ANTI = 6"));
    // The edit is left unposted on purpose: CambiarEstado has to save it together with the new
    // state, giving one event instead of two.
    T()->QryNmAntde->Edit();
    T()->QryNmAntdeREF_BIEN->SetAsString(QStringLiteral("50C-7654321"));
    T()->CambiarEstado(kVerificado, QString(), Hoy());
    EXPECT_EQ(Eventos(QStringLiteral("COD_EMPR = 1 AND RMT_ANTI = 6")), antes + 1);
    const QList<EventoTramite> historia = T()->Historia();
    ASSERT_FALSE(historia.isEmpty());
    // Historia lists the oldest event first, so the last entry is the move just made.
    const EventoTramite& ultimo = historia.last();
    EXPECT_EQ(ultimo.estadoAntes, QStringLiteral("S"));
    EXPECT_EQ(ultimo.estadoDespues, QStringLiteral("V"));
    // The edited field comes before the state in the list, and both carry the label shown to the
    // user instead of the column name. The size check is fatal because the entries are indexed
    // next.
    ASSERT_EQ(ultimo.cambios.size(), 2);
    EXPECT_EQ(ultimo.cambios[0].que, QStringLiteral("Inmueble o programa"));
    EXPECT_EQ(ultimo.cambios[0].antes, QStringLiteral("50C-1234567"));
    EXPECT_EQ(ultimo.cambios[0].despues, QStringLiteral("50C-7654321"));
    EXPECT_EQ(ultimo.cambios[1].que, QStringLiteral("Estado del trámite"));
    EXPECT_EQ(ultimo.cambios[1].despues, QStringLiteral("Soportes verificados"));
}

// ---------------------------------------------------------------- documents and their validity

struct Vigencia {
    // A document handed in for advance 6 at a given age in days, and the refusal expected. An
    // empty message means that it is received.
    const char* nombre;
    const char* requisito;
    int dias;
    const char16_t* mensaje;  // null: the date is after today's
};
void PrintTo(const Vigencia& c, std::ostream* os) { *os << c.nombre; }

// The limit is inclusive: 30 days passes and 31 does not. PROMESA passes at 400 days, so the limit
// belongs to the kind of document. OBRA is refused for its kind, whatever its date, because a
// house purchase does not ask for it.
const Vigencia kVigencias[] = {
    {"TRADICION de hoy", "TRADICION", 0, u""},
    {"TRADICION de 30 dias", "TRADICION", 30, u""},
    {"TRADICION de 31 dias", "TRADICION", 31,
     u"El certificado de tradición y libertad tiene 31 días de expedido; se aceptan hasta 30."},
    {"TRADICION de 45 dias", "TRADICION", 45,
     u"El certificado de tradición y libertad tiene 45 días de expedido; se aceptan hasta 30."},
    {"PROMESA de 400 dias", "PROMESA", 400, u""},  // a document without validity does not expire
    {"TRADICION de manana", "TRADICION", -1, nullptr},
    {"OBRA", "OBRA", 1, u"El soporte «OBRA» no es de los que pide el destino del anticipo N.º 6."},
};

class VigenciaSoporte : public TramiteCasos<Vigencia> {};

TEST_P(VigenciaSoporte, ADocumentOlderThanItsValidityIsRefusedWhenReceived)
{
    const Vigencia& c = TheCase();
    ViviendaCompleta();
    // The message for a future date contains tomorrow's date, which a fixed table cannot hold, so
    // it is put together here.
    const QString esperado = c.mensaje ? U(c.mensaje)
                                       : QStringLiteral("La fecha del documento (%1) es posterior a hoy.")
                                             .arg(Hoy().addDays(1).toString(QStringLiteral("dd/MM/yyyy")));
    EXPECT_EQ(Refusal([&] { Recibir(c.requisito, c.dias); }), esperado);
    // A refused document must leave no row behind, and an accepted one exactly one.
    const int recibidos = esperado.isEmpty() ? 1 : 0;
    EXPECT_EQ(base->Cuenta(QStringLiteral("NM_ANSOP"), QStringLiteral("COD_EMPR = 1 AND RMT_ANTI = 6")), recibidos);
}

INSTANTIATE_TEST_SUITE_P(Engines, VigenciaSoporte, testing::Combine(test::AllBackends(), testing::ValuesIn(kVigencias)),
                         test::BackendCaseName<Vigencia>);

TEST_P(Tramite, VerifyingNeedsEveryRequiredDocumentReceivedAndStillValid)
{
    ViviendaCompleta();
    // The message names every missing document at once, in the order of the requirements, so the
    // user need not find them one by one.
    EXPECT_EQ(T()->MotivoNoPermitido(kVerificado, Hoy()),
              U(u"Faltan soportes obligatorios para el anticipo N.º 6: promesa de compraventa, certificado de "
                u"tradición y libertad."));
    Recibir("PROMESA", 2);
    EXPECT_EQ(T()->MotivoNoPermitido(kVerificado, Hoy()),
              U(u"Faltan soportes obligatorios para el anticipo N.º 6: certificado de tradición y libertad."));
    // Received at 25 days: valid then, expired on the day it is verified ten days later.
    Recibir("TRADICION", 25);
    // MotivoNoPermitido asks without moving anything, which lets the same data be tried on two
    // different days.
    EXPECT_EQ(T()->MotivoNoPermitido(kVerificado, Hoy()), QString());
    // Validity is measured again on the day of verification: 25 days at reception plus 10 makes
    // 35, above the 30 accepted. The expired document is reported as missing, with its age.
    EXPECT_EQ(T()->MotivoNoPermitido(kVerificado, Hoy().addDays(10)),
              U(u"Faltan soportes obligatorios para el anticipo N.º 6: certificado de tradición y libertad (vencido: "
                u"35 días de "
                u"expedido, se aceptan hasta 30)."));
    // A beneficiary who is not the worker brings what proves the relationship.
    Llenar({{T()->QryNmAntdePAR_BENE, QStringLiteral("C")}});
    // With the beneficiary changed from T to C a further requirement appears, and the two
    // documents already received still count.
    EXPECT_EQ(T()->MotivoNoPermitido(kVerificado, Hoy()),
              U(u"Faltan soportes obligatorios para el anticipo N.º 6: registro civil o declaración extrajuicio del "
                u"parentesco."));
    // The optional ones never hold it back.
    const QList<EstadoRequisito> estado = T()->EstadoSoportes(Hoy());
    // The two received documents and the proof of relationship, in the order of the messages
    // above. The third has no document yet, so its value is absent.
    ASSERT_EQ(estado.size(), 3);
    EXPECT_TRUE(estado[0].vigente);
    EXPECT_TRUE(estado[1].vigente);
    EXPECT_EQ(estado[1].diasExpedido, 25);
    EXPECT_FALSE(estado[2].ultimo.has_value());
}

// A file as a user would attach it. Its name and its content are independent, and several cases
// make them disagree.
struct Archivo {
    const char* nombre;
    QByteArray contenido;
    const char* tipo;  // what its first bytes say; null: nothing a document may be
    const char16_t* mensaje;
};
void PrintTo(const Archivo& c, std::ostream* os) { *os << c.nombre; }

// The limit as an int, the type the filler of Pdf takes.
const int kLimite = static_cast<int>(TdtmNmTramite::kMaximoBytes);

// Contents with zero bytes give their length explicitly, since a plain text constructor would stop
// at the first zero. For the size limit the filler is the limit minus the bare PDF, which gives
// exactly 10,485,760 bytes, accepted; one more byte is refused. A message that ends in a space is
// the beginning of a longer one that the test completes.
const Archivo kArchivos[] = {
    {"escritura.pdf", Pdf(), "PDF", u""},
    {"foto.png", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "PNG", u""},
    {"foto.jpg", QByteArray("\xff\xd8\xff\xe0\0\x10JFIF", 10), "JPG", u""},
    {"escaneo.tif", QByteArray("II*\0\x08\0\0\0", 8), "TIF", u""},
    {"animado.gif", QByteArray("GIF89a\x01\0\x01\0", 10), nullptr, u"El archivo «animado.gif» "},
    {"texto.pdf", QByteArray("Esto no es un PDF aunque se llame asi"), nullptr, u"El archivo «texto.pdf» "},
    {"vacio.pdf", QByteArray(), nullptr, u"El archivo «vacio.pdf» está vacío."},
    {"grande.pdf", Pdf(kLimite - static_cast<int>(Pdf().size())), "PDF", u""},
    {"mayor.pdf", Pdf(kLimite - static_cast<int>(Pdf().size()) + 1), "PDF",
     u"El archivo «mayor.pdf» pesa 10.485.761 bytes; se aceptan hasta 10 MB (10.485.760 bytes)."},
};

class ArchivoSoporte : public TramiteCasos<Archivo> {};

TEST_P(ArchivoSoporte, TheFileIsTakenForWhatItsBytesSayAndNeverMoreThanTenMegabytes)
{
    const Archivo& c = TheCase();
    const QString noEs =
        U(u"no es un PDF ni una imagen (PNG, JPEG o TIFF): adjunte el documento escaneado en uno de esos formatos.");
    ViviendaCompleta();
    // The type comes from the content alone, without the name. A null type in the table means that
    // an empty text is expected.
    EXPECT_EQ(TdtmNmTramite::TipoDeArchivo(c.contenido), c.tipo ? QString::fromLatin1(c.tipo) : QString());
    QString esperado = U(c.mensaje);
    // The trailing space marks the cases refused for their format, which share the same ending.
    if (esperado.endsWith(QLatin1Char(' '))) esperado += noEs;
    EXPECT_EQ(Refusal([&] {
                  T()->RecibirSoporte(QStringLiteral("PROMESA"), Hoy(), QString::fromLatin1(c.nombre), c.contenido,
                                      Hoy());
              }),
              esperado);
    const QList<SoporteRecibido> soportes = T()->Soportes();
    // The remaining checks read the stored document, so a refused file ends here once nothing is
    // found stored.
    if (!esperado.isEmpty()) {
        EXPECT_EQ(soportes.size(), 0) << "nothing received";
        return;
    }
    ASSERT_EQ(soportes.size(), 1);
    EXPECT_EQ(soportes.last().tipo, QString::fromLatin1(c.tipo));
    EXPECT_EQ(soportes.last().archivo, QString::fromLatin1(c.nombre));
    EXPECT_EQ(soportes.last().bytes, c.contenido.size());
    EXPECT_EQ(soportes.last().usuario, base->user.code);
    // The fingerprint is worked out again from the bytes sent, in lowercase hexadecimal, and not
    // taken from the module.
    EXPECT_EQ(soportes.last().sha256,
              QString::fromLatin1(QCryptographicHash::hash(c.contenido, QCryptographicHash::Sha256).toHex()));
    QString tipo;
    // Fetches the file by its number and compares it byte for byte, including the zero bytes of
    // the image cases.
    EXPECT_EQ(T()->ContenidoSoporte(soportes.last().numero, &tipo), c.contenido) << "the very bytes come back";
    EXPECT_EQ(tipo, QString::fromLatin1(c.tipo));
}

INSTANTIATE_TEST_SUITE_P(Engines, ArchivoSoporte, testing::Combine(test::AllBackends(), testing::ValuesIn(kArchivos)),
                         test::BackendCaseName<Archivo>);

TEST_P(Tramite, AStoredFileThatNoLongerMatchesItsFingerprintIsNotOpened)
{
    ViviendaCompleta();
    Recibir("PROMESA", 1);
    // Damaged behind the program's back (the triggers keep every user from it; the file's owner
    // may drop them).
    if (base->EsPostgres()) {
        // The trigger protects stored files from updates, so it is switched off for this one
        // change and on again afterwards. The update replaces the content and leaves the stored
        // fingerprint as it was.
        base->Exec(QStringLiteral("ALTER TABLE NM_ANSOP DISABLE TRIGGER NM_ANSOP_INTACTA"));
        base->Exec(QStringLiteral("UPDATE NM_ANSOP SET CON_ARCH = 'JVBERi0xLjQKJSVFT0YK' WHERE COD_EMPR = 1"));
        base->Exec(QStringLiteral("ALTER TABLE NM_ANSOP ENABLE TRIGGER NM_ANSOP_INTACTA"));
    } else {
        // On this engine the trigger is dropped and not put back; its name also differs by one
        // letter from the other engine's.
        base->Exec(QStringLiteral("DROP TRIGGER NM_ANSOP_INTACTO"));
        base->Exec(QStringLiteral("UPDATE NM_ANSOP SET CON_ARCH = 'JVBERi0xLjQKJSVFT0YK' WHERE COD_EMPR = 1"));
    }
    // The document was received without trouble, so the mismatch is found when the file is read.
    // The content is withheld, not returned with a warning.
    EXPECT_EQ(Refusal([&] { T()->ContenidoSoporte(1); }),
              U(u"El archivo del soporte N.º 1 del anticipo N.º 6 no coincide con su huella SHA-256: está dañado y no "
                u"se abre. "
                u"Avise al administrador de la base de datos."));
}

// ---------------------------------------------------------------- approval: value, payer, approver

struct Aprobacion {
    // A change made to a verified advance that was ready for approval, and the refusal it must
    // cause. An empty message means that the approval goes through.
    const char* nombre;
    std::function<void(EntornoTramite*)> preparar;
    const char16_t* mensaje;  // null: the purpose's beneficiary
};
void PrintTo(const Aprobacion& c, std::ostream* os) { *os << c.nombre; }

// Builds a preparation step that sets fields by name and saves them. Names are used because the
// table exists before any dataset does, and the values are captured by copy because the step runs
// long after this call has returned.
std::function<void(EntornoTramite*)> Pone(std::vector<std::pair<const char*, QVariant>> valores)
{
    return [valores](EntornoTramite* t) {
        t->T()->QryNmAntde->Edit();
        for (const auto& [campo, valor] : valores)
            t->T()->QryNmAntde->FieldByName(QString::fromLatin1(campo))->SetValue(valor);
        t->T()->QryNmAntde->Post();
    };
}

// Each case departs from a complete request in one respect. The order of fields matters where the
// regime and the payer are both given: choosing the traditional regime sets the payer to the
// employer, so PAG_ANTI has to be set after it to force the fund. The case with a child also
// receives the proof of relationship, so that the missing document is not what stops it.
const Aprobacion kAprobaciones[] = {
    {"everything in order", [](EntornoTramite*) {}, u""},
    {"the supported value is the advance's", Pone({{"VAL_SOPO", 300000.0}}), u""},
    {"more than the documents support", Pone({{"VAL_SOPO", 250000.0}}),
     u"El valor del anticipo (300.000,00) supera el valor soportado (250.000,00); solo puede anticiparse lo "
     u"requerido."},
    {"no supported value", Pone({{"VAL_SOPO", QVariant()}}),
     u"Registre el valor que soportan los documentos del anticipo N.º 6."},
    {"no beneficiary", Pone({{"DOC_BENE", QVariant()}}),
     u"Registre el beneficiario del anticipo N.º 6: nombre, documento y parentesco."},
    {"no property", Pone({{"REF_BIEN", QVariant()}}),
     u"Registre la matrícula inmobiliaria del inmueble del anticipo N.º 6."},
    {"a child is no owner of the house",
     [](EntornoTramite* t) {
         t->T()->QryNmAntde->Edit();
         t->T()->QryNmAntdePAR_BENE->SetAsString(QStringLiteral("H"));
         t->T()->QryNmAntde->Post();
         t->Recibir("PARENTESCO", 1);
     },
     nullptr},
    {"the traditional regime paid by a fund",
     Pone({{"REG_CESA", QStringLiteral("T")}, {"PAG_ANTI", QStringLiteral("F")}}),
     u"El anticipo N.º 6 es del régimen tradicional: sus cesantías las tiene el empleador, que lo aprueba y lo "
     u"paga; elija "
     u"«Empleador» en quién paga."},
    {"the traditional regime paid by the employer", Pone({{"REG_CESA", QStringLiteral("T")}}), u""},
    {"Ley 50 paid by the employer", Pone({{"PAG_ANTI", QStringLiteral("E")}}),
     u"El anticipo N.º 6 es del régimen de la Ley 50: lo paga el fondo de cesantías con la carta de la empresa, "
     u"que no anticipa "
     u"ella misma las cesantías del año en curso."},
    {"Ley 50 paid by the employer where the company allows it",
     [](EntornoTramite* t) {
         t->Base().Exec(QStringLiteral("INSERT INTO NM_PATRA (COD_EMPR, APR_DIST, ANT_CAUS) VALUES (1, 'S', 'S')"));
         t->T()->QryNmAntde->Edit();
         t->T()->QryNmAntdePAG_ANTI->SetAsString(QStringLiteral("E"));
         t->T()->QryNmAntde->Post();
     },
     u""},
    {"a fund without its name", Pone({{"NOM_FOND", QVariant()}}),
     u"Registre el NIT y el nombre del fondo de cesantías que paga el anticipo N.º 6."},
};

class AprobacionTramite : public TramiteCasos<Aprobacion> {};

TEST_P(AprobacionTramite, ApprovalNeedsTheSupportedValueTheRightPayerAndAnotherUser)
{
    const Aprobacion& c = TheCase();
    // Starts without company settings. The case where the company allows the employer to pay adds
    // its own row.
    base->Exec(QStringLiteral("DELETE FROM NM_PATRA"));
    // Supports 400,000 for an advance of 300,000. The cases then lower it to 300,000, which is
    // still enough, and to 250,000, which is not.
    ViviendaCompleta(400000);
    SoportesDeVivienda();
    // Verified before the case makes its change, so the data is altered in a state that still
    // allows editing and the approval is what has to notice it.
    T()->CambiarEstado(kVerificado, QString(), Hoy());
    c.preparar(this);
    const QString esperado = c.mensaje
        ? U(c.mensaje)
        : U(u"El destino «Compra de vivienda con su terreno» es para el trabajador o su "
            u"cónyuge o compañero(a) permanente; el beneficiario del anticipo N.º 6 es un hijo(a) suyo.");
    EXPECT_EQ(Refusal([&] { T()->CambiarEstado(kAprobado, QString(), Hoy()); }), esperado);
    // A refused approval leaves the advance verified, so it can be corrected and approved later.
    EXPECT_EQ(Estado(), esperado.isEmpty() ? QStringLiteral("A") : QStringLiteral("V"));
}

INSTANTIATE_TEST_SUITE_P(Engines, AprobacionTramite,
                         testing::Combine(test::AllBackends(), testing::ValuesIn(kAprobaciones)),
                         test::BackendCaseName<Aprobacion>);

TEST_P(Tramite, EducationAdvancesArePaidByTheFund)
{
    En(1, 6);
    // The payer is not among the values given: choosing the purpose sets it.
    Llenar({{T()->QryNmAntdeCOD_DEST, QStringLiteral("EDU_MATRICULA")}});
    EXPECT_EQ(T()->QryNmAntdePAG_ANTI->AsString(), QStringLiteral("F"))
        << "a purpose only the fund pays leaves no choice";
    Llenar({{T()->QryNmAntdeREG_CESA, QStringLiteral("T")},
            {T()->QryNmAntdeNOM_BENE, QStringLiteral("LUIS PEREZ")},
            {T()->QryNmAntdeDOC_BENE, QStringLiteral("1002")},
            {T()->QryNmAntdePAR_BENE, QStringLiteral("T")},
            {T()->QryNmAntdeREF_BIEN, QStringLiteral("NIT 860012345 INGENIERIA 2027-1")},
            {T()->QryNmAntdeVAL_SOPO, 300000.0}});
    // The regime changes the payer again, from the fund to the employer, although the purpose is
    // still education.
    EXPECT_EQ(T()->QryNmAntdePAG_ANTI->AsString(), QStringLiteral("E")) << "the traditional regime's employer pays";
    Recibir("MATRICULA", 5);
    Recibir("RECONOCIMIENTO", 60);
    T()->CambiarEstado(kVerificado, QString(), Hoy());
    // The contradiction is accepted while editing and verifying, and stops the approval.
    EXPECT_EQ(Refusal([&] { T()->CambiarEstado(kAprobado, QString(), Hoy()); }),
              U(u"Los anticipos para educación los paga el fondo de cesantías: genere la carta al fondo."));
    // Going back to regime L with a fund named is enough; the payer is not set by hand and the
    // approval passes.
    Llenar({{T()->QryNmAntdeREG_CESA, QStringLiteral("L")}, {T()->QryNmAntdeNIT_FOND, QStringLiteral("800227940")},
            {T()->QryNmAntdeNOM_FOND, QStringLiteral("PROTECCION")}});
    EXPECT_EQ(Refusal([&] { T()->CambiarEstado(kAprobado, QString(), Hoy()); }), QString());
}

TEST_P(Tramite, TheApproverIsAnotherUserUnlessTheCompanySaysOtherwise)
{
    // A new advance entered by this session's user.
    NuevoCon(1006);
    dtm().QryNmAntceVAL_ANTI->SetAsFloat(100000);
    dtm().QryNmAntce->Post();
    const int numero = dtm().QryNmAntceRMT_ANTI->AsInteger();
    ASSERT_TRUE(T()->HayTramite());
    EXPECT_EQ(T()->QryNmAntdeUSU_SOLI->AsString(), base->user.code);
    // The traditional regime makes the employer the payer, so no fund has to be named and the
    // approver is the one obstacle left.
    Llenar({{T()->QryNmAntdeCOD_DEST, QStringLiteral("VIV_HIPOTECA")},
            {T()->QryNmAntdeREG_CESA, QStringLiteral("T")},
            {T()->QryNmAntdeNOM_BENE, QStringLiteral("DOS CLIENTES")},
            {T()->QryNmAntdeDOC_BENE, QStringLiteral("1006")},
            {T()->QryNmAntdePAR_BENE, QStringLiteral("T")},
            {T()->QryNmAntdeREF_BIEN, QStringLiteral("50N-999")},
            {T()->QryNmAntdeVAL_SOPO, 100000.0}});
    // The two documents this purpose requires before it can be verified.
    Recibir("TRADICION", 1);
    Recibir("HIPOTECA", 1);
    T()->CambiarEstado(kVerificado, QString(), Hoy());
    // The user who entered the advance is refused as approver while the company has not said
    // otherwise.
    EXPECT_EQ(Refusal([&] { T()->CambiarEstado(kAprobado, QString(), Hoy()); }),
              QString::fromUtf16(u"El anticipo N.º %1 lo registró %2: debe aprobarlo otro usuario.")
                  .arg(numero)
                  .arg(base->user.code));

    // Another user approves it, and is the one recorded.
    const test::TestUser otro = base->db->MakeUser(QStringLiteral("OP"), {1});
    // A second data module with its own connection and user, working on the same database at the
    // same time.
    zt::ModuloDatos segundo(base->db->Connect(otro));
    segundo.dtm.QryNmAntce->Open();
    ASSERT_TRUE(segundo.dtm.QryNmAntce->Locate(QStringLiteral("COD_EMPR;RMT_ANTI"), QVariantList{1, numero}));
    // Locating is not followed by a HayTramite check here as in En; the procedure is loaded
    // explicitly for the second module.
    segundo.dtm.Tramite->Seguir();
    EXPECT_EQ(Refusal([&] { segundo.dtm.Tramite->CambiarEstado(kAprobado, QString(), Hoy()); }), QString());
    // The approver and the approval date are filled in by the move itself, not by the test.
    EXPECT_EQ(segundo.dtm.Tramite->QryNmAntdeUSU_APRO->AsString(), otro.code);
    EXPECT_FALSE(segundo.dtm.Tramite->QryNmAntdeFEC_APRO->IsNull());

    // Where the company lets the same user approve, the one who entered it may.
    segundo.dtm.Tramite->CambiarEstado(kAnulado, QStringLiteral("PRUEBA"), Hoy());
    // An annulled procedure has no way back through the module, so the state is set to V directly
    // to try a second approval of the same advance.
    base->Exec(QStringLiteral("UPDATE NM_ANTDE SET EST_TRAM = 'V' WHERE COD_EMPR = 1 AND RMT_ANTI = %1").arg(numero));
    // The first N lifts the demand for a different approver.
    base->Exec(QStringLiteral("INSERT INTO NM_PATRA (COD_EMPR, APR_DIST, ANT_CAUS) VALUES (1, 'N', 'N')"));
    // The first module still holds what it read before the other user's work, so it must read the
    // row again.
    T()->Seguir();
    EXPECT_EQ(Refusal([&] { T()->CambiarEstado(kAprobado, QString(), Hoy()); }), QString());
    EXPECT_EQ(T()->QryNmAntdeUSU_APRO->AsString(), base->user.code);
}

// ---------------------------------------------------------------- the term in business days

struct Plazo {
    // A request date and the last day of its term, five business days later.
    const char* nombre;
    QDate solicitud, vence;
};
void PrintTo(const Plazo& c, std::ostream* os) { *os << c.nombre; }

// The day of the request is not counted. From Friday 18 December the days are 21, 22, 23 and 24;
// the 25th is a holiday and the 26th and 27th a weekend, so the fifth is Monday 28.
const Plazo kPlazos[] = {
    // Friday, across a weekend and Christmas (Friday 25 December 2026).
    {"viernes antes de Navidad", QDate(2026, 12, 18), QDate(2026, 12, 28)},
    // Monday of Holy Week: Holy Thursday and Good Friday are not counted.
    {"lunes de Semana Santa", QDate(2026, 3, 30), QDate(2026, 4, 8)},
    // Into the next year, past New Year's Day.
    {"al ano siguiente", QDate(2026, 12, 28), QDate(2027, 1, 5)},
    // A Saturday counts from the Monday after.
    {"un sabado", QDate(2026, 7, 4), QDate(2026, 7, 10)},
};

class PlazoTramite : public TramiteCasos<Plazo> {};

TEST_P(PlazoTramite, TheTermCountsFiveBusinessDaysWithTheHolidaysOfTheTable)
{
    // Only the date is passed, so no advance has to be located. The holidays come from the
    // database, which is why this runs on each engine.
    EXPECT_EQ(T()->VenceEn(TheCase().solicitud), TheCase().vence);
}

INSTANTIATE_TEST_SUITE_P(Engines, PlazoTramite, testing::Combine(test::AllBackends(), testing::ValuesIn(kPlazos)),
                         test::BackendCaseName<Plazo>);

// From Friday 28 December 2040 one business day, Monday 31, falls within the table and the other
// four need 2041. The term is refused with an error instead of being counted as if 2041 had no
// holidays.
TEST_P(Tramite, TheTermOfAYearTheHolidayTableLacksIsNotCounted)
{
    // The table the administrator extends: a year it lacks cannot be counted.
    EXPECT_EQ(Refusal([&] { T()->VenceEn(QDate(2040, 12, 28)); }),
              U(u"La tabla de festivos tiene los años 2020 a 2040; para contar el plazo en días hábiles hacen falta "
                u"los de 2041. "
                u"El administrador la extiende con «zentra-admin holidays»."));
}

TEST_P(Tramite, TheSeededHolidaysAreTheCalendarsOnes)
{
    // Sorted by date because the lists are compared position by position, names included.
    const ResultSet r = base->admin->Query(QStringLiteral("SELECT FEC_FEST, NOM_FEST FROM GN_FESTI ORDER BY FEC_FEST"));
    QList<Festivo> guardados;
    for (const QVariantList& fila : r.rows)
        guardados << Festivo{fila.value(0).toDateTime().date(), fila.value(1).toString()};
    // The stored table must equal what the program calculates for the same years, with no day
    // missing, added or renamed.
    EXPECT_EQ(guardados, FestivosDeLosAnos(2020, 2040));
}

TEST_P(Tramite, PendingRequestsWithTheirTermTheOverdueMarked)
{
    // Advance 5 due today, 6 overdue, 9 verified and due later, 8 approved: not pending.
    const QDate hoy(2026, 12, 28);
    // State and request date of five advances. They are written directly because the module would
    // date a request on the current day. Advance 7, rejected, must be left out like the approved
    // one.
    const struct {
        int rmt;
        const char* estado;
        QDate solicitud;
    } estados[] = {{5, "S", QDate(2026, 12, 18)},
                   {6, "S", QDate(2026, 12, 10)},
                   {9, "V", QDate(2026, 12, 24)},
                   {8, "A", QDate(2026, 12, 1)},
                   {7, "R", QDate(2026, 12, 1)}};
    for (const auto& e : estados)
        base->Exec(QStringLiteral("UPDATE NM_ANTDE SET EST_TRAM = '%1', FEC_SOLI = '%2 00:00:00.000' WHERE COD_EMPR = "
                                  "1 AND RMT_ANTI = %3")
                       .arg(QLatin1String(e.estado), e.solicitud.toString(Qt::ISODate))
                       .arg(e.rmt));
    // The day is passed in, so the result does not depend on the real date.
    const QList<PendienteTramite> pendientes = T()->Pendientes(hoy);
    ASSERT_EQ(pendientes.size(), 3);
    // The list is ordered by due date, the most urgent first, not by advance number.
    EXPECT_EQ(pendientes[0].anticipo, 6);
    EXPECT_EQ(pendientes[0].vence, QDate(2026, 12, 17));
    EXPECT_TRUE(pendientes[0].vencida);
    // Business days left, negative once the term has passed. Advance 6 was due on the 17th; the
    // 18th, 21st, 22nd, 23rd, 24th and 28th make six days, with Christmas and the weekends left
    // out.
    EXPECT_EQ(pendientes[0].diasHabiles, -6);
    EXPECT_EQ(pendientes[0].empleado, QStringLiteral("LUIS PEREZ"));
    EXPECT_EQ(pendientes[1].anticipo, 5);
    EXPECT_EQ(pendientes[1].vence, hoy);
    // The due day itself still belongs to the term: 0 days left and not overdue.
    EXPECT_FALSE(pendientes[1].vencida);
    EXPECT_EQ(pendientes[1].diasHabiles, 0);
    EXPECT_EQ(pendientes[2].anticipo, 9);
    EXPECT_EQ(pendientes[2].estado, QChar(kVerificado));
    // Requested on the 24th: 28, 29, 30 and 31 December are four days, 1 January is a holiday, and
    // the fifth is Monday 4 January. Counted from the 28th, four remain.
    EXPECT_EQ(pendientes[2].vence, QDate(2027, 1, 4));
    EXPECT_EQ(pendientes[2].diasHabiles, 4);
}

// ---------------------------------------------------------------- what an approval freezes

struct CambioAprobado {
    // A field of the advance, the value it is changed to after approval, and the refusal, empty
    // when the change is allowed.
    const char* nombre;
    const char* campo;
    QVariant valor;
    const char16_t* mensaje;
};
void PrintTo(const CambioAprobado& c, std::ostream* os) { *os << c.nombre; }

// The text in parentheses is the label of the field that changed. The observation shows that
// approval freezes certain fields and not the whole record.
const CambioAprobado kCambiosAprobado[] = {
    {"su valor", "VAL_ANTI", 250000.0,
     u"El anticipo N.º 6 está Aprobado: su valor, empleado y contrato ya no cambian (Valor Anticipo). "
     u"Anúlelo en la pestaña Trámite para corregirlo."},
    {"su contrato", "NRO_CONT", QStringLiteral("K-2"),
     u"El anticipo N.º 6 está Aprobado: su valor, empleado y contrato ya no cambian (Nro. "
     u"Contrato). Anúlelo en la pestaña Trámite para corregirlo."},
    {"su observacion", "OBS_ERVA", QStringLiteral("SOLO LA OBSERVACION"), u""},
};

class CambioDeAprobado : public TramiteCasos<CambioAprobado> {};

TEST_P(CambioDeAprobado, OnceApprovedTheValueEmployeeAndContractStay)
{
    const CambioAprobado& c = TheCase();
    // Takes advance 6 all the way to Aprobado through the module, so the freeze is tried on a real
    // approval.
    ViviendaCompleta();
    SoportesDeVivienda();
    T()->CambiarEstado(kVerificado, QString(), Hoy());
    T()->CambiarEstado(kAprobado, QString(), Hoy());
    dtm().QryNmAntce->Edit();
    dtm().QryNmAntce->FieldByName(QString::fromLatin1(c.campo))->SetValue(c.valor);
    // Editing is open to every field of the advance; the changes are judged when it is posted.
    EXPECT_EQ(Refusal([&] { dtm().QryNmAntce->Post(); }), U(c.mensaje));
    dtm().QryNmAntce->Cancel();
    // Holds for the allowed change too, since the observation does not touch the value.
    EXPECT_EQ(
        base->Valor(QStringLiteral("SELECT VAL_ANTI FROM NM_ANTCE WHERE COD_EMPR = 1 AND RMT_ANTI = 6")).toDouble(),
        300000);
}

INSTANTIATE_TEST_SUITE_P(Engines, CambioDeAprobado,
                         testing::Combine(test::AllBackends(), testing::ValuesIn(kCambiosAprobado)),
                         test::BackendCaseName<CambioAprobado>);

TEST_P(Tramite, OnceApprovedTheValueEmployeeContractAndPurposeStay)
{
    ViviendaCompleta();
    SoportesDeVivienda();
    T()->CambiarEstado(kVerificado, QString(), Hoy());
    // Verification already fixes the purpose, because the documents were checked against it. Other
    // procedure fields can still be edited in this state, as the approval cases do.
    EXPECT_EQ(Refusal([&] {
                  Llenar({{T()->QryNmAntdeCOD_DEST, QStringLiteral("VIV_LOTE")}});
              }),
              U(u"El anticipo N.º 6 tiene sus soportes verificados para su destino: el destino ya no cambia. Anúlelo "
                u"para tramitar "
                u"otro destino."));
    // The refused save leaves the purpose pending in Edit. Without this the approval would try to
    // save it too, as a move saves pending edits, and would be refused.
    T()->QryNmAntde->Cancel();
    T()->CambiarEstado(kAprobado, QString(), Hoy());

    EXPECT_EQ(
        base->Valor(QStringLiteral("SELECT VAL_ANTI FROM NM_ANTCE WHERE COD_EMPR = 1 AND RMT_ANTI = 6")).toDouble(),
        300000);
    // Here Edit itself is refused, before anything can be typed, whereas the advance's own record
    // refuses at Post.
    EXPECT_EQ(Refusal([&] { T()->QryNmAntde->Edit(); }),
              U(u"El anticipo N.º 6 está Aprobado: sus datos de trámite ya no cambian. Anúlelo para corregirlos."));
    EXPECT_EQ(Refusal([&] { Recibir("PROMESA", 1); }), U(u"El anticipo N.º 6 está Aprobado: ya no recibe soportes."));
    // Annulled, the advance is history: it is not edited into another one.
    T()->CambiarEstado(kAnulado, QStringLiteral("EL INMUEBLE NO SE COMPRO"), Hoy());
    dtm().QryNmAntce->Edit();
    dtm().QryNmAntceVAL_ANTI->SetAsFloat(250000);
    // The advice differs from that for an approved advance: there is nothing left to annul, so the
    // text asks for a new advance.
    EXPECT_EQ(
        Refusal([&] { dtm().QryNmAntce->Post(); }),
        U(u"El anticipo N.º 6 está Anulado: su trámite terminó y su valor, empleado y contrato ya no cambian (Valor "
          u"Anticipo). Registre un anticipo nuevo."));
    dtm().QryNmAntce->Cancel();
}

// A state to which the procedure of a processed advance must not move.
struct DestinoProcesado {
    const char* nombre;
    QChar destino;
};
void PrintTo(const DestinoProcesado& c, std::ostream* os) { *os << c.nombre; }

// All three are moves that Solicitado, the state of advance 7, would otherwise foresee.
const DestinoProcesado kDestinosProcesado[] = {
    {"a Verificado", kVerificado},
    {"a Rechazado", kRechazado},
    {"a Anulado", kAnulado},
};

class MovimientoProcesado : public TramiteCasos<DestinoProcesado> {};

// Advance 7 is still in Solicitado and has no documents here. The processed check answers first,
// so the move to Verificado is not refused for missing documents but for the payroll.
TEST_P(MovimientoProcesado, AProcessedAdvancesProcedureDoesNotMove)
{
    const QChar destino = TheCase().destino;
    En(1, 7);  // PRO_CESA 'S'
    const QString procesado = U(u"El anticipo N.º 7 ya fue procesado por la nómina: su trámite no cambia.");
    EXPECT_EQ(T()->MotivoNoPermitido(destino, Hoy()), procesado);
    // A valid reason is given, so the rejection and the annulment cannot be refused for lacking
    // one.
    EXPECT_EQ(Refusal([&] { T()->CambiarEstado(destino, QStringLiteral("MOTIVO"), Hoy()); }), procesado);
    EXPECT_EQ(
        base->Valor(QStringLiteral("SELECT EST_TRAM FROM NM_ANTDE WHERE COD_EMPR = 1 AND RMT_ANTI = 7")).toString(),
        QStringLiteral("S"));
}

INSTANTIATE_TEST_SUITE_P(Engines, MovimientoProcesado,
                         testing::Combine(test::AllBackends(), testing::ValuesIn(kDestinosProcesado)),
                         test::BackendCaseName<DestinoProcesado>);

TEST_P(Tramite, AProcessedAdvancesProcedureDoesNotChange)
{
    En(1, 7);  // PRO_CESA 'S'
    const QString procesado = U(u"El anticipo N.º 7 ya fue procesado por la nómina: su trámite no cambia.");
    // The two other ways to change a procedure, editing its data and adding a document, give the
    // same refusal as the moves.
    EXPECT_EQ(Refusal([&] { T()->QryNmAntde->Edit(); }), procesado);
    EXPECT_EQ(Refusal([&] { Recibir("PROMESA", 1); }), procesado);
    EXPECT_EQ(
        base->Valor(QStringLiteral("SELECT EST_TRAM FROM NM_ANTDE WHERE COD_EMPR = 1 AND RMT_ANTI = 7")).toString(),
        QStringLiteral("S"));
}

// ---------------------------------------------------------------- deletion, annulment, numbers

TEST_P(Tramite, AnAdvanceWithDocumentsOrPastSIsAnnulledNotDeleted)
{
    // Advance 6 stays in Solicitado and has one document, so the document alone is what prevents
    // the deletion.
    ViviendaCompleta();
    Recibir("PROMESA", 1);
    EXPECT_EQ(Refusal([&] { dtm().QryNmAntce->Delete(); }),
              U(u"El anticipo N.º 6 tiene soportes recibidos: no se elimina, anúlelo en la pestaña Trámite."));
    // The opposite case: advance 9 has passed Solicitado and receives no document here, so the
    // state alone prevents it.
    En(1, 9);
    base->Exec(QStringLiteral("UPDATE NM_ANTDE SET EST_TRAM = 'V' WHERE COD_EMPR = 1 AND RMT_ANTI = 9"));
    // Without reading the row again the module would still judge the deletion by the old state.
    T()->Seguir();
    EXPECT_EQ(
        Refusal([&] { dtm().QryNmAntce->Delete(); }),
        U(u"El trámite del anticipo N.º 9 está Soportes verificados: no se elimina, anúlelo en la pestaña Trámite."));
    EXPECT_EQ(base->Cuenta(QStringLiteral("NM_ANTCE"), QStringLiteral("COD_EMPR = 1 AND RMT_ANTI IN (6, 9)")), 2);
    // The server refuses it too, whoever asks.
    EXPECT_THROW(base->Exec(QStringLiteral("DELETE FROM NM_ANTCE WHERE COD_EMPR = 1 AND RMT_ANTI IN (6, 9)")), Error);
    // One statement asked for both rows and the database refused it, so both must still be there.
    EXPECT_EQ(base->Cuenta(QStringLiteral("NM_ANTCE"), QStringLiteral("COD_EMPR = 1 AND RMT_ANTI IN (6, 9)")), 2);
}

TEST_P(Tramite, ANumberTakenAgainStartsANewProcedureWithNothingOfTheOld)
{
    // Company 2 numbers without a counter: the highest number stored plus one, so deleting the
    // highest advance frees its number for the next.
    Application().SetTag(2);
    // Creates and saves an advance in the current company and returns the number it was given. It
    // is called twice to compare the numbers.
    const auto nuevo = [this] {
        NuevoCon(2001);
        dtm().QryNmAntceVAL_ANTI->SetAsFloat(1000);
        dtm().QryNmAntce->Post();
        return dtm().QryNmAntceRMT_ANTI->AsInteger();
    };
    ASSERT_EQ(nuevo(), 18);
    ASSERT_TRUE(T()->HayTramite());
    // A separate save after the creation, which gives the old procedure data to inherit and a
    // second event.
    Llenar({{T()->QryNmAntdeCOD_DEST, QStringLiteral("VIV_MEJORA")},
            {T()->QryNmAntdeNOM_BENE, QStringLiteral("SENA UNO")}});
    // The identity is noted before the deletion because the number will be reused, and afterwards
    // it is the one way to tell the two advances apart.
    const int viejo = T()->IdAnticipo();
    const int eventosViejo = base->Cuenta(QStringLiteral("NM_ANEVE"), QStringLiteral("ID_ANTI = %1").arg(viejo));
    EXPECT_EQ(eventosViejo, 2);
    // Allowed because the advance is in Solicitado and has no documents.
    dtm().QryNmAntce->Delete();
    // The procedure goes with its advance, while the history remains and gains one event.
    EXPECT_EQ(base->Cuenta(QStringLiteral("NM_ANTDE"), QStringLiteral("ID_ANTI = %1").arg(viejo)), 0);
    EXPECT_EQ(base->Cuenta(QStringLiteral("NM_ANEVE"), QStringLiteral("ID_ANTI = %1").arg(viejo)), eventosViejo + 1)
        << "the deletion closes the old history, which stays";
    // The closing event is recognised by having no new state.
    EXPECT_EQ(
        base->Valor(QStringLiteral("SELECT MOT_EVEN FROM NM_ANEVE WHERE ID_ANTI = %1 AND EST_NUEV IS NULL").arg(viejo))
            .toString(),
        QStringLiteral("Anticipo eliminado"));

    // The same number as before, which is the situation under test.
    ASSERT_EQ(nuevo(), 18);
    ASSERT_TRUE(T()->HayTramite());
    // The history and the procedure are tied to the identity and not to the number. If they
    // followed the number, the new advance would show the old purpose, beneficiary and events.
    EXPECT_GT(T()->IdAnticipo(), viejo) << "an identity never handed out before";
    EXPECT_TRUE(T()->QryNmAntdeCOD_DEST->IsNull());
    EXPECT_TRUE(T()->QryNmAntdeNOM_BENE->IsNull());
    EXPECT_EQ(T()->Estado(), QChar(kSolicitado));
    EXPECT_TRUE(T()->Soportes().isEmpty());
    const QList<EventoTramite> historia = T()->Historia();
    ASSERT_EQ(historia.size(), 1) << "only its own creation";
    // A creation has no previous state, so the text is empty and the new one is S.
    EXPECT_EQ(historia[0].estadoAntes, QString());
    EXPECT_EQ(historia[0].estadoDespues, QStringLiteral("S"));
    // Back to company 1, which the other tests of this file work on.
    Application().SetTag(1);
}

// ---------------------------------------------------------------- one event per save

TEST_P(Tramite, EverySaveIsOneEventListingEveryFieldItChanged)
{
    // The save settles the advance: its lines are written inside the same save.
    NuevoCon(1006);
    dtm().QryNmAntceVAL_ANTI->SetAsFloat(100000);
    dtm().QryNmAntce->Post();
    const int numero = dtm().QryNmAntceRMT_ANTI->AsInteger();
    ASSERT_EQ(numero, 41);
    QList<EventoTramite> h = T()->Historia();
    // Several rows are written, the advance and its line among them, but they belong to one save.
    ASSERT_EQ(h.size(), 1) << "the new advance and its settlement lines: one event";
    EXPECT_EQ(h[0].quien, base->user.code);
    // Creation fills many fields, so this looks for a few labels instead of fixing the whole list.
    QStringList que;
    for (const CambioTramite& c : h[0].cambios) que << c.que;
    for (const char* campo : {"Valor Anticipo", "Identificación", "Nro. Contrato", "Consecutivo Interno",
                              "Línea del concepto 120: Valor Concepto"})
        EXPECT_TRUE(que.contains(QString::fromUtf8(campo))) << campo << " in " << que.join(u',').toStdString();
    // Finds a change by its label. A label that is absent gives an empty change, so a comparison
    // with a real value fails instead of reading past the list.
    const auto cambio = [](const EventoTramite& e, const QString& que) {
        for (const CambioTramite& c : e.cambios)
            if (c.que == que) return c;
        return CambioTramite{};
    };
    // An empty previous value would also come from an absent change; the next check, on the new
    // value, is what proves that the change is there.
    EXPECT_EQ(cambio(h[0], QStringLiteral("Valor Anticipo")).antes, QString());
    EXPECT_EQ(cambio(h[0], QStringLiteral("Valor Anticipo")).despues, QStringLiteral("100.000,00"));
    EXPECT_EQ(cambio(h[0], QStringLiteral("Línea del concepto 120: Valor Concepto")).despues,
              QStringLiteral("100.000,00"));

    // An edit of the advance as the module always saved it, settled again: the value, the total and
    // the line, one event.
    dtm().QryNmAntce->Edit();
    // Concept 120 has factor 1, so its line follows the advance from 100,000 to 120,000.
    dtm().QryNmAntceVAL_ANTI->SetAsFloat(120000);
    dtm().QryNmAntce->Post();
    h = T()->Historia();
    ASSERT_EQ(h.size(), 2);
    // For the edit the full list of labels is checked, in the order written, so that an additional
    // or a missing change is noticed.
    QStringList segundo;
    for (const CambioTramite& c : h[1].cambios) segundo << c.que;
    // The line is settled first, inside the save, then the advance is written; the line's own stamp
    // changes with it.
    EXPECT_EQ(segundo,
              (QStringList{QStringLiteral("Línea del concepto 120: Hora Actualización"),
                           QStringLiteral("Línea del concepto 120: Estado Actualización"),
                           QStringLiteral("Línea del concepto 120: Valor Concepto"), QStringLiteral("Valor Anticipo"),
                           QStringLiteral("Total Anticipos")}));
    // Amounts are kept as the user reads them, with a point for thousands and a comma for
    // decimals.
    EXPECT_EQ(cambio(h[1], QStringLiteral("Valor Anticipo")).antes, QStringLiteral("100.000,00"));
    EXPECT_EQ(cambio(h[1], QStringLiteral("Valor Anticipo")).despues, QStringLiteral("120.000,00"));
    EXPECT_EQ(cambio(h[1], QStringLiteral("Total Anticipos")).despues, QStringLiteral("120.000,00"));
    EXPECT_EQ(cambio(h[1], QStringLiteral("Línea del concepto 120: Valor Concepto")).despues,
              QStringLiteral("120.000,00"));

    // The procedure's save, a document, a move: one event each.
    Llenar({{T()->QryNmAntdeCOD_DEST, QStringLiteral("VIV_PLAN")}, {T()->QryNmAntdeVAL_SOPO, 120000.0}});
    Recibir("PLAN", 2);
    // Rejected straight from Solicitado; no verification is needed for that.
    T()->CambiarEstado(kRechazado, QStringLiteral("NO ES UN PLAN DE VIVIENDA"), Hoy());
    h = T()->Historia();
    // The creation, the edit, the procedure's data, the document and the rejection.
    ASSERT_EQ(h.size(), 5);
    EXPECT_EQ(cambio(h[2], QStringLiteral("Destino")).despues, QStringLiteral("Títulos en planes de vivienda"));
    EXPECT_EQ(cambio(h[2], QStringLiteral("Valor soportado")).despues, QStringLiteral("120.000,00"));
    // A document's changes are labelled with its number within the advance, and show its
    // description instead of the code PLAN.
    EXPECT_EQ(cambio(h[3], QStringLiteral("Soporte N.º 1: Documento")).despues,
              QStringLiteral("contrato o certificado del plan de vivienda"));
    EXPECT_EQ(cambio(h[3], QStringLiteral("Soporte N.º 1: Fecha del documento")).despues,
              Hoy().addDays(-2).toString(QStringLiteral("dd/MM/yyyy")));
    EXPECT_EQ(h[4].estadoAntes, QStringLiteral("S"));
    EXPECT_EQ(h[4].estadoDespues, QStringLiteral("R"));
    EXPECT_EQ(h[4].motivo, QStringLiteral("NO ES UN PLAN DE VIVIENDA"));
    // Events are numbered from 1 without gaps within the advance, in the order of the list.
    for (int i = 0; i < h.size(); ++i) EXPECT_EQ(h[i].numero, i + 1);
}

TEST_P(Tramite, AnAdvanceSavedBeforeTheProcedureIsARequestNotStarted)
{
    // The seeded advances were saved as the module always saved them: each has a procedure in "S".
    EXPECT_EQ(base->Cuenta(QStringLiteral("NM_ANTDE"), QStringLiteral("EST_TRAM = 'S'")),
              base->Cuenta(QStringLiteral("NM_ANTCE"), QStringLiteral("1 = 1")));
    // Nothing in this test touches the procedure of advance 5, so what is read is what was created
    // along with it.
    En(1, 5);
    EXPECT_EQ(T()->Estado(), QChar(kSolicitado));
    EXPECT_TRUE(T()->QryNmAntdeCOD_DEST->IsNull());
    // The seed is loaded in the same run, so a request date left to its default is the current
    // day.
    EXPECT_EQ(T()->QryNmAntdeFEC_SOLI->AsDateTime().date(), Hoy());
}

// The tests without a table of cases run once on each backend.
INSTANTIATE_TEST_SUITE_P(Engines, Tramite, test::AllBackends(), test::BackendParamName);

}  // namespace
