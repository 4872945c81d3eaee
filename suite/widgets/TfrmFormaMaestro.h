#pragma once
// The suite's master form: the frame a module's maintenance window derives from. It brings the
// connection to the application server, the company selector, the list grid and the scroll box
// for the detail controls, navigation, query by example, notes, report commands and the File menu.
// Every component's object name is its member name, so findChild finds it.
//
// Creation. FormCreate is virtual and must reach the most-derived form, so it is never called
// from a constructor. Create a form with
//     auto* form = TfrmFormaMaestro::Construct<TMyForm>(ctor args...);
// (FormCreate runs before it returns; if it throws, the form is deleted and the exception goes
// on), or construct it yourself (e.g. through Application().CreateForm) and call Initialize()
// right after the constructor returns. Initialize runs FormCreate(this) once and lets its
// exceptions through. Whatever the derived FormCreate needs (data sources bound, the list
// dataset's RemoteServer) must be in place before it calls TfrmFormaMaestro::FormCreate, which
// opens the company list and the list of the current company.
//
// Mnemonics: once FormCreate has run, and at every show, the form's captions are given unique
// Alt+letters (AssignAccelerators).
// Keyboard: Ctrl+N new record, Ctrl+S or F10 save, Escape cancel (when no field is being typed in;
// a new record holding what the user entered is not thrown away unasked: Escape then asks as a
// close does, ConfirmarCambiosPendientes),
// Ctrl+Supr delete, F5 refresh, F3 the form's lookup (AbrirBusqueda), Ctrl+P preview, F1 the
// program's help (THelpWindow); "Salir" in the File menu closes the window. Each is shown in its
// button's tooltip.
//
// Status line (under the form): what was last done (MostrarEstado; TextoGrabado after a save), the
// current record's place in the list ("3 de 12") and "Filtrado" while the list holds a
// query-by-example selection. To an administrator (TIP_USUA "AD"), and to nobody else, it also says
// when the database's last finished backup (GN_RESPA) is older than seven days or there is none
// (lblRespaldo, read once by FormCreate).
//
// Detail controls go on DetailPanel() (the panel "Panel2" inside "PnlFrmPrncpal" inside the scroll
// box ScBFrm) at pixel positions with setGeometry; the panel grows to hold them when FormCreate
// runs (AjustarPanelDetalle), and the scroll box scrolls when the window is smaller.
//
// User. FormCreate first checks the session's user (gStCodiUsua) against the user the server
// verified with the load's user and password (VerifySessionUser): an empty one becomes the verified
// user, another one is refused (Error Login) and the form is not created.
//
// Company. CdsGnEmpre holds the companies the logged-in user may open, and Companies() the rules
// that follow from them (SessionCompanies: loaded for gStCodiUsua). A user who may open none gets
// a message and no list; the list is never opened for a company outside CdsGnEmpre. The current company is
// Application().Tag(); when the user may not open it, FormCreate makes the user's first company current. A choice in
// cmbEmpresa first asks what to do with pending changes (ConfirmarCambiosPendientes; Cancelar or a
// refused save keeps the company), then makes the chosen company current (Tag, gStCodiEmpr, the
// server through DCOMCnction->SetCompany, CdsGnEmpre on its row) and calls the virtual
// cmbEmpresaChange(cmbEmpresa). The master's cmbEmpresaChange makes the combo's company current
// (again; harmless) and reopens the list. FormCreate raises cmbEmpresaChange once for the initial
// company (guarded: a failure is shown and creation goes on) unless SetCambioEmpresaAlCrear(false),
// in which case it only opens the list.
//
// Pending changes. Closing the form (also when a host closes it, or unloads the module) and
// changing company ask "grabar, descartar, cancelar" while a dataset of DataSetsEditados() is
// inserting or editing with changes (typed text counts): Grabar posts them (a refusal is shown and
// the form stays), Descartar cancels them, Cancelar keeps everything as it is. close() then
// returns false while the form stays open.
//
// The list. When DBQbe1's dataset is dtsFrm's and it has a field COD_EMPR, the list is opened
// through DBQbe1 with the fixed condition "COD_EMPR = :QBEEMPR" (the current company, bound), so
// queries by example stay within the company; otherwise dtsFrm's dataset is simply (re)opened as
// it is.
#include "SClientDataSet.h"
#include "SDCOMConnection.h"
#include "SDataSource.h"
#include "SessionCompanies.h"
#include <QList>
#include <QVariant>
#include <QWidget>
#include <memory>
#include <type_traits>

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QScrollArea;
class QTabWidget;
class QToolButton;

namespace zentra {

class TDBEdit;
class TZNavegador;
class TZNotas;
class TZSDBQbe;
class TZentraDBgrid;
class TZsCmbCodigo;

class TfrmFormaMaestro : public QWidget {
    Q_OBJECT
public:
    explicit TfrmFormaMaestro(QWidget* parent = nullptr);
    ~TfrmFormaMaestro() override;

