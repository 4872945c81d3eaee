/*
 * Builds and runs a master form around one data source: a detail tab, a grid tab, a toolbar with
 * navigator and company selector, and a status line. The constructor builds and wires the widgets;
 * Initialize then runs FormCreate once, which verifies the user, loads the companies, picks one
 * and opens the list. A company change goes from EmpresaElegida through SeleccionarEmpresa and
 * cmbEmpresaChange to AbrirLista, with the application's tag as the current company. Changing
 * company, closing the form and Escape on a new record first pass ConfirmarCambiosPendientes,
 * which can refuse.
 */
#include "TfrmFormaMaestro.h"
#include "AcceleratorAssigner.h"
#include "Application.h"
#include "Backup.h"
#include "Error.h"
#include "Globals.h"
#include "MessageService.h"
#include "SessionUser.h"
#include "TDBEdit.h"
#include "TDBNavigator.h"
#include "THelpWindow.h"
#include "TZNavegador.h"
#include "TZNotas.h"
#include "TZSDBQbe.h"
#include "TZentraDBgrid.h"
#include "TZsCmbCodigo.h"
#include "WallClock.h"
#include <QCloseEvent>
#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace zentra {

namespace {
// The rows of the list read when it opens: more than a screen shows; the rest as the user goes.
constexpr int kPaginaLista = 100;

// Returns the object with its own type, so that creating, naming and storing a widget fit in one
// expression.
template <class T>
T* Named(T* object, const char16_t* name)
{
    object->setObjectName(QString::fromUtf16(name));
    return object;
}
}  // namespace

