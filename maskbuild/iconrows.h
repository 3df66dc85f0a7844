// SPDX-License-Identifier: MIT
#pragma once
// An icon's entries made while the picture's rows arrive: each row keyed
// as it comes into the picture the panels stand for (the key where
// transparent), and each side reduced on a thread of its own as far as
// the rows go. The entries are those MakeIconRasters makes of the keyed
// rasters of the whole picture.

#include "maskbuild/keyclasses.h"
#include "maskbuild/keyedrasters.h"
#include "maskbuild/keyrule.h"
#include "toolkit/picture.h"
#include "toolkit/saveicon.h"

#include <QImage>

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace ModBitmap {

class IconRows {
public:
    // `rule` keys each pixel by its colour alone: its reach is Everywhere.
    IconRows(const KeyRule& rule, std::vector<int> sides);
    // Stops the reductions and waits for them.
    ~IconRows();
    IconRows(const IconRows&) = delete;
    IconRows& operator=(const IconRows&) = delete;

    // The picture's sides, before its first row. Raises std::bad_alloc.
    void Sides(int w, int h);
    // Row `y` of the picture, `w` opaque RGB32 pixels, rows in order.
    void Row(int y, const std::uint32_t* row, int w);

    // Whether every row came, in order, as the sides announced.
    bool Whole() const;
    // Once every row came: the entries, one per side in the order given.
    // Raises std::bad_alloc.
    std::vector<tk::IconRasters> Finish();
    // The counts of the rule over the picture.
    ClassCounts Counts() const;

private:
    void Reduce(std::size_t i);
    void WaitForRows(int rows);
    void Tell(int rows);
    void Stop();

    KeyRule rule_;
    std::vector<int> sides_;
    QImage picture_;
    std::uint32_t* bits_ = nullptr;
    std::size_t stride_ = 0;
    int rowsSeen_ = 0;
    bool astray_ = false;
    KeyTally tally_;

    std::mutex m_;
    std::condition_variable more_;
    int rowsDone_ = 0;
    bool stop_ = false;
    std::vector<tk::StdPicture> reduced_;
    std::vector<std::exception_ptr> failed_;
    std::vector<char> started_;
    std::vector<std::thread> threads_;
};

} // namespace ModBitmap
