/*
 * Runs a lookup button's statement in a modal dialog and carries the accepted row back to the
 * caller. AbrirCaptura unpacks the button and EjecutarCaptura opens the list without rows, then
 * calls exec; the real query runs from showEvent through FormShow. Typing passes through
 * eventFilter, which saves the text before the key, and then edtBusquedaChange, which moves the
 * current row with the help of FIndice. Accepting runs BitBtnAceptarClick, which fills FValores
 * and writes to FDataSet, and EjecutarCaptura hands FValores over once exec returns. The
 * file-level variables hold state for one opening at a time, so openings must not overlap.
 */
#include "DLLUFORM.h"
#include "AcceleratorAssigner.h"
#include "Error.h"
#include "Etiqueta.h"
#include "FormatSettings.h"
#include "IndiceBusqueda.h"
#include "MessageService.h"
#include "SClientDataSet.h"
#include "SDCOMConnection.h"
#include "SDataSource.h"
#include "TZNavegador.h"
#include "TZSDBQbe.h"
#include "TZentraDBgrid.h"
#include "TZsCmbCodigo.h"
#include <QApplication>
#include <QDate>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QShowEvent>
#include <QToolButton>

using namespace zentra;

TCaptura* Captura = nullptr;
QPointer<TZPField> gPFieldActivo;
QStringList* gSlTitulos = nullptr;
// A double click closes the dialog with reject, so this flag alone tells EjecutarCaptura that the
// row was accepted; it is reset at the start of each opening.
bool gBoDobleClick = false;
QString gStBusqueda;

namespace {

// Returns the control it places, so that creating, placing and storing it fit in one statement.
// The coordinates are relative to the control's parent.
template <typename T>
T* Colocar(T* control, int left, int top, int width, int height)
{
    control->setGeometry(left, top, width, height);
    return control;
}

QPushButton* Boton(QWidget* parent, const QString& name, const QString& caption)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    return button;
}

// The suite's mark: a blue tile with a white Z, the name beside it.
QPixmap LogoZentra()
{
    const qreal escala = qApp->devicePixelRatio();
    // The pixmap is allocated in device pixels and then told its ratio, so all the drawing below
    // stays in 66 by 26 logical units and is sharp on scaled screens: at ratio 2 it holds 132 by
    // 52 pixels.
    QPixmap logo(QSize(66, 26) * escala);
    logo.setDevicePixelRatio(escala);
    logo.fill(Qt::transparent);
    QPainter p(&logo);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fondo(0, 0, 0, 26);
    fondo.setColorAt(0, QColor(38, 110, 190));
    fondo.setColorAt(1, QColor(18, 62, 128));
    p.setPen(Qt::NoPen);
    p.setBrush(fondo);
    p.drawRoundedRect(QRectF(0.5, 0.5, 25, 25), 5, 5);
    QPainterPath zeta;
    zeta.moveTo(7, 7);
    zeta.lineTo(19, 7);
    zeta.lineTo(7, 19);
    zeta.lineTo(19, 19);
    p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(zeta);
    QFont letra(QStringLiteral("Arial"));
    letra.setPixelSize(14);
    letra.setBold(true);
    p.setFont(letra);
    p.setPen(QColor(18, 62, 128));
    p.drawText(QRectF(28, 0, 38, 26), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("entra"));
    return logo;
}

// A magnifying glass for the search-by-value button.
QIcon Lupa()
{
    QPixmap glifo(16, 16);
    glifo.fill(Qt::transparent);
    QPainter p(&glifo);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 40), 2));
    p.drawEllipse(QRectF(2, 2, 8, 8));
    p.setPen(QPen(QColor(40, 40, 40), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(10, 10), QPointF(14, 14));
    return QIcon(glifo);
}