TfrmFormaMaestro::TfrmFormaMaestro(QWidget* parent) : QWidget(parent)
{
    DCOMCnction = new SDCOMConnection(this, QStringLiteral("DCOMCnction"));
    CdsGnEmpre = new SClientDataSet(this, QStringLiteral("CdsGnEmpre"));
    CdsGnEmpre->SetRemoteServer(DCOMCnction);
    m_companies = std::make_unique<SessionCompanies>(CdsGnEmpre);
    dtsFrm = new SDataSource(this, QStringLiteral("dtsFrm"));

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(2);

    MainMenu1 = Named(new QMenuBar(this), u"MainMenu1");
    // On a platform with a global menu bar the menu would otherwise leave the form.
    MainMenu1->setNativeMenuBar(false);
    Archivo1 = Named(MainMenu1->addMenu(QStringLiteral("&Archivo")), u"Archivo1");
    Imprimir1 = Named(Archivo1->addAction(QStringLiteral("&Imprimir")), u"Imprimir1");
    Imprimir3 = Named(Archivo1->addAction(QStringLiteral("&Vista preliminar")), u"Imprimir3");
    Archivo1->addSeparator();
    PrepararPgina1 = Named(Archivo1->addAction(QStringLiteral("&Preparar página...")), u"PrepararPgina1");
    Archivo1->addSeparator();
    Salir1 = Named(Archivo1->addAction(QStringLiteral("&Salir")), u"Salir1");
    // window() is the top-level window, which is the host when the form is embedded.
    connect(Salir1, &QAction::triggered, this, [this] { window()->close(); });
    root->setMenuBar(MainMenu1);

    auto* tools = Named(new QWidget(this), u"pnlHerramientas");
    auto* toolsLayout = new QHBoxLayout(tools);
    toolsLayout->setContentsMargins(2, 0, 2, 0);
    toolsLayout->setSpacing(2);
    ZNvgdrFrm = new TZNavegador(tools, QStringLiteral("ZNvgdrFrm"));
    ZNvgdrFrm->SetDataSource(dtsFrm);
    ZNvgdrFrm->setFixedSize(250, 25);
    DBQbe1 = new TZSDBQbe(tools, QStringLiteral("DBQbe1"));
    DBQbe1->SetFlat(true);
    NotasZentra = new TZNotas(tools, QStringLiteral("NotasZentra"));
    NotasZentra->SetFlat(true);
    spbReporte = Named(new QToolButton(tools), u"spbReporte");
    spbReporte->setText(QStringLiteral("Imprimir"));
    spbReporte->setToolTip(QStringLiteral("Imprimir"));
    spbReporte->setAutoRaise(true);
    spbPreview = Named(new QToolButton(tools), u"spbPreview");
    spbPreview->setText(QStringLiteral("Vista previa"));
    spbPreview->setToolTip(QStringLiteral("Vista preliminar"));
    spbPreview->setAutoRaise(true);
    cmbEmpresa = new TZsCmbCodigo(tools, QStringLiteral("cmbEmpresa"));
    cmbEmpresa->setMinimumWidth(260);
    // The size hint does not follow the longest caption, so long company names cannot widen the
    // toolbar.
    cmbEmpresa->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    for (QWidget* w :
         {static_cast<QWidget*>(ZNvgdrFrm), static_cast<QWidget*>(DBQbe1), static_cast<QWidget*>(NotasZentra),
          static_cast<QWidget*>(spbReporte), static_cast<QWidget*>(spbPreview)})
        toolsLayout->addWidget(w);
    toolsLayout->addStretch(1);
    toolsLayout->addWidget(new QLabel(QStringLiteral("Empresa:"), tools));
    toolsLayout->addWidget(cmbEmpresa);
    root->addWidget(tools);

    PgCFrm = Named(new QTabWidget(this), u"PgCFrm");
    ScBFrm = Named(new QScrollArea(PgCFrm), u"ScBFrm");
    ScBFrm->setWidgetResizable(true);
    PnlFrmPrncpal = Named(new QWidget(ScBFrm), u"PnlFrmPrncpal");
    auto* mainPanelLayout = new QVBoxLayout(PnlFrmPrncpal);
    mainPanelLayout->setContentsMargins(1, 1, 1, 1);
    Panel2 = Named(new QWidget(PnlFrmPrncpal), u"Panel2");
    mainPanelLayout->addWidget(Panel2);
    ScBFrm->setWidget(PnlFrmPrncpal);
    DBGFrm = new TZentraDBgrid(PgCFrm, QStringLiteral("DBGFrm"));
    DBGFrm->SetDataSource(dtsFrm);
    PgCFrm->addTab(ScBFrm, QStringLiteral("&Detalle"));
    PgCFrm->addTab(DBGFrm, QStringLiteral("L&ista"));
    root->addWidget(PgCFrm, 1);

    pnlAuditor = Named(new QWidget(this), u"pnlAuditor");
    auto* auditLayout = new QHBoxLayout(pnlAuditor);
    auditLayout->setContentsMargins(2, 0, 2, 2);
    auditLayout->addWidget(new QLabel(QStringLiteral("Usuario:"), pnlAuditor));
    DBEUsuario = new TDBEdit(pnlAuditor, QStringLiteral("DBEUsuario"));
    DBEUsuario->SetDataSource(dtsFrm);
    DBEUsuario->SetDataField(QStringLiteral("ACT_USUA"));
    DBEUsuario->SetReadOnly(true);
    DBEUsuario->setFixedWidth(120);
    auditLayout->addWidget(DBEUsuario);
    lblEstado = Named(new QLabel(pnlAuditor), u"lblEstado");
    auditLayout->addWidget(lblEstado, 1);
    lblRespaldo = Named(new QLabel(pnlAuditor), u"lblRespaldo");
    lblRespaldo->setStyleSheet(QStringLiteral("QLabel { color: #a32000; font-weight: bold; }"));
    lblRespaldo->hide();
    auditLayout->addWidget(lblRespaldo);
    lblFiltrado = Named(new QLabel(pnlAuditor), u"lblFiltrado");
    auditLayout->addWidget(lblFiltrado);
    lblPosicion = Named(new QLabel(pnlAuditor), u"lblPosicion");
    lblPosicion->setMinimumWidth(90);
    lblPosicion->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auditLayout->addWidget(lblPosicion);
    root->addWidget(pnlAuditor);

    // activated comes only from a choice by the user, not from setCurrentIndex, so
    // SeleccionarEmpresa can move the selector without entering EmpresaElegida again.
    connect(cmbEmpresa, &QComboBox::activated, this, &TfrmFormaMaestro::EmpresaElegida);
    CrearTeclas();
    for (auto signal : {&SDataSource::currentChanged, &SDataSource::rowInserted, &SDataSource::rowRemoved})
        connect(dtsFrm, signal, this, &TfrmFormaMaestro::ActualizarPosicion);
    for (auto signal : {&SDataSource::rowsReset, &SDataSource::stateChanged})
        connect(dtsFrm, signal, this, &TfrmFormaMaestro::ActualizarPosicion);
    connect(dtsFrm, &SDataSource::dataSetChanged, this, [this] {
        // Without this, a post in a dataset the form no longer shows would still write to the
        // status line.
        disconnect(m_postedLink);
        if (SClientDataSet* list = dtsFrm->DataSet())
            m_postedLink = connect(list, &SClientDataSet::posted, this, [this] { MostrarEstado(TextoGrabado()); });
        ActualizarPosicion();
    });
    connect(DBQbe1, &TZSDBQbe::queried, this, &TfrmFormaMaestro::ActualizarPosicion);
    connect(DBGFrm, &QAbstractItemView::doubleClicked, this, [this] { MostrarDetalle(true); });
    resize(800, 500);
}

