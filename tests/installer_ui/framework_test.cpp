// The dialog framework inside one process: the owner stack and the pump's
// twenty modeless dialogs, placement on the screen and the number fields.

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <vector>

#include "installer/dialogs/dialog_base.h"
#include "installer/dialogs/field_readers.h"
#include "installer/dialogs/message_pump.h"
#include "installer/dialogs/owner_stack.h"
#include "installer/dialogs/window_placement.h"

namespace pellam::installer {
namespace {

// The handles are made-up numbers, not windows, so the test covers only the bookkeeping.
// windows[i] holds handle i + 1: windows[4] is 5 and windows[19] is 20.
TEST(OwnerStack, RefusesTheTwentyFirstAndPopsOutOfOrder) {
    OwnerStack stack;
    std::vector<HWND> windows;
    for (int i = 1; i <= 20; ++i) {
        windows.push_back(reinterpret_cast<HWND>(static_cast<INT_PTR>(i)));
        ASSERT_TRUE(stack.push(windows.back()));
    }
    // A refused push must leave the stack as it was, so the top is still the twentieth handle.
    EXPECT_FALSE(stack.push(reinterpret_cast<HWND>(99)));
    EXPECT_EQ(stack.top(), windows[19]);
    // Taking an entry from the middle closes the gap, 20 to 19, without touching the top. Only
    // removing the top itself uncovers the entry below, windows[18].
    stack.pop(windows[4]);
    EXPECT_EQ(stack.size(), 19u);
    EXPECT_EQ(stack.top(), windows[19]);
    stack.pop(windows[19]);
    EXPECT_EQ(stack.top(), windows[18]);
}

// A modeless dialog from the program's own templates.
class PlainDialog : public DialogBase {};

// The counts are absolute and belong to the pump and owner stack shared through Pump() and
// Owners(), so the test needs both empty at the start and checks that it leaves them empty.
TEST(MessagePump, TheTwentyFirstModelessDialogIsNotRegistered) {
    std::vector<std::unique_ptr<PlainDialog>> dialogs;
    for (int i = 0; i < 21; ++i) {
        dialogs.push_back(std::make_unique<PlainDialog>());
        ASSERT_TRUE(dialogs.back()->createModeless("DLGMSGBOX0", nullptr, TemplateSource::Program));
        // Creation succeeds for all 21 dialogs; only the registration of the last one, i = 20, is
        // refused.
        const bool registered = Pump().addModeless(dialogs.back()->window());
        EXPECT_EQ(registered, i < 20) << "dialog " << i + 1;
    }
    EXPECT_EQ(Pump().modelessCount(), 20u);
    // Each open dialog owns the next one; the owner stack is full after
    // twenty, so the newest one there is the twentieth.
    EXPECT_EQ(GetWindow(dialogs[1]->window(), GW_OWNER), dialogs[0]->window());
    EXPECT_EQ(GetWindow(dialogs[20]->window(), GW_OWNER), dialogs[19]->window());
    EXPECT_EQ(Owners().top(), dialogs[19]->window());

    // Closing takes a dialog out of the pump and off the owner stack.
    dialogs.pop_back();
    // The pop before this line closed the 21st dialog, which was never registered. The twentieth's
    // handle is read now because its object is gone after the next pop, which takes the count from
    // 20 to 19.
    HWND twentieth = dialogs.back()->window();
    dialogs.pop_back();
    EXPECT_FALSE(Pump().isRegistered(twentieth));
    EXPECT_EQ(Pump().modelessCount(), 19u);
    EXPECT_EQ(Owners().top(), dialogs.back()->window());
    while (!dialogs.empty()) dialogs.pop_back();
    // The loop closes the newest dialog first. Windows destroys owned windows along with their
    // owner, so closing an older one first would take the later ones with it.
    EXPECT_EQ(Pump().modelessCount(), 0u);
    EXPECT_EQ(Owners().top(), nullptr);
}

// `over` is the rectangle to centre on, and `expected` the top left corner of a window of the
// given width and height.
struct PlacementCase {
    const char* name;
    RECT over;
    int width, height;
    POINT expected;
};

void PrintTo(const PlacementCase& c, std::ostream* out) { *out << c.name; }

class CentredPositionTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(CentredPositionTest, StaysOnTheScreen) {
    const PlacementCase& c = GetParam();
    // A fixed screen keeps the expected positions independent of the display the test runs on.
    const RECT screen{0, 0, 800, 600};
    const POINT at = CentredPosition(c.over, c.width, c.height, screen);
    EXPECT_EQ(at.x, c.expected.x);
    EXPECT_EQ(at.y, c.expected.y);
}

// Centred: the middle (300, 250) less half of 200 x 100 gives (200, 200). Past the edge: (700,
// 550) less (150, 100) gives (550, 450), limited to 800 - 300 = 500 and 600 - 200 = 400. For the
// window larger than the screen that limit is itself negative, 800 - 1000 = -200, so zero must win
// over it and the top left corner stays visible.
const PlacementCase kPlacements[] = {
    {"Centred", {100, 100, 500, 400}, 200, 100, {200, 200}},
    {"PastTheRightAndBottomEdge", {600, 500, 800, 600}, 300, 200, {500, 400}},
    {"NeverNegative", {-200, -100, 0, 0}, 300, 200, {0, 0}},
    {"LargerThanTheScreen", {0, 0, 800, 600}, 1000, 700, {0, 0}},
};

INSTANTIATE_TEST_SUITE_P(Placement, CentredPositionTest, ::testing::ValuesIn(kPlacements),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FieldReaders, AcceptExactlyOneNumber) {
    long l = 0;
    int i = 0;
    unsigned u = 0;
    EXPECT_TRUE(ParseLongField("-123456", l));
    EXPECT_EQ(l, -123456);
    EXPECT_TRUE(ParseIntField(" 42 ", i));
    EXPECT_EQ(i, 42);
    // Above 2147483647, the largest signed 32-bit value, so a reader that went through int would
    // fail here.
    EXPECT_TRUE(ParseUnsignedField("4000000000", u));
    EXPECT_EQ(u, 4000000000u);
    for (const char* refused : {"", " ", "12x", "12 3", "x12", "1.5"}) {
        EXPECT_FALSE(ParseIntField(refused, i)) << '"' << refused << '"';
        EXPECT_FALSE(ParseLongField(refused, l)) << '"' << refused << '"';
        EXPECT_FALSE(ParseUnsignedField(refused, u)) << '"' << refused << '"';
    }
    // The C library's strtoul takes a minus sign and wraps the value round, so the sign has to be
    // refused separately, also when a blank stands before it.
    EXPECT_FALSE(ParseUnsignedField("-1", u)) << "a sign is no unsigned number";
    EXPECT_FALSE(ParseUnsignedField(" -1", u));
}

}  // namespace
}  // namespace pellam::installer
