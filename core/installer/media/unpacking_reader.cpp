/*
 * Runs a compressed stream through the library's entries and checks the unpacked length on the
 * way. open() puts the inner source where the callback finds it, and close() empties that slot for
 * the next reader.
 */
#include "core/installer/media/unpacking_reader.h"

namespace pellam::installer {

namespace {

ByteSource* g_input = nullptr;

int ReadInput(unsigned char* buffer, int size) { return g_input != nullptr ? g_input->read(buffer, size) : -1; }

}  // namespace

bool UnpackingReader::open() {
    if (open_) return true;
    if (g_input != nullptr) return false;
    // Set before the library's open, which may already ask for input.
    g_input = &input_;
    int result = -1;
    if (!entries_.open(&ReadInput, kUnpackMode, result) || result != 0) {
        g_input = nullptr;
        return false;
    }
    open_ = true;
    delivered_ = 0;
    mismatch_ = false;
    return true;
}

int UnpackingReader::read(unsigned char* buffer, int size) {
    if (!open_) return -1;
    int result = -1;
    if (!entries_.read(buffer, size, result) || result < 0) return -1;
    if (expected_ != kAnySize) {
        const bool shorter = result == 0 && delivered_ < expected_;
        // With 100 expected and 90 delivered, a result of 0 is too short, 20 is too long and 10
        // fits.
        const bool longer = delivered_ + result > expected_;
        if (shorter || longer) {
            mismatch_ = true;
            return -1;
        }
    }
    delivered_ += result;
    return result;
}

bool UnpackingReader::close() {
    if (!open_) return true;
    // Cleared first, so the destructor's call after an explicit close does nothing.
    open_ = false;
    int result = -1;
    const bool found = entries_.close(result);
    g_input = nullptr;
    return found && result == 0;
}

int UnpackingReader::libraryError() {
    int code = -1;
    return entries_.lastError(code) ? code : -1;
}

}  // namespace pellam::installer