TfrmFormaMaestro::~TfrmFormaMaestro() = default;

// Each key is an action of the form. Those that stand for a navigator button go through BtnClick,
// so key and mouse take the same path.
void TfrmFormaMaestro::CrearTeclas()
{
    const auto accion = [this](const char16_t* name, std::initializer_list<QKeySequence> keys, auto&& fn) {
        auto* a = Named(new QAction(this), name);
        a->setShortcuts(QList<QKeySequence>(keys));
        // Only while the focus is in this form: an embedding host keeps its own keys.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(a, &QAction::triggered, this, fn);
        addAction(a);
        return a;
    };
    // The button is tested when the key is pressed, not when the action is made: Ctrl+S does
    // nothing while nbPost is disabled.
    const auto navegar = [this](TDBNavigator::NavButton b) {
        return [this, b] {
            if (ZNvgdrFrm->Button(b)->isEnabled()) ZNvgdrFrm->BtnClick(b);
        };
    };
    actNuevo = accion(u"actNuevo", {QKeySequence(Qt::CTRL | Qt::Key_N)}, navegar(TDBNavigator::nbInsert));
    actGrabar = accion(u"actGrabar", {QKeySequence(Qt::CTRL | Qt::Key_S), QKeySequence(Qt::Key_F10)},
                       navegar(TDBNavigator::nbPost));
    actCancelar = accion(u"actCancelar", {QKeySequence(Qt::Key_Escape)}, [this] { CancelarConEscape(); });
    actEliminar = accion(u"actEliminar", {QKeySequence(Qt::CTRL | Qt::Key_Delete)}, navegar(TDBNavigator::nbDelete));
    actRefrescar = accion(u"actRefrescar", {QKeySequence(Qt::Key_F5)}, navegar(TDBNavigator::nbRefresh));
    actBuscar = accion(u"actBuscar", {QKeySequence(Qt::Key_F3)}, [this] { Guard([this] { AbrirBusqueda(); }); });
    // Clicking the button keeps spbPreview as the sender, which IsPreviewCommand looks for, and a
    // disabled button ignores the key.
    actVistaPrevia = accion(u"actVistaPrevia", {QKeySequence(Qt::CTRL | Qt::Key_P)}, [this] { spbPreview->click(); });
    actAyuda = accion(u"actAyuda", {QKeySequence(Qt::Key_F1)}, [this] { THelpWindow::Open(this); });
    // These texts repeat the keys bound above; a key changed there has to be changed here too.
    ZNvgdrFrm->SetShortcutText(TDBNavigator::nbInsert, QStringLiteral("Ctrl+N"));
    ZNvgdrFrm->SetShortcutText(TDBNavigator::nbPost, QStringLiteral("Ctrl+S, F10"));
    ZNvgdrFrm->SetShortcutText(TDBNavigator::nbCancel, QStringLiteral("Esc"));
    ZNvgdrFrm->SetShortcutText(TDBNavigator::nbDelete, QStringLiteral("Ctrl+Supr"));
    ZNvgdrFrm->SetShortcutText(TDBNavigator::nbRefresh, QStringLiteral("F5"));
    spbPreview->setToolTip(QStringLiteral("Vista preliminar (Ctrl+P)"));
    // Shown in the menu; actVistaPrevia answers the keys (one shortcut, never two at once).
    Imprimir3->setText(Imprimir3->text() + QStringLiteral("\tCtrl+P"));
}

