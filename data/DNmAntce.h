#pragma once
// The data module of the severance-advance module: the advances (QryNmAntce), their concept lines
// (QryNmDAntc), the name lookups and the two scratch datasets, with every rule that holds an
// advance together. Links no widgets: it reaches the main form only through INmAntceForm.
//
// One file per concern: the record model (DNmAntce.cpp), the severance balance (DNmAntce_Saldos),
// the field rules (DNmAntce_Reglas), the lifecycle with the numbering (DNmAntce_Ciclo), the
// concept lines (DNmAntce_Lineas) and the settlement into concept lines (DNmAntce_Liquidacion).
//
// Contract for the main form: it calls SetMainForm once it exists, and SetMainForm(nullptr, ...)
// before it goes; without a main form the datasets have no remote server and must not be opened.
// Numbering: a new advance's number is never one already stored (a counter that lags behind the
// stored advances is skipped past and left after the number handed out). Every save of
// QryNmAntce, whoever starts it, is redone when its number was taken by another user at the same
// moment, up to kIntentosNumero attempts; then it is refused with a Spanish message
// (QryNmAntcePostError). Every save settles the advance (Liquidar) inside its own transaction,
// with the server of the module's connection, so a save without any window refuses what the
// settlement refuses.
//
// Errors: every refusal is a zentra::Error carrying the user's message; nothing is caught here.
#include "INmAntceForm.h"
#include "SClientDataSet.h"
#include "SDCOMConnection.h"
#include "SField.h"
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class TdtmNmTramite;

class TdtmNmAntce : public QObject {
    Q_OBJECT
public:
    explicit TdtmNmAntce(QObject* owner = nullptr);
    ~TdtmNmAntce() override;

    // The main form's connection becomes every dataset's remote server, and dtfNmbEmpresa looks up
    // in its company dataset. form may be null (rules that need the form then skip it: tests).
    void SetMainForm(INmAntceForm* form, zentra::SDCOMConnection* connection, zentra::SClientDataSet* cdsGnEmpre);
    INmAntceForm* MainForm() const { return FMainForm; }

    // --- datasets (owned)
    zentra::SClientDataSet* QryNmAntce;
    zentra::SClientDataSet* QryNmDAntc;
    zentra::SClientDataSet* QrEmple;
    zentra::SClientDataSet* QrProto;
    zentra::SClientDataSet* QryNmProto;
    zentra::SClientDataSet* QryTemporal;
    zentra::SClientDataSet* QryNmCesen;

    // --- fields of QryNmAntce, in the dataset's order
    zentra::SField* QryNmAntceACT_USUA;
    zentra::SField* QryNmAntceACT_HORA;
    zentra::SField* QryNmAntceACT_ESTA;
    zentra::SField* QryNmAntceCOD_EMPR;
    zentra::SField* QryNmAntceRMT_ANTI;
    zentra::SField* QryNmAntceFEC_LIQU;
    zentra::SField* QryNmAntceANO_LIQU;
    zentra::SField* QryNmAntceCOD_EMPL;
    zentra::SField* QryNmAntceNRO_CONT;
    zentra::SField* QryNmAntceCOD_PROT;
    zentra::SField* QryNmAntceCOD_REGI;
    zentra::SField* QryNmAntceVAL_ANTI;
    zentra::SField* QryNmAntceTOT_ANTI;
    zentra::SField* QryNmAntceCES_CONS;
    zentra::SField* QryNmAntceTIP_ANTI;
    zentra::SField* QryNmAntcePRO_CESA;
    zentra::SField* QryNmAntceEST_ANTI;
    zentra::SField* QryNmAntceOBS_ERVA;
    zentra::SField* QryNmAntcedtfNmbEmpresa;
    zentra::SField* QryNmAntcedtfNmbEmple;
    zentra::SField* QryNmAntceDtfNmbProto;
    zentra::SField* QryNmAntceDtfSaldo;
    zentra::SField* QryNmAntceCAS_CONT;
    zentra::SField* QryNmAntceADJ_GUID;
    zentra::SField* QryNmAntcePAG_MENS;

    // --- fields of QryNmDAntc
    zentra::SField* QryNmDAntcACT_USUA;
    zentra::SField* QryNmDAntcACT_HORA;
    zentra::SField* QryNmDAntcACT_ESTA;
    zentra::SField* QryNmDAntcCOD_EMPR;
    zentra::SField* QryNmDAntcRMT_ANTI;
    zentra::SField* QryNmDAntcCOD_CONC;
    zentra::SField* QryNmDAntcSEC_CONC;
    zentra::SField* QryNmDAntcVAL_CONC;
    zentra::SField* QryNmDAntcDtfNmbConce;

