#include "launcher/output_queue.h"

#include <iterator>

namespace pellam::launcher {

size_t OutputQueue::Push(int which, const char* text, size_t length) {
    win32::ScopedLock hold(lock_);
    // Taken before the addition: pushes of 5 and 3 bytes onto an empty queue return 0 and 5.
    const size_t before = bytes_;
    pieces_.push_back(Piece{which, std::string(text, length)});
    bytes_ += length;
    return before;
}

std::vector<OutputQueue::Piece> OutputQueue::TakeAll() {
    win32::ScopedLock hold(lock_);
    std::vector<Piece> taken(std::make_move_iterator(pieces_.begin()), std::make_move_iterator(pieces_.end()));
    pieces_.clear();
    bytes_ = 0;
    return taken;
}

}  // namespace pellam::launcher
