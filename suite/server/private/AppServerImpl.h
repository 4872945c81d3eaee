#pragma once
// The application server over one driver. Every request outside a client transaction autocommits.
// Inside one, any failure rolls the engine's work back at once; the transaction then stays open for
// the client only as a failed one: every request but Rollback is refused, with the first failure's
// own message, until the client ends it (Commit then fails and ends it too), so nothing half-done
// is ever committed or autocommitted.
//
// Inside a transaction the inserts of ApplyUpdateDeferred and the holds of
// LockContractForSaveDeferred and SerializeNumberingDeferred go to the engine with the next request
// or the commit (SqlDriver::Defer): on PostgreSQL a save's rows travel together. A failure of one of them is that next
// request's, also of one (EjecutarSQL, a remote function) that otherwise reports failures through its result: it is
// thrown, with its own message, since it is not that request's failure.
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
    std::vector<Reply> AskMany(const std::vector<Question>& questions) override;
    bool AsksManyAtOnce() const override;
    void ShareReads(bool on) noexcept override { m_driver->ShareReads(on); }
    bool IsQueryFunction(const QString& name) const override;
    QStringList QueryFunctionTables(const QString& name) const override;
    qint64 ApplyUpdate(const QString& provider, const RowDelta& delta) override;
    void ApplyUpdateDeferred(const QString& provider, const RowDelta& delta) override;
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
    void LockContractForSaveDeferred(int company, double employee, const QString& contract) override;
    void SerializeNumberingDeferred(int company) override;
    void RollbackTransaction() override;
    bool InTransaction() const override { return m_inTransaction; }
    QString LastErrorDetails() const override { return m_lastErrorDetails; }
    qint64 RequestCount() const override { return m_requests; }

private:
    template <typename Work>
    auto Serve(Work&& work) -> decltype(work());
    void RefuseIfFailed() const;
    // Rolls the client's transaction back after `why` failed in it.
    void Undo(const Error* why) noexcept;
    // "LiquidarConcepto"'s arguments checked; the conceptCode's code, or an error text.
    bool ConceptArguments(const QVariant& args, int* code, QString* error) const;
    // A failure reported through a result, with no words of the engine.
    int Failed(QString& error, const QString& text);
    int LiquidarConcepto(const QVariant& args, QVariant& result, QString& error);

    std::unique_ptr<SqlDriver> m_driver;
    QString m_userCode;
    QString m_userType;
    int m_company = 0;
    bool m_inTransaction = false;
    bool m_failed = false;  // the client's transaction failed and was rolled back
    // What failed it, told again by every request it refuses.
    QString m_failureMessage, m_failureDetails;
    ErrorCode m_failureCode = ErrorCode::General;
    QString m_lastErrorDetails;
    qint64 m_requests = 0;
};

}  // namespace zentra
