// The concept lines of an advance: the defaults of a new line, the stamp of a changed one, its concept's
// name, and its link to the advance when it is saved.
#include "DNmAntce.h"
#include "DNmAntceComun.h"
#include <QDateTime>

using namespace zentra;
using namespace nmantce;

void TdtmNmAntce::QryNmDAntcNewRecord(SClientDataSet* DataSet)
{
    Q_UNUSED(DataSet);
    QryNmDAntcACT_USUA->SetAsString(CodiUsua());
    QryNmDAntcACT_HORA->SetAsDateTime(QDateTime::currentDateTime());
    QryNmDAntcACT_ESTA->SetAsString(QStringLiteral("A"));
    QryNmDAntcCOD_EMPR->SetAsInteger(Empresa());
    QryNmDAntcRMT_ANTI->SetAsInteger(0);
    QryNmDAntcSEC_CONC->SetAsInteger(0);
}

void TdtmNmAntce::QryNmDAntcAfterEdit(SClientDataSet* DataSet)
{
    Q_UNUSED(DataSet);
    QryNmDAntcACT_USUA->SetAsString(CodiUsua());
    QryNmDAntcACT_HORA->SetAsDateTime(QDateTime::currentDateTime());
    QryNmDAntcACT_ESTA->SetAsString(QStringLiteral("M"));
}

// The 0 given to a new line is replaced here, at the last moment before the post, so a line typed
// before its advance had a number is still stored under the one the advance holds now.
void TdtmNmAntce::QryNmDAntcBeforePost(SClientDataSet* DataSet)
{
    Q_UNUSED(DataSet);
    QryNmDAntcRMT_ANTI->SetValue(QryNmAntceRMT_ANTI->Value());
}

// Leaves QryTemporal open on the answer for the caller to read, so the next question put to that
// shared dataset replaces it. The settlement asks ahead through this same method, which keeps both
// questions identical.
void TdtmNmAntce::AbrirNombreConcepto(int pInConcepto)
{
    QryTemporal->Close();
    QryTemporal->SQL().Assign({QStringLiteral("SELECT NOM_CONC FROM NM_CONCE"),
                               QStringLiteral("WHERE COD_EMPR = ") + Numero(Empresa()),
                               QStringLiteral("  AND COD_CONC = ") + Numero(pInConcepto)});
    QryTemporal->Open();
}

void TdtmNmAntce::QryNmDAntcCalcFields(SClientDataSet* DataSet)
{
    Q_UNUSED(DataSet);
    // Without a concept there is nothing to ask, and the name field is left unassigned.
    if (QryNmDAntcCOD_CONC->IsNull()) return;
    AbrirNombreConcepto(QryNmDAntcCOD_CONC->AsInteger());
    SField* nombre = QryTemporal->FindField(QStringLiteral("NOM_CONC"));
    const QString texto = nombre && !nombre->IsNull() ? nombre->AsString() : QString();
    QryNmDAntcDtfNmbConce->SetAsString(texto);
}
