// The product's variables: exactly these names, in this order, each with
// storage of its own, found only by its exact name and only in its own space.

#include <cstring>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "core/installer/variables/script_variables.h"

namespace pellam::installer {
namespace {

// Pins the variable table of ProductVariables against two lists that hold the expected names in
// index order. The tests walk each list, compare it with StringName and IntName, look each name
// up, and require the pointer found by name to equal the one found by index. Each name is also
// looked up in the other space, where it must be missing. The last two tests probe near-miss names
// and fill one buffer to its limit. Every test builds its own object, so values written by one are
// not seen by another.
const char* const kStrings[] = {
    "w", "y", "t", "vantor_home", "i", "group", "g", "vantor_ext", "ext", "java_val",
    "jav_val", "m_val", "c_val", "h_val", "cpp_val", "hpp_val", "cc_val", "ada_val", "adb_val",
    "vhdl_val", "vhd_val", "gpj_val", "progdir", "desktopdir", "value", "comProgdir",
    "comDesktopdir", "path", "admindir", "old_admindir",
};

const char* const kInts[] = {
    "lic_disagree", "minspace", "vantor_home_exist", "group_exist", "vantor_ext_exist",
    "java_exist", "java_not_pellam", "jav_exist", "jav_not_pellam", "associatejava", "m_exist",
    "m_not_pellam", "associateobjc", "c_exist", "c_not_pellam", "h_exist", "h_not_pellam",
    "cpp_exist", "cpp_not_pellam", "hpp_exist", "hpp_not_pellam", "cc_exist", "cc_not_pellam",
    "associatec", "ada_exist", "ada_not_pellam", "adb_exist", "adb_not_pellam", "associatea",
    "vhdl_exist", "vhdl_not_pellam", "vhd_exist", "vhd_not_pellam", "associatev", "gpj_exist",
    "gpj_not_pellam", "associategpj", "keyExist", "comProgdirExists", "comDesktopdirExists",
    "asAdmin", "found", "admin", "have_old_admindir",
};

TEST(ProductVariables, EveryStringNameFindsItsOwnEmptyBuffer) {
    // Asserted before the loop because i indexes kStrings without a bound of its own: a count
    // above 30 would read past the last literal.
    ASSERT_EQ(ProductVariables::kStringCount, 30);
    ProductVariables v;
    std::set<char*> seen;
    for (int i = 0; i < ProductVariables::kStringCount; ++i) {
        SCOPED_TRACE(kStrings[i]);
        EXPECT_STREQ(ProductVariables::StringName(i), kStrings[i]);
        char* storage = v.findStringVariable(kStrings[i]);
        ASSERT_NE(storage, nullptr);
        EXPECT_EQ(storage, v.stringAt(i));
        EXPECT_STREQ(storage, "");
        // insert answers false for a pointer already in the set, so two names mapped to one buffer
        // fail at the second name.
        EXPECT_TRUE(seen.insert(storage).second);
        EXPECT_EQ(v.findIntVariable(kStrings[i]), nullptr);
    }
    // Index 30 is one past the last name and must answer null.
    EXPECT_EQ(ProductVariables::StringName(30), nullptr);
}

TEST(ProductVariables, EveryIntegerNameFindsItsOwnZero) {
    ASSERT_EQ(ProductVariables::kIntCount, 44);
    ProductVariables v;
    std::set<std::int32_t*> seen;
    for (int i = 0; i < ProductVariables::kIntCount; ++i) {
        SCOPED_TRACE(kInts[i]);
        EXPECT_STREQ(ProductVariables::IntName(i), kInts[i]);
        std::int32_t* storage = v.findIntVariable(kInts[i]);
        ASSERT_NE(storage, nullptr);
        EXPECT_EQ(storage, &v.intAt(i));
        EXPECT_EQ(*storage, 0);
        EXPECT_TRUE(seen.insert(storage).second);
        EXPECT_EQ(v.findStringVariable(kInts[i]), nullptr);
    }
}

TEST(ProductVariables, NamesAreCaseSensitiveAndExact) {
    ProductVariables v;
    // Each name misses a real one by case, by a space or by a letter: "is" extends "i", and
    // "admin_" extends "admin".
    for (const char* name : {"I", "W", "Path", "FOUND", "Admin", "i ", " i", "", "is", "admin_"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(v.findStringVariable(name), nullptr);
        EXPECT_EQ(v.findIntVariable(name), nullptr);
    }
    EXPECT_EQ(v.findStringVariable(nullptr), nullptr);
    EXPECT_EQ(v.findIntVariable(nullptr), nullptr);
}

TEST(ProductVariables, AFullStringStaysInsideItsBuffer) {
    ProductVariables v;
    // One character less than the buffer leaves room for the NUL, so the copy below fills the
    // buffer to its last byte.
    const std::string full(kStringVariableSize - 1, 'x');
    std::memcpy(v.findStringVariable("vantor_home"), full.c_str(), kStringVariableSize);
    *v.findIntVariable("found") = 7;
    EXPECT_EQ(std::string(v.findStringVariable("vantor_home")), full);
    // In name order "t" and "i" stand on either side of vantor_home, at indexes 2 and 4 around 3.
    EXPECT_STREQ(v.findStringVariable("t"), "");
    EXPECT_STREQ(v.findStringVariable("i"), "");
    EXPECT_EQ(*v.findIntVariable("found"), 7);
    EXPECT_EQ(*v.findIntVariable("admin"), 0);
}

}  // namespace
}  // namespace pellam::installer
