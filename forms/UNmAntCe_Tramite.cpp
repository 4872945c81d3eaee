// The "Trámite" tab: the procedure of the current advance, its documents, its moves and its history.
#include "UNmAntCe_Tramite.h"
#include "Application.h"
#include "CalendarioHabil.h"
#include "DNmAntce.h"
#include "DNmAntce_Tramite.h"
#include "DlgMotivo.h"
#include "DlgPendientes.h"
#include "DlgSoporte.h"
#include "Error.h"
#include "FormatSettings.h"
#include "MessageService.h"
#include "SDataSource.h"
#include "TDBEdit.h"
#include "TDBRadioGroup.h"
#include "TZsCmbCodigo.h"
#include "UNmAntCe.h"
#include <QAction>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSplitter>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

using namespace zentra;
using namespace nmantce;

// Hands a local file to the desktop and returns whether the desktop accepted it. fromLocalFile
// builds the URL from the plain path, spaces and # included. As this is a static member, a
// replacement changes the opening for all panels.
std::function<bool(const QString&)> TPnlTramite::AbrirArchivo = [](const QString& pStArchivo) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(pStArchivo));
};

namespace {

const QColor kRojo(163, 32, 0);

QLabel* Rotulo(QWidget* pPadre, const QString& pNombre, const QString& pTexto, QWidget* pCompanero = nullptr)
{
    auto* etiqueta = new QLabel(pTexto, pPadre);
    etiqueta->setObjectName(pNombre);
    if (pCompanero) etiqueta->setBuddy(pCompanero);
    return etiqueta;
}

TDBEdit* Edicion(QWidget* pPadre, SDataSource* pFuente, const QString& pNombre, const QString& pCampo)
{
    auto* edicion = new TDBEdit(pPadre, pNombre);
    edicion->SetDataSource(pFuente);
    edicion->SetDataField(pCampo);
    return edicion;
}

// A code combo that shows the field's code and writes the one the clerk chooses (putting the
// record into edit state first); a refusal is shown and the field's value shown again.
void EnlazarCodigo(TZsCmbCodigo* pCombo, SDataSource* pFuente, SField* pCampo)
{
    // Puts the field's code in the combo without signalling it. The order of the tests matters:
    // the field is not read when the data set is closed or empty, and a code that the combo does
    // not hold leaves it with no choice instead of the previous record's.
    const auto mostrar = [pCombo, pCampo] {
        const QSignalBlocker quieto(pCombo);
        const SClientDataSet* ds = pCampo->DataSet();
        if (!ds->Active() || ds->IsEmpty() || !pCombo->SetCodigo(pCampo->AsString().trimmed()))
            pCombo->setCurrentIndex(-1);
    };
    // Any of the four changes of the source may alter what the field holds, so all of them repaint
    // the combo. The combo is also the context object, which ends the connections when it is
    // destroyed.
    QObject::connect(pFuente, &SDataSource::dataChanged, pCombo, mostrar);
    QObject::connect(pFuente, &SDataSource::stateChanged, pCombo, mostrar);
    QObject::connect(pFuente, &SDataSource::rowsReset, pCombo, mostrar);
    QObject::connect(pFuente, &SDataSource::currentChanged, pCombo, mostrar);
    // activated comes from the user's choice and not from setCurrentIndex, so repainting the combo
    // does not write back to the field.
    QObject::connect(pCombo, &QComboBox::activated, pCombo, [pCombo, pCampo, mostrar](int) {
        // Taken before Edit: entering edit state makes the source signal, mostrar then puts the
        // stored code back in the combo, and the choice would be lost.
        const QString codigo = pCombo->Codigo();
        Guard([&] {
            SClientDataSet* ds = pCampo->DataSet();
            // Choosing the same code again must not open an edit that would then have to be saved
            // or cancelled.
            if (codigo == pCampo->AsString().trimmed()) return;
            if (!IsEditing(ds->State())) ds->Edit();
            pCampo->SetAsString(codigo);
        });
        // Outside Guard, so it also runs after a refusal and the combo returns to what the field
        // really holds.
        mostrar();
    });
}

QString Fecha(const QDate& pFecha) { return pFecha.toString(FormatSettings().ShortDateFormat); }
QString Momento(const QDateTime& pMomento)
{
    return pMomento.date().toString(FormatSettings().ShortDateFormat)
        + pMomento.time().toString(QStringLiteral(" HH:mm"));
}

QString Mayuscula(QString pTexto)
{
    if (!pTexto.isEmpty()) pTexto[0] = pTexto[0].toUpper();
    return pTexto;
}

// Data kept in the first cell of each row of TblSoportes: the requirement's code and the number of
// the received document, 0 when none has arrived.
constexpr int kCodigoRole = Qt::UserRole, kNumeroRole = Qt::UserRole + 1;

}  // namespace

// Puts the panel in a scroll area as a new tab of the window, builds its controls over DtsNmAntde
// and then connects them with the data module. Without a data module it stops after building, so
// the tab exists but nothing feeds it. The data source has to exist before Construir, which hands
// it to the controls.
TPnlTramite::TPnlTramite(TfrmNmAntCe* pForma) : QWidget(nullptr), FForma(pForma)
{
    setObjectName(QStringLiteral("PnlTramite"));
    auto* desplazable = new QScrollArea(FForma->PgCFrm);
    desplazable->setObjectName(QStringLiteral("ScBTramite"));
    desplazable->setWidgetResizable(true);
    desplazable->setWidget(this);
    // The tab widget's page is the scroll area and not this panel, so code that brings the tab to
    // the front must name FPagina.
    FPagina = desplazable;
    FForma->PgCFrm->addTab(desplazable, QString::fromUtf16(u"Trá&mite"));
    DtsNmAntde = new SDataSource(this, QStringLiteral("DtsNmAntde"));
    if (dtmNmAntce) DtsNmAntde->SetDataSet(Tramite()->QryNmAntde);
    Construir();

    LblVencimientos = new QLabel(FForma->pnlAuditor);
    LblVencimientos->setObjectName(QStringLiteral("LblVencimientos"));
    if (auto* linea = qobject_cast<QHBoxLayout*>(FForma->pnlAuditor->layout()))
        linea->insertWidget(linea->indexOf(FForma->lblRespaldo), LblVencimientos);

    if (!dtmNmAntce) return;
    TdtmNmTramite* t = Tramite();
    connect(t, &TdtmNmTramite::cambiado, this, &TPnlTramite::Recargar);
    // A posted record repaints the whole tab, because the purpose or the request date may alter
    // the documents asked for, the buttons and the deadline. Recargar rebuilds the table, so
    // pointers to its cells do not survive a post.
    connect(t->QryNmAntde, &SClientDataSet::posted, this, [this] {
        FForma->MostrarEstado(QString::fromUtf16(u"Trámite del anticipo N.º %1 grabado.").arg(Tramite()->Anticipo()));
        Recargar();
    });
    connect(DtsNmAntde, &SDataSource::stateChanged, this, [this] { Guard([this] { ActualizarBotones(); }); });
    // A new request is due days from now, so a save changes no count; a deletion may.
    connect(dtmNmAntce->QryNmAntce, &SClientDataSet::rowRemoved, this, [this] { ContarVencimientos(); });
    // Only while the tab is in sight does the procedure follow the advances.
    connect(FForma->PgCFrm, &QTabWidget::currentChanged, this, [this, desplazable](int) {
        // Following is turned off when another tab comes to the front, and the keys added by Atajo
        // go on and off with it.
        const bool aLaVista = FForma->PgCFrm->currentWidget() == desplazable;
        for (QAction* a : FAtajos) a->setEnabled(aLaVista);
        Guard([&] { Tramite()->SetSiguiendo(aLaVista); });
    });
    // The window's save and cancel keys also save or drop what is being typed here.
    connect(FForma->actGrabar, &QAction::triggered, this, [this] {
        Guard([this] {
            if (IsEditing(Tramite()->QryNmAntde->State())) Tramite()->QryNmAntde->Post();
        });
    });
    connect(FForma->actCancelar, &QAction::triggered, this, [this] {
        if (IsEditing(Tramite()->QryNmAntde->State())) Tramite()->QryNmAntde->Cancel();
    });
}