// Puts a field's Tag back on every way out of a write.
class TagElevado {
public:
    // The old Tag is kept and not recomputed: 5 becomes 1005 and goes back to exactly 5, even when
    // the write throws. The field must outlive this object.
    explicit TagElevado(SField* field) : m_field(field), m_tag(field->Tag()) { m_field->SetTag(m_tag + 1000); }
    ~TagElevado() { m_field->SetTag(m_tag); }
    TagElevado(const TagElevado&) = delete;
    TagElevado& operator=(const TagElevado&) = delete;

private:
    SField* m_field;
    int m_tag;
};

// gSlTitulos while the dialog runs: the titles are the button's, and nothing may read them once
// the opening is over, however it ends.
class TitulosDelBoton {
public:
    // Keeps a pointer to the caller's list, not a copy, so the list must live as long as this
    // object.
    explicit TitulosDelBoton(QStringList* titulos) { gSlTitulos = titulos; }
    ~TitulosDelBoton() { gSlTitulos = nullptr; }
    TitulosDelBoton(const TitulosDelBoton&) = delete;
    TitulosDelBoton& operator=(const TitulosDelBoton&) = delete;
};

// Unknown counts as text, so a search in a column of undeclared type takes what was typed as it
// is.
bool EsTexto(FieldType t) { return t == FieldType::String || t == FieldType::FixedChar || t == FieldType::Unknown; }
bool EsEntero(FieldType t) { return t == FieldType::SmallInt || t == FieldType::Integer || t == FieldType::LargeInt; }

}  // namespace

