/*
 * Stands in front of libpq's request functions: each wrapper looks up the real function once,
 * counts the call, may trace it, and forwards the arguments and result unchanged. Counting happens
 * before forwarding, so a request that fails is counted too. The two totals are shared by all
 * threads and sessions of the process, while the nesting depth belongs to each thread.
 */
#include "LibpqCount.h"
#include <dlfcn.h>
#include <libpq-fe.h>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

namespace rt {
namespace {

// Nothing here resets the totals; a caller measures a piece of work by subtracting a reading taken
// before it from one taken after.
std::atomic<std::int64_t> gRoundTrips{0};
std::atomic<std::int64_t> gStatements{0};
// How many wrappers are active on this thread; per thread, so a request on one does not hide a
// simultaneous one on another.
thread_local int tDepth = 0;

// RTLD_NEXT searches the libraries after this object, so it finds libpq's function and not the
// wrapper of the same name, which would call itself forever. F must match the function's true
// signature, as the cast checks nothing.
template <typename F>
F Real(const char* name)
{
    void* f = dlsym(RTLD_NEXT, name);
    if (!f) {
        std::fprintf(stderr, "bench_roundtrips: libpq has no %s\n", name);
        // Without the real function there is nothing to forward to, so the process stops here
        // rather than calling a null pointer.
        std::abort();
    }
    return reinterpret_cast<F>(f);
}

// Counts the outermost call only: a request libpq makes to itself is part of the same trip.
struct Call {
    // If PQexec, at depth 0, led back into the PQsendQuery wrapper, the first would count and
    // raise the depth to 1, and the second would find 1 and add nothing.
    Call(bool roundTrip, bool statement)
    {
        if (tDepth++ == 0) {
            if (roundTrip) ++gRoundTrips;
            if (statement) ++gStatements;
        }
    }
    ~Call() { --tDepth; }
};

// An aborted pipeline still counts as a pipeline, because the test is for PQ_PIPELINE_OFF alone.
bool Outside(const PGconn* conn) { return PQpipelineStatus(conn) == PQ_PIPELINE_OFF; }

// ZENTRA_RT_TRACE=1: every request on stderr, to see what a round trip carries.
bool Tracing()
{
    // Read once, at the first request. Being set is what matters, so even a value of 0 turns
    // tracing on.
    static const bool on = std::getenv("ZENTRA_RT_TRACE") != nullptr;
    return on;
}
std::mutex gNamesMutex;
std::map<std::string, std::string> gNames;
void Trace(const char* kind, const char* text)
{
    // Runs after the wrapper's Call has raised the depth, so 1 is the outermost request and
    // anything higher is nested.
    if (!Tracing() || tDepth > 1) return;
    std::string t = text ? text : "";
    for (char& ch : t)
        if (ch == '\n' || ch == '\r') ch = ' ';
    // Line breaks are already spaces and the text is cut at 150 bytes, so each request stays on
    // one short line.
    std::fprintf(stderr, "rt %-8s %.150s\n", kind, t.c_str());
}
// Remembers a prepared statement's text so that later executions, which carry just the name, can
// be traced as SQL. The key is the name without the session: the same name prepared again replaces
// the text.
void Name(const char* name, const char* query)
{
    if (!Tracing() || !name) return;
    std::lock_guard<std::mutex> lock(gNamesMutex);
    gNames[name] = query ? query : "";
}
const char* Named(const char* name)
{
    if (!Tracing() || !name) return "";
    std::lock_guard<std::mutex> lock(gNamesMutex);
    const auto it = gNames.find(name);
    // A name not recorded here is shown as it is.
    return it == gNames.end() ? name : it->second.c_str();
}

}  // namespace

std::int64_t RoundTrips() { return gRoundTrips.load(); }
std::int64_t Statements() { return gStatements.load(); }

}  // namespace rt

using rt::Call;
using rt::Named;
using rt::Real;
using rt::Trace;

