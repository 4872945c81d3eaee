/*
 * Runs the main window for severance advances: a header record, its concept lines and the list of
 * records, all bound to datasets of the data module FDtm. The constructor builds the controls and
 * signal links, and FormCreate attaches the datasets and then hands over to the master form. From
 * there dtsFrm drives the screen: its state opens or closes the header fields, and its data
 * signals repaint the balance breakdown. The company combo sets the balance mode before the list
 * reopens. The data module is created before the form and outlives it, so the destructor unhooks
 * the form from it.
 */
#include "UNmAntCe.h"
#include "UNmAntCe_Tramite.h"
#include "UNmAntCe_ExportarLista.h"
#include "Application.h"
#include "CommaText.h"
#include "DLLUFORM.h"
#include "Etiqueta.h"
#include "DNmAntce.h"
#include "DNmAntce_Tramite.h"
#include "Error.h"
#include "FormatSettings.h"
#include "Globals.h"
#include "MessageService.h"
#include "ServerIdentity.h"
#include "TDBEdit.h"
#include "TDBNavigator.h"
#include "TDBRadioGroup.h"
#include "TZInfoAyuda.h"
#include "TZNavegador.h"
#include "TZNotas.h"
#include "TZPField.h"
#include "TZSDBQbe.h"
#include "TZentraDBgrid.h"
#include "TZentraGridColumn.h"
#include "TZsCmbCodigo.h"
#include "TZsFecha.h"
#include <QScrollArea>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <utility>

using namespace zentra;

TfrmNmAntCe* frmNmAntCe = nullptr;

namespace {

// 15329769: red, green and blue 233.
const QColor kGris(233, 233, 233);

// The source is set before the field name. The edit belongs to its parent widget, and the
// rectangle is in pixels of that parent.
TDBEdit* Edicion(QWidget* parent, SDataSource* source, const QString& name, const QString& field,
                 const QRect& place)
{
    auto* edit = new TDBEdit(parent, name);
    edit->SetDataSource(source);
    edit->SetDataField(field);
    edit->setGeometry(place);
    return edit;
}

// Items and values pair by position: with {"&Si", "&No"} and {"S", "N"} the first button stands
// for "S". Both lists therefore need the same length and order.
TDBRadioGroup* Grupo(QWidget* parent, SDataSource* source, const QString& name, const QString& field,
                     const QString& caption, const QStringList& items, const QStringList& values,
                     int columns, const QRect& place)
{
    auto* group = new TDBRadioGroup(parent, name);
    group->SetDataSource(source);
    group->SetDataField(field);
    group->SetCaption(caption);
    group->SetItems(items);
    group->SetValues(values);
    group->SetColumns(columns);
    group->setGeometry(place);
    return group;
}

}  // namespace

// The order of the steps matters: the connection gets its server identity before the data module
// receives it, DtsNmDAntc exists before the grid and navigator that take it, and ColumnasLista
// runs after ColocarControles because it reads the radio groups made there.
TfrmNmAntCe::TfrmNmAntCe(QWidget* parent) : TfrmFormaMaestro(parent), FDtm(dtmNmAntce)
{
    SetCaption(QStringLiteral("GESTION Y ADMON. DE REC. HUMANOS - Nómina - Anticipos sobre Cesantias"));
    // Designed 866 × 543 outside; the client area is that less the window frame.
    resize(858, 523);
    PnlFrmPrncpal->setMinimumHeight(458);
    Panel2->setMinimumHeight(456);

    DCOMCnction->SetServerGUID(QString::fromUtf16(kServerGUID));
    DCOMCnction->SetServerName(QString::fromUtf16(kServerName));

    DtsNmDAntc = new SDataSource(this, QStringLiteral("DtsNmDAntc"));
    ZInfoAyuda1 = new TZInfoAyuda(this, QStringLiteral("ZInfoAyuda1"));
    qryError = new SClientDataSet(this, QStringLiteral("qryError"));
    qryError->SetProviderName(QStringLiteral("DtsPError"));
    qryError->SetRemoteServer(DCOMCnction);
    QryGnUempr = new SClientDataSet(this, QStringLiteral("QryGnUempr"));
    QryGnUempr->SetProviderName(QStringLiteral("DtsPGnUempr"));
    QryGnUempr->SetRemoteServer(DCOMCnction);

    ColocarControles();
    ColumnasLista();

    DBQbe1->SetSQLUpperCase(true);
    NotasZentra->SetTituloForma(QStringLiteral("Anticipos sobre Cesantias"));
    NotasZentra->SetForma(QStringLiteral("frmNmAntce"));
    ZNvgdrFrm->SetHints(QStringList());
    DBEUsuario->SetMaxLength(32767);

    // This link is made before the one to EnfocarCabezaNueva on the same signal. Qt calls slots in
    // the order they were connected, so the header is already enabled when the focus is moved
    // there; swapped, the isEnabled() test would see the earlier state.
    connect(dtsFrm, &SDataSource::stateChanged, this, [this] { Guard([this] { dtsFrmStateChange(dtsFrm); }); });
    connect(FDestino, &QPushButton::clicked, this, [this] { Guard([this] { FDestinoClick(FDestino); }); });
    // The navigator's own question is replaced by one that names the advance. The hook also
    // prepares m_textoBorrado, which OnClick shows afterwards.
    ZNvgdrFrm->ConfirmDeleteHook = [this](TDBNavigator*) { return ConfirmarBorrado(); };
    // Runs only once the delete went through.
    ZNvgdrFrm->OnClick = [this](TDBNavigator*, TDBNavigator::NavButton boton) {
        if (boton == TDBNavigator::nbDelete) MostrarEstado(m_textoBorrado);
    };
    DBNavigator1->ConfirmDeleteHook = [](TDBNavigator*) {
        return Ask(QStringLiteral("¿Eliminar la línea de concepto?"), {Answer::Yes, Answer::No}, Answer::No)
            == Answer::Yes;
    };
    // The breakdown depends on the current record and on its unsaved values, so it is repainted on
    // a change of data, row, current record or state.
    connect(dtsFrm, &SDataSource::dataChanged, this, &TfrmNmAntCe::MostrarDesgloseSaldo);
    connect(dtsFrm, &SDataSource::rowChanged, this, &TfrmNmAntCe::MostrarDesgloseSaldo);
    connect(dtsFrm, &SDataSource::currentChanged, this, &TfrmNmAntCe::MostrarDesgloseSaldo);
    connect(dtsFrm, &SDataSource::stateChanged, this, &TfrmNmAntCe::MostrarDesgloseSaldo);
    connect(dtsFrm, &SDataSource::stateChanged, this, &TfrmNmAntCe::EnfocarCabezaNueva);
    DBGFrm->SetSettingsKey(QStringLiteral("frmNmAntCe/DBGFrm"));
    DBGrid1->SetSettingsKey(QStringLiteral("frmNmAntCe/DBGrid1"));
    // Both widgets are watched: the lines' grid takes its width from the panel and its height from
    // the part in sight of the scroll area.
    DetailPanel()->installEventFilter(this);
    ScBFrm->viewport()->installEventFilter(this);

    // The data module's datasets work through this form's connection from now on.
    if (FDtm) FDtm->SetMainForm(this, DCOMCnction, CdsGnEmpre);
    CrearReporte();
    new TExportarLista(this);
    CrearDocumentos();
    PnlTramite = new TPnlTramite(this);
}

