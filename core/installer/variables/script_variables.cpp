/*
 * Holds the script's string and integer variables in fixed arrays and finds them by name. A name's
 * position in its table is also the index of its value, which ties the tables to the storage.
 * Lookups hand out pointers into the object itself, so these are valid only as long as it lives.
 */
#include "core/installer/variables/script_variables.h"

#include <cstring>

namespace pellam::installer {

namespace {

// Too many names fail to compile, but too few leave null entries at the end, which
// findStringVariable would pass to strcmp. Change the count together with the list.
const char* const kStringNames[ProductVariables::kStringCount] = {
    "w",        "y",        "t",        "vantor_home", "i",          "group",
    "g",        "vantor_ext", "ext",    "java_val",    "jav_val",    "m_val",
    "c_val",    "h_val",    "cpp_val",  "hpp_val",     "cc_val",     "ada_val",
    "adb_val",  "vhdl_val", "vhd_val",  "gpj_val",     "progdir",    "desktopdir",
    "value",    "comProgdir", "comDesktopdir", "path", "admindir",   "old_admindir",
};

// The same holds here: inserting a name shifts the index of those after it, as seen through
// IntName.
const char* const kIntNames[ProductVariables::kIntCount] = {
    "lic_disagree",      "minspace",          "vantor_home_exist", "group_exist",
    "vantor_ext_exist",  "java_exist",        "java_not_pellam",   "jav_exist",
    "jav_not_pellam",    "associatejava",     "m_exist",           "m_not_pellam",
    "associateobjc",     "c_exist",           "c_not_pellam",      "h_exist",
    "h_not_pellam",      "cpp_exist",         "cpp_not_pellam",    "hpp_exist",
    "hpp_not_pellam",    "cc_exist",          "cc_not_pellam",     "associatec",
    "ada_exist",         "ada_not_pellam",    "adb_exist",         "adb_not_pellam",
    "associatea",        "vhdl_exist",        "vhdl_not_pellam",   "vhd_exist",
    "vhd_not_pellam",    "associatev",        "gpj_exist",         "gpj_not_pellam",
    "associategpj",      "keyExist",          "comProgdirExists",  "comDesktopdirExists",
    "asAdmin",           "found",             "admin",             "have_old_admindir",
};

}  // namespace

ProductVariables::ProductVariables() {
    // Zero bytes make each string empty and terminated from the start.
    std::memset(strings_, 0, sizeof strings_);
    std::memset(ints_, 0, sizeof ints_);
}

std::int32_t* ProductVariables::findIntVariable(const char* name) {
    if (name == nullptr) {
        return nullptr;
    }
    for (int i = 0; i < kIntCount; ++i) {
        // The comparison is exact, so case matters here, unlike in the names of user dialogs.
        if (std::strcmp(kIntNames[i], name) == 0) {
            return &ints_[i];
        }
    }
    return nullptr;
}

char* ProductVariables::findStringVariable(const char* name) {
    if (name == nullptr) {
        return nullptr;
    }
    for (int i = 0; i < kStringCount; ++i) {
        if (std::strcmp(kStringNames[i], name) == 0) {
            // The caller gets the storage, not a copy: what it writes there is the variable's new
            // value.
            return strings_[i];
        }
    }
    return nullptr;
}

const char* ProductVariables::StringName(int index) {
    // An index outside the table gives nullptr, so a caller can count up from 0 until that comes
    // back.
    return index >= 0 && index < kStringCount ? kStringNames[index] : nullptr;
}

const char* ProductVariables::IntName(int index) {
    return index >= 0 && index < kIntCount ? kIntNames[index] : nullptr;
}

}  // namespace pellam::installer