    // --- fields of the lookups
    zentra::SField* QrEmplecod_empl;
    zentra::SField* QrEmplenom_empl;
    zentra::SField* QrEmpleape_empl;
    zentra::SField* QrProtocod_prot;
    zentra::SField* QrProtonom_prot;
    zentra::SField* QryNmProtoCOD_PROT;
    zentra::SField* QryNmProtoNOM_PROT;
    zentra::SField* QryNmProtoCOD_CONC;
    zentra::SField* QryNmProtoNOM_CONC;

    // SENA mode; the main form sets it on every change of company.
    bool gBoSena = false;

    // The procedure the law asks of each advance (DNmAntce_Tramite.h); owned.
    TdtmNmTramite* Tramite;

    void DataModuleCreate(QObject* Sender);

    // --- severance lookups (extended precision; the callers round and store)
    long double ValorCesantiasDefinitiva(long double pExCOD_EMPL, const QString& pStNRO_CONT);
    long double Cesantias_ConsolidadasAno(zentra::SClientDataSet* Query, qint16 ano_liqui);

    // --- handlers of QryNmAntce
    void QryNmAntceCalcFields(zentra::SClientDataSet* DataSet);
    void QryNmAntceNewRecord(zentra::SClientDataSet* DataSet);
    void QryNmAntceBeforeEdit(zentra::SClientDataSet* DataSet);
    void QryNmAntceBeforePost(zentra::SClientDataSet* DataSet);
    void QryNmAntceBeforeDelete(zentra::SClientDataSet* DataSet);
    void QryNmAntceAfterScroll(zentra::SClientDataSet* DataSet);
    zentra::DataAction QryNmAntcePostError(zentra::SClientDataSet* DataSet, const zentra::Error& E);

    // --- field rules of QryNmAntce
    void QryNmAntceCOD_EMPLValidate(zentra::SField* Sender);
    void QryNmAntceCOD_EMPLChange(zentra::SField* Sender);
    void QryNmAntceNRO_CONTValidate(zentra::SField* Sender);
    void QryNmAntceFEC_LIQUChange(zentra::SField* Sender);
    void QryNmAntceANO_LIQUChange(zentra::SField* Sender);
    void QryNmAntceCES_CONSChange(zentra::SField* Sender);
    void QryNmAntceVAL_ANTIValidate(zentra::SField* Sender);
    void QryNmAntceVAL_ANTIChange(zentra::SField* Sender);
    void QryNmAntceTOT_ANTIValidate(zentra::SField* Sender);
    void QryNmAntcePAG_MENSValidate(zentra::SField* Sender);

    // The advance report's value event: "gStNomProg" (the main form's program name) and "gStCodUsua"
    // (the main form's user code), compared exactly and with case; any other name leaves Value as
    // it is.
    void frxReporteGetValue(const QString& VarName, QVariant& Value);

    // --- the settlement of the current advance into concept lines
    // A remote function as the server runs it: 0 when it ran (result then holds its result list),
    // any other value on failure, the reason in error; it never throws.
    using FuncionRemota =
        std::function<int(const QString& nombre, const QVariant& argumentos, QVariant& resultado, QString& error)>;
    // What a settlement did to the stored lines of the advance.
    struct CambiosLiquidacion {
        int nuevas = 0;
        int cambiadas = 0;
        int eliminadas = 0;
    };
    // Settles the advance in QryNmAntce (inserting, editing or browsing) into concept lines under
    // its RMT_ANTI: each concept of its prototype is valued by "LiquidarConcepto" through
    // pFuncion, and keeps one line when its value is positive, none otherwise; a concept whose call
    // fails is left as it is, and lines of concepts outside the prototype are the user's. The
    // caller holds the transaction the lines are written in (the advance's save, or one of its
    // own). Refuses, before any line is written, a concept line being typed in QryNmDAntc, a
    // VAL_ANTI of 0 or none ("Valor para anticipo debe ser mayor a cero ") and a prototype without
    // concepts in the company ("Debe seleccionar un prototipo..."). Any other failure (a value that
    // is no number, a server request, a line's post) ends it with its error; no line is left
    // begun. QryNmDAntc then shows the advance's lines; QryNmAntce is never posted or moved.
    CambiosLiquidacion Liquidar(const FuncionRemota& pFuncion);
    // The remote function as this module's connection runs it, with Liquidar's contract: a throw
    // (no connection, a lost server) is a result of 1 with its message in pStError.
    int FuncionRemotaDelServidor(const QString& pStNombre, const QVariant& pArgumentos, QVariant& pResultado,
                                 QString& pStError);
    // A concept line being typed in QryNmDAntc is saved (its own save), one begun and left
    // untouched is dropped, so that a settlement of its own finds none.
    void GrabarLineaEnCurso();

    // --- handlers of QryNmDAntc
    void QryNmDAntcNewRecord(zentra::SClientDataSet* DataSet);
    void QryNmDAntcAfterEdit(zentra::SClientDataSet* DataSet);
    void QryNmDAntcBeforePost(zentra::SClientDataSet* DataSet);
    void QryNmDAntcCalcFields(zentra::SClientDataSet* DataSet);