// The test on MainForm() leaves the module alone if another form has taken it over meanwhile.
TfrmNmAntCe::~TfrmNmAntCe()
{
    // The data module outlives this form (the unload frees it afterwards): it must not keep the
    // form, its connection or its company list.
    if (FDtm && FDtm->MainForm() == this) FDtm->SetMainForm(nullptr, nullptr, nullptr);
}

// Creates the detail page's controls at fixed pixel places and binds them to dtsFrm or DtsNmDAntc.
// The edits' datasets are not needed yet, since FormCreate attaches them to the sources; the notes
// button and the two lookups take theirs directly at the end.
void TfrmNmAntCe::ColocarControles()
{
    QWidget* p = DetailPanel();
    // The places are those of the design at 96 dpi, laid out for its 8-point face.
    QFont letra(QStringLiteral("Arial"));
    // 8 points at 96 dpi are 8 × 96 / 72 = 10.67 pixels, rounded to 11. A size in pixels keeps the
    // captions within their fixed places at other screen resolutions.
    letra.setPixelSize(11);
    p->setFont(letra);

    LblCOD_EMPL = Etiqueta(p, QStringLiteral("LblCOD_EMPL"), QStringLiteral("&Identificación"), 15, 5);
    DbEdtCOD_EMPL = Edicion(p, dtsFrm, QStringLiteral("DbEdtCOD_EMPL"), QStringLiteral("COD_EMPL"), {14, 21, 84, 22});
    DbEdtCOD_EMPL->setToolTip(QStringLiteral("F3: lista de funcionarios"));
    LblCOD_EMPL->setBuddy(DbEdtCOD_EMPL);
    ZNotas1 = new TZNotas(p, QStringLiteral("ZNotas1"));
    ZNotas1->setGeometry(99, 19, 22, 23);
    ZNotas1->setToolTip(QStringLiteral("Notas Zentra"));
    ZNotas1->SetCampo(QStringLiteral("COD_EMPL"));
    ZNotas1->SetTituloForma(QStringLiteral("Anticipos sobre Cesantías"));
    ZNotas1->SetForma(QStringLiteral("frmNmAntce"));
    ZNotas1->SetFlat(true);
    DBEdit5 = Edicion(p, dtsFrm, QStringLiteral("DBEdit5"), QStringLiteral("dtfNmbEmple"), {126, 21, 329, 22});
    DBEdit5->SetColor(kGris);
    ZPFBiEmple = new TZPField(p, QStringLiteral("ZPFBiEmple"));
    ZPFBiEmple->setGeometry(455, 20, 22, 22);
    ZPFBiEmple->SetHint(QStringLiteral("Lupa"));
    ZPFBiEmple->SetTag(1);
    ZPFBiEmple->SetFlat(true);
    ZPFBiEmple->SetRemoteServer(DCOMCnction);
    ZPFBiEmple->Variables() = QStringList{QStringLiteral("cod_empl"), QStringLiteral("nro_cont")};
    ZPFBiEmple->Valores() = QStringList{QStringLiteral("cod_empl"), QStringLiteral("nro_cont")};
    ZPFBiEmple->Destino() = QStringList{QStringLiteral("cod_empl"), QStringLiteral("nro_cont")};
    ZPFBiEmple->SetTitulo(QStringLiteral(" Lista de Funcionarios"));
    // The titles follow the columns of the select in ZPFBiEmpleAssignSQL: code, first name,
    // surname, contract. Changing one order means changing the other.
    ZPFBiEmple->Titulos() = QStringList{QStringLiteral("Código Empleado"), QStringLiteral("Nombre Empleado"),
                                        QStringLiteral("Apellido Empleado"), QStringLiteral("Contrato")};
    ZPFBiEmple->SetDataBaseName(QStringLiteral("DBZentra"));
    ZPFBiEmple->SetLookUpField(QStringLiteral("nom_empl"));
    ZPFBiEmple->SetValidate(true);
    ZPFBiEmple->AssignSQL = [this](QObject* sender) { ZPFBiEmpleAssignSQL(sender); };
    ZPFBiEmple->OnClick = [this](QObject* sender) { ZPFBiEmpleClick(sender); };
    Label2 = Etiqueta(p, QStringLiteral("Label2"), QStringLiteral("&Contrato"), 485, 5);
    DBENroCont = Edicion(p, dtsFrm, QStringLiteral("DBENroCont"), QStringLiteral("NRO_CONT"), {483, 21, 79, 22});
    // The contract is filled by the employee lookup, which has nro_cont among its target fields.
    DBENroCont->SetReadOnly(true);
    Label8 = Etiqueta(p, QStringLiteral("Label8"), QStringLiteral("&Fecha Liquidación"), 576, 5);
    DBEdtFEC_LIQU = Edicion(p, dtsFrm, QStringLiteral("DBEdtFEC_LIQU"), QStringLiteral("FEC_LIQU"), {575, 21, 70, 22});
    ZsFecha1 = new TZsFecha(p, QStringLiteral("ZsFecha1"));
    ZsFecha1->setGeometry(646, 21, 22, 23);
    ZsFecha1->setToolTip(QStringLiteral("Fecha"));
    ZsFecha1->SetDatField(QStringLiteral("FEC_LIQU"));
    ZsFecha1->SetDataSource(dtsFrm);
    ZsFecha1->SetFlat(true);

    Label3 = Etiqueta(p, QStringLiteral("Label3"), QStringLiteral("&Código Prototipo"), 14, 53);
    DBEdtCOD_PROT = Edicion(p, dtsFrm, QStringLiteral("DBEdtCOD_PROT"), QStringLiteral("COD_PROT"), {14, 69, 64, 22});
    DBEdtCOD_PROT->SetColor(kGris);
    DBEdtCOD_PROT->setEnabled(false);
    DBEdtCOD_PROT->SetReadOnly(true);
    DBEdtDtfNmbProto =
        Edicion(p, dtsFrm, QStringLiteral("DBEdtDtfNmbProto"), QStringLiteral("DtfNmbProto"), {80, 69, 306, 22});
    DBEdtDtfNmbProto->SetColor(kGris);
    DBEdtDtfNmbProto->setEnabled(false);
    ZPFNmtprot = new TZPField(p, QStringLiteral("ZPFNmtprot"));
    ZPFNmtprot->setGeometry(387, 68, 24, 21);
    ZPFNmtprot->SetHint(QStringLiteral("Lupa"));
    ZPFNmtprot->setEnabled(false);
    ZPFNmtprot->SetFlat(true);
    ZPFNmtprot->SetRemoteServer(DCOMCnction);
    ZPFNmtprot->Variables() = QStringList{QStringLiteral("cod_prot")};
    ZPFNmtprot->Destino() = QStringList{QStringLiteral("cod_prot")};
    ZPFNmtprot->SetTitulo(QStringLiteral(" Lista de Valores"));
    ZPFNmtprot->Titulos() = QStringList{QStringLiteral("Código prototipo"), QStringLiteral("Nombre prototipo")};
    ZPFNmtprot->SetDataBaseName(QStringLiteral("DBZentra"));
    ZPFNmtprot->SetLookUpField(QStringLiteral("nom_prot"));
    ZPFNmtprot->SetValidate(true);
    ZPFNmtprot->SetAbortOnError(true);
    ZPFNmtprot->AssignSQL = [this](QObject* sender) { ZPFNmtprotAssignSQL(sender); };
    // Shared by the yes/no groups, so that they store the same "S" and "N"; ConfirmarBorrado tests
    // PRO_CESA for that "S".
    const QStringList siNo{QStringLiteral("&Si"), QStringLiteral("&No")};
    const QStringList valoresSiNo{QStringLiteral("S"), QStringLiteral("N")};
    DBRProCesa = Grupo(p, dtsFrm, QStringLiteral("DBRProCesa"), QStringLiteral("PRO_CESA"),
                       QStringLiteral("  &Procesado  "), siNo, valoresSiNo, 2, {437, 54, 110, 40});
    DBRProCesa->setEnabled(false);
    DBRProCesa->SetReadOnly(true);
    DBREstAnti = Grupo(p, dtsFrm, QStringLiteral("DBREstAnti"), QStringLiteral("EST_ANTI"),
                       QStringLiteral("  &Pagado  "), siNo, valoresSiNo, 2, {559, 54, 109, 40});
    DBREstAnti->SetReadOnly(true);

    Label6 = Etiqueta(p, QStringLiteral("Label6"), QStringLiteral("&Consoli.Año anterior"), 14, 100);
    DBEdtCES_CONS = Edicion(p, dtsFrm, QStringLiteral("DBEdtCES_CONS"), QStringLiteral("CES_CONS"), {14, 116, 97, 22});
    DBEdtCES_CONS->SetColor(kGris);
    DBEdtCES_CONS->SetReadOnly(true);
    Label4 = Etiqueta(p, QStringLiteral("Label4"), QStringLiteral("&Total Anticipos"), 117, 100);
    DBEdtTOT_ANTI = Edicion(p, dtsFrm, QStringLiteral("DBEdtTOT_ANTI"), QStringLiteral("TOT_ANTI"), {117, 116, 97, 22});
    DBEdtTOT_ANTI->SetReadOnly(true);
    Lbl1 = Etiqueta(p, QStringLiteral("Lbl1"), QStringLiteral("Saldo"), 220, 100);
    DBEdit1 = Edicion(p, dtsFrm, QStringLiteral("DBEdit1"), QStringLiteral("DtfSaldo"), {220, 116, 97, 22});
    DBEdit1->SetColor(kGris);
    Lbl1->setBuddy(DBEdit1);
    Label5 = Etiqueta(p, QStringLiteral("Label5"), QStringLiteral("&Valor Anticipo"), 322, 100);
    DBEValAnti = Edicion(p, dtsFrm, QStringLiteral("DBEValAnti"), QStringLiteral("VAL_ANTI"), {322, 116, 97, 22});
    DBRTipAnti = Grupo(p, dtsFrm, QStringLiteral("DBRTipAnti"), QStringLiteral("TIP_ANTI"),
                       QStringLiteral("  &Tipo de Anticipo  "),
                       {QStringLiteral("&Anticipo"), QStringLiteral("&Remanente"), QStringLiteral("&Definitiva")},
                       {QStringLiteral("A"), QStringLiteral("R"), QStringLiteral("D")}, 2, {434, 103, 167, 54});
    DBRadioGroup1 = Grupo(p, dtsFrm, QStringLiteral("DBRadioGroup1"), QStringLiteral("PAG_MENS"),
                          QStringLiteral("Mensual "), {QStringLiteral("Sí"), QStringLiteral("No")}, valoresSiNo, 1,
                          {607, 103, 58, 54});

    Label7 = Etiqueta(p, QStringLiteral("Label7"), QStringLiteral("&Descripción"), 14, 153);
    DBEObsErva = Edicion(p, dtsFrm, QStringLiteral("DBEObsErva"), QStringLiteral("OBS_ERVA"), {14, 169, 527, 22});
    DBEObsErva->SetCharCase(TDBEdit::CharCase::Upper);
    FDestino = new QPushButton(QStringLiteral("&Liquidar Novedades"), p);
    FDestino->setObjectName(QStringLiteral("FDestino"));
    FDestino->setGeometry(547, 168, 119, 25);
    FDestino->setDefault(true);

    DBGrid1 = new TZentraDBgrid(p, QStringLiteral("DBGrid1"));
    DBGrid1->setGeometry(14, 199, 657, 133);
    DBGrid1->SetDataSource(DtsNmDAntc);
    DBGrid1->AddColumn(QStringLiteral("COD_CONC"), 142);
    DBGrid1->AddColumn(QStringLiteral("DtfNmbConce"), 368);
    DBGrid1->AddColumn(QStringLiteral("VAL_CONC"), 110);
    // clInfoBk: the background of tooltips.
    const QColor infoBk = palette().color(QPalette::ToolTipBase);
    // Both alternating row colours are the same, so the lines show no stripes.
    DBGrid1->SetColorFilaA(infoBk);
    DBGrid1->SetColorFilaB(infoBk);
    QFont titulos(QStringLiteral("Arial"));
    titulos.setPixelSize(11);
    DBGrid1->horizontalHeader()->setFont(titulos);
    QPalette negro = DBGrid1->horizontalHeader()->palette();
    negro.setColor(QPalette::ButtonText, Qt::black);
    negro.setColor(QPalette::WindowText, Qt::black);
    DBGrid1->horizontalHeader()->setPalette(negro);

    // Beside the balance's row, the balance as its parts (follows every change of the record).
    LblDesgloseSaldo = Etiqueta(p, QStringLiteral("LblDesgloseSaldo"), QString(), 676, 54);
    LblDesgloseSaldo->setTextFormat(Qt::RichText);
    // Etiqueta sized the label to an empty caption. The fixed size gives the breakdown its room
    // and keeps the label from changing with each record.
    LblDesgloseSaldo->setFixedSize(154, 132);
    QFont menuda = LblDesgloseSaldo->font();
    menuda.setPixelSize(11);
    LblDesgloseSaldo->setFont(menuda);
    LblDesgloseSaldo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    LblDesgloseSaldo->setToolTip(QStringLiteral("Cómo se llega al saldo disponible"));

    DBNavigator1 = new TDBNavigator(p, QStringLiteral("DBNavigator1"));
    DBNavigator1->setGeometry(445, 340, 225, 25);
    DBNavigator1->SetDataSource(DtsNmDAntc);
    DBNavigator1->SetVisibleButtons(TDBNavigator::AllButtons & ~TDBNavigator::NavButtons(TDBNavigator::nbRefresh));
    DBNavigator1->SetFlat(true);

    // Qt underlines a label's accelerator only when the label has a buddy.
    const std::pair<QLabel*, QWidget*> companeros[] = {
        {Label2, DBENroCont}, {Label8, DBEdtFEC_LIQU}, {Label3, DBEdtCOD_PROT}, {Label6, DBEdtCES_CONS},
        {Label4, DBEdtTOT_ANTI}, {Label5, DBEValAnti}, {Label7, DBEObsErva},
    };
    // Done at the end because label and edit both have to exist. The labels of the employee and
    // the balance got their buddies where they were created.
    for (const auto& [label, buddy] : companeros) label->setBuddy(buddy);

    // Tab order as designed: the position in this list.
    const std::pair<int, QWidget*> orden[] = {
        {0, DBRProCesa}, {1, DBREstAnti}, {2, DBEValAnti}, {3, DBRTipAnti}, {4, DBEObsErva},
        {5, FDestino}, {6, DBGrid1}, {7, DBEdtCES_CONS}, {8, DBEdtCOD_PROT}, {9, DBEdtTOT_ANTI},
        {10, DBNavigator1}, {11, DBEdtDtfNmbProto}, {12, DbEdtCOD_EMPL}, {13, DBENroCont},
        {14, DBEdtFEC_LIQU}, {16, DBEdit1}, {17, DBRadioGroup1},
    };
    // Each call places a widget right after the one before it, so the chain is built from first to
    // last. The loop reads only the widgets; the order of the entries decides, not their numbers.
    for (std::size_t i = 1; i < std::size(orden); ++i) setTabOrder(orden[i - 1].second, orden[i].second);

    if (FDtm) {
        ZNotas1->SetDataSet(FDtm->QryNmAntce);
        ZPFBiEmple->SetDataSet(FDtm->QryNmAntce);
        ZPFNmtprot->SetDataSet(FDtm->QryNmAntce);
    }
}

