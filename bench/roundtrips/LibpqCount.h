#pragma once
// Round trips of this process's libpq sessions, counted where libpq is called: the program defines
// libpq's request functions itself (exported, so the product's libraries reach them first) and
// passes each on to libpq. A round trip is every blocking request (PQexec, PQexecParams,
// PQexecPrepared, PQprepare, PQdescribePrepared), every send outside a pipeline (PQsendQuery…), and
// every pipeline sync (PQpipelineSync). A call libpq makes to itself is not counted again.
#include <cstdint>

namespace rt {

std::int64_t RoundTrips();
// The statements sent (in a pipeline or not), to tell a round trip from the work it carries.
std::int64_t Statements();

}  // namespace rt
