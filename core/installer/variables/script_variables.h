#pragma once
// Script variables. The script has no symbol table: the variables are fixed
// members of the product's installer, found by exact (case-sensitive) name.

#include <cstddef>
#include <cstdint>

namespace pellam::installer {

// A string variable is a 256-byte buffer: at most 255 characters and a NUL.
constexpr std::size_t kStringVariableSize = 256;

// How the interpreter reaches the product's variables. The two name spaces
// are separate; each look-up answers the variable's storage or nullptr.
class VariableStore {
public:
    virtual ~VariableStore() = default;
    virtual std::int32_t* findIntVariable(const char* name) = 0;
    virtual char* findStringVariable(const char* name) = 0;
};

// The product's own variables: 30 strings and 44 integers, in the order that
// is also the look-up order. All empty (or 0) at start.
class ProductVariables : public VariableStore {
public:
    static constexpr int kStringCount = 30;
    static constexpr int kIntCount = 44;

    ProductVariables();

    std::int32_t* findIntVariable(const char* name) override;
    char* findStringVariable(const char* name) override;

    // The names in their order (tests and diagnostics list them).
    static const char* StringName(int index);
    static const char* IntName(int index);

    // The storage by position, for the product code that reads "i" and
    // "admindir" itself.
    char* stringAt(int index) { return strings_[index]; }
    std::int32_t& intAt(int index) { return ints_[index]; }

private:
    char strings_[kStringCount][kStringVariableSize];
    std::int32_t ints_[kIntCount];
};

}  // namespace pellam::installer