// Escape on a new record asks before typed data is dropped, and the answer Cancel leaves the
// record in insert state. In any other state it works as the navigator's cancel button, without a
// question from here.
void TfrmFormaMaestro::CancelarConEscape()
{
    SClientDataSet* list = dtsFrm->DataSet();
    if (list && list->Active() && list->State() == DataSetState::Insert) {
        // Grabar, Descartar or Cancelar; a record begun and left untouched goes without a word.
        ConfirmarCambiosPendientes(QStringLiteral("Hay cambios sin grabar en el registro nuevo. ¿Desea grabarlos?"));
        return;
    }
    if (ZNvgdrFrm->Button(TDBNavigator::nbCancel)->isEnabled()) ZNvgdrFrm->BtnClick(TDBNavigator::nbCancel);
}

void TfrmFormaMaestro::MostrarEstado(const QString& text)
{
    lblEstado->setText(text);
    // A narrow window cuts the line; the whole of it stays under the pointer.
    lblEstado->setToolTip(text);
}

// These three read the labels back, so they give what was last written there and not the dataset's
// state at the moment of the call.
QString TfrmFormaMaestro::Estado() const { return lblEstado->text(); }
QString TfrmFormaMaestro::Posicion() const { return lblPosicion->text(); }
bool TfrmFormaMaestro::Filtrado() const { return !lblFiltrado->text().isEmpty(); }

// Runs on each data source signal wired in the constructor and has to cope with a missing or
// closed dataset, which leaves both labels blank. With 120 known records, record 3 gives «3 de
// 120».
void TfrmFormaMaestro::ActualizarPosicion()
{
    SClientDataSet* list = dtsFrm->DataSet();
    QString posicion;
    if (list && list->Active()) {
        // A list read on demand is counted by the server, not read whole for the status line.
        const int total = list->KnownRecordCount();
        // Insert is tested before the count, so that a new record in an empty list does not read
        // «Sin registros».
        if (list->State() == DataSetState::Insert) posicion = QStringLiteral("Nuevo (%1 en la lista)").arg(total);
        else if (total > 0) posicion = QStringLiteral("%1 de %2").arg(list->RecNo()).arg(total);
        else posicion = QStringLiteral("Sin registros");
    }
    lblPosicion->setText(posicion);
    // Filtrado() takes a label with text as its yes, so the label must stay empty when no criteria
    // are set.
    lblFiltrado->setText(list && list->Active() && !DBQbe1->Criterios().isEmpty() ? QStringLiteral("Filtrado")
                                                                                  : QString());
}

void TfrmFormaMaestro::Initialize()
{
    if (m_initialized) return;
    // Set before FormCreate, so a call from inside it returns at once; a FormCreate that throws is
    // not run again either.
    m_initialized = true;
    FormCreate(this);
    // Every control of the form is in place: no two captions answer the same Alt+letter.
    AssignAccelerators(this);
}

// Entry n shows caption n and answers with code n, so both lists must come from the same Load in
// the same order. Nothing is selected afterwards until SeleccionarEmpresa picks a company.
void TfrmFormaMaestro::CargarEmpresas()
{
    m_companies->Load(gStCodiUsua);
    cmbEmpresa->Items().Clear();
    cmbEmpresa->Codigos().Clear();
    for (const int c : m_companies->Codes()) cmbEmpresa->Codigos().Add(QString::number(c));
    for (const QString& caption : m_companies->Captions()) cmbEmpresa->Items().Add(caption);
}

// Sets the company in each place that holds it. AbrirLista checks and filters by the tag while the
// connection has its own setting, so changing one alone would let them disagree. The tag goes
// first because EmpresaElegida reads it to learn whether the change took place.
void TfrmFormaMaestro::SeleccionarEmpresa(int company)
{
    Application().SetTag(company);
    gStCodiEmpr = QString::number(company);
    DCOMCnction->SetCompany(company);
    m_companies->Locate(company);
    const QSignalBlocker blocker(cmbEmpresa);
    cmbEmpresa->SetCodigo(QString::number(company));
}