    // The balance of the advance in QryNmAntce (DtfSaldo) as its parts, for who shows how it comes
    // about: the consolidated severance of the year before (CES_CONS), plus the accrued severance of
    // the latest settlement that the balance added (0 in SENA mode), less the advances of the year
    // (TOT_ANTI). Nothing is asked of the server. None when QryNmAntce is closed or empty.
    struct DesgloseSaldo {
        double consolidado = 0;
        double causado = 0;
        double anticipos = 0;
        double saldo = 0;   // DtfSaldo: consolidado + causado - anticipos
        bool sena = false;  // SENA mode: no accrued severance counts
    };
    std::optional<DesgloseSaldo> DesgloseDelSaldo() const;

    // Half-to-even rounding to a whole number, as the definitive severance is used.
    static double RedondearPar(long double pExValor);
    // Whether a tax identification number is the SENA's (zentra::SessionCompanies::IsSenaNit).
    static bool NitEsSena(const QString& pStNit);

    // Save attempts of a new advance whose number another user took meanwhile.
    static constexpr int kIntentosNumero = 10;
    // The refusal of a save, or of a value, while the advance has no employee.
    static QString SinEmpleado();

private:
    long double CesantiasConsolidadasUltimas(zentra::SClientDataSet* Query);
    long double TotalAnticiposAno(zentra::SClientDataSet* Query, qint16 ano_liqui);
    // One question to the severance settlements (QryNmCesen) about the employee and contract of
    // Query's record: 0 without asking when either is NULL, 0 when no row answers, else the column
    // (the first one when empty) of the first row. QryNmCesen is closed on every way out.
    struct PreguntaCesantias {
        QStringList lineas;
        QString columna;
        // The year parameter ANO_LIQU, when the statement has one.
        std::optional<int> ano;
        // The stored advance being edited is left out of the answer ("rmt_anti<> :rmt_anti").
        bool sinEsteAnticipo = false;
    };
    long double PreguntarCesantias(zentra::SClientDataSet* Query, const PreguntaCesantias& pPregunta);
    // The employee's contracts in ascending IND_ACTI, on QryTemporal; false when there is none.
    bool PrimerContrato(double pExEmpleado, QString* pStContrato);
    int SiguienteConsecutivo();
    // The highest RMT_ANTI stored for the company; 0 when it has none.
    int MayorConsecutivoGuardado();

    QString CodiUsua() const;
    // Whether a concept line with changes is being typed in QryNmDAntc (one begun and left
    // untouched is dropped).
    bool LineaEnCurso();
    // Brings the lines of one concept to the value the server gave: one line when it is positive,
    // none otherwise.
    void AjustarLineas(int pInConcepto, double pExValor, const QVariant& pConsecutivo, const QString& pStUsuario,
                       CambiosLiquidacion& pCambios);
    zentra::IAppServer* Servidor() const;
    // Runs QryTemporal's statement on the server; throws pStMensaje, a carriage return and the
    // server's text when it fails, with the server's LastErrorDetails as the error's details.
    // Returns the rows it changed.
    qint64 EjecutarTemporal(const QString& pStMensaje);
    // Severance still free for the advance in the record: CES_CONS less the other stored advances
    // of its year, plus the latest accrued severance outside SENA mode.
    long double SaldoSinEsteAnticipo();

    INmAntceForm* FMainForm = nullptr;

    // Within one chain of field rules (QryNmAntce->AssignmentChain()) nothing is saved, so a lookup
    // a rule asked a moment ago is not asked again by the checks of the same chain: the employee's
    // first contract read by the validation of COD_EMPL serves its change rule, and the year's
    // total and the latest accrued severance that the rules and the calculated fields read serve
    // the validation of VAL_ANTI.
    struct Leido {
        quint64 cadena = 0;
        QString pregunta;
        long double valor = 0;
        QString texto;
        bool Vale(quint64 pCadena, const QString& pPregunta) const
        {
            return cadena != 0 && cadena == pCadena && pregunta == pPregunta;
        }
    };
    Leido FContratoValidado, FTotalLeido, FCausadasLeidas;
    // While the connection asks ahead (SDCOMConnection::AskAhead) the answers are empty: nothing
    // read then is remembered.
    bool PreguntandoAntes() const;
    // Asks the connection ahead what `pTrabajos` will ask (SDCOMConnection::AskAhead): within a
    // save, its look-ups go to the server together.
    void PreguntarAntes(const std::vector<std::function<void()>>& pTrabajos);
    // QryTemporal opened on the name of a concept (a line's calculated name).
    void AbrirNombreConcepto(int pInConcepto);
    QString PreguntaDelRegistro(zentra::SClientDataSet* Query, const QString& pStQue) const;
};

// Set by the module's load; null outside a load.
extern TdtmNmAntce* dtmNmAntce;
