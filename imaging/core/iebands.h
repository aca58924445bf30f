// Row bands on the library's shared workers.
//
// A banded routine cuts the rows it writes into bands, hands the bands to
// IERunBands and gets control back when every band is done. Each band writes
// only its own rows, so the result is the same for any number of bands: the
// band count decides how many cores work, never what they compute.
//
// The workers are made on the first banded call, one fewer than the band
// count (the calling thread takes a band too), and live until library
// shut-down. Only one banded call uses them at a time; a second caller, or a
// band that itself calls IERunBands, runs its bands on its own thread.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

// A band: rows FirstRow .. FirstRow + RowCount - 1.
struct TIEBand {
  int32_t FirstRow;
  int32_t RowCount;
};

// How many bands the banded routines use: the count set by
// IESetRowBandCount, else the number of processor cores the process may run
// on (at most IEGetProcessorCoreCount); at least 1.
int32_t IERowBandCount();
// 0 returns to the default; a count set here is used as is, also for small
// pictures that the default would leave in one band.
void IESetRowBandCount(int32_t count);
// Whether IESetRowBandCount holds a count.
bool IERowBandCountSet();

// rows cut into at most `bands` bands of nearly equal size, at least
// minRows rows each (the last band may be smaller when rows is); none when
// rows is below 1.
std::vector<TIEBand> IESplitRows(int32_t first, int32_t rows, int32_t bands, int32_t minRows = 1);
// The least rows a band of a routine writing `columns` pixels per row gets:
// under the default band count, enough rows that a band's hand-over costs
// less than it saves; with a count set, 1.
int32_t IEMinBandRows(int64_t columns, int32_t rows);

// Runs job once per band, concurrently, and returns when all have returned.
// The first exception a band raised is raised here once every band ended.
// With `threads` above 0, at most that many threads (the caller's included)
// run the bands, each taking the next band when done with one.
void IERunBands(const std::vector<TIEBand>& bands, const std::function<void(const TIEBand&)>& job,
                int32_t threads = 0);

// Stops and frees the workers (library shut-down); the next banded call
// makes them again.
void IEStopBandWorkers();
// Makes the workers the default band count uses, when they are not there: a
// caller waiting for something else spares the next banded call their start.
void IEStartBandWorkers();