void TfrmFormaMaestro::AbrirLista()
{
    SClientDataSet* list = dtsFrm->DataSet();
    if (!list) return;
    // The list is closed before the error is thrown, so that rows of the company shown until now
    // do not stay on view.
    if (!m_companies->Allows(Application().Tag())) {
        list->Close();
        throw Error(
            QStringLiteral("El usuario %1 no puede abrir la empresa %2.").arg(gStCodiUsua).arg(Application().Tag()),
            ErrorCode::Login);
    }
    // The list shows its first rows at once, in the order of its key, and reads the rest as the
    // user goes (a list without key fields is read whole).
    if (list->PacketRecords() < 0) list->SetPacketRecords(kPaginaLista);
    SField* company = list->FindField(QStringLiteral("COD_EMPR"));
    // The company is bound as a parameter of the fixed condition when DBQbe1 works on this same
    // list and COD_EMPR is a field that is not calculated. Other lists are opened below with no
    // company condition added here.
    if (DBQbe1->Dataset() == list && company && !company->IsCalculated()) {
        DBQbe1->SetCondicionFija(QStringLiteral("COD_EMPR = :QBEEMPR"),
                                 {{QStringLiteral("QBEEMPR"), Application().Tag()}});
        DBQbe1->Zquery(QString());
        return;
    }
    // Closed first, so that a list still open from the previous company is read anew.
    list->Close();
    list->Open();
}

// An Error from the query becomes the warning text itself, so failing to learn the backup date
// does not keep FormCreate from opening the list.
void TfrmFormaMaestro::AvisarRespaldo()
{
    // Done before the user type is tested, because the early return leaves the label as it is
    // here.
    lblRespaldo->clear();
    lblRespaldo->hide();
    // Only an administrator can make a backup; a clerk could do nothing with the warning.
    IAppServer* server = DCOMCnction->AppServer();
    // Spaces and case do not count: « ad » passes as well as «AD».
    if (server->UserType().trimmed().compare(QLatin1String("AD"), Qt::CaseInsensitive) != 0) return;
    QString text, detail;
    try {
        const ResultSet last = server->Open(QStringLiteral("DtsPGnRespa"), ParsedSql(LastBackupSql()), {});
        // Wall clock against wall clock: the database keeps local date and time.
        const QDateTime when = last.rows.isEmpty() ? QDateTime() : last.rows[0].value(0).toDateTime();
        const QDateTime now = WallClock(QDateTime::currentDateTime());
        const QString advice = QStringLiteral("Haga una con zentra-admin backup (vea «man zentra-admin»).");
        // Reached both when the query gives no row and when its date is null.
        if (!when.isValid()) {
            text = QStringLiteral("No hay copias de seguridad de la base de datos.");
            detail = text + QLatin1Char(' ') + advice;
        } else if (when.msecsTo(now) > qint64(7) * 24 * 3600 * 1000) {
            // The limit is seven full days to the millisecond, but the text counts calendar days:
            // a copy made at 23:00 and looked at 7 days and 2 hours later, at 01:00, reads «hace 8
            // días».
            text =
                QStringLiteral("La última copia de seguridad es de hace %1 días.").arg(when.date().daysTo(now.date()));
            detail = QStringLiteral("La última copia de seguridad de la base de datos es del %1. ")
                         .arg(when.toString(QStringLiteral("dd/MM/yyyy HH:mm")))
                     + advice;
        }
    } catch (const Error& e) {
        text = QStringLiteral("No se pudo saber la fecha de la última copia de seguridad.");
        detail = e.Message();
    }
    lblRespaldo->setText(text);
    lblRespaldo->setToolTip(detail);
    // A copy within the limit leaves the text empty and the label hidden.
    lblRespaldo->setVisible(!text.isEmpty());
}

