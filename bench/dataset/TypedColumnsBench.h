#pragma once
// The dataset's rows held by column and type, against what a program would write over the same
// driver API, at 100,000 and 1,000,000 advances on SQLite and on PostgreSQL:
//   - the open time of the advances' list (21 columns, through SClientDataSet and the application
//     server, as the window opens it) against a plain typed-column loop (ints, doubles, dates as
//     milliseconds, the texts of a column in one buffer; on PostgreSQL rows read as they arrive,
//     libpq's single-row mode), goal <= 1.2x, and against the engine's floor (step and read each
//     column, keep nothing), goal <= 1.5x;
//   - the peak memory of that opening against the typed-column loop, each in a fresh process of
//     its own, goal <= 1.5x.
// Min, median and max of interleaved runs; the tables show the medians.
namespace zentra {
class SClientDataSet;
}

// The advances' 21 fields as the list's dataset declares them (DataSetBench.cpp).
void AddAdvanceFields(zentra::SClientDataSet* ds);

namespace typedcolumns {

struct Options {
    bool sqlite = true;
    bool postgres = false;  // the ZENTRA_TEST_PG* cluster
    int rounds = 5;
};

// Prints both figures' tables for each engine asked. False when an engine asked is not available.
bool Run(const Options& options);

// The child of a memory figure (bench_dataset --peak-columns ENGINE SIDE ROWS), connected with
// what the parent put in its environment: prints the peak resident memory one load added, in KiB.
int PeakChild(const char* engine, const char* side, const char* rows);

}  // namespace typedcolumns