// Rebuilds the columns of the list. Their positions are used as fixed indexes here (10, 11, 12 and
// 15) and in ActivarCabeza (0, 2 and 3), so inserting or moving a field in this array means
// adjusting both places.
void TfrmNmAntCe::ColumnasLista()
{
    static constexpr const char16_t* campos[] = {
        u"COD_EMPL", u"dtfNmbEmple", u"NRO_CONT", u"FEC_LIQU", u"ANO_LIQU", u"COD_PROT", u"COD_REGI", u"VAL_ANTI",
        u"CES_CONS", u"TOT_ANTI",    u"PRO_CESA", u"TIP_ANTI", u"EST_ANTI", u"OBS_ERVA", u"DtfSaldo", u"PAG_MENS",
    };
    DBGFrm->ClearColumns();
    // Every column fits its title and what the list first shows, unless the user sized it.
    for (const char16_t* campo : campos) DBGFrm->AddColumn(QString::fromUtf16(campo));
    DBGFrm->Column(15)->SetPickList({QStringLiteral("S - Sí"), QStringLiteral("N - No")});
    // The coded flags read as the detail's radio groups read them.
    const std::pair<int, TDBRadioGroup*> palabras[] = {
        {10, DBRProCesa}, {11, DBRTipAnti}, {12, DBREstAnti}, {15, DBRadioGroup1}};
    for (const auto& [columna, grupo] : palabras) {
        QList<QPair<QString, QString>> lista;
        // Takes the wording from the group itself, without the accelerator mark and outer blanks:
        // in TIP_ANTI the value "R" with the item "&Remanente" is listed as "Remanente". A change
        // of the group's items thus reaches the list too.
        for (int i = 0; i < grupo->Items().size(); ++i)
            lista.append({grupo->ItemValue(i), QString(grupo->Items().at(i)).remove(QLatin1Char('&')).trimmed()});
        DBGFrm->Column(columna)->SetValueWords(lista);
    }
    DBGFrm->SetFitToContents(true);
}

