#pragma once
// The application server over one driver. Every request outside a client transaction autocommits.
// Inside one, any failure rolls the engine's work back at once; the transaction then stays open for
// the client only as a failed one: every request but Rollback is refused until the client ends it
// (Commit then fails and ends it too), so nothing half-done is ever committed or autocommitted.
#include "AppServer.h"
#include "SqlDriver.h"

namespace zentra {

class AppServerImpl final : public IAppServer {
public:
    AppServerImpl(std::unique_ptr<SqlDriver> driver, QString userCode, QString userType);

    // "SQLITE" or "POSTGRESQL": for the server's own tests; clients never ask.
    QString Engine() const;
    QString UserCode() const override { return m_userCode; }
    QString UserType() const override { return m_userType; }
    void SetCompany(int company) override { m_company = company; }

    ResultSet Open(const QString& provider, const ParsedSql& sql, const QVariantList& values) override;
    qint64 ApplyUpdate(const QString& provider, const RowDelta& delta) override;
    QVariant EjecutarSQL(QVariant& sql, QVariant& rowsAffected, QString& error) override;
    void BuscarPathProgramaArreglo(QVariant& names, const QString& user, QString& userType,
                                   QString& userCode, QVariant& result) override;
    int ExecRemoteFunction(const QString& name, const QVariant& args, QVariant& result,
                           QString& error) override;

    void BeginTransaction() override;
    void CommitTransaction() override;
    QString TakeReplicationWarning() override;
    void LockContractForSave(int company, double employee, const QString& contract) override;
    void SerializeNumbering(int company) override;
    void RollbackTransaction() override;
    bool InTransaction() const override { return m_inTransaction; }
    QString LastErrorDetails() const override { return m_lastErrorDetails; }
    qint64 RequestCount() const override { return m_requests; }

private:
    template <typename Work>
    auto Serve(Work&& work) -> decltype(work());
    void RefuseIfFailed() const;
    void Undo() noexcept;
    // A failure reported through a result, with no words of the engine.
    int Failed(QString& error, const QString& text);
    int LiquidarConcepto(const QVariant& args, QVariant& result, QString& error);

    std::unique_ptr<SqlDriver> m_driver;
    QString m_userCode;
    QString m_userType;
    int m_company = 0;
    bool m_inTransaction = false;
    bool m_failed = false;  // the client's transaction failed and was rolled back
    QString m_lastErrorDetails;
    qint64 m_requests = 0;
};

}  // namespace zentra
