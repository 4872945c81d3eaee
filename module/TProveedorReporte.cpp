#include "TProveedorReporte.h"
#include "Application.h"
#include "Error.h"
#include "Globals.h"
#include "ListStatement.h"
#include "ServerIdentity.h"
#include "SqlAnalyzer.h"

using namespace zentra;

TProveedorReporte::TProveedorReporte(QObject* owner)
    : QObject(owner),
      DCOMCnction(new SDCOMConnection(this, QStringLiteral("DCOMCnction"))),
      CdsGnEmpre(new SClientDataSet(this, QStringLiteral("CdsGnEmpre"))),
      FEmpresas(CdsGnEmpre)
{
    DCOMCnction->SetServerGUID(QString::fromUtf16(kServerGUID));
    DCOMCnction->SetServerName(QString::fromUtf16(kServerName));
    CdsGnEmpre->SetRemoteServer(DCOMCnction);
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
    FEmpresas.Load(gStCodiUsua);
    if (!FEmpresas.Locate(pInEmpresa))
        throw Error(QStringLiteral("El usuario %1 no puede abrir la empresa %2.").arg(gStCodiUsua).arg(pInEmpresa),
                    ErrorCode::Login);
    // The company current for the data module's rules too, as the master form makes it.
    Application().SetTag(pInEmpresa);
    gStCodiEmpr = QString::number(pInEmpresa);
    DCOMCnction->SetCompany(pInEmpresa);
}

void TProveedorReporte::AbrirAnticipos(TdtmNmAntce& d)
{
    FDtm = &d;
    d.SetMainForm(this, DCOMCnction, CdsGnEmpre);
    d.gBoSena = FEmpresas.IsSena(Application().Tag());
    // The company's advances, as the master form's query by example opens its list.
    SClientDataSet* lista = d.QryNmAntce;
    const QString base = lista->CommandText();
    const QString condicion = (SqlAnalyzer(base).HasTopLevelWord(QLatin1String("WHERE")) ? QStringLiteral(" AND ")
                                                                                         : QStringLiteral(" WHERE "))
        + QStringLiteral("COD_EMPR = :QBEEMPR");
    lista->Requery(ListStatement::WithCondition(base, condicion, *lista),
                   {{QStringLiteral("QBEEMPR"), Application().Tag()}});
}

QString TProveedorReporte::CodiUsua()
{
    return gStCodiUsua;
}

QString TProveedorReporte::getNomProg() const
{
    return gStNombProg;
}

void TProveedorReporte::ActivarValores(bool) {}