// Attaches the datasets to their sources and sets the program name before the master's FormCreate
// runs, so that the master finds both ready.
void TfrmNmAntCe::FormCreate(QObject* Sender)
{
    // FDtm was taken from dtmNmAntce when the form was constructed; a data module created after
    // that would not be seen here.
    if (!FDtm) throw Error(QStringLiteral("La forma de anticipos necesita su módulo de datos, que no existe."));
    dtsFrm->SetDataSet(FDtm->QryNmAntce);
    DBQbe1->SetDataset(FDtm->QryNmAntce);
    DtsNmDAntc->SetDataSet(FDtm->QryNmDAntc);
    gStNombProg = QStringLiteral("ZNmAntce");
    TfrmFormaMaestro::FormCreate(Sender);
    ZNotas1->SetUsuario(CodiUsua());
    NvAsignarRptPreview({FDtm.data()}, 0);
}

// Changes the company in three steps: the balance mode, the master's own change with its reopened
// list, and last the help keys of the employee's identification, asked from the server.
void TfrmNmAntCe::cmbEmpresaChange(QObject* Sender)
{
    // The list the master reopens computes every balance at once, so the new company's SENA mode
    // comes first, and stays whatever then happens to the help keys.
    if (FDtm) FDtm->gBoSena = Companies().IsSena(cmbEmpresa->Codigo().toInt());
    TfrmFormaMaestro::cmbEmpresaChange(Sender);
    if (PnlTramite) PnlTramite->ContarVencimientos();

    // The name goes with its own double quotes inside the text, in a list of one, and the answer
    // is read from the first element of the array that comes back.
    QVariant nombres = QVariantList{QStringLiteral("\"ZBiEmple\"")};
    const QString usuario =
        gStCodiUsua + QLatin1Char(' ') + gStPassUsua + QLatin1Char(' ') + gStCodiEmpr + gStTipoUsuario;
    QVariant resultado;
    DCOMCnction->AppServer()->BuscarPathProgramaArreglo(nombres, usuario, gStTipoUsuario, gStCodiUsua, resultado);
    const QVariantList arreglo = resultado.toList();
    // A reply that is no list, an empty one or a first element that is no text all end here. The
    // master's change has already run, so the error leaves the new company selected and only the
    // help keys missing.
    if (!resultado.canConvert<QVariantList>() || arreglo.isEmpty() || !arreglo.at(0).canConvert<QString>())
        throw Error(QStringLiteral("El servidor no devolvió las llaves de ayuda de la identificación del empleado."));
    QVariantList llaves;
    // The element is a single comma-separated text, so "a,b" becomes two keys.
    for (const QString& llave : SplitCommaText(arreglo.at(0).toString())) llaves << llave;

    ZInfoAyuda1->AsignarEventosMouseDown({LblCOD_EMPL}, 0, llaves);
    ZInfoAyuda1->CrearLlavesInformacion(QStringLiteral("COD_EMPL"), QStringLiteral("COD_EMPL"), LblCOD_EMPL);
}