// FArchivos goes with the panel, and QTemporaryDir removes its folder with the documents that were
// opened from it.
TPnlTramite::~TPnlTramite() = default;

// Gives the procedure's data module or throws when the advances' one is missing. Callers that must
// work without it test dtmNmAntce first, as Construir and Editable do.
TdtmNmTramite* TPnlTramite::Tramite() const
{
    if (!dtmNmAntce)
        throw Error(QStringLiteral("El trámite necesita el módulo de datos de los anticipos, que no existe."));
    return dtmNmAntce->Tramite;
}

// Builds the tab from top to bottom: purpose and state, data, moves, documents over history; then
// the keys, the tab order and the combos' links. No record is loaded here, which is left to
// Recargar. It works without a data module, which only costs the links at the end.
void TPnlTramite::Construir()
{
    TdtmNmTramite* t = dtmNmAntce ? dtmNmAntce->Tramite : nullptr;
    auto* capa = new QVBoxLayout(this);
    capa->setContentsMargins(8, 6, 8, 6);
    capa->setSpacing(6);

    LblSinTramite = Rotulo(this, QStringLiteral("LblSinTramite"), QString());
    LblSinTramite->setStyleSheet(QStringLiteral("QLabel { font-weight: bold; }"));
    capa->addWidget(LblSinTramite);

    // Purpose and state.
    auto* arriba = new QGridLayout;
    arriba->setHorizontalSpacing(8);
    CmbDestino = new TZsCmbCodigo(this, QStringLiteral("CmbDestino"));
    CmbDestino->setMinimumWidth(360);
    CmbDestino->setToolTip(QStringLiteral("Para qué se anticipan las cesantías, según la ley"));
    LblDestino = Rotulo(this, QStringLiteral("LblDestino"), QStringLiteral("Destino"), CmbDestino);
    LblNorma = Rotulo(this, QStringLiteral("LblNorma"), QString());
    LblNorma->setStyleSheet(QStringLiteral("QLabel { color: #555555; }"));
    LblEstado = Rotulo(this, QStringLiteral("LblEstado"), QString());
    LblEstado->setStyleSheet(QStringLiteral("QLabel { font-weight: bold; }"));
    LblEstado->setWordWrap(true);
    LblPlazo = Rotulo(this, QStringLiteral("LblPlazo"), QString());
    LblPlazo->setWordWrap(true);
    arriba->addWidget(LblDestino, 0, 0);
    arriba->addWidget(CmbDestino, 0, 1);
    arriba->addWidget(LblEstado, 0, 2);
    arriba->addWidget(LblNorma, 1, 1);
    arriba->addWidget(LblPlazo, 1, 2);
    arriba->setColumnStretch(1, 1);
    arriba->setColumnStretch(2, 1);
    arriba->setVerticalSpacing(2);
    capa->addLayout(arriba);

    // Regime, payer, fund, beneficiary, what is bought or paid, the value the documents support.
    auto* datos = new QGridLayout;
    datos->setHorizontalSpacing(8);
    DBRRegCesa = new TDBRadioGroup(this, QStringLiteral("DBRRegCesa"));
    DBRRegCesa->SetDataSource(DtsNmAntde);
    DBRRegCesa->SetDataField(QStringLiteral("REG_CESA"));
    DBRRegCesa->SetCaption(QString::fromUtf16(u"Régimen de cesantías"));
    DBRRegCesa->SetItems({QStringLiteral("Tradicional (retroactivo)"), QStringLiteral("Ley 50 de 1990")});
    // The values stored in REG_CESA, in the same order as the captions above: T goes with the
    // first, L with the second.
    DBRRegCesa->SetValues({QStringLiteral("T"), QStringLiteral("L")});
    DBRRegCesa->SetColumns(2);
    DBRRegCesa->setToolTip(
        QStringLiteral("Tradicional: las cesantías las tiene y las paga el empleador; Ley 50: las tiene el fondo"));
    DBRPagAnti = new TDBRadioGroup(this, QStringLiteral("DBRPagAnti"));
    DBRPagAnti->SetDataSource(DtsNmAntde);
    DBRPagAnti->SetDataField(QStringLiteral("PAG_ANTI"));
    DBRPagAnti->SetCaption(QString::fromUtf16(u"&Quién paga"));
    DBRPagAnti->SetItems({QStringLiteral("El empleador"), QString::fromUtf16(u"El fondo de cesantías")});
    DBRPagAnti->SetValues({QStringLiteral("E"), QStringLiteral("F")});
    DBRPagAnti->SetColumns(2);
    auto* fondo = new QGroupBox(QString::fromUtf16(u"Fondo de cesantías"), this);
    fondo->setObjectName(QStringLiteral("GrpFondo"));
    auto* capaFondo = new QGridLayout(fondo);
    capaFondo->setContentsMargins(6, 2, 6, 4);
    DBENitFond = Edicion(fondo, DtsNmAntde, QStringLiteral("DBENitFond"), QStringLiteral("NIT_FOND"));
    DBENitFond->setToolTip(QStringLiteral("NIT del fondo que paga, con su dígito de verificación tras un guion"));
    DBENomFond = Edicion(fondo, DtsNmAntde, QStringLiteral("DBENomFond"), QStringLiteral("NOM_FOND"));
    DBENomFond->SetCharCase(TDBEdit::CharCase::Upper);
    capaFondo->addWidget(Rotulo(fondo, QStringLiteral("LblNitFond"), QStringLiteral("NIT")), 0, 0);
    capaFondo->addWidget(DBENitFond, 0, 1);
    capaFondo->addWidget(Rotulo(fondo, QStringLiteral("LblNomFond"), QStringLiteral("Nombre")), 0, 2);
    capaFondo->addWidget(DBENomFond, 0, 3);
    capaFondo->setColumnStretch(3, 1);
    auto* beneficiario = new QGroupBox(QStringLiteral("&Beneficiario"), this);
    beneficiario->setObjectName(QStringLiteral("GrpBeneficiario"));
    auto* capaBene = new QGridLayout(beneficiario);
    capaBene->setContentsMargins(6, 2, 6, 4);
    DBENomBene = Edicion(beneficiario, DtsNmAntde, QStringLiteral("DBENomBene"), QStringLiteral("NOM_BENE"));
    DBENomBene->SetCharCase(TDBEdit::CharCase::Upper);
    DBEDocBene = Edicion(beneficiario, DtsNmAntde, QStringLiteral("DBEDocBene"), QStringLiteral("DOC_BENE"));
    CmbParBene = new TZsCmbCodigo(beneficiario, QStringLiteral("CmbParBene"));
    const std::pair<const char*, const char16_t*> parentescos[] = {
        {"T", u"El trabajador"}, {"C", u"Cónyuge o compañero(a) permanente"}, {"H", u"Hijo(a)"}, {"D", u"Dependiente"}};
    // Code and name are added in pairs so that both lists keep the same index; the codes are what
    // PAR_BENE stores.
    for (const auto& [codigo, nombre] : parentescos) {
        CmbParBene->Codigos().Add(QString::fromLatin1(codigo));
        CmbParBene->Items().Add(QString::fromUtf16(nombre));
    }
    capaBene->addWidget(Rotulo(beneficiario, QStringLiteral("LblNomBene"), QStringLiteral("Nombre")), 0, 0);
    capaBene->addWidget(DBENomBene, 0, 1);
    capaBene->addWidget(Rotulo(beneficiario, QStringLiteral("LblDocBene"), QStringLiteral("Documento")), 0, 2);
    capaBene->addWidget(DBEDocBene, 0, 3);
    capaBene->addWidget(Rotulo(beneficiario, QStringLiteral("LblParBene"), QStringLiteral("Parentesco")), 0, 4);
    capaBene->addWidget(CmbParBene, 0, 5);
    capaBene->setColumnStretch(1, 1);
    // The longest relationship shows in the open list; closed, the combo leaves the name its room.
    CmbParBene->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    CmbParBene->setMinimumContentsLength(14);
    DBERefBien = Edicion(this, DtsNmAntde, QStringLiteral("DBERefBien"), QStringLiteral("REF_BIEN"));
    DBERefBien->SetCharCase(TDBEdit::CharCase::Upper);
    DBERefBien->setToolTip(
        QString::fromUtf16(u"Vivienda: la matrícula inmobiliaria del inmueble. Educación: el NIT de la institución, "
                           u"el programa y el periodo"));
    LblRefBien = Rotulo(this, QStringLiteral("LblRefBien"), QStringLiteral("Ob&jeto"), DBERefBien);
    DBEValSopo = Edicion(this, DtsNmAntde, QStringLiteral("DBEValSopo"), QStringLiteral("VAL_SOPO"));
    DBEValSopo->setToolTip(
        QStringLiteral("Lo que los documentos muestran que se requiere: el anticipo no puede pasar de ahí"));
    DBEFecSoli = Edicion(this, DtsNmAntde, QStringLiteral("DBEFecSoli"), QStringLiteral("FEC_SOLI"));
    DBEFecSoli->setToolTip(
        QString::fromUtf16(u"El día de la solicitud: desde él corren los 5 días hábiles para decidirla"));
    datos->addWidget(DBRRegCesa, 0, 0, 1, 2);
    datos->addWidget(DBRPagAnti, 0, 2, 1, 2);
    datos->addWidget(fondo, 1, 0, 1, 4);
    datos->addWidget(beneficiario, 2, 0, 1, 4);
    datos->addWidget(LblRefBien, 3, 0);
    datos->addWidget(DBERefBien, 3, 1, 1, 3);
    auto* valores = new QHBoxLayout;
    valores->addWidget(Rotulo(this, QStringLiteral("LblValSopo"), QStringLiteral("Valor soportado"), DBEValSopo));
    valores->addWidget(DBEValSopo);
    valores->addSpacing(16);
    valores->addWidget(Rotulo(this, QStringLiteral("LblFecSoli"), QStringLiteral("Fecha de solicitud"), DBEFecSoli));
    valores->addWidget(DBEFecSoli);
    valores->addStretch(1);
    datos->addLayout(valores, 4, 0, 1, 4);
    datos->setColumnStretch(1, 1);
    datos->setColumnStretch(3, 1);
    capa->addLayout(datos);

    // The moves.
    auto* movimientos = new QHBoxLayout;
    // Creates a button and adds it to the row at once, so the order of the calls below, with the
    // spacing between them, is the order on screen.
    const auto boton = [this, movimientos](const char16_t* nombre, const char16_t* texto) {
        auto* b = new QPushButton(QString::fromUtf16(texto), this);
        b->setObjectName(QString::fromUtf16(nombre));
        b->setAutoDefault(false);
        movimientos->addWidget(b);
        return b;
    };
    BtnVerificar = boton(u"BtnVerificar", u"Verificar soportes");
    BtnAprobar = boton(u"BtnAprobar", u"Aprobar");
    BtnEntregar = boton(u"BtnEntregar", u"Entregado");
    BtnRechazar = boton(u"BtnRechazar", u"Rechazar…");
    BtnAnular = boton(u"BtnAnular", u"Anular…");
    movimientos->addSpacing(12);
    BtnCarta = boton(u"BtnCarta", u"Carta al fondo…");
    BtnComprobante = boton(u"BtnComprobante", u"Comprobante…");
    movimientos->addStretch(1);
    BtnPendientes = boton(u"BtnPendientes", u"Pendientes…");
    capa->addLayout(movimientos);

    // The documents above the history; the clerk shares the room between them.
    auto* division = new QSplitter(Qt::Vertical, this);
    division->setObjectName(QStringLiteral("SplTramite"));
    division->setChildrenCollapsible(false);
    auto* parteSoportes = new QWidget(division);
    TblSoportes = new QTableWidget(0, 7, parteSoportes);
    TblSoportes->setObjectName(QStringLiteral("TblSoportes"));
    TblSoportes->setHorizontalHeaderLabels({QStringLiteral("Recibido"), QStringLiteral("Documento"),
                                            QStringLiteral("Vigencia"), QStringLiteral("Fecha del documento"),
                                            QStringLiteral("Recibido el"), QStringLiteral("Archivo"),
                                            QStringLiteral("Estado")});
    // With editing off, a double click is free to open the document instead of the cell's editor.
    TblSoportes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TblSoportes->setSelectionBehavior(QAbstractItemView::SelectRows);
    TblSoportes->setSelectionMode(QAbstractItemView::SingleSelection);
    TblSoportes->verticalHeader()->hide();
    TblSoportes->horizontalHeader()->setStretchLastSection(true);
    TblSoportes->setMinimumHeight(90);
    LblSoportes =
        Rotulo(parteSoportes, QStringLiteral("LblSoportes"), QStringLiteral("Doc&umentos del destino"), TblSoportes);
    BtnRecibir = new QPushButton(QString::fromUtf16(u"Recibir soporte…"), parteSoportes);
    BtnRecibir->setObjectName(QStringLiteral("BtnRecibir"));
    BtnAbrir = new QPushButton(QStringLiteral("Abrir soporte"), parteSoportes);
    BtnAbrir->setObjectName(QStringLiteral("BtnAbrir"));
    auto* soportes = new QGridLayout(parteSoportes);
    soportes->setContentsMargins(0, 0, 0, 0);
    soportes->addWidget(LblSoportes, 0, 0);
    soportes->addWidget(TblSoportes, 1, 0, 3, 1);
    soportes->addWidget(BtnRecibir, 1, 1);
    soportes->addWidget(BtnAbrir, 2, 1);
    soportes->setRowStretch(3, 1);
    soportes->setColumnStretch(0, 1);
    auto* parteHistoria = new QWidget(division);
    TreHistoria = new QTreeWidget(parteHistoria);
    TreHistoria->setObjectName(QStringLiteral("TreHistoria"));
    TreHistoria->setHeaderLabels({QString::fromUtf16(u"N.º"), QString::fromUtf16(u"Cuándo"),
                                  QString::fromUtf16(u"Quién"), QStringLiteral("Estado"),
                                  QString::fromUtf16(u"Qué cambió")});
    TreHistoria->setMinimumHeight(90);
    TreHistoria->setRootIsDecorated(true);
    TreHistoria->setAlternatingRowColors(true);
    LblHistoria = Rotulo(parteHistoria, QStringLiteral("LblHistoria"), QStringLiteral("&Historia"), TreHistoria);
    auto* historia = new QVBoxLayout(parteHistoria);
    historia->setContentsMargins(0, 0, 0, 0);
    historia->addWidget(LblHistoria);
    historia->addWidget(TreHistoria, 1);
    division->addWidget(parteSoportes);
    division->addWidget(parteHistoria);
    capa->addWidget(division, 1);

    for (QPushButton* b : {BtnRecibir, BtnAbrir}) b->setAutoDefault(false);
    // Only the text for the tooltips; the key itself is set in the Atajo calls below, and the two
    // must be changed together.
    FTeclaRecibir = QString::fromUtf16(u"Ctrl+Mayús+D");
    FTeclaAbrir = QString::fromUtf16(u"Ctrl+Mayús+O");
    Atajo(BtnRecibir, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D), [this] { RecibirSoporte(); });
    Atajo(BtnAbrir, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O), [this] { AbrirSoporte(); });
    // The five moves in one table: the button, the state it leads to, the tooltip when allowed,
    // and the key with its written form. A new move needs a row here to get its key, its
    // connection and its place in ActualizarBotones.
    const struct {
        QPushButton* boton;
        char16_t destino;
        const char16_t* accion;
        Qt::Key tecla;
        const char16_t* texto;
    } mueven[] = {
        {BtnVerificar, kVerificado, u"Dar por verificados los soportes", Qt::Key_V, u"Ctrl+Mayús+V"},
        {BtnAprobar, kAprobado, u"Aprobar el anticipo", Qt::Key_A, u"Ctrl+Mayús+A"},
        {BtnEntregar, kEntregado, u"Marcar entregada la carta al fondo o hecho el pago", Qt::Key_E, u"Ctrl+Mayús+E"},
        {BtnRechazar, kRechazado, u"Rechazar la solicitud, con su motivo", Qt::Key_R, u"Ctrl+Mayús+R"},
        {BtnAnular, kAnulado, u"Anular el anticipo, con su motivo", Qt::Key_N, u"Ctrl+Mayús+N"},
    };
    for (const auto& m : mueven) {
        // A copy for the lambda, which outlives this local table.
        const QChar destino(m.destino);
        FMovimientos << Boton{m.boton, destino, QString::fromUtf16(m.accion), QString::fromUtf16(m.texto)};
        Atajo(m.boton, QKeySequence(Qt::CTRL | Qt::SHIFT | m.tecla), [this, destino] { Mover(destino); });
    }
    // The documents' own commands are the window's, with their keys.
    for (auto [b, accion] :
         {std::pair{BtnCarta, FForma->CartaVista}, std::pair{BtnComprobante, FForma->ComprobanteVista}}) {
        // The window's action is null until CrearDocumentos has run; the button is then left
        // without tooltip and connection, so that method must come first.
        if (!accion) continue;
        b->setToolTip(accion->toolTip());
        connect(b, &QPushButton::clicked, accion, &QAction::trigger);
    }
    // The pending requests from anywhere in the window.
    BtnPendientes->setToolTip(QStringLiteral("Las solicitudes sin aprobar ni rechazar, con su plazo (F9)"));
    connect(BtnPendientes, &QPushButton::clicked, this, [this] { VerPendientes(); });
    auto* pendientes = new QAction(FForma);
    pendientes->setObjectName(QStringLiteral("actPendientes"));
    pendientes->setShortcut(QKeySequence(Qt::Key_F9));
    pendientes->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(pendientes, &QAction::triggered, this, [this] { VerPendientes(); });
    FForma->addAction(pendientes);

    connect(TblSoportes, &QTableWidget::currentCellChanged, this, [this] {
        const QTableWidgetItem* celda =
            TblSoportes->currentRow() >= 0 ? TblSoportes->item(TblSoportes->currentRow(), 0) : nullptr;
        // The row's first cell carries the document number; a row for something still missing has
        // 0 and cannot be opened.
        BtnAbrir->setEnabled(celda && celda->data(kNumeroRole).toInt() > 0);
    });
    connect(TblSoportes, &QTableWidget::cellDoubleClicked, this, [this] { AbrirSoporte(); });

    // Tab order: the data in reading order, then the documents, the moves, the history.
    const QList<QWidget*> orden{CmbDestino, DBRRegCesa, DBRPagAnti,     DBENitFond,    DBENomFond,  DBENomBene,
                                DBEDocBene, CmbParBene, DBERefBien,     DBEValSopo,    DBEFecSoli,  TblSoportes,
                                BtnRecibir, BtnAbrir,   BtnVerificar,   BtnAprobar,    BtnEntregar, BtnRechazar,
                                BtnAnular,  BtnCarta,   BtnComprobante, BtnPendientes, TreHistoria};
    // Links neighbours in pairs to form one chain, so a new control must be put in the list at its
    // reading position.
    for (int i = 1; i < orden.size(); ++i) setTabOrder(orden[i - 1], orden[i]);

    if (!t) return;
    EnlazarCodigo(CmbDestino, DtsNmAntde, t->QryNmAntdeCOD_DEST);
    EnlazarCodigo(CmbParBene, DtsNmAntde, t->QryNmAntdePAR_BENE);
}