TCaptura::TCaptura(QWidget* AOwner)
    : QDialog(AOwner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    resize(721, 409);

    CdsTmp = new SClientDataSet(this, QStringLiteral("CdsTmp"));
    CdsTmp->SetProviderName(QStringLiteral("DtsPTemporal"));
    // The handler is attached here, before any opening, so that even the first one sets the column
    // labels and the index.
    CdsTmp->AfterOpen = [this](SClientDataSet* ds) { CdsTmpAfterOpen(ds); };
    FIndice = new TIndiceBusqueda(CdsTmp, this);
    Datos1 = new SDataSource(this, QStringLiteral("Datos1"));
    Datos1->SetDataSet(CdsTmp);
    Datos1->OnDataChange = [this](SDataSource* source, SField* field) { Datos1DataChange(source, field); };

    Label3 = Etiqueta(this, QStringLiteral("Label3"), QStringLiteral("Campo"), 8, 6);
    CmbCampos = Colocar(new TZsCmbCodigo(this, QStringLiteral("CmbCampos")), 8, 22, 177, 22);
    CmbCampos->SetDropDownCount(15);
    Label3->setBuddy(CmbCampos);
    Label4 = Etiqueta(this, QStringLiteral("Label4"), QStringLiteral("Busqueda Incremental"), 192, 6);
    edtBusqueda = Colocar(new QLineEdit(this), 192, 22, 201, 22);
    edtBusqueda->setObjectName(QStringLiteral("edtBusqueda"));
    Label5 = Etiqueta(this, QStringLiteral("Label5"), QStringLiteral("Busqueda por Valor"), 400, 6);
    edtValor = Colocar(new QLineEdit(this), 400, 22, 177, 22);
    edtValor->setObjectName(QStringLiteral("edtValor"));
    SpeedButton1 = Colocar(new QToolButton(this), 579, 21, 24, 24);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setAutoRaise(true);
    SpeedButton1->setIcon(Lupa());
    SpeedButton1->setToolTip(QStringLiteral("Buscar el valor en la columna elegida"));

    DBGrid1 = Colocar(new TZentraDBgrid(this, QStringLiteral("DBGrid1")), 8, 52, 705, 277);
    DBGrid1->SetDataSource(Datos1);
    DBGrid1->SetReadOnly(true);
    DBGrid1->SetIndicator(true);
    DBGrid1->SetColorFilaA(QColor(Qt::white));
    DBGrid1->SetColorFilaB(palette().color(QPalette::ToolTipBase));
    DBGrid1->SetColorFoco(palette().color(QPalette::Highlight));
    // An empty list says so where the rows would be; clicks go through to the grid.
    LblSinFilas = new QLabel(this);
    LblSinFilas->setObjectName(QStringLiteral("LblSinFilas"));
    LblSinFilas->setGeometry(DBGrid1->geometry().adjusted(40, 40, -40, -40));
    LblSinFilas->setAlignment(Qt::AlignCenter);
    LblSinFilas->setWordWrap(true);
    LblSinFilas->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont aviso = LblSinFilas->font();
    aviso.setPointSizeF(aviso.pointSizeF() * 1.2);
    LblSinFilas->setFont(aviso);
    QPalette gris = LblSinFilas->palette();
    gris.setColor(QPalette::WindowText, palette().color(QPalette::Disabled, QPalette::WindowText));
    LblSinFilas->setPalette(gris);
    LblSinFilas->hide();

    ZNavegador1 = Colocar(new TZNavegador(this, QStringLiteral("ZNavegador1")), 8, 337, 120, 25);
    ZNavegador1->SetDataSource(Datos1);
    ZNavegador1->SetVisibleButtons(TDBNavigator::nbFirst | TDBNavigator::nbPrior | TDBNavigator::nbNext
                                   | TDBNavigator::nbLast);

    ZSDBQbe1 = Colocar(new TZSDBQbe(this, QStringLiteral("ZSDBQbe1")), 136, 337, 90, 25);
    ZSDBQbe1->setText(QStringLiteral("Query     "));
    ZSDBQbe1->setToolTip(QStringLiteral("Query By Example"));
    ZSDBQbe1->SetPermiteFiltro(false);
    ZSDBQbe1->SetRefrescar(true);
    ZSDBQbe1->SetSQLUpperCase(true);

    BitBtnAceptar = Colocar(Boton(this, QStringLiteral("BitBtnAceptar"), QStringLiteral("Aceptar")), 395, 337, 100, 25);
    BitBtnAceptar->setDefault(true);
    BitBtn2 = Colocar(Boton(this, QStringLiteral("BitBtn2"), QStringLiteral("Cancelar")), 503, 337, 100, 25);
    BitBtn3 = Colocar(Boton(this, QStringLiteral("BitBtn3"), QStringLiteral("Ayuda")), 611, 337, 100, 25);
    // The accept button closes with OK whatever its handler did (a refusal is shown first).
    connect(BitBtnAceptar, &QPushButton::clicked, this, [this] {
        setResult(QDialog::Accepted);
        Guard([this] { BitBtnAceptarClick(BitBtnAceptar); });
        done(QDialog::Accepted);
    });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    sistemas = Colocar(new QFrame(this), 0, 370, 721, 39);
    sistemas->setObjectName(QStringLiteral("sistemas"));
    sistemas->setFrameShape(QFrame::StyledPanel);
    ImgZentra = Etiqueta(sistemas, QStringLiteral("ImgZentra"), QString(), 8, 6);
    ImgZentra->setPixmap(LogoZentra());
    ImgZentra->adjustSize();
    ImgZentra->setToolTip(QStringLiteral("Acerca de Zentra"));
    LblZentra = Etiqueta(sistemas, QStringLiteral("LblZentra"), QStringLiteral("Norvale"), 80, 12);
    LblVersion = Etiqueta(sistemas, QStringLiteral("LblVersion"), QString(), 500, 12);
    LblNmVersion = Etiqueta(sistemas, QStringLiteral("LblNmVersion"), QStringLiteral("by Velora"), 640, 12);

    // After a query by example the clerk goes on in the list (arrows, Enter); typing there goes
    // on into the incremental search.
    connect(ZSDBQbe1, &TZSDBQbe::queried, this, [this] {
        // The opening without rows in EjecutarCaptura also arrives here; counting it as a query
        // would make the empty list say that it has no records instead of inviting the clerk to
        // ask.
        if (FAbriendoVacia) return;
        FConsultada = true;
        MostrarSinFilas();
        if (isVisible()) DBGrid1->setFocus(Qt::OtherFocusReason);
    });
    connect(CmbCampos, &QComboBox::activated, this, [this] { Guard([this] { CmbCamposClick(CmbCampos); }); });
    // textChanged fires for setText and clear as well as for typing, so the search by value and
    // the return to an earlier text also pass through edtBusquedaChange.
    connect(edtBusqueda, &QLineEdit::textChanged, this, [this] { Guard([this] { edtBusquedaChange(edtBusqueda); }); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { Guard([this] { SpeedButton1Click(SpeedButton1); }); });
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, [this] { Guard([this] { DBGrid1DblClick(DBGrid1); }); });
    edtBusqueda->installEventFilter(this);
    edtValor->installEventFilter(this);
    DBGrid1->installEventFilter(this);

    FVariables = new QStringList;
    FValores = new QStringList;
    FDestino = new QStringList;

    // The callback captures this, so the destructor has to withdraw it.
    TZPField::SetLookupDialog(this, [this](TZPField* button) { return AbrirCaptura(button); });
    AssignAccelerators(this);
}