// Opens the header fields only while a new record is being inserted. Employee, contract and
// settlement date of a stored advance stay closed, in editing as in browsing. The settling button
// works the other way round.
void TfrmNmAntCe::dtsFrmStateChange(QObject*)
{
    const bool insertando = dtsFrm->State() == DataSetState::Insert;
    ActivarCabeza(insertando);
    FDestino->setEnabled(!insertando);
    // The date button writes the settlement date: it acts only where the header is open.
    ZsFecha1->setEnabled(insertando);
}

// Moves the focus only on the step into insert mode. m_insertando remembers the last state, so a
// repeated signal during the same insertion does not pull the cursor out of the field being typed
// in.
void TfrmNmAntCe::EnfocarCabezaNueva()
{
    const bool insertando = dtsFrm->State() == DataSetState::Insert;
    // A new advance on the detail page begins with its employee; in the list the grid keeps the focus.
    if (insertando && !m_insertando && PgCFrm->currentWidget() == ScBFrm && DbEdtCOD_EMPL->isEnabled())
        DbEdtCOD_EMPL->setFocus(Qt::OtherFocusReason);
    // Updated even when the focus was not moved; otherwise a later signal of the same insertion
    // would count as its start.
    m_insertando = insertando;
}

void TfrmNmAntCe::AbrirBusqueda()
{
    // ActivarCabeza disables this lookup outside an insertion, and the request then does nothing.
    if (ZPFBiEmple->isEnabled()) ZPFBiEmple->Click();
}

