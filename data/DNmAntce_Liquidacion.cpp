// The settlement of an advance into payroll concept lines.
//
// Every save of an advance settles it, and so does every press of the main form's "&Liquidar
// Novedades", so the settlement must give the same lines however often it runs: it keeps one line
// per concept of the prototype under the advance's own number, at the value the server gives now.
// Lines of concepts outside the prototype were added by the user and are left alone; a concept
// whose valuation failed keeps its line as it was.
#include "DNmAntce.h"
#include "DNmAntceComun.h"
#include "DtmGnLibre.h"
#include "Error.h"
#include <QDateTime>
#include <exception>

using namespace zentra;
using namespace nmantce;

namespace {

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

}  // namespace

void TdtmNmAntce::AjustarLineas(int pInConcepto, double pExValor, const QVariant& pConsecutivo,
                                const QString& pStUsuario, CambiosLiquidacion& pCambios)
{
    SClientDataSet* lineas = QryNmDAntc;
    QList<int> filas;
    for (int r = 0; r < lineas->RowCount(); ++r) {
        const QVariant concepto = lineas->RowValue(r, QryNmDAntcCOD_CONC);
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
        if (QryNmDAntcVAL_CONC->AsFloat() == pExValor) return;
        // Before the edit begins: its stamp (the after-edit handler) already asks the server.
        LineaDeLiquidacion linea(lineas);
        lineas->Edit();
        QryNmDAntcACT_USUA->SetAsString(pStUsuario);
        QryNmDAntcACT_HORA->SetAsDateTime(QDateTime::currentDateTime());
        QryNmDAntcACT_ESTA->SetAsString(QStringLiteral("M"));
        QryNmDAntcVAL_CONC->SetAsFloat(pExValor);
        linea.Grabar();
        ++pCambios.cambiadas;
        return;
    }
    LineaDeLiquidacion linea(lineas);
    lineas->Insert();
    QryNmDAntcACT_USUA->SetAsString(pStUsuario);
    QryNmDAntcACT_HORA->SetAsDateTime(QDateTime::currentDateTime());
    QryNmDAntcACT_ESTA->SetAsString(QStringLiteral("A"));
    QryNmDAntcCOD_EMPR->SetAsInteger(Empresa());
    QryNmDAntcRMT_ANTI->SetValue(pConsecutivo);
    QryNmDAntcCOD_CONC->SetAsInteger(pInConcepto);
    QryNmDAntcSEC_CONC->SetAsInteger(0);
    QryNmDAntcVAL_CONC->SetAsFloat(pExValor);
    linea.Grabar();
    ++pCambios.nuevas;
}

bool TdtmNmAntce::LineaEnCurso()
{
    SClientDataSet* lineas = QryNmDAntc;
    if (!lineas->Active() || !IsEditing(lineas->State())) return false;
    lineas->UpdateRecord();
    if (!lineas->Modified()) {
        lineas->Cancel();
        return false;
    }
    return true;
}

void TdtmNmAntce::GrabarLineaEnCurso()
{
    if (LineaEnCurso()) QryNmDAntc->Post();
}

TdtmNmAntce::CambiosLiquidacion TdtmNmAntce::Liquidar(const FuncionRemota& pFuncion)
{
    CambiosLiquidacion cambios;
    // The settlement reopens the lines: one being typed would be dropped without a word.
    if (LineaEnCurso())
        throw Error(QString::fromUtf16(
            u"Hay una línea de concepto sin grabar: grábela o cancélela antes de grabar el anticipo."));
    if (QryNmAntceVAL_ANTI->AsFloat() == 0) throw Error(QStringLiteral("Valor para anticipo debe ser mayor a cero "));
    DtmGnLibre.ReConsultar(QryNmProto, {Empresa(), QryNmAntceCOD_PROT->AsInteger()}, 1);
    if (QryNmProto->IsEmpty()) throw Error(QStringLiteral("Debe seleccionar un prototipo..."));

    // However the settlement ends, a rolled-back save shows the lines as stored again.
    if (SDCOMConnection* conexion = QryNmDAntc->RemoteServer()) conexion->TouchInTransaction(QryNmDAntc);
    // The lines stored under this advance's number (for a new advance, the one just given),
    // whatever the grid happened to show.
    const QVariant consecutivo = QryNmAntceRMT_ANTI->Value();
    DtmGnLibre.ReConsultar(QryNmDAntc, {Empresa(), consecutivo}, 1);

    const QString usuario = QString::fromLatin1(CodiUsua().toLatin1());
    // Within a save the valuations and the names of the lines' concepts are asked together; the
    // loop below then runs as it would, on their answers.
    std::vector<std::function<void()>> preguntas;
    for (QryNmProto->First(); !QryNmProto->Eof(); QryNmProto->Next()) {
        const QVariantList argumentos{QryNmAntceCOD_EMPL->AsFloat(), QryNmAntceNRO_CONT->AsString(),
                                      QryNmProtoCOD_CONC->Value(), QryNmAntceVAL_ANTI->AsFloat()};
        const int concepto = QryNmProtoCOD_CONC->AsInteger();
        preguntas.push_back([this, &pFuncion, argumentos, concepto] {
            QVariant resultado;
            QString error;
            // Asked ahead the valuation has no answer yet: the name is asked whatever it will be.
            pFuncion(QStringLiteral("LiquidarConcepto"), QVariant(argumentos), resultado, error);
            AbrirNombreConcepto(concepto);
        });
    }
    PreguntarAntes(preguntas);
    for (QryNmProto->First(); !QryNmProto->Eof(); QryNmProto->Next()) {
        const QVariantList argumentos{QryNmAntceCOD_EMPL->AsFloat(), QryNmAntceNRO_CONT->AsString(),
                                      QryNmProtoCOD_CONC->Value(), QryNmAntceVAL_ANTI->AsFloat()};
        QVariant resultado;
        QString error;
        if (pFuncion(QStringLiteral("LiquidarConcepto"), QVariant(argumentos), resultado, error) != 0) continue;
        const int concepto = QryNmProtoCOD_CONC->AsInteger();
        AjustarLineas(concepto, ValorDevuelto(resultado, concepto), consecutivo, usuario, cambios);
    }
    DtmGnLibre.ReConsultar(QryNmDAntc, {Empresa(), consecutivo}, 1);
    return cambios;
}

int TdtmNmAntce::FuncionRemotaDelServidor(const QString& pStNombre, const QVariant& pArgumentos, QVariant& pResultado,
                                           QString& pStError)
{
    try {
        return Servidor()->ExecRemoteFunction(pStNombre, pArgumentos, pResultado, pStError);
    } catch (const Error& e) {
        pStError = e.Message();
    } catch (const std::exception& e) {
        pStError = QString::fromLocal8Bit(e.what());
    }
    return 1;
}
