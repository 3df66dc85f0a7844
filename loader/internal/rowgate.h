// SPDX-License-Identifier: MIT
#pragma once
// Rows made on one thread and taken on another, in order, through a ring:
// the maker waits for room, the taker for rows, each telling the other
// about a batch of rows at a time. The maker's failure reaches the taker
// once it has taken every row made before it.

#include "loader/internal/private.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <stdexcept>

namespace tk::load {

class RowGate {
public:
    // Rows are told `batch` at a time; at most `ring` rows (at least two
    // batches) are made and not yet taken.
    RowGate(int batch, int ring) : batch_(batch), ring_(ring) {}

    // The maker: true once row k may be made (the row `ring` before it is
    // taken), false when the taker has stopped.
    bool Room(int k);
    // Rows 0 .. k have been made.
    void Made(int k);
    // The maker is done, with the error that ended it or none.
    void End(std::exception_ptr error);

    // The taker: once row k is made; throws the maker's error when it ended
    // before making row k.
    void Await(int k);
    // Rows 0 .. k have been taken.
    void Taken(int k);
    // Once the maker is done; throws its error.
    void AwaitEnd();
    // The taker takes no more: the maker's next Room says false.
    void Stop();

private:
    const int batch_, ring_;
    std::mutex m_;
    std::condition_variable changed_;
    int made_ = 0;  // rows 0 .. made_ - 1 are made (as told)
    int taken_ = 0; // rows 0 .. taken_ - 1 are taken (as told)
    int madeLocal_ = 0, takenLocal_ = 0;
    int takenSeen_ = 0, madeSeen_ = 0;
    bool ended_ = false, stopped_ = false;
    std::exception_ptr error_;
};

} // namespace tk::load
