#include "TProveedorReporte.h"
#include "Application.h"
#include "Error.h"
#include "Globals.h"
#include "ListStatement.h"
#include "ServerIdentity.h"
#include "SqlAnalyzer.h"

using namespace zentra;

TProveedorReporte::TProveedorReporte(QObject* owner) : QObject(owner)
{
    DCOMCnction = new SDCOMConnection(this, QStringLiteral("DCOMCnction"));
    DCOMCnction->SetServerGUID(QString::fromUtf16(kServerGUID));
    DCOMCnction->SetServerName(QString::fromUtf16(kServerName));
    // The company list of the master form.
    CdsGnEmpre = new SClientDataSet(this, QStringLiteral("CdsGnEmpre"));
    CdsGnEmpre->SetProviderName(QStringLiteral("DtsPGnEmpre"));
    CdsGnEmpre->SetRemoteServer(DCOMCnction);
    CdsGnEmpre->SQL().Add(QStringLiteral("SELECT E.COD_EMPR, E.NOM_EMPR, E.NIT_EMPR, E.BMP_REPO"));
    CdsGnEmpre->SQL().Add(QStringLiteral("FROM GN_EMPRE E, GN_UEMPR U"));
    CdsGnEmpre->SQL().Add(QStringLiteral("WHERE U.COD_EMPR = E.COD_EMPR AND U.COD_USUA = :CODUSUA"));
    CdsGnEmpre->SQL().Add(QStringLiteral("ORDER BY E.COD_EMPR"));
    // The module's program name, as the main form sets it when it is created.
    gStNombProg = QStringLiteral("ZNmAntce");
}

TProveedorReporte::~TProveedorReporte()
{
    if (FDtm && FDtm->MainForm() == this) FDtm->SetMainForm(nullptr, nullptr, nullptr);
}

void TProveedorReporte::AbrirEmpresa(int pInEmpresa)
{
    // Nobody can stamp the report with another user's name, nor read another user's companies.
    const QString verificado = DCOMCnction->AppServer()->UserCode();
    if (gStCodiUsua.isEmpty()) gStCodiUsua = verificado;
    if (gStCodiUsua != verificado)
        throw Error(QStringLiteral("La sesión dice ser del usuario %1, pero el servidor verificó al usuario %2; "
                                   "no se exporta el reporte.")
                        .arg(gStCodiUsua, verificado),
                    ErrorCode::Login);
    CdsGnEmpre->Close();
    CdsGnEmpre->ParamByName(QStringLiteral("CODUSUA")).SetAsString(gStCodiUsua);
    CdsGnEmpre->Open();
    if (!CdsGnEmpre->Locate(QStringLiteral("COD_EMPR"), pInEmpresa))
        throw Error(QStringLiteral("El usuario %1 no puede abrir la empresa %2.").arg(gStCodiUsua).arg(pInEmpresa), ErrorCode::Login);
    // The company current for the data module's rules too, as the master form makes it.
    Application().SetTag(pInEmpresa);
    gStCodiEmpr = QString::number(pInEmpresa);
    DCOMCnction->SetCompany(pInEmpresa);
}

void TProveedorReporte::AbrirAnticipos(TdtmNmAntce& d)
{
    FDtm = &d;
    d.SetMainForm(this, DCOMCnction, CdsGnEmpre);
    SField* nit = CdsGnEmpre->FindField(QStringLiteral("NIT_EMPR"));
    d.gBoSena = CdsGnEmpre->Active() && nit && TdtmNmAntce::NitEsSena(CdsGnEmpre->RowValue(CdsGnEmpre->CurrentRow(), nit).toString());
    // The company's advances, as the master form's query by example opens its list.
    SClientDataSet* lista = d.QryNmAntce;
    const QString base = lista->CommandText();
    const QString condicion = (SqlAnalyzer(base).HasTopLevelWord(QLatin1String("WHERE")) ? QStringLiteral(" AND ") : QStringLiteral(" WHERE "))
                              + QStringLiteral("COD_EMPR = :QBEEMPR");
    lista->Requery(ListStatement::WithCondition(base, condicion, *lista), {{QStringLiteral("QBEEMPR"), Application().Tag()}});
}

QString TProveedorReporte::CodiUsua()
{
    return gStCodiUsua;
}

QString TProveedorReporte::getNomProg() const
{
    return gStNombProg;
}

void TProveedorReporte::FDestinoClick(QObject*)
{
    throw Error(QStringLiteral("La liquidación de un anticipo se hace en la ventana del módulo."));
}

void TProveedorReporte::ActivarValores(bool) {}
