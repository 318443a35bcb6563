#pragma once
// The order cvmove.exe carries out, as read from "cvmove.ini", and the
// checks that come before anything is touched.

#include <optional>
#include <string>

namespace pellam::cvmove {

struct MoveOrder {
    std::string from;  // the one file to act on
    std::string to;    // the directory to move it into; empty: not moved
    bool start = false;
};

// Reads section "x" of the order file. Nothing (and the reason in `problem`)
// when there is no order or its entries are unfit: "f" must be a full path
// without wildcards, "t" empty or a full path, "x" "0" or "1".
std::optional<MoveOrder> ReadMoveOrder(const std::string& orderFile, std::string& problem);

// Drops section "x", so that the order is not carried out twice, and the
// file with it when nothing else is in it.
void RemoveMoveOrder(const std::string& orderFile);

}  // namespace pellam::cvmove
