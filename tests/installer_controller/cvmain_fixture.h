#pragma once
// The fixture of the tests that install a product with cvmain: the product,
// two files bound for a scratch directory; after each test its registry
// keys are removed and so is any replacement it left waiting for the
// restart, which a later restart in the same Wine session would carry out.

#include <gtest/gtest.h>

#include <string>

#include "tests/installer_controller/cvmain_run.h"
#include "tests/installer_ops/pending_renames.h"

namespace pellam::installer {

class CvmainProductTest : public testing::Test {
protected:
    explicit CvmainProductTest(const std::string& productName)
        : product{productName, scratch.file("Pellam"),
                  {{"README.TXT", "Pellam, the IDE\r\n"}, {"PELLAM.JAR", std::string(30000, 'j')}}} {}

    void TearDown() override {
        pellam::installer::test::ForgetPendingRenames(scratch.path());
        Cleanup(product);
    }

    ScratchDirectory scratch;
    Product product;
};

}  // namespace pellam::installer