    template <class T, class... A>
    static T* Construct(A&&... args)
    {
        static_assert(std::is_base_of_v<TfrmFormaMaestro, T>, "T must derive from TfrmFormaMaestro");
        std::unique_ptr<T> form(new T(std::forward<A>(args)...));
        form->Initialize();
        return form.release();
    }
    void Initialize();
    bool Initialized() const { return m_initialized; }

    virtual void FormCreate(QObject* sender);
    virtual void cmbEmpresaChange(QObject* sender);

    // Runs a remote function on the application server: 0 when it ran (result holds its result
    // list); a failure, also a thrown one, gives a non-zero value with the reason in error.
    int ExecRemoteFunction(const QString& name, const QVariant& args, QVariant& result, QString& error);
    void CambiarTamano(int width, int height);
    void CambiarAltura(int height);
    // components[0..lastIndex] hold reports whose previews go to the suite's preview window.
    void NvAsignarRptPreview(const QList<QObject*>& components, int lastIndex);
    const QList<QObject*>& RptPreviewComponents() const { return m_previewComponents; }
    // spbPreview and the menu item Imprimir3 preview; spbReporte and Imprimir1 print.
    bool IsPreviewCommand(const QObject* sender) const;

    QString Caption() const { return windowTitle(); }
    void SetCaption(const QString& caption) { setWindowTitle(caption); }
    int ClientHeight() const { return height(); }
    void SetClientHeight(int height) { resize(width(), height); }
    QWidget* DetailPanel() const { return Panel2; }
    // Grows the detail panel to hold the controls placed on it.
    void AjustarPanelDetalle();
    // The room the detail controls need, below which the scroll box scrolls; the controls' extent
    // unless a form with controls that grow with the panel says less.
    virtual QSize TamanoMinimoDetalle() const;
    void SetCambioEmpresaAlCrear(bool on) { m_changeOnCreate = on; }
    // Selects the company in cmbEmpresa and handles it as a user's choice; false when the user
    // may not open it.
    bool CambiarEmpresa(int company);
    // Shows the detail page, or the list page.
    void MostrarDetalle(bool detail);
    // The session's companies (in CdsGnEmpre), loaded by FormCreate.
    const SessionCompanies& Companies() const { return *m_companies; }
    // The datasets whose pending changes a close or a change of company asks about, in the order
    // they are saved; the list's dataset unless a derived form says more.
    virtual QList<SClientDataSet*> DataSetsEditados() const;
    // True when the form may go on: nothing pending, or the user saved or discarded it.
    bool ConfirmarCambiosPendientes(const QString& pregunta);
    // F3: the lookup of the field being entered; the master has none.
    virtual void AbrirBusqueda() {}
    // What the status line says after the list's record was saved.
    virtual QString TextoGrabado() const { return QStringLiteral("Registro grabado."); }
    void MostrarEstado(const QString& text);
    QString Estado() const;
    QString Posicion() const;
    bool Filtrado() const;

    SDCOMConnection* DCOMCnction;
    SClientDataSet* CdsGnEmpre;
    SDataSource* dtsFrm;
    QMenuBar* MainMenu1;
    QMenu* Archivo1;
    QAction* Imprimir1;
    QAction* Imprimir3;
    QAction* PrepararPgina1;
    QAction* Salir1;
    QAction* actNuevo;
    QAction* actGrabar;
    QAction* actCancelar;
    QAction* actEliminar;
    QAction* actRefrescar;
    QAction* actBuscar;
    QAction* actVistaPrevia;
    QAction* actAyuda;
    TZNavegador* ZNvgdrFrm;
    TZSDBQbe* DBQbe1;
    TZNotas* NotasZentra;
    QToolButton* spbReporte;
    QToolButton* spbPreview;
    TZsCmbCodigo* cmbEmpresa;
    QTabWidget* PgCFrm;
    QScrollArea* ScBFrm;
    QWidget* PnlFrmPrncpal;
    QWidget* Panel2;
    TZentraDBgrid* DBGFrm;
    QWidget* pnlAuditor;
    TDBEdit* DBEUsuario;
    QLabel* lblEstado;
    QLabel* lblPosicion;
    QLabel* lblFiltrado;
    QLabel* lblRespaldo;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CargarEmpresas();
    void SeleccionarEmpresa(int company);
    void AbrirLista();
    void EmpresaElegida(int index);
    void CrearTeclas();
    void ActualizarPosicion();
    void AvisarRespaldo();
    void CancelarConEscape();
    std::unique_ptr<SessionCompanies> m_companies;
    bool m_initialized = false;
    bool m_changeOnCreate = true;
    QList<QObject*> m_previewComponents;
    QMetaObject::Connection m_postedLink;
};

}  // namespace zentra