// Gives a command both a button click and a window-wide key that run the same function. The
// function must check for itself whether the command is allowed, because the key works even while
// the button is disabled.
void TPnlTramite::Atajo(QPushButton* pBoton, const QKeySequence& pTecla, const std::function<void()>& pAccion)
{
    // Anywhere in the window, while this tab is the one in sight.
    auto* accion = new QAction(FForma);
    // Drops the three letters of Btn: BtnRecibir gives actRecibir.
    accion->setObjectName(QStringLiteral("act") + pBoton->objectName().mid(3));
    accion->setShortcut(pTecla);
    accion->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // Off until the tab comes to the front; the constructor's currentChanged handler then turns it
    // on.
    accion->setEnabled(false);
    FForma->addAction(accion);
    FAtajos << accion;
    // A key whose move is refused says why; a click can only reach an enabled button.
    connect(accion, &QAction::triggered, this, pAccion);
    connect(pBoton, &QPushButton::clicked, this, pAccion);
}

void TPnlTramite::CargarDestinos()
{
    // Filled once and kept. If the purposes were not there yet, the combo stays empty and the next
    // Recargar tries again.
    if (CmbDestino->count() > 0) return;
    const QSignalBlocker quieto(CmbDestino);
    for (const DestinoAnticipo& d : Tramite()->Destinos()) {
        CmbDestino->Codigos().Add(d.codigo);
        CmbDestino->Items().Add(d.nombre);
    }
}