extern "C" {

PGresult* PQexec(PGconn* conn, const char* query)
{
    static const auto real = Real<PGresult* (*)(PGconn*, const char*)>("PQexec");
    // One call counts as one statement, even if the query string holds several separated by
    // semicolons.
    Call c(true, true);
    Trace("exec", query);
    return real(conn, query);
}

PGresult* PQexecParams(PGconn* conn, const char* command, int nParams, const Oid* paramTypes,
                       const char* const* paramValues, const int* paramLengths, const int* paramFormats,
                       int resultFormat)
{
    static const auto real = Real<PGresult* (*)(PGconn*, const char*, int, const Oid*, const char* const*, const int*,
                                                const int*, int)>("PQexecParams");
    Call c(true, true);
    Trace("exec", command);
    return real(conn, command, nParams, paramTypes, paramValues, paramLengths, paramFormats, resultFormat);
}

PGresult* PQexecPrepared(PGconn* conn, const char* stmtName, int nParams, const char* const* paramValues,
                         const int* paramLengths, const int* paramFormats, int resultFormat)
{
    static const auto real =
        Real<PGresult* (*)(PGconn*, const char*, int, const char* const*, const int*, const int*, int)>(
            "PQexecPrepared");
    Call c(true, true);
    Trace("exec", Named(stmtName));
    return real(conn, stmtName, nParams, paramValues, paramLengths, paramFormats, resultFormat);
}

PGresult* PQprepare(PGconn* conn, const char* stmtName, const char* query, int nParams, const Oid* paramTypes)
{
    static const auto real = Real<PGresult* (*)(PGconn*, const char*, const char*, int, const Oid*)>("PQprepare");
    // A blocking trip that runs no statement; the later execution is what counts as one.
    Call c(true, false);
    rt::Name(stmtName, query); Trace("prepare", query);
    return real(conn, stmtName, query, nParams, paramTypes);
}

PGresult* PQdescribePrepared(PGconn* conn, const char* stmt)
{
    static const auto real = Real<PGresult* (*)(PGconn*, const char*)>("PQdescribePrepared");
    Call c(true, false);
    Trace("describe", Named(stmt));
    return real(conn, stmt);
}

int PQsendQuery(PGconn* conn, const char* query)
{
    static const auto real = Real<int (*)(PGconn*, const char*)>("PQsendQuery");
    // Outside a pipeline each send is a trip of its own. Inside, it adds a statement but no trip:
    // three sends and one PQpipelineSync give 3 statements and 1 round trip.
    Call c(rt::Outside(conn), true);
    Trace(rt::Outside(conn) ? "send" : "pipe", query);
    return real(conn, query);
}

int PQsendQueryParams(PGconn* conn, const char* command, int nParams, const Oid* paramTypes,
                      const char* const* paramValues, const int* paramLengths, const int* paramFormats,
                      int resultFormat)
{
    static const auto real =
        Real<int (*)(PGconn*, const char*, int, const Oid*, const char* const*, const int*, const int*, int)>(
            "PQsendQueryParams");
    Call c(rt::Outside(conn), true);
    Trace(rt::Outside(conn) ? "send" : "pipe", command);
    return real(conn, command, nParams, paramTypes, paramValues, paramLengths, paramFormats, resultFormat);
}

int PQsendQueryPrepared(PGconn* conn, const char* stmtName, int nParams, const char* const* paramValues,
                        const int* paramLengths, const int* paramFormats, int resultFormat)
{
    static const auto real = Real<int (*)(PGconn*, const char*, int, const char* const*, const int*, const int*, int)>(
        "PQsendQueryPrepared");
    Call c(rt::Outside(conn), true);
    // Shows the recorded SQL in place of the statement name.
    Trace(rt::Outside(conn) ? "send" : "pipe", Named(stmtName));
    return real(conn, stmtName, nParams, paramValues, paramLengths, paramFormats, resultFormat);
}

int PQsendPrepare(PGconn* conn, const char* stmtName, const char* query, int nParams, const Oid* paramTypes)
{
    static const auto real = Real<int (*)(PGconn*, const char*, const char*, int, const Oid*)>("PQsendPrepare");
    Call c(rt::Outside(conn), false);
    // Recorded for the trace lines of later executions by this name.
    rt::Name(stmtName, query);
    return real(conn, stmtName, query, nParams, paramTypes);
}

int PQpipelineSync(PGconn* conn)
{
    static const auto real = Real<int (*)(PGconn*)>("PQpipelineSync");
    // Counts the single trip for everything queued since the last sync; those sends have already
    // been added as statements.
    Call c(true, false);
    Trace("SYNC", "");
    return real(conn);
}

}  // extern "C"