// Reads the number from the current record, so it has to be called while the saved advance is
// still the current one. Without a data module the master's text serves.
QString TfrmNmAntCe::TextoGrabado() const
{
    if (!FDtm) return TfrmFormaMaestro::TextoGrabado();
    return QString::fromUtf16(u"Anticipo N.º %1 grabado.").arg(FDtm->QryNmAntceRMT_ANTI->AsInteger());
}

// Has three outcomes: false keeps the record, true lets the navigator delete it, and an advance
// already processed raises an Error. Without a data module nothing is deleted.
bool TfrmNmAntCe::ConfirmarBorrado()
{
    TdtmNmAntce* d = FDtm;
    if (!d) return false;
    // Refused before asking: the question would only lead to the same refusal.
    if (d->QryNmAntcePRO_CESA->AsString() == QLatin1String("S"))
        throw Error(QStringLiteral("Anticipo de Cesantia ya procesado no puede ser anulado..."));
    // The number fills %1, and the three texts go in one arg() call that fills %2 to %4 together.
    // In separate calls a "%3" inside an employee's name would be taken for a marker.
    const QString pregunta =
        QString::fromUtf16(u"¿Eliminar el anticipo N.º %1 de %2 (%3), por %4, con sus líneas de concepto?")
            .arg(d->QryNmAntceRMT_ANTI->AsInteger())
            .arg(d->QryNmAntcedtfNmbEmple->AsString().trimmed(), d->QryNmAntceCOD_EMPL->DisplayText(),
                 d->QryNmAntceVAL_ANTI->DisplayText());
    // Written before the deletion, because afterwards the fields no longer hold this advance. If
    // the user says no the text is simply left, and the next question overwrites it.
    m_textoBorrado = QString::fromUtf16(u"Anticipo N.º %1 eliminado.").arg(d->QryNmAntceRMT_ANTI->AsInteger());
    return Ask(pregunta, {Answer::Yes, Answer::No}, Answer::No) == Answer::Yes;
}

