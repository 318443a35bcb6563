// The run's handles keep their labels: a close that fails is reported once,
// naming the handle and the place, and a handle is never closed twice.

#include "tests/wedge/captured_stream.h"
#include "wedge/common/reported_handle.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace pellam::wedge {
namespace {

using test::CapturedStream;

// A handle value that names nothing: closing it fails.
HANDLE Stale() {
    HANDLE h = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    CloseHandle(h);
    return h;
}

TEST(ReportedHandle, AFailedCloseNamesTheHandleAndThePlaceOnce) {
    CapturedStream stream;
    ReportedHandle handle("target process handle");
    handle.reset(Stale());
    handle.close(2);
    EXPECT_FALSE(handle.isOpen());
    handle.close(3);
    std::string text = stream.taken();
    EXPECT_EQ(text.rfind("\n ----Pellam wedge2 warning: could not close target process handle (2).\n ----   error no 6 ", 0),
              0u)
        << text;
    size_t first = text.find("could not close");
    EXPECT_EQ(text.find("could not close", first + 1), std::string::npos) << "closed twice:\n" << text;
}

TEST(ReportedHandle, ClosesWhatItHoldsAndReleasesOnRequest) {
    CapturedStream stream;
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE kept = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    {
        ReportedHandle owner("parent handle");
        owner.reset(event);
        ReportedHandle other("input pipe write handle");
        other.reset(kept);
        EXPECT_EQ(other.release(), kept);
    }
    DWORD flags = 0;
    EXPECT_FALSE(GetHandleInformation(event, &flags)) << "the owned handle was left open";
    EXPECT_TRUE(GetHandleInformation(kept, &flags)) << "a released handle was closed";
    CloseHandle(kept);
    EXPECT_EQ(stream.taken(), "");
}

}  // namespace
}  // namespace pellam::wedge