// The data can be changed while the request is in kSolicitado or kVerificado and the payroll has
// not processed it. Recargar uses this for the fields and ActualizarBotones for receiving
// documents.
bool TPnlTramite::Editable() const
{
    TdtmNmTramite* t = dtmNmAntce ? dtmNmAntce->Tramite : nullptr;
    if (!t || !t->HayTramite() || t->Procesado()) return false;
    const QChar estado = t->Estado();
    return estado == kSolicitado || estado == kVerificado;
}

// Repaints the whole tab from the data module: purposes, combos, the notice, what can be edited,
// then state, documents, history and buttons. The purposes are loaded before the combos are set,
// since a code not in the list would show as no choice. It runs inside Guard, so an error that
// leaves one step skips the steps after it.
void TPnlTramite::Recargar()
{
    Guard([this] {
        if (!dtmNmAntce) return;
        CargarDestinos();
        TdtmNmTramite* t = Tramite();
        // The purposes may have arrived after the record was shown.
        for (auto [combo, campo] :
             {std::pair{CmbDestino, t->QryNmAntdeCOD_DEST}, std::pair{CmbParBene, t->QryNmAntdePAR_BENE}}) {
            const QSignalBlocker quieto(combo);
            if (!t->HayTramite() || !combo->SetCodigo(campo->AsString().trimmed())) combo->setCurrentIndex(-1);
        }
        const bool hay = t->HayTramite();
        SClientDataSet* anticipos = dtmNmAntce->QryNmAntce;
        // An advance being inserted has no procedure until it is saved, which differs from having
        // no advance at all; with a procedure the text is empty and the label hidden.
        LblSinTramite->setText(!hay && anticipos->State() == DataSetState::Insert
                                   ? QStringLiteral("Grabe el anticipo para iniciar su trámite.")
                                   : hay ? QString()
                                         : QStringLiteral("No hay un anticipo a la vista."));
        LblSinTramite->setVisible(!hay);
        const bool editable = Editable();
        for (TDBEdit* e : {DBENitFond, DBENomFond, DBENomBene, DBEDocBene, DBERefBien, DBEValSopo, DBEFecSoli})
            e->SetReadOnly(!editable);
        for (TDBRadioGroup* g : {DBRRegCesa, DBRPagAnti}) g->SetReadOnly(!editable);
        // Stricter than the other fields: the purpose decides which documents are required, so it
        // is fixed once the request leaves kSolicitado, while the rest can still change in
        // kVerificado.
        CmbDestino->setEnabled(editable && t->Estado() == kSolicitado);
        CmbParBene->setEnabled(editable);
        MostrarEstado();
        MostrarSoportes();
        MostrarHistoria();
        ActualizarBotones();
    });
}

