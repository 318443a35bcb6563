#pragma once
// winbridge.dll loaded as a JVM loads it: by LoadLibrary, its methods found by
// their decorated standard-call names.

#include <jni.h>
#include <windows.h>

#include <string>
#include <vector>

namespace pellam::test {

using GetEnvFunction = jstring(JNICALL*)(JNIEnv*, jclass, jstring);
using GetRegStringValueFunction = jstring(JNICALL*)(JNIEnv*, jclass, jint, jstring, jstring);

struct WinbridgeModule {
    HMODULE module = nullptr;
    GetEnvFunction getEnv = nullptr;
    GetRegStringValueFunction getRegStringValue = nullptr;
    std::string error;  // why loading failed

    explicit WinbridgeModule(const std::string& path);
    ~WinbridgeModule();
    WinbridgeModule(const WinbridgeModule&) = delete;
    WinbridgeModule& operator=(const WinbridgeModule&) = delete;
};

// The names in a loaded module's export table.
std::vector<std::string> ExportedNames(HMODULE module);

// The DLLs a loaded module imports from, as its import table names them.
std::vector<std::string> ImportedDlls(HMODULE module);

// Points the module's import of dll!function at `replacement` until the
// object goes away; original() is what it pointed at before.
class ImportPatch {
public:
    ImportPatch(HMODULE module, const char* dll, const char* function, void* replacement);
    ~ImportPatch();
    ImportPatch(const ImportPatch&) = delete;
    ImportPatch& operator=(const ImportPatch&) = delete;

    bool applied() const { return slot_ != nullptr; }
    void* original() const { return original_; }

private:
    void** slot_ = nullptr;
    void* original_ = nullptr;
};

}  // namespace pellam::test
