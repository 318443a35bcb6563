// The entry point of the Windows test programs (natively, GoogleTest's own).
#include <gtest/gtest.h>

#include "test_exit.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    pellam::test::EndTestProgram(RUN_ALL_TESTS());
}