TCaptura::~TCaptura()
{
    // The registration goes first, so that no lookup button can be led to a dialog whose lists are
    // already freed.
    TZPField::SetLookupDialog(this, nullptr);
    delete FVariables;
    FVariables = nullptr;
    delete FValores;
    FValores = nullptr;
    delete FDestino;
    FDestino = nullptr;
}

bool TCaptura::AbrirCaptura(TZPField* pPField)
{
    if (!pPField)
        throw Error(QStringLiteral("La lista de valores se abre para un botón de búsqueda, y no se indicó ninguno."));
    FBoAbrir = pPField->Tag() == 0;
    // Set before the dialog runs, because the transfer reads this button's LookUpField and writes
    // its text. A direct call to EjecutarCaptura does not touch it, so the button of the last
    // AbrirCaptura stays in place.
    gPFieldActivo = pPField;
    return EjecutarCaptura(pPField->RemoteServer(), pPField->DataSet(), pPField->SQL().Lines(), pPField->Variables(),
                           pPField->Destino(), pPField->Valores(), pPField->Titulos(), pPField->Titulo());
}

bool TCaptura::EjecutarCaptura(SDCOMConnection* pRemoteServer, SClientDataSet* pDataSet, const QStringList& pSlSQL,
                               const QStringList& pSlVariables, const QStringList& pSlDestino, QStringList& pSlValores,
                               QStringList& pSlTitulos, const QString& pStTitulo)
{
    bool resultado = false;
    gBoDobleClick = false;

    FVariables->clear();
    FValores->clear();
    FDestino->clear();
    // These are copies: BitBtnAceptarClick trims them and puts them in upper case in place, and
    // the button's own lists must not change with them.
    FVariables->append(pSlVariables);
    FDestino->append(pSlDestino);
    FDataSet = pDataSet;

    setWindowTitle(pStTitulo);

    CdsTmp->Close();
    CdsTmp->SetRemoteServer(pRemoteServer);
    CdsTmp->SetCommandText(QString());
    CdsTmp->SetCommandText(pSlSQL.join(QStringLiteral("\r\n")));

    ZSDBQbe1->SetDataset(CdsTmp);
    // Declared before the first opening, since CdsTmpAfterOpen reads gSlTitulos on each one, and
    // kept until the function returns, since later queries open the list again.
    const TitulosDelBoton titulos(&pSlTitulos);

    bool conWhere = false;
    for (const QString& linea : pSlSQL) {
        // One line containing WHERE, in any case, decides how conditions are joined to the
        // statement: with it they begin with AND, without it with WHERE. The Tag passes the same
        // choice to ZSDBQbe1.
        if (linea.toUpper().contains(QLatin1String("WHERE"))) {
            conWhere = true;
            break;
        }
    }
    ZSDBQbe1->SetTag(conWhere ? 1 : 0);

    // The format must not be empty, because ConvertirBusqueda also reads typed dates with it. The
    // fallback is stored in the shared settings and so stays in force after the dialog closes.
    if (FormatSettings().ShortDateFormat.trimmed().isEmpty())
        FormatSettings().ShortDateFormat = QStringLiteral("dd/MM/yyyy");
    ZSDBQbe1->SetDateFormat(FormatSettings().ShortDateFormat);

    ZSDBQbe1->SetFiltrar(true);
    ZSDBQbe1->Inicializar(false);
    FConsultada = false;
    {
        FAbriendoVacia = true;
        // The flag comes down even when the query throws; left up, it would make the dialog ignore
        // every later query.
        const auto fin = qScopeGuard([this] { FAbriendoVacia = false; });
        // The condition 1=0 matches no row but still brings the columns, so the grid and the field
        // list have something to show before the clerk asks for anything.
        ZSDBQbe1->Zquery(conWhere ? QStringLiteral(" AND 1=0") : QStringLiteral(" WHERE 1=0"));
    }

    DBGrid1->setEnabled(true);
    // showEvent runs inside this call, so the first real query happens here and not above.
    const int modal = exec();

    resultado = modal == QDialog::Accepted || gBoDobleClick;
    // Only the transfer adds to FValores, so after a plain cancel it is empty and the caller's
    // values stay as they were.
    if (!FValores->isEmpty()) {
        pSlValores.clear();
        pSlValores.append(*FValores);
    }
    CdsTmp->Close();
    return resultado;
}

