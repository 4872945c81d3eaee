#include "DLLUFORM.h"
#include "Etiqueta.h"
#include "SClientDataSet.h"
#include "SDataSource.h"
#include "TZNavegador.h"
#include "TZSDBQbe.h"
#include "TZentraDBgrid.h"
#include "TZsCmbCodigo.h"
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QToolButton>

using namespace zentra;

TCaptura* Captura = nullptr;
QPointer<TZPField> gPFieldActivo;
QStringList* gSlTitulos = nullptr;
bool gBoDobleClick = false;
QString gStBusqueda;

namespace {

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

}  // namespace

TCaptura::TCaptura(QWidget* AOwner)
    : QDialog(AOwner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    resize(721, 409);

    CdsTmp = new SClientDataSet(this, QStringLiteral("CdsTmp"));
    CdsTmp->SetProviderName(QStringLiteral("DtsPTemporal"));
    Datos1 = new SDataSource(this, QStringLiteral("Datos1"));
    Datos1->SetDataSet(CdsTmp);

    Label3 = Etiqueta(this, QStringLiteral("Label3"), QStringLiteral("Campo"), 8, 6);
    CmbCampos = Colocar(new TZsCmbCodigo(this, QStringLiteral("CmbCampos")), 8, 22, 177, 22);
    CmbCampos->SetDropDownCount(15);
    Label4 = Etiqueta(this, QStringLiteral("Label4"), QStringLiteral("Busqueda Incremental"), 192, 6);
    edtBusqueda = Colocar(new QLineEdit(this), 192, 22, 201, 22);
    edtBusqueda->setObjectName(QStringLiteral("edtBusqueda"));
    Label5 = Etiqueta(this, QStringLiteral("Label5"), QStringLiteral("Busqueda por Valor"), 400, 6);
    edtValor = Colocar(new QLineEdit(this), 400, 22, 177, 22);
    edtValor->setObjectName(QStringLiteral("edtValor"));
    SpeedButton1 = Colocar(new QToolButton(this), 579, 21, 24, 24);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setAutoRaise(true);

    DBGrid1 = Colocar(new TZentraDBgrid(this, QStringLiteral("DBGrid1")), 8, 52, 705, 277);
    DBGrid1->SetDataSource(Datos1);
    DBGrid1->SetReadOnly(true);
    DBGrid1->SetIndicator(true);
    DBGrid1->SetColorFilaA(QColor(Qt::white));
    DBGrid1->SetColorFilaB(palette().color(QPalette::ToolTipBase));
    DBGrid1->SetColorFoco(palette().color(QPalette::Highlight));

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
    connect(BitBtnAceptar, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });

    sistemas = Colocar(new QFrame(this), 0, 370, 721, 39);
    sistemas->setObjectName(QStringLiteral("sistemas"));
    sistemas->setFrameShape(QFrame::StyledPanel);
    ImgZentra = Etiqueta(sistemas, QStringLiteral("ImgZentra"), QStringLiteral("Zentra"), 8, 10);
    ImgZentra->setToolTip(QStringLiteral("Acerca de Zentra"));
    LblZentra = Etiqueta(sistemas, QStringLiteral("LblZentra"), QStringLiteral("Zentra Software"), 80, 10);
    LblVersion = Etiqueta(sistemas, QStringLiteral("LblVersion"), QString(), 500, 10);
    LblNmVersion = Etiqueta(sistemas, QStringLiteral("LblNmVersion"), QStringLiteral("by Velora"), 640, 10);

    FVariables = new QStringList;
    FValores = new QStringList;
    FDestino = new QStringList;
}

TCaptura::~TCaptura()
{
    delete FVariables;
    FVariables = nullptr;
    delete FValores;
    FValores = nullptr;
    delete FDestino;
    FDestino = nullptr;
}