// Builds a small HTML table from the parts the data module gives. The balance is the module's own
// figure and is not added up here. With no breakdown to show the result is an empty text, which
// blanks the label.
QString TfrmNmAntCe::DesgloseSaldo() const
{
    const std::optional<TdtmNmAntce::DesgloseSaldo> desglose = FDtm ? FDtm->DesgloseDelSaldo() : std::nullopt;
    if (!desglose) return QString();
    const auto monto = [](double v) { return FormatFloat(QStringLiteral("#,##0.00"), v); };
    // Each part on two lines, its name over its figure: the room beside the detail is narrow.
    const auto parte = [](const QString& nombre, const QString& cifra) {
        return QStringLiteral("<tr><td>%1</td></tr><tr><td align=right>%2</td></tr>").arg(nombre, cifra);
    };
    QString filas = parte(QStringLiteral("Consolidado año anterior"), monto(desglose->consolidado));
    // In SENA mode the accrued part gets no row; the breakdown then goes from the consolidated
    // amount straight to the advances.
    if (!desglose->sena) filas += parte(QStringLiteral("+ Causado última liquidación"), monto(desglose->causado));
    filas += parte(QString::fromUtf16(u"− Anticipos del año"), monto(desglose->anticipos));
    filas += parte(QStringLiteral("<b>= Saldo</b>"), QStringLiteral("<b>%1</b>").arg(monto(desglose->saldo)));
    return QStringLiteral("<table width=100% cellspacing=0 cellpadding=0>") + filas + QStringLiteral("</table>");
}

void TfrmNmAntCe::MostrarDesgloseSaldo()
{
    // Painting a breakdown must never raise: a calculation that fails shows nothing.
    try {
        LblDesgloseSaldo->setText(DesgloseSaldo());
    } catch (...) {
        LblDesgloseSaldo->clear();
    }
}

bool TfrmNmAntCe::eventFilter(QObject* watched, QEvent* event)
{
    // The resize is only observed: the event still goes to the master's filter, whose answer is
    // returned.
    if ((watched == DetailPanel() || watched == ScBFrm->viewport()) && event->type() == QEvent::Resize)
        AjustarRejillaLineas();
    return TfrmFormaMaestro::eventFilter(watched, event);
}

namespace {
// The lines' grid as designed; it grows with the window, never below.
constexpr int kAnchoRejilla = 657, kAltoRejilla = 133;
// The three gaps enter both the minimum size and the placing of the grid, so the two calculations
// agree.
constexpr int kMargenDerecho = 14, kMargenInferior = 16, kSobreNavegador = 8;
}  // namespace

// The least size is the larger of two needs: the visible controls other than grid and navigator,
// plus 5 pixels, and the grid at its designed size. As first placed, the grid asks for 14 + 657 +
// 14 = 685 in width and 199 + 133 + 8 + 25 + 16 = 381 in height, while the breakdown label ends at
// pixel 829 and raises the width to 834.
QSize TfrmNmAntCe::TamanoMinimoDetalle() const
{
    // The grid and its navigator follow the panel's size; counting where they are now would grow
    // the panel at every resize.
    QRect usado;
    for (QWidget* w : DetailPanel()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w != DBGrid1 && w != DBNavigator1 && !w->isHidden()) usado |= w->geometry();
    const int derecha = std::max(usado.right() + 5, DBGrid1->x() + kAnchoRejilla + kMargenDerecho);
    const int abajo = std::max(
        usado.bottom() + 5, DBGrid1->y() + kAltoRejilla + kSobreNavegador + DBNavigator1->height() + kMargenInferior);
    return {derecha, abajo};
}

void TfrmNmAntCe::AjustarRejillaLineas()
{
    // The controls above keep their places. The grid takes the height in sight, not the panel's
    // (taller than the window as designed), so its navigator is never scrolled away.
    const int ancho = std::max(kAnchoRejilla, DetailPanel()->width() - DBGrid1->x() - kMargenDerecho);
    // The height of the scroll area's view less the panel's offset inside PnlFrmPrncpal: what is
    // left for the panel itself when nothing is scrolled.
    const int visible = ScBFrm->viewport()->height() - DetailPanel()->mapTo(PnlFrmPrncpal, QPoint(0, 0)).y();
    // With 500 pixels in sight the grid gets 500 - 199 - 25 - 16 - 8 = 252. With 300 only 52 would
    // remain, so the designed 133 holds and the page has to be scrolled.
    const int alto =
        std::max(kAltoRejilla, visible - DBGrid1->y() - DBNavigator1->height() - kMargenInferior - kSobreNavegador);
    DBGrid1->resize(ancho, alto);
    // Comes after the resize because it reads the grid's new geometry. right() is the last pixel
    // inside, hence the 1 added: at the designed width 670 + 1 - 225 puts the navigator at 446,
    // with both right edges in line.
    DBNavigator1->move(DBGrid1->geometry().right() + 1 - DBNavigator1->width(),
                       DBGrid1->geometry().bottom() + kSobreNavegador);
}