void TCaptura::CentrarEnPantalla()
{
    QWidget* activa = QApplication::activeWindow();
    // Follows the window the clerk is working in, so on several monitors the dialog opens on that
    // one; the primary screen serves when no window of the application is active.
    QScreen* pantalla = activa ? activa->screen() : QGuiApplication::primaryScreen();
    if (!pantalla) return;
    // The frame includes the title bar, and move places the frame's corner, so both work on the
    // same rectangle.
    QRect marco = frameGeometry();
    marco.moveCenter(pantalla->availableGeometry().center());
    move(marco.topLeft());
}

void TCaptura::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous events come from the window system, for example when a minimised window is
    // restored. Going on would repeat the query and wipe the search boxes in the middle of the
    // work.
    if (event->spontaneous()) return;
    // Once shown, the window's frame is known.
    CentrarEnPantalla();
    // Guard keeps a failed query from leaving showEvent, so the notice and the focus below are
    // still set. FormShow has to come first, since both depend on what it found.
    Guard([this] { FormShow(this); });
    MostrarSinFilas();
    // The full list: the clerk begins by typing what is sought. After the prompt: the rows found,
    // or, when it was cancelled, the button that asks again.
    if (FBoAbrir) edtBusqueda->setFocus(Qt::OtherFocusReason);
    else if (FConsultada) DBGrid1->setFocus(Qt::OtherFocusReason);
    else ZSDBQbe1->setFocus(Qt::OtherFocusReason);
}

void TCaptura::MostrarSinFilas()
{
    const bool vacia = CdsTmp->Active() && CdsTmp->RecordCount() == 0;
    if (vacia) {
        // The order of the tests matters: an opening with no query yet also has no criteria, and
        // would otherwise be reported as a list without records.
        LblSinFilas->setText(!FConsultada ? QStringLiteral("Pulse «Query» para escribir lo que busca.")
                                 : ZSDBQbe1->Criterios().isEmpty()
                                 ? QStringLiteral("La lista no tiene registros.")
                                 : QStringLiteral("No se encontró ningún registro con esos criterios."));
        LblSinFilas->raise();
    }
    LblSinFilas->setVisible(vacia);
}

