#pragma once
// An application server that forwards to a real one, with hooks where a test makes it fail or
// interleaves another client's work. Without hooks it behaves exactly as the server behind it.
#include "AppServer.h"
#include "Error.h"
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

    QStringList ejecutadas;  // texts given to EjecutarSQL, in order

    QString Engine() const override { return m_real->Engine(); }
    QString UserCode() const override { return m_real->UserCode(); }
    QString UserType() const override { return m_real->UserType(); }
    void SetCompany(int company) override { m_real->SetCompany(company); }
    zentra::ResultSet Open(const QString& provider, const zentra::ParsedSql& sql, const QVariantList& values) override
    {
        if (AntesDeAbrir) AntesDeAbrir(sql.Text());
        return m_real->Open(provider, sql, values);
    }
    qint64 ApplyUpdate(const QString& provider, const zentra::RowDelta& delta) override
    {
        if (AntesDeActualizar) AntesDeActualizar(delta);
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
        return m_real->ExecRemoteFunction(name, args, result, error);
    }
    void BeginTransaction() override { m_real->BeginTransaction(); }
    void CommitTransaction() override { m_real->CommitTransaction(); }
    void RollbackTransaction() override { m_real->RollbackTransaction(); }
    bool InTransaction() const override { return m_real->InTransaction(); }
    QString LastErrorDetails() const override { return m_real->LastErrorDetails(); }
    qint64 RequestCount() const override { return m_real->RequestCount(); }

private:
    std::shared_ptr<zentra::IAppServer> m_real;
};

}  // namespace zt
