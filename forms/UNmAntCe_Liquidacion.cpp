// The settlement of an advance into payroll concept lines ("&Liquidar Novedades").
//
// Every save of an advance settles it, and so does every press of the button, so the settlement
// must give the same lines however often it runs: it keeps one line per concept of the prototype
// under the advance's own number, at the value the server gives now. Lines of concepts outside
// the prototype were added by the user and are left alone; a concept whose valuation failed
// keeps its line as it was.
#include "UNmAntCe.h"
#include "Application.h"
#include "DNmAntce.h"
#include "DtmGnLibre.h"
#include "Error.h"
#include <QDateTime>

using namespace zentra;

namespace {

int Empresa() { return Application().Tag(); }

double ValorDevuelto(const QVariant& pResultado, int pInConcepto)
{
    const auto falta = [pInConcepto] {
        return Error(QString::fromUtf16(u"LiquidarConcepto no devolvió un valor numérico para el concepto ")
                     + QString::number(pInConcepto) + QLatin1Char('.'));
    };
    if (pResultado.typeId() != QMetaType::QVariantList && pResultado.typeId() != QMetaType::QStringList) throw falta();
    const QVariantList lista = pResultado.toList();
    if (lista.isEmpty() || !lista.at(0).isValid() || lista.at(0).isNull()) throw falta();
    bool ok = false;
    const double valor = lista.at(0).toDouble(&ok);
    if (!ok) throw falta();
    return valor;
}

// A line the settlement begins or edits is not the user's typing: it is stored, or dropped when
// anything fails before it is (the post, or an assignment, whose concept name is asked of the
// server), so that no line is left inserting or editing behind the clerk's back and the
// rolled-back save shows the lines as stored.
class LineaDeLiquidacion {
public:
    explicit LineaDeLiquidacion(SClientDataSet* pLineas) : m_lineas(pLineas) {}
    ~LineaDeLiquidacion()
    {
        if (m_grabada) return;
        // Unwinding: the failure that got here is the one the clerk must read.
        try {
            m_lineas->Cancel();
        } catch (...) {
        }
    }
    LineaDeLiquidacion(const LineaDeLiquidacion&) = delete;
    LineaDeLiquidacion& operator=(const LineaDeLiquidacion&) = delete;
    void Grabar()
    {
        m_lineas->Post();
        m_grabada = true;
    }

private:
    SClientDataSet* m_lineas;
    bool m_grabada = false;
};

// What a settlement did to the stored lines.
struct Cambios {
    int nuevas = 0, cambiadas = 0, eliminadas = 0;
};

// Brings the lines of one concept to the value the server gave: one line when it is positive,
// none otherwise.
void AjustarLineas(TdtmNmAntce* d, int pInConcepto, double pExValor, const QVariant& pConsecutivo,
                   const QString& pStUsuario, Cambios& pCambios)
{
    SClientDataSet* lineas = d->QryNmDAntc;
    QList<int> filas;
    for (int r = 0; r < lineas->RowCount(); ++r) {
        const QVariant concepto = lineas->RowValue(r, d->QryNmDAntcCOD_CONC);
        if (concepto.isValid() && !concepto.isNull() && concepto.toInt() == pInConcepto) filas.append(r);
    }
    const int conservar = pExValor > 0 && !filas.isEmpty() ? filas.first() : -1;
    // From the last one, so the rows still to visit keep their numbers.
    for (qsizetype i = filas.size() - 1; i >= 0; --i) {
        if (filas.at(i) == conservar) continue;
        lineas->SetRecNo(filas.at(i) + 1);
        lineas->Delete();
        ++pCambios.eliminadas;
    }
    if (pExValor <= 0) return;

    if (conservar >= 0) {
        lineas->SetRecNo(conservar + 1);
        // An unchanged value is no change: the line keeps its stamp.
        if (d->QryNmDAntcVAL_CONC->AsFloat() == pExValor) return;
        // Before the edit begins: its stamp (the after-edit handler) already asks the server.
        LineaDeLiquidacion linea(lineas);
        lineas->Edit();
        d->QryNmDAntcACT_USUA->SetAsString(pStUsuario);
        d->QryNmDAntcACT_HORA->SetAsDateTime(QDateTime::currentDateTime());
        d->QryNmDAntcACT_ESTA->SetAsString(QStringLiteral("M"));
        d->QryNmDAntcVAL_CONC->SetAsFloat(pExValor);
        linea.Grabar();
        ++pCambios.cambiadas;
        return;
    }
    LineaDeLiquidacion linea(lineas);
    lineas->Insert();
    d->QryNmDAntcACT_USUA->SetAsString(pStUsuario);
    d->QryNmDAntcACT_HORA->SetAsDateTime(QDateTime::currentDateTime());
    d->QryNmDAntcACT_ESTA->SetAsString(QStringLiteral("A"));
    d->QryNmDAntcCOD_EMPR->SetAsInteger(Empresa());
    d->QryNmDAntcRMT_ANTI->SetValue(pConsecutivo);
    d->QryNmDAntcCOD_CONC->SetAsInteger(pInConcepto);
    d->QryNmDAntcSEC_CONC->SetAsInteger(0);
    d->QryNmDAntcVAL_CONC->SetAsFloat(pExValor);
    linea.Grabar();
    ++pCambios.nuevas;
}

// The settlement reopens the lines: one being typed is saved first (when the settlement has a
// transaction of its own), or the settlement is refused, never dropped without a word.
void LineaPendiente(TdtmNmAntce* d, bool pBoDentroDeGrabacion)
{
    SClientDataSet* lineas = d->QryNmDAntc;
    if (!lineas->Active() || !IsEditing(lineas->State())) return;
    lineas->UpdateRecord();
    if (!lineas->Modified()) {
        lineas->Cancel();
        return;
    }
    if (!pBoDentroDeGrabacion) {
        lineas->Post();
        return;
    }
    throw Error(QString::fromUtf16(u"Hay una línea de concepto sin grabar: grábela o cancélela antes de grabar el anticipo."));
}

Cambios Liquidar(TfrmNmAntCe* pForma, TdtmNmAntce* d)
{
    Cambios cambios;
    LineaPendiente(d, true);
    if (d->QryNmAntceVAL_ANTI->AsFloat() == 0)
        throw Error(QStringLiteral("Valor para anticipo debe ser mayor a cero "));
    DtmGnLibre.ReConsultar(d->QryNmProto, {Empresa(), d->QryNmAntceCOD_PROT->AsInteger()}, 1);
    if (d->QryNmProto->IsEmpty()) throw Error(QStringLiteral("Debe seleccionar un prototipo..."));

    // However the settlement ends, a rolled-back save shows the lines as stored again.
    if (SDCOMConnection* conexion = d->QryNmDAntc->RemoteServer()) conexion->TouchInTransaction(d->QryNmDAntc);
    // The lines stored under this advance's number (for a new advance, the one just given),
    // whatever the grid happened to show.
    const QVariant consecutivo = d->QryNmAntceRMT_ANTI->Value();
    DtmGnLibre.ReConsultar(d->QryNmDAntc, {Empresa(), consecutivo}, 1);

    const QString usuario = QString::fromLatin1(pForma->CodiUsua().toLatin1());
    for (d->QryNmProto->First(); !d->QryNmProto->Eof(); d->QryNmProto->Next()) {
        const QVariantList argumentos{d->QryNmAntceCOD_EMPL->AsFloat(), d->QryNmAntceNRO_CONT->AsString(),
                                      d->QryNmProtoCOD_CONC->Value(), d->QryNmAntceVAL_ANTI->AsFloat()};
        QVariant resultado;
        QString error;
        if (pForma->ExecRemoteFunction(QStringLiteral("LiquidarConcepto"), QVariant(argumentos), resultado, error) != 0)
            continue;
        const int concepto = d->QryNmProtoCOD_CONC->AsInteger();
        AjustarLineas(d, concepto, ValorDevuelto(resultado, concepto), consecutivo, usuario, cambios);
    }
    DtmGnLibre.ReConsultar(d->QryNmDAntc, {Empresa(), consecutivo}, 1);
    return cambios;
}

}  // namespace