// The order matters: the user is verified first, the companies are loaded before one is chosen,
// and the company is set before the list opens, since AbrirLista checks the tag against the loaded
// companies.
void TfrmFormaMaestro::FormCreate(QObject*)
{
    VerifySessionUser(*DCOMCnction->AppServer());
    AvisarRespaldo();
    CargarEmpresas();
    const QList<int> companies = m_companies->Codes();
    if (companies.isEmpty()) {
        // Nothing of any company is shown to a user who may open none.
        AjustarPanelDetalle();
        ShowMessage(
            QStringLiteral("El usuario %1 no tiene empresas asignadas; no hay registros que mostrar.").arg(gStCodiUsua),
            MessageKind::Warning);
        return;
    }
    int company = Application().Tag();
    // The form keeps the company already in use when the user may open it. With tag 5 and
    // companies 1 and 3 it starts on 1.
    if (!m_companies->Allows(company)) company = companies.first();
    SeleccionarEmpresa(company);
    // Fills in only what is still unset. Without a dataset in DBQbe1, AbrirLista would take its
    // plain path and leave the company condition out.
    if (!DBQbe1->Dataset() && dtsFrm->DataSet()) DBQbe1->SetDataset(dtsFrm->DataSet());
    if (!NotasZentra->DataSet()) NotasZentra->SetDataSet(dtsFrm->DataSet());
    AjustarPanelDetalle();
    // cmbEmpresaChange also ends in AbrirLista, but under Guard, which catches its errors; one
    // thrown by the direct call leaves through Initialize.
    if (m_changeOnCreate) Guard([this] { cmbEmpresaChange(cmbEmpresa); });
    else AbrirLista();
}

// The selector already shows the new entry when this runs, so a refusal has to put the old one
// back. Pending changes are settled first, while tag and connection still belong to the company
// they were typed in.
void TfrmFormaMaestro::EmpresaElegida(int index)
{
    const int previous = Application().Tag();
    bool ok = ConfirmarCambiosPendientes(
        QStringLiteral("Hay cambios sin grabar. ¿Desea grabarlos antes de cambiar de empresa?"));
    if (ok) {
        ok = Guard([&] {
            if (index < 0 || index >= cmbEmpresa->Codigos().Count()) return;
            SeleccionarEmpresa(cmbEmpresa->Codigos()[index].toInt());
            cmbEmpresaChange(cmbEmpresa);
        });
    }
    // An unchanged tag means the switch never began. If going from 1 to 2 fails while the list
    // opens, the tag is already 2 and the selector stays on 2; a cancelled question leaves 1 and
    // brings the selector back.
    if (!ok && Application().Tag() == previous) {
        const QSignalBlocker blocker(cmbEmpresa);
        cmbEmpresa->SetCodigo(QString::number(previous));
    }
}

// Takes the same path as a choice by the user, the question included. True means that the company
// is among those of the session, not that the change was made: the user may have cancelled it.
bool TfrmFormaMaestro::CambiarEmpresa(int company)
{
    // The selector shows the session's companies in their order.
    const int index = static_cast<int>(m_companies->Codes().indexOf(company));
    if (index < 0) return false;
    {
        const QSignalBlocker blocker(cmbEmpresa);
        cmbEmpresa->SetItemIndex(index);
    }
    // Called directly because SetItemIndex does not raise activated.
    EmpresaElegida(index);
    return true;
}

// Repeats the selection EmpresaElegida has just made, which lets FormCreate call it alone. Without
// a selected code the current company stays and the list is opened again.
void TfrmFormaMaestro::cmbEmpresaChange(QObject*)
{
    const QString code = cmbEmpresa->Codigo();
    if (!code.isEmpty()) SeleccionarEmpresa(code.toInt());
    AbrirLista();
}

// Returns the server's own code, or 1 with the message in error when an Error or a standard
// exception was caught. result is not reset after a failure.
int TfrmFormaMaestro::ExecRemoteFunction(const QString& name, const QVariant& args, QVariant& result, QString& error)
{
    try {
        return DCOMCnction->AppServer()->ExecRemoteFunction(name, args, result, error);
    } catch (const Error& e) {
        error = e.Message();
    } catch (const std::exception& e) {
        error = QString::fromLocal8Bit(e.what());
    }
    return 1;
}

void TfrmFormaMaestro::CambiarTamano(int width, int height)
{
    // A negative size counts as 0, and Qt still applies the form's minimum size.
    resize(std::max(0, width), std::max(0, height));
}

