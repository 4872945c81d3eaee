#pragma once
// What the advance report needs of the main form, for an export of the report that builds no
// window: the connection to the application server (the session the load's parameters name,
// through the process's SessionRegistry, as the main form's connection has it), the company's row
// for the letterhead (CdsGnEmpre: the verified user's companies as SessionCompanies reads them,
// standing on the company exported), the program name "ZNmAntce" and the user code; and the
// company's advances opened as the window opens them (its company only, in the key's order:
// ListStatement), so the report lists what the window lists, in the same order.
//
// The data module reaches it through INmAntceForm (SetMainForm), as it reaches the main form.
// Nothing is posted here, and there are no value edits to enable.
#include "DNmAntce.h"
#include "INmAntceForm.h"
#include "SClientDataSet.h"
#include "SDCOMConnection.h"
#include "SessionCompanies.h"
#include <QObject>
#include <QPointer>

class TProveedorReporte : public QObject, public INmAntceForm {
    Q_OBJECT
public:
    explicit TProveedorReporte(QObject* owner = nullptr);
    ~TProveedorReporte() override;

    // The session's user as the server verified it (an empty gStCodiUsua becomes it; another user
    // is refused, ErrorCode::Login), and the company's row among that user's companies (a company
    // the user may not open is refused, ErrorCode::Login); the server works on that company from
    // then on. Throws zentra::Error.
    void AbrirEmpresa(int pInEmpresa);
    // Hands the connection and the company's row to the data module, sets its SENA mode by the
    // company's tax number and opens the company's advances (the data module's after-scroll
    // handler and calculated fields run as for the window). The data module must not outlive this
    // provider. Throws zentra::Error (a busy database, the server's refusal).
    void AbrirAnticipos(TdtmNmAntce& pDtm);

    // INmAntceForm
    QString CodiUsua() override;
    QString getNomProg() const override;
    void ActivarValores(bool pBoActivar) override;

    zentra::SDCOMConnection* DCOMCnction;
    zentra::SClientDataSet* CdsGnEmpre;

private:
    zentra::SessionCompanies FEmpresas;
    QPointer<TdtmNmAntce> FDtm;
};