// Writes the state line, the norma of the purpose and the deadline. The last two labels are
// cleared first because the method returns early without a procedure and again once the request
// has been decided.
void TPnlTramite::MostrarEstado()
{
    TdtmNmTramite* t = Tramite();
    LblNorma->clear();
    LblPlazo->clear();
    LblPlazo->setStyleSheet(QString());
    if (!t->HayTramite()) {
        LblEstado->setText(QStringLiteral("Sin trámite"));
        return;
    }
    const QChar estado = t->Estado();
    QString texto = QString::fromUtf16(u"Anticipo N.º %1: %2").arg(t->Anticipo()).arg(NombreEstado(estado));
    // One arg call fills both places in a single pass, so a percent sign in the user's code cannot
    // be taken for the next place.
    if (!t->QryNmAntdeUSU_APRO->IsNull())
        texto += QStringLiteral(", aprobado por %1 el %2")
                     .arg(t->QryNmAntdeUSU_APRO->AsString().trimmed(), Momento(t->QryNmAntdeFEC_APRO->AsDateTime()));
    if ((estado == kRechazado || estado == kAnulado) && !t->QryNmAntdeMOT_TRAM->AsString().trimmed().isEmpty())
        texto += QStringLiteral(": ") + t->QryNmAntdeMOT_TRAM->AsString().trimmed();
    if (t->Procesado()) texto += QString::fromUtf16(u" (procesado por la nómina)");
    LblEstado->setText(texto);
    if (const std::optional<DestinoAnticipo> d = t->Destino(t->QryNmAntdeCOD_DEST->AsString().trimmed()))
        LblNorma->setText(d->norma);
    // In other states the decision is taken and no term is running, so the deadline stays blank.
    if (estado != kSolicitado && estado != kVerificado) return;
    try {
        const QDate hoy = t->Hoy(), vence = t->Vencimiento();
        // Festivos gets its dates in ascending order, which today and the due date are not once
        // the term has passed. DiasHabilesEntre keeps the direction instead, so dias is negative
        // then: -3 is shown as «hace 3 días hábiles».
        const int dias = DiasHabilesEntre(hoy, vence, t->Festivos(std::min(hoy, vence), std::max(hoy, vence)));
        const QString solicitud =
            QStringLiteral("Solicitado el %1; ").arg(Fecha(t->QryNmAntdeFEC_SOLI->AsDateTime().date()));
        if (hoy > vence) {
            LblPlazo->setText(
                solicitud + QString::fromUtf16(u"venció el %1, hace %2 días hábiles.").arg(Fecha(vence)).arg(-dias));
            LblPlazo->setStyleSheet(QStringLiteral("QLabel { color: #a32000; font-weight: bold; }"));
        } else if (dias == 0) {
            LblPlazo->setText(solicitud + QStringLiteral("vence hoy."));
            LblPlazo->setStyleSheet(QStringLiteral("QLabel { font-weight: bold; }"));
        } else {
            LblPlazo->setText(
                solicitud + QString::fromUtf16(u"vence el %1: faltan %2 días hábiles.").arg(Fecha(vence)).arg(dias));
        }
    } catch (const Error& e) {
        // A failure to work out the term is shown in its label and goes no further, so documents,
        // history and buttons are still loaded.
        LblPlazo->setText(e.Message());
        LblPlazo->setStyleSheet(QStringLiteral("QLabel { color: #a32000; }"));
    }
}

