#pragma once
// An application server that forwards to a real one, with hooks where a test makes it fail or
// interleaves another client's work. Without hooks it behaves exactly as the server behind it.
#include "AppServer.h"
#include "Error.h"
#include <QHash>
#include <functional>
#include <memory>

namespace zt {

class ServidorPrueba : public zentra::IAppServer {
public:
    explicit ServidorPrueba(std::shared_ptr<zentra::IAppServer> real) : m_real(std::move(real)) {}

    // Before a statement reaches EjecutarSQL: return true to make it fail with `error` (not run).
    std::function<bool(const QString& sql, QString& error)> FallarEjecucion;
    // May rewrite the statement of EjecutarSQL.
    std::function<QString(const QString& sql)> Reescribir;
    // Before a row is written; throw to make the write fail.
    std::function<void(const zentra::RowDelta& delta)> AntesDeActualizar;
    // Before a statement is opened.
    std::function<void(const QString& sql)> AntesDeAbrir;
    // Before a remote function runs.
    std::function<void(const QVariant& args)> AntesDeFuncion;
    // Before the help keys are fetched; throw to make the call fail.
    std::function<void()> AntesDeAyuda;
    // Before every request that reaches the server (Open, ApplyUpdate, EjecutarSQL, ExecRemoteFunction,
    // LockContractForSave, SerializeNumbering, BeginTransaction, CommitTransaction; not the rollback
    // that cleans up after a failure), after the hooks above, with the request's name; throw to make
    // that request fail.
    std::function<void(const char* peticion)> AntesDePeticion;

    QStringList ejecutadas;  // texts given to EjecutarSQL, in order
    QHash<QString, int> aperturas;  // Open requests by provider, as named

    QString UserCode() const override { return m_real->UserCode(); }
    QString UserType() const override { return m_real->UserType(); }
    void SetCompany(int company) override { m_real->SetCompany(company); }
    zentra::ResultSet Open(const QString& provider, const zentra::ParsedSql& sql, const QVariantList& values) override
    {
        ++aperturas[provider];
        if (AntesDeAbrir) AntesDeAbrir(sql.Text());
        Peticion("Open");
        return m_real->Open(provider, sql, values);
    }
    qint64 ApplyUpdate(const QString& provider, const zentra::RowDelta& delta) override
    {
        if (AntesDeActualizar) AntesDeActualizar(delta);
        Peticion("ApplyUpdate");
        return m_real->ApplyUpdate(provider, delta);
    }
    QVariant EjecutarSQL(QVariant& sql, QVariant& rowsAffected, QString& error) override
    {
        QString text = sql.toList().value(0).toString();
        ejecutadas << text;
        if (FallarEjecucion && FallarEjecucion(text, error)) {
            rowsAffected = 0;
            return QVariant(1);
        }
        if (Reescribir) {
            text = Reescribir(text);
            sql = QVariantList{text};
        }
        Peticion("EjecutarSQL");
        return m_real->EjecutarSQL(sql, rowsAffected, error);
    }
    void BuscarPathProgramaArreglo(QVariant& names, const QString& user, QString& userType, QString& userCode,
                                   QVariant& result) override
    {
        if (AntesDeAyuda) AntesDeAyuda();
        m_real->BuscarPathProgramaArreglo(names, user, userType, userCode, result);
    }
    int ExecRemoteFunction(const QString& name, const QVariant& args, QVariant& result, QString& error) override
    {
        if (AntesDeFuncion) AntesDeFuncion(args);
        Peticion("ExecRemoteFunction");
        return m_real->ExecRemoteFunction(name, args, result, error);
    }
    void LockContractForSave(int company, double employee, const QString& contract) override
    {
        Peticion("LockContractForSave");
        m_real->LockContractForSave(company, employee, contract);
    }
    void SerializeNumbering(int company) override
    {
        Peticion("SerializeNumbering");
        m_real->SerializeNumbering(company);
    }
    void BeginTransaction() override
    {
        Peticion("BeginTransaction");
        m_real->BeginTransaction();
    }
    void CommitTransaction() override
    {
        Peticion("CommitTransaction");
        m_real->CommitTransaction();
    }
    QString TakeReplicationWarning() override { return m_real->TakeReplicationWarning(); }
    void RollbackTransaction() override { m_real->RollbackTransaction(); }
    bool InTransaction() const override { return m_real->InTransaction(); }
    QString LastErrorDetails() const override { return m_real->LastErrorDetails(); }
    qint64 RequestCount() const override { return m_real->RequestCount(); }

private:
    void Peticion(const char* nombre)
    {
        if (AntesDePeticion) AntesDePeticion(nombre);
    }
    std::shared_ptr<zentra::IAppServer> m_real;
};

}  // namespace zt