// Switches the employee, contract and date in two places at once, the detail page and the list, so
// that a stored advance's header cannot be altered through the grid either.
void TfrmNmAntCe::ActivarCabeza(bool pBoActivar)
{
    for (QWidget* w : {static_cast<QWidget*>(DbEdtCOD_EMPL), static_cast<QWidget*>(DBENroCont),
                       static_cast<QWidget*>(DBEdtFEC_LIQU), static_cast<QWidget*>(ZPFBiEmple)})
        w->setEnabled(pBoActivar);
    // clWindow: the background of edits.
    const QColor color = pBoActivar ? palette().color(QPalette::Active, QPalette::Base) : kGris;
    // Positions of COD_EMPL, NRO_CONT and FEC_LIQU in ColumnasLista. A column that is not there is
    // passed over.
    for (int columna : {0, 2, 3}) {
        if (TZentraGridColumn* c = DBGFrm->Column(columna)) {
            c->SetReadOnly(!pBoActivar);
            c->SetColor(color);
        }
    }
    // The contract comes with the employee and is never typed: open or not, it looks read-only.
    for (TDBEdit* edit : {DbEdtCOD_EMPL, DBENroCont, DBEdtFEC_LIQU})
        edit->SetColor(pBoActivar && edit->ReadOnly() ? palette().color(QPalette::Active, QPalette::Window) : color);
}

// Writes the query of the employee lookup anew at each call, with the company of that moment.
// Employee and contract are joined by company and code, so an employee with two contracts appears
// twice, once for each contract number.
void TfrmNmAntCe::ZPFBiEmpleAssignSQL(QObject*)
{
    SStrings& sql = ZPFBiEmple->SQL();
    // Without clearing, a second call would append another select to the first.
    sql.Clear();
    sql.Add(QStringLiteral("select a.cod_empl,a.nom_empl,a.ape_empl,b.nro_cont "));
    sql.Add(QStringLiteral("from bi_emple a,nm_contr b              "));
    sql.Add(QStringLiteral("where a.cod_empr=b.cod_empr and         "));
    sql.Add(QStringLiteral("      a.cod_empl=b.cod_empl and         "));
    sql.Add(QStringLiteral("      a.cod_empr= ") + QString::number(Application().Tag()));
}

// Lists the company's prototypes whose act_esta is not 'B'. In SQL a null compared with <> is not
// true, so prototypes without a state are left out as well.
void TfrmNmAntCe::ZPFNmtprotAssignSQL(QObject*)
{
    SStrings& sql = ZPFNmtprot->SQL();
    sql.Clear();
    sql.Add(QStringLiteral("select cod_prot,nom_prot "));
    sql.Add(QStringLiteral("from nm_tprot            "));
    sql.Add(QStringLiteral("where act_esta<>'B'   and"));
    sql.Add(QStringLiteral("      cod_empr= ") + QString::number(Application().Tag()));
}

// Refreshes the SQL first, so the window opens with the current company's employees. Captura is
// the search window and has to exist by then; its absence is reported as an Error.
void TfrmNmAntCe::ZPFBiEmpleClick(QObject* Sender)
{
    ZPFBiEmpleAssignSQL(Sender);
    if (!Captura)
        throw Error(
            QStringLiteral("La lista de empleados no está disponible: el módulo no creó su ventana de búsqueda."));
    Captura->AbrirCaptura(ZPFBiEmple);
}

QString TfrmNmAntCe::CodiUsua()
{
    return gStCodiUsua;
}

QString TfrmNmAntCe::getNomProg() const
{
    return gStNombProg;
}

// Names the datasets whose edits belong to this form: the concept lines, the header and the
// procedure's own records. The last one is reached through Tramite, which must exist whenever FDtm
// does.
QList<SClientDataSet*> TfrmNmAntCe::DataSetsEditados() const
{
    if (!FDtm) return TfrmFormaMaestro::DataSetsEditados();
    return {FDtm->QryNmDAntc, FDtm->QryNmAntce, FDtm->Tramite->QryNmAntde};
}

// Enables or disables the total and the value together and colours them to match. Disabled, both
// take the inactive window colour, whatever their kind.
void TfrmNmAntCe::ActivarValores(bool pBoActivar)
{
    // Enabled, each as what it is: the total (never typed) in the window's background, the value
    // in the colour of an edit one types into.
    for (TDBEdit* edit : {DBEdtTOT_ANTI, DBEValAnti}) {
        edit->setEnabled(pBoActivar);
        const QPalette::ColorRole role = edit->ReadOnly() ? QPalette::Window : QPalette::Base;
        edit->SetColor(pBoActivar ? palette().color(QPalette::Active, role)
                                  : palette().color(QPalette::Inactive, QPalette::Window));
    }
}

// MostrarDetalle comes first because the identification edit lies on the detail page. If the
// header is closed the edit is disabled, and only the page changes.
void TfrmNmAntCe::EnfocarEmpleado()
{
    // Now, before the refusal's box shows: when it closes, the window hands the focus back here.
    MostrarDetalle(true);
    if (DbEdtCOD_EMPL->isEnabled()) DbEdtCOD_EMPL->setFocus(Qt::OtherFocusReason);
}

// Does more than store the title: each call also shows it to the user as an information message.
void TfrmNmAntCe::SetTitulo(const QString& Value)
{
    FTitulo = Value;
    ShowMessage(Value, MessageKind::Information);
}