// Rebuilds the table with a group of rows for each requirement of the purpose: the documents
// received for it, newest first, or a single row when there are none. Documents that match no
// current requirement follow at the end.
void TPnlTramite::MostrarSoportes()
{
    TdtmNmTramite* t = Tramite();
    const int antes = TblSoportes->currentRow();
    TblSoportes->setRowCount(0);
    const QList<EstadoRequisito> estados = t->EstadoSoportes(t->Hoy());
    const QList<SoporteRecibido> recibidos = t->Soportes();
    // Appends one row. The first cell holds the tick and the hidden code and number; the six texts
    // of celdas go to columns 1 to 6, in red when problema is set.
    const auto fila = [this](const QString& codigo, int numero, bool recibido, const QStringList& celdas,
                             bool problema) {
        const int f = TblSoportes->rowCount();
        TblSoportes->insertRow(f);
        auto* marca = new QTableWidgetItem;
        // Without the user-checkable flag the tick set through CheckStateRole is displayed but
        // cannot be changed by a click.
        marca->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        marca->setData(Qt::CheckStateRole, recibido ? Qt::Checked : Qt::Unchecked);
        marca->setData(kCodigoRole, codigo);
        marca->setData(kNumeroRole, numero);
        TblSoportes->setItem(f, 0, marca);
        for (int c = 0; c < celdas.size(); ++c) {
            auto* celda = new QTableWidgetItem(celdas[c]);
            if (problema) celda->setForeground(kRojo);
            TblSoportes->setItem(f, c + 1, celda);
        }
    };
    QSet<int> mostrados;
    for (const EstadoRequisito& e : estados) {
        QString nombre = Mayuscula(e.requisito.nombre);
        if (!e.exigido) nombre += QStringLiteral(" (si el beneficiario no es el trabajador)");
        else if (!e.requisito.obligatorio) nombre += QStringLiteral(" (opcional)");
        const QString vigencia = e.requisito.vigenciaDias > 0
            ? QString::fromUtf16(u"%1 días").arg(e.requisito.vigenciaDias)
            : QStringLiteral("—");
        // Becomes true with the first match. Soportes is walked backwards, so with document 3 and
        // then 7 in the list for one requirement, 7 comes first and takes its state from
        // e.vigente, and 3 is marked as replaced.
        bool alguno = false;
        // Newest first: the one that counts on top.
        for (auto s = recibidos.crbegin(); s != recibidos.crend(); ++s) {
            if (s->requisito != e.requisito.codigo) continue;
            const bool ultimo = !alguno;
            alguno = true;
            mostrados.insert(s->numero);
            const QString estado = !ultimo ? QStringLiteral("Reemplazado por uno más reciente")
                : e.vigente                ? QStringLiteral("Vigente")
                                           : QString::fromUtf16(u"Vencido: %1 días de expedido").arg(e.diasExpedido);
            fila(e.requisito.codigo, s->numero, true,
                 {nombre, vigencia, Fecha(s->fechaDocumento),
                  QStringLiteral("%1 por %2").arg(Momento(s->recibido), s->usuario), s->archivo, estado},
                 ultimo && !e.vigente);
        }
        // Number 0 marks a row with nothing to open. It reads «Falta» in red only when the
        // document is both required in this case and mandatory; otherwise the state is left empty.
        if (!alguno)
            fila(e.requisito.codigo, 0, false,
                 {nombre, vigencia, QString(), QString(), QString(),
                  e.exigido && e.requisito.obligatorio ? QStringLiteral("Falta") : QString()},
                 e.exigido && e.requisito.obligatorio);
    }
    // Documents of a purpose the advance no longer has stay in sight: they are never lost.
    for (const SoporteRecibido& s : recibidos)
        if (!mostrados.contains(s.numero))
            fila(s.requisito, s.numero, true,
                 {s.requisito, QString(), Fecha(s.fechaDocumento),
                  QStringLiteral("%1 por %2").arg(Momento(s.recibido), s.usuario), s.archivo,
                  QStringLiteral("De otro destino")},
                 false);
    TblSoportes->resizeColumnsToContents();
    // The old position is fitted to the new rows: -1 becomes 0, and 5 in a table of four rows
    // becomes 3.
    if (TblSoportes->rowCount() > 0) TblSoportes->setCurrentCell(std::clamp(antes, 0, TblSoportes->rowCount() - 1), 1);
    const QTableWidgetItem* actual =
        TblSoportes->currentRow() >= 0 ? TblSoportes->item(TblSoportes->currentRow(), 0) : nullptr;
    BtnAbrir->setEnabled(actual && actual->data(kNumeroRole).toInt() > 0);
}

// One branch per event, in the order Historia gives them, with a child for each changed field. The
// last event is opened and selected.
void TPnlTramite::MostrarHistoria()
{
    TdtmNmTramite* t = Tramite();
    TreHistoria->clear();
    const QList<EventoTramite> eventos = t->Historia();
    for (const EventoTramite& e : eventos) {
        // There may be no state before, and none after stands for a deletion; at(0) is reached
        // only when there is a letter to read.
        const QString antes = e.estadoAntes.isEmpty() ? QString() : NombreEstado(e.estadoAntes.at(0));
        const QString despues =
            e.estadoDespues.isEmpty() ? QStringLiteral("Eliminado") : NombreEstado(e.estadoDespues.at(0));
        // No earlier state, or an equal one, shows the later name alone; a change shows both with
        // an arrow.
        const QString estado = antes.isEmpty() ? despues
            : antes == despues                 ? despues
                                               : antes + QString::fromUtf16(u" → ") + despues;
        // The written reason takes precedence; without one the event is summed up by its count, «1
        // cambio» or «3 cambios».
        QString que = e.motivo;
        if (que.isEmpty())
            que = e.cambios.size() == 1 ? QStringLiteral("1 cambio")
                                        : QString::fromUtf16(u"%1 cambios").arg(e.cambios.size());
        auto* evento = new QTreeWidgetItem(TreHistoria,
                                           {QString::number(e.numero),
                                            e.cuando.date().toString(FormatSettings().ShortDateFormat)
                                                + e.cuando.time().toString(QStringLiteral(" HH:mm:ss")),
                                            e.quien, estado, que});
        for (const CambioTramite& c : e.cambios) {
            // A value that was empty shows only the new one, a value that was removed shows «era
            // X», and a replaced one shows «X → Y».
            const QString valor = c.antes.isEmpty()    ? c.despues
                                  : c.despues.isEmpty() ? QString(QStringLiteral("era ") + c.antes)
                                                        : QString(c.antes + QString::fromUtf16(u" → ") + c.despues);
            new QTreeWidgetItem(evento,
                                {QString(), QString(), QString(), QString(), c.que + QStringLiteral(": ") + valor});
        }
    }
    if (TreHistoria->topLevelItemCount() > 0) {
        QTreeWidgetItem* ultimo = TreHistoria->topLevelItem(TreHistoria->topLevelItemCount() - 1);
        ultimo->setExpanded(true);
        TreHistoria->setCurrentItem(ultimo);
    }
    for (int c = 0; c < 4; ++c) TreHistoria->resizeColumnToContents(c);
}