void TfrmNmAntCe::FDestinoClick(QObject* Sender)
{
    Q_UNUSED(Sender);
    TdtmNmAntce* d = dtmNmAntce;
    if (!d) throw Error(QString::fromUtf16(u"El módulo de anticipos no está cargado."));
    SClientDataSet* anticipo = d->QryNmAntce;
    SDCOMConnection* conexion = anticipo->RemoteServer();
    const bool editando = IsEditing(anticipo->State());

    // Called by the advance's own save: its lines commit or roll back with it.
    if (editando && conexion && conexion->SaveDepth() > 0) {
        Liquidar(this, d);
        return;
    }
    // Pressed while the advance is being changed: saving settles it, so no lines are ever stored
    // for values that are then cancelled.
    if (editando) {
        anticipo->Post();
        return;
    }
    if (anticipo->Active() && !anticipo->IsEmpty() && d->QryNmAntcePRO_CESA->AsString() == QLatin1String("S"))
        throw Error(QString::fromUtf16(u"Anticipo de Cesantías ya procesado. No puede ser liquidado de nuevo."));
    LineaPendiente(d, false);
    SDCOMConnection::Save transaccion(conexion);
    // The lines are written for the advance as this window shows it: another user may have changed
    // its value, deleted it or marked it processed since it was read.
    if (anticipo->Active() && !anticipo->IsEmpty()) anticipo->VerifyStoredRecord();
    const Cambios cambios = Liquidar(this, d);
    transaccion.Commit();
    MostrarEstado(QString::fromUtf16(u"Novedades liquidadas: %1 línea(s) nueva(s), %2 cambiada(s), %3 eliminada(s).")
                      .arg(cambios.nuevas)
                      .arg(cambios.cambiadas)
                      .arg(cambios.eliminadas));
}