bool TCaptura::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent*>(event)->key();
        // From the search boxes the arrows move the list's row, so a clerk types, moves and
        // accepts (Enter, the default button) without leaving the keyboard's home.
        if ((watched == edtBusqueda || watched == edtValor)
            && (tecla == Qt::Key_Up || tecla == Qt::Key_Down || tecla == Qt::Key_PageUp || tecla == Qt::Key_PageDown)) {
            // The copy passes through this same filter with DBGrid1 as the watched object; an
            // arrow carries no text and is not Enter, so it falls through to the grid. Returning
            // true keeps the original key from the search box.
            QKeyEvent copia(QEvent::KeyPress, tecla, static_cast<QKeyEvent*>(event)->modifiers());
            QCoreApplication::sendEvent(DBGrid1, &copia);
            return true;
        }
        if (watched == edtBusqueda) {
            // The filter runs before the line edit handles the key, so the text saved is the one
            // without it. With "12" in the box and "x" pressed, gStBusqueda is "12".
            edtBusquedaKeyPress(edtBusqueda);
        } else if (watched == DBGrid1) {
            // Enter on a row accepts it, as the default button would from anywhere else.
            if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
                if (BitBtnAceptar->isEnabled()) BitBtnAceptar->click();
                // The key is consumed even when the accept button is disabled, so Enter on an
                // empty list does nothing.
                return true;
            }
            // What is typed on the list searches it, from the incremental search box.
            const auto* pulsada = static_cast<QKeyEvent*>(event);
            const QString texto = pulsada->text();
            // Keys without printable text, such as Tab or the arrows, and those pressed with Ctrl
            // or Alt stay with the grid.
            if (!texto.isEmpty() && texto.at(0).isPrint()
                && !(pulsada->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
                edtBusqueda->setFocus(Qt::OtherFocusReason);
                QKeyEvent copia(QEvent::KeyPress, tecla, pulsada->modifiers(), texto);
                // The copy goes through the filter again as a key of edtBusqueda, which saves the
                // earlier text before the character is inserted.
                QCoreApplication::sendEvent(edtBusqueda, &copia);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TCaptura::FormShow(QObject*)
{
    ZSDBQbe1->SetFlat(false);
    const QDate hoy = QDate::currentDate();
    // The version is built from the computer's clock: the last two digits of the year, ".0" and
    // the full year.
    LblVersion->setText(QStringLiteral("Versión ") + hoy.toString(QStringLiteral("yy")) + QStringLiteral(".0 ")
                        + hoy.toString(QStringLiteral("yyyy")));
    LblVersion->adjustSize();

    // An empty condition asks for the whole list; Click opens the prompt instead, and when it is
    // cancelled the list keeps the rowless state left by EjecutarCaptura.
    if (FBoAbrir) ZSDBQbe1->Zquery(QString());
    else ZSDBQbe1->Click();

    CmbCampos->Codigos().Clear();
    CmbCampos->Items().Clear();
    const bool conTitulos = gSlTitulos && !gSlTitulos->isEmpty();
    // Both lists grow in step, so the position chosen by its title gives the field name through
    // Codigo. With three fields and two titles the third shows its field name, whereas
    // CdsTmpAfterOpen applies titles to the grid only when the counts agree.
    for (int i = 0; i < CdsTmp->FieldCount(); ++i) {
        const QString nombre = CdsTmp->Field(i)->FieldName();
        CmbCampos->Codigos().Add(nombre);
        CmbCampos->Items().Add(conTitulos && i < gSlTitulos->size() ? gSlTitulos->at(i) : nombre);
    }
    CmbCampos->SetItemIndex(0);

    edtBusqueda->clear();
    edtValor->clear();
    // QComboBox::activated reports only the user's choices, so selecting the first column from
    // code has to ask for its index here.
    PrepararIndice();
}

void TCaptura::PrepararIndice()
{
    // The column is read when the timer fires, not when it is set, so several requests in a row
    // all prepare the latest choice. FIndice is the context object: if it is destroyed first, the
    // call is dropped. The list may have closed meanwhile, hence the Active check.
    QTimer::singleShot(0, FIndice, [this] {
        const QString nombre = CmbCampos->Codigo();
        if (!nombre.isEmpty() && CdsTmp->Active()) FIndice->Preparar(CdsTmp->FindField(nombre));
    });
}

void TCaptura::CdsTmpAfterOpen(SClientDataSet* DataSet)
{
    // Fields of the same columns outlive a closing: labels of an earlier list must not stay.
    for (SField* campo : DataSet->Fields()) campo->SetDisplayLabel(QString());
    const bool conTitulos = gSlTitulos && !gSlTitulos->isEmpty();
    if (conTitulos && gSlTitulos->size() != DataSet->FieldCount()) {
        ShowMessage(QStringLiteral("[Error en TITULOS][Falta definicion de titulos]"));
    } else if (conTitulos) {
        for (int i = 0; i < DataSet->FieldCount(); ++i) DataSet->Field(i)->SetDisplayLabel(gSlTitulos->at(i));
    }
    // Makes the header read the new labels. Without columns the last section would be -1, so the
    // call is skipped.
    if (DataSet->FieldCount() > 0)
        DBGrid1->horizontalHeader()->headerDataChanged(Qt::Horizontal, 0, DataSet->FieldCount() - 1);
    // The widths follow the titles just set.
    DBGrid1->LayoutColumns();
    PrepararIndice();
}

void TCaptura::Datos1DataChange(QObject*, SField*)
{
    BitBtnAceptar->setEnabled(CdsTmp->Active() && CdsTmp->RecordCount() > 0);
    MostrarSinFilas();
}

void TCaptura::CmbCamposClick(QObject*)
{
    // Text typed for one column may not convert to the type of another, so both boxes start empty.
    // Clearing starts no search, because edtBusquedaChange returns on an empty text.
    edtBusqueda->clear();
    edtValor->clear();
    PrepararIndice();
}

void TCaptura::edtBusquedaKeyPress(QObject*)
{
    gStBusqueda = edtBusqueda->text();
}

bool TCaptura::ConvertirBusqueda(const QString& pStTexto, const SField* pField, QVariant* pValor)
{
    // The type of the value in the current row outranks the declared one, so that the search value
    // is of the kind the rows really hold: a field declared String whose row holds a Double is
    // searched as a number. Value types not listed in the switch count as text.
    const QVariant actual = pField->Value();
    FieldType tipo = pField->DataType();
    if (actual.isValid() && !actual.isNull()) {
        switch (actual.typeId()) {
        case QMetaType::Int:
        case QMetaType::Short:
            tipo = FieldType::Integer;
            break;
        case QMetaType::LongLong:
            tipo = FieldType::LargeInt;
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            tipo = FieldType::Float;
            break;
        case QMetaType::QDateTime:
        case QMetaType::QDate:
            tipo = FieldType::DateTime;
            break;
        default:
            tipo = FieldType::String;
        }
    }
    if (EsTexto(tipo)) {
        *pValor = pStTexto;
        return true;
    }
    if (EsEntero(tipo)) {
        bool ok = false;
        // The whole text must be a number apart from outer spaces: " 42 " gives 42 and "4a" fails.
        // On failure pValor keeps what it had.
        const qlonglong n = pStTexto.trimmed().toLongLong(&ok);
        if (ok) *pValor = n;
        return ok;
    }
    if (tipo == FieldType::Float) {
        double d = 0;
        if (!ParseFloat(pStTexto, &d)) return false;
        *pValor = d;
        return true;
    }
    // What is left is treated as a date, and the text must fit the format completely: under
    // dd/MM/yyyy, "5/3" is refused. The value is the start of that day.
    const QDate dia = QDate::fromString(pStTexto.trimmed(), FormatSettings().ShortDateFormat);
    if (!dia.isValid()) return false;
    *pValor = dia.startOfDay();
    return true;
}

void TCaptura::edtBusquedaChange(QObject*)
{
    const QString texto = edtBusqueda->text();
    if (texto.isEmpty() || !CdsTmp->Active()) return;
    const QString nombre = CmbCampos->Codigo();
    SField* columna = nombre.isEmpty() ? nullptr : CdsTmp->FindField(nombre);
    if (!columna) return;
    QVariant valor;
    if (!ConvertirBusqueda(texto, columna, &valor)) {
        // setText calls this handler again before it returns. In an integer column "12x" fails,
        // "12" is put back and the inner call searches for 12. If the restored text did not
        // convert either, the flag stops the inner call from restoring once more, which ends the
        // recursion.
        if (!FRestaurando) {
            FRestaurando = true;
            edtBusqueda->setText(gStBusqueda);
            FRestaurando = false;
        }
        edtValor->clear();
        return;
    }
    // Texts by their beginning, as a clerk types them: without regard to case or accents; the
    // first such row in the list's order, as Locate would find it, from the column's index.
    const int fila = FIndice->Buscar(columna, valor);
    // Rows count from 0 in the index and from 1 in the dataset, so row 0 becomes record 1. A
    // negative result means no match and leaves the current row alone.
    if (fila >= 0) CdsTmp->SetRecNo(fila + 1);
}

void TCaptura::SpeedButton1Click(QObject*)
{
    // No key press precedes this change, so the text to fall back on is saved by hand; setText
    // then starts the search through textChanged.
    gStBusqueda = edtBusqueda->text();
    edtBusqueda->setText(edtValor->text());
}

void TCaptura::BitBtnAceptarClick(QObject*)
{
    for (int i = 0; i < FVariables->size(); ++i) {
        const QString linea = QString::number(i + 1);
        const QString variable = (*FVariables)[i].toUpper().trimmed();
        (*FVariables)[i] = variable;
        if (variable.isEmpty()) {
            ShowMessage(QStringLiteral("[Error en VARIABLES][Linea (") + linea + QStringLiteral(") vacia ]"));
            return;
        }
        SField* columna = nullptr;
        if (FDataSet) {
            for (SField* campo : CdsTmp->Fields()) {
                if (campo->FieldName().toUpper().trimmed() == variable) {
                    columna = campo;
                    break;
                }
            }
            if (!columna) {
                ShowMessage(QStringLiteral("[Error en VARIABLES][no existe variable <") + variable
                            + QStringLiteral("> en Query ]"));
                return;
            }
        } else {
            columna = CdsTmp->FieldByName(variable);
        }
        const QString valor = columna->AsString();
        // Collected before the destination is looked at, so the caller receives the value even
        // when there is no dataset or it is not being edited.
        FValores->append(valor);
        if (!FDataSet) continue;

        // Line i of FDestino belongs to line i of FVariables. With three variables and two
        // destinations, the third value is collected and then reported as an empty destination
        // line.
        QString destino = i < FDestino->size() ? (*FDestino)[i].toUpper().trimmed() : QString();
        if (i < FDestino->size()) (*FDestino)[i] = destino;
        if (destino.isEmpty()) {
            ShowMessage(QStringLiteral("[Error en DESTINO][Linea (") + linea + QStringLiteral(") vacia ]"));
            return;
        }
        if (!IsEditing(FDataSet->State())) continue;

        // Runs for each written line with the same result. An empty LookUpField clears the
        // button's text; one that the query lacks is reported, but the field below is still
        // written.
        if (gPFieldActivo) {
            const QString lookUp = gPFieldActivo->LookUpField();
            if (lookUp.isEmpty()) {
                gPFieldActivo->SetText(QString());
            } else if (SField* descripcion = CdsTmp->FindField(lookUp.trimmed())) {
                gPFieldActivo->SetText(descripcion->AsString());
            } else {
                ShowMessage(QStringLiteral(" Error de parametrización de componente [") + gPFieldActivo->objectName()
                                + QStringLiteral("] campo LookUpField [") + lookUp
                                + QStringLiteral("] no encontrado en query de consulta "),
                            MessageKind::Error);
            }
        }

        SField* campo = FDataSet->FieldByName(destino);
        // Must stay alive across SetEditText, so that whatever runs during the write sees the
        // raised Tag.
        const TagElevado tag(campo);
        campo->SetEditText(valor);
    }
}

void TCaptura::DBGrid1DblClick(QObject*)
{
    if (!CdsTmp->Active() || CdsTmp->RecordCount() == 0) return;
    // If the transfer throws, neither line below runs: the dialog stays open and the double click
    // does not count as an acceptance.
    BitBtnAceptarClick(DBGrid1);
    reject();
    // Setting the flag after reject is in time, because exec returns only once this handler has
    // finished.
    gBoDobleClick = true;
}