// Enables the moves the data module allows and puts the reason for a refusal in the tooltip of the
// others. It also works out why a document cannot be received and keeps that in FNoRecibir, which
// RecibirSoporte reads.
void TPnlTramite::ActualizarBotones()
{
    if (!dtmNmAntce) return;
    TdtmNmTramite* t = Tramite();
    const QDate hoy = t->Hoy();
    for (const Boton& b : FMovimientos) {
        QString motivo;
        // Caught per button: an error in one check disables that button with its message and the
        // rest are still evaluated.
        try {
            motivo = t->MotivoNoPermitido(b.destino, hoy);
        } catch (const Error& e) {
            motivo = e.Message();
        }
        b.boton->setEnabled(motivo.isEmpty());
        b.boton->setToolTip(QStringLiteral("%1 (%2)").arg(motivo.isEmpty() ? b.accion : motivo, b.tecla));
    }
    // The first obstacle found is the one told, so the order counts: HayTramite comes before the
    // tests that need a record, and Procesado before Editable, which would also be false but with
    // a less exact message.
    QString recibir;
    if (!t->HayTramite()) recibir = QStringLiteral("Grabe el anticipo para iniciar su trámite.");
    else if (t->Procesado())
        recibir = QString::fromUtf16(u"El anticipo N.º %1 ya fue procesado por la nómina: su trámite no cambia.")
                      .arg(t->Anticipo());
    else if (!Editable())
        recibir = QString::fromUtf16(u"El anticipo N.º %1 está %2: ya no recibe soportes.")
                      .arg(t->Anticipo())
                      .arg(NombreEstado(t->Estado()));
    else if (t->QryNmAntdeCOD_DEST->AsString().trimmed().isEmpty())
        recibir = QString::fromUtf16(u"Elija el destino del anticipo N.º %1 antes de recibir sus soportes.")
                      .arg(t->Anticipo());
    FNoRecibir = recibir;
    // Whether the state and the payer allow a document, the command itself says when pressed.
    for (QPushButton* b : {BtnCarta, BtnComprobante}) b->setEnabled(t->HayTramite());
    BtnRecibir->setEnabled(recibir.isEmpty());
    BtnRecibir->setToolTip(QStringLiteral("%1 (%2)").arg(
        recibir.isEmpty() ? QStringLiteral("Recibir un documento desde un archivo") : recibir, FTeclaRecibir));
    BtnAbrir->setToolTip(QStringLiteral("Abrir el documento con el visor del escritorio (%1)").arg(FTeclaAbrir));
}

// Maps a field name, such as the one a refused move reports, to its control. SOPORTES stands for
// the table of documents; an unknown or empty name gives null, which EnfocarCampo ignores.
QWidget* TPnlTramite::Control(const QString& pStCampo) const
{
    const QHash<QString, QWidget*> controles{
        {QStringLiteral("COD_DEST"), CmbDestino}, {QStringLiteral("REG_CESA"), DBRRegCesa},
        {QStringLiteral("PAG_ANTI"), DBRPagAnti}, {QStringLiteral("NIT_FOND"), DBENitFond},
        {QStringLiteral("NOM_FOND"), DBENomFond}, {QStringLiteral("NOM_BENE"), DBENomBene},
        {QStringLiteral("DOC_BENE"), DBEDocBene}, {QStringLiteral("PAR_BENE"), CmbParBene},
        {QStringLiteral("REF_BIEN"), DBERefBien}, {QStringLiteral("VAL_SOPO"), DBEValSopo},
        {QStringLiteral("FEC_SOLI"), DBEFecSoli}, {QStringLiteral("SOPORTES"), TblSoportes},
    };
    return controles.value(pStCampo);
}

void TPnlTramite::EnfocarCampo(const QString& pStCampo)
{
    QWidget* control = Control(pStCampo);
    if (!control) return;
    // A group is entered through one of its buttons: the chosen one, or the first when ItemIndex
    // is negative.
    if (auto* grupo = qobject_cast<TDBRadioGroup*>(control)) {
        const int elegido = grupo->ItemIndex();
        control = grupo->Button(elegido >= 0 ? elegido : 0);
    }
    if (control) control->setFocus(Qt::OtherFocusReason);
    if (auto* edicion = qobject_cast<TDBEdit*>(control)) edicion->selectAll();
}

// Takes the advance to another state: check, reason or confirmation, change, status line, count of
// due requests. The state is not touched until CambiarEstado, so leaving one of the dialogs has no
// effect. Going to kVerificado asks for nothing.
void TPnlTramite::Mover(QChar pDestino)
{
    Guard([&] {
        TdtmNmTramite* t = Tramite();
        QString campo;
        // Asked again at this moment because the key reaches here with the button disabled. campo
        // comes back with the field that stands in the way, if there is one, to put the focus on
        // it.
        const QString no = t->MotivoNoPermitido(pDestino, t->Hoy(), &campo);
        if (!no.isEmpty()) {
            ShowMessage(no, MessageKind::Error);
            EnfocarCampo(campo);
            return;
        }
        const int numero = t->Anticipo();
        QString motivo;
        if (pDestino == kRechazado || pDestino == kAnulado) {
            const bool rechazo = pDestino == kRechazado;
            const std::optional<QString> dado = TDlgMotivo::Pedir(
                this,
                QString::fromUtf16(rechazo ? u"Rechazar el anticipo N.º %1" : u"Anular el anticipo N.º %1").arg(numero),
                rechazo ? QStringLiteral("&Motivo del rechazo (lo leerá quien consulte la historia del anticipo):")
                        : QString::fromUtf16(
                            u"&Motivo de la anulación (lo leerá quien consulte la historia del anticipo):"));
            if (!dado) return;
            motivo = *dado;
        } else if (pDestino == kAprobado || pDestino == kEntregado) {
            const QString valor = dtmNmAntce->QryNmAntceVAL_ANTI->DisplayText();
            const QString pregunta = pDestino == kAprobado
                ? QString::fromUtf16(u"¿Aprobar el anticipo N.º %1 de %2 por %3?")
                      .arg(numero)
                      .arg(dtmNmAntce->QryNmAntcedtfNmbEmple->AsString().trimmed(), valor)
                : QString::fromUtf16(u"¿Marcar entregado el anticipo N.º %1 (la carta al fondo entregada o el pago "
                                     u"hecho)?")
                      .arg(numero);
            if (Ask(pregunta, {Answer::Yes, Answer::No}, Answer::No) != Answer::Yes) return;
        }
        t->CambiarEstado(pDestino, motivo, t->Hoy());
        FForma->MostrarEstado(QString::fromUtf16(u"Anticipo N.º %1: %2.").arg(numero).arg(NombreEstado(pDestino)));
        // A request approved or rejected leaves the pending ones, so the count in the window is
        // made again.
        ContarVencimientos();
    });
}