void TfrmFormaMaestro::CambiarAltura(int height)
{
    resize(width(), std::max(0, height));
}

// lastIndex is the last position taken, not a count: 0 takes one component, -1 none, and a value
// past the end stops at the end. The pointers are stored without ownership.
void TfrmFormaMaestro::NvAsignarRptPreview(const QList<QObject*>& components, int lastIndex)
{
    m_previewComponents.clear();
    for (int i = 0; i <= lastIndex && i < components.size(); ++i) m_previewComponents << components.at(i);
}

// Ctrl+P also arrives with spbPreview as sender, since its action clicks the button. A null sender
// gives false.
bool TfrmFormaMaestro::IsPreviewCommand(const QObject* sender) const
{
    return sender && (sender == spbPreview || sender == Imprimir3);
}

// QRect::right() is the last pixel used, so controls that fill 400 pixels from the left edge give
// 399 and a minimum of 404, a margin of 4. Hidden controls are not counted.
QSize TfrmFormaMaestro::TamanoMinimoDetalle() const
{
    const QRect used = Panel2->childrenRect();
    return {used.right() + 5, used.bottom() + 5};
}

// The minimum size is what makes the resizable scroll area show its bars instead of squeezing the
// panel. It only grows: 600x300 with a need of 500x350 becomes 600x350.
void TfrmFormaMaestro::AjustarPanelDetalle()
{
    Panel2->setMinimumSize(Panel2->minimumSize().expandedTo(TamanoMinimoDetalle()));
}

void TfrmFormaMaestro::MostrarDetalle(bool detail)
{
    PgCFrm->setCurrentWidget(detail ? static_cast<QWidget*>(ScBFrm) : static_cast<QWidget*>(DBGFrm));
}

// Holds a null pointer when dtsFrm has no dataset, so users of the list test each entry.
// ConfirmarCambiosPendientes asks about the datasets listed here and no others.
QList<SClientDataSet*> TfrmFormaMaestro::DataSetsEditados() const
{
    return {dtsFrm->DataSet()};
}

// True lets the caller go on: nothing was pending, or it was saved or discarded. False means stay,
// after a refused text, a failed post or the answer Cancel.
bool TfrmFormaMaestro::ConfirmarCambiosPendientes(const QString& pregunta)
{
    QList<SClientDataSet*> pending;
    const bool read = Guard([&] {
        for (SClientDataSet* ds : DataSetsEditados()) {
            if (!ds || !ds->Active()) continue;
            // Brings text still in an editor into the record first; otherwise the last thing typed
            // would not count in Modified().
            ds->UpdateRecord();
            if (ds->Modified()) pending << ds;
        }
    });
    // Typed text the field refused: its message is shown and nothing is lost by staying.
    if (!read) return false;
    if (pending.isEmpty()) {
        // A record begun and left untouched holds nothing to keep.
        for (SClientDataSet* ds : DataSetsEditados())
            if (ds && ds->Active()) ds->Cancel();
        return true;
    }
    switch (Ask(pregunta, {Answer::Save, Answer::Discard, Answer::Cancel}, Answer::Cancel)) {
    case Answer::Save:
        // An error ends the loop: datasets posted before it stay posted, later ones stay pending,
        // and the caller gets false.
        return Guard([&] {
            for (SClientDataSet* ds : pending) ds->Post();
        });
    case Answer::Discard:
        for (SClientDataSet* ds : pending) ds->Cancel();
        return true;
    default:
        return false;
    }
}

void TfrmFormaMaestro::closeEvent(QCloseEvent* event)
{
    if (!ConfirmarCambiosPendientes(QStringLiteral("Hay cambios sin grabar. ¿Desea grabarlos antes de cerrar?"))) {
        // Ignoring the event keeps the form open with its edits.
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void TfrmFormaMaestro::showEvent(QShowEvent* event)
{
    // Measured at each show, so that controls placed in Panel2 after FormCreate can be reached
    // too.
    AjustarPanelDetalle();
    // Captions a form added or changed since it was created.
    AssignAccelerators(this);
    QWidget::showEvent(event);
}

}  // namespace zentra
