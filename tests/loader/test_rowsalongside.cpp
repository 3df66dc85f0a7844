// SPDX-License-Identifier: MIT
// Decoding on one thread while the rows are handed on from another: every
// row once, in order, never overwritten in the ring before it is handed
// on, and an exception from either side out of the call with the other
// side stopped.
#include "loader/internal/rowsalongside.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using tk::load::RowsAlongside;
using tk::load::RowsPlan;

namespace {

// A plan whose maker writes row k into slot k % ahead of a ring, and whose
// handing side records what it finds there.
struct Ring {
    std::vector<int> slots;
    std::vector<int> handed;
    std::atomic<int> made{0};
    bool finished = false;

    RowsPlan Plan(int rows, int batch, int ahead)
    {
        slots.assign(std::size_t(ahead), -1);
        RowsPlan p;
        p.rows = rows;
        p.batch = batch;
        p.ahead = ahead;
        p.make = [this, ahead](int k) {
            slots[std::size_t(k % ahead)] = k;
            made.fetch_add(1);
        };
        p.finish = [this] { finished = true; };
        p.handOn = [this, ahead](int k) { handed.push_back(slots[std::size_t(k % ahead)]); };
        return p;
    }
};

std::vector<int> UpTo(int n)
{
    std::vector<int> v;
    for (int k = 0; k < n; ++k)
        v.push_back(k);
    return v;
}

struct Shape {
    const char* name; // names the test case: the same in every build
    int rows, batch, ahead;
    bool slowHandOn; // makes the maker wait for the ring to have room
};

// The value shown beside the case's name (and in ctest's name for it).
void PrintTo(const Shape& s, std::ostream* os)
{
    *os << s.name;
}

class RowsAlongsideShapes : public testing::TestWithParam<Shape> {};

TEST_P(RowsAlongsideShapes, EveryRowOnceInOrderAndNeverOverwrittenFirst)
{
    const Shape s = GetParam();
    Ring ring;
    RowsPlan plan = ring.Plan(s.rows, s.batch, s.ahead);
    if (s.slowHandOn) {
        auto handOn = plan.handOn;
        plan.handOn = [handOn](int k) {
            if (k % 16 == 0)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            handOn(k);
        };
    }
    RowsAlongside(plan);
    EXPECT_EQ(ring.handed, UpTo(s.rows));
    EXPECT_TRUE(ring.finished);
}

INSTANTIATE_TEST_SUITE_P(Shapes, RowsAlongsideShapes,
                         testing::Values(Shape{"NoRows", 0, 1, 2, false}, Shape{"OneRow", 1, 1, 2, false},
                                         Shape{"FewerRowsThanABatch", 5, 64, 128, false},
                                         Shape{"OneRowABatch", 1000, 1, 2, false},
                                         Shape{"OddBatchSlowHandOn", 1000, 7, 14, true},
                                         Shape{"WholeBatchesSlowHandOn", 4096, 64, 128, true},
                                         Shape{"OneRowPastWholeBatches", 4097, 64, 130, false}),
                         [](const testing::TestParamInfo<Shape>& i) { return std::string(i.param.name); });

TEST(RowsAlongside, ErrorWhileMakingComesOutAfterTheRowsBeforeIt)
{
    Ring ring;
    RowsPlan plan = ring.Plan(10000, 8, 16);
    auto make = plan.make;
    plan.make = [make](int k) {
        if (k == 500)
            throw std::runtime_error("damaged at row 500");
        make(k);
    };
    EXPECT_THROW(RowsAlongside(plan), std::runtime_error);
    EXPECT_FALSE(ring.finished);
    // What was handed on is a start of the rows, each the row it claims.
    ASSERT_LE(ring.handed.size(), 500u);
    EXPECT_EQ(ring.handed, UpTo(int(ring.handed.size())));
}

TEST(RowsAlongside, ErrorWhileHandingOnStopsTheMaker)
{
    Ring ring;
    constexpr int kRows = 1000000, kBatch = 8, kAhead = 16;
    RowsPlan plan = ring.Plan(kRows, kBatch, kAhead);
    auto handOn = plan.handOn;
    plan.handOn = [handOn](int k) {
        if (k == 100)
            throw std::runtime_error("cancelled");
        handOn(k);
    };
    EXPECT_THROW(RowsAlongside(plan), std::runtime_error);
    EXPECT_EQ(ring.handed, UpTo(100));
    // The maker is joined, and it went no further than the ring allows.
    EXPECT_LE(ring.made.load(), 100 + kAhead + kBatch);
    EXPECT_FALSE(ring.finished);
}

TEST(RowsAlongside, ErrorWhileFinishingComesOutAfterEveryRow)
{
    Ring ring;
    RowsPlan plan = ring.Plan(300, 8, 16);
    plan.finish = [] { throw std::runtime_error("checksum"); };
    EXPECT_THROW(RowsAlongside(plan), std::runtime_error);
    EXPECT_EQ(ring.handed, UpTo(300));
}

} // namespace
