#pragma once
// Splitting a long loop over a few threads, for work that is independent per index.

#include <QtGlobal>
#include <functional>

// Calls work(begin, end) for consecutive blocks of at most blockSize indices covering
// [0, n), on the calling thread and up to three more, and returns when every block is
// done. Blocks are taken in order as threads become free, so a slow block does not hold
// up the rest; which thread runs a block is left to chance, so work must write only to
// what belongs to its own indices.
void forBlocks(qsizetype n, qsizetype blockSize, const std::function<void(qsizetype, qsizetype)>& work);