// Checks that a document can be received, saves what is being typed, and opens the dialog; the
// dialog is given Recibir, which reads the file and hands it to the data module.
void TPnlTramite::RecibirSoporte()
{
    Guard([&] {
        TdtmNmTramite* t = Tramite();
        // Brings FNoRecibir up to date before it is read, since the record may have changed after
        // the last repaint.
        ActualizarBotones();
        if (!FNoRecibir.isEmpty()) {
            ShowMessage(FNoRecibir, MessageKind::Error);
            if (t->HayTramite() && t->QryNmAntdeCOD_DEST->AsString().trimmed().isEmpty())
                EnfocarCampo(QStringLiteral("COD_DEST"));
            return;
        }
        // What is being typed counts: the purpose chosen is the one whose documents are offered.
        t->QryNmAntde->CheckBrowseMode();
        // Looked up only after CheckBrowseMode: a post triggers Recargar, which rebuilds the
        // table, and a cell taken earlier would point to a deleted item.
        const QTableWidgetItem* celda =
            TblSoportes->currentRow() >= 0 ? TblSoportes->item(TblSoportes->currentRow(), 0) : nullptr;
        TDlgSoporte dialogo(this, t->Requisitos(t->QryNmAntdeCOD_DEST->AsString().trimmed()),
                            celda ? celda->data(kCodigoRole).toString() : QString());
        dialogo.Recibir = [t](const QString& pStRequisito, QDate pFecha, const QString& pStArchivo) {
            QFile archivo(pStArchivo);
            if (!archivo.exists()) throw Error(QString::fromUtf16(u"No se encuentra el archivo «%1».").arg(pStArchivo));
            // The size is checked before the file is opened, so one that is too large is refused
            // without being read.
            TdtmNmTramite::ComprobarTamano(pStArchivo, archivo.size());
            if (!archivo.open(QIODevice::ReadOnly))
                throw Error(
                    QString::fromUtf16(u"No se pudo leer el archivo «%1»: %2").arg(pStArchivo, archivo.errorString()));
            // Reads at most one byte over the limit: a file that grew after the size check cannot
            // fill the memory, and the extra byte still shows that it is too large.
            t->RecibirSoporte(pStRequisito, pFecha, pStArchivo, archivo.read(TdtmNmTramite::kMaximoBytes + 1),
                              t->Hoy());
        };
        if (dialogo.exec() == QDialog::Accepted)
            FForma->MostrarEstado(QString::fromUtf16(u"Soporte recibido para el anticipo N.º %1.").arg(t->Anticipo()));
    });
}

// Writes the stored document to a file in a temporary folder and hands that copy to the desktop;
// what the viewer changes there is not read back.
void TPnlTramite::AbrirSoporte()
{
    Guard([&] {
        TdtmNmTramite* t = Tramite();
        const QTableWidgetItem* celda =
            TblSoportes->currentRow() >= 0 ? TblSoportes->item(TblSoportes->currentRow(), 0) : nullptr;
        const int numero = celda ? celda->data(kNumeroRole).toInt() : 0;
        if (numero <= 0) throw Error(QStringLiteral("Elija en la lista un documento recibido para abrirlo."));
        QString tipo;
        const QByteArray contenido = t->ContenidoSoporte(numero, &tipo);
        // The folder is made on the first opening and reused until the panel is destroyed. A
        // folder that failed is dropped at once, so the next attempt starts anew instead of
        // finding a useless one.
        if (!FArchivos) {
            FArchivos = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/zentra-soportes-XXXXXX"));
            if (!FArchivos->isValid()) {
                FArchivos.reset();
                throw Error(QStringLiteral("No se pudo preparar una carpeta privada para abrir el documento."));
            }
        }
        const QString extension = tipo == QLatin1String("JPG") ? QStringLiteral("jpg") : tipo.toLower();
        // Document 3 of advance 12, of type JPG, becomes anticipo-12-soporte-3.jpg; opening it
        // again overwrites the same file.
        const QString ruta = FArchivos->filePath(
            QStringLiteral("anticipo-%1-soporte-%2.%3").arg(t->Anticipo()).arg(numero).arg(extension));
        // The condition below runs from left to right: the contents are written only after the
        // file was opened and its permissions were narrowed. A short write counts as a failure.
        QFile archivo(ruta);
        // Readable by this user alone: it is a document of the company.
        if (!archivo.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || !archivo.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
            || archivo.write(contenido) != contenido.size())
            throw Error(
                QString::fromUtf16(u"No se pudo escribir el documento para abrirlo: %1").arg(archivo.errorString()));
        archivo.close();
        if (!AbrirArchivo(ruta))
            throw Error(QString::fromUtf16(u"El escritorio no tiene un programa para abrir el documento %1 (%2).")
                            .arg(ruta, tipo));
        FForma->MostrarEstado(QString::fromUtf16(u"Soporte N.º %1 abierto.").arg(numero));
    });
}

// Lists the undecided requests and goes to the one chosen, provided it is in the list on screen.
void TPnlTramite::VerPendientes()
{
    Guard([&] {
        TdtmNmTramite* t = Tramite();
        TDlgPendientes dialogo(this, t->Pendientes(t->Hoy()), t->Hoy());
        if (dialogo.exec() != QDialog::Accepted || dialogo.Elegido() == 0) return;
        const int numero = dialogo.Elegido();
        // The key joins the company, taken from the application's Tag, with the advance number.
        // The list may be filtered, so a pending request may be absent from it and the search can
        // fail.
        if (!dtmNmAntce->QryNmAntce->Locate(QStringLiteral("COD_EMPR;RMT_ANTI"),
                                            QVariantList{Application().Tag(), numero}))
            throw Error(
                QString::fromUtf16(
                    u"El anticipo N.º %1 no está en la lista a la vista: vuelva a consultar la lista (F5) sin filtro.")
                    .arg(numero));
        // If another tab was in front, this sets off currentChanged, which makes the procedure
        // follow the advance just located.
        FForma->PgCFrm->setCurrentWidget(FPagina);
    });
}

// Counts the undecided requests for the window's label. An error goes into the label instead of a
// message, because the count also runs on its own, for example after a deletion.
void TPnlTramite::ContarVencimientos()
{
    if (!dtmNmAntce) return;
    try {
        TdtmNmTramite* t = Tramite();
        const QDate hoy = t->Hoy();
        int vencenHoy = 0, vencidas = 0;
        for (const PendienteTramite& p : t->Pendientes(hoy)) {
            // Two separate counts: with none due today and two overdue the label reads «Trámites:
            // ninguno vence hoy, 2 vencidos».
            if (p.vence == hoy) ++vencenHoy;
            if (p.vencida) ++vencidas;
        }
        QString texto = vencenHoy == 0   ? QStringLiteral("Trámites: ninguno vence hoy")
                        : vencenHoy == 1 ? QStringLiteral("Trámites: 1 vence hoy")
                                         : QStringLiteral("Trámites: %1 vencen hoy").arg(vencenHoy);
        if (vencidas > 0)
            texto += vencidas == 1 ? QStringLiteral(", 1 vencido") : QStringLiteral(", %1 vencidos").arg(vencidas);
        LblVencimientos->setText(texto);
        LblVencimientos->setToolTip(
            QString::fromUtf16(u"Solicitudes sin aprobar ni rechazar: %1 días hábiles desde su solicitud. "
                               u"Pendientes: F9.")
                .arg(DiasHabilesParaDecidir));
        LblVencimientos->setStyleSheet(vencidas > 0 ? QStringLiteral("QLabel { color: #a32000; }") : QString());
    } catch (const Error& e) {
        LblVencimientos->setText(QStringLiteral("Trámites: plazo sin contar"));
        LblVencimientos->setToolTip(e.Message());
    }
}
