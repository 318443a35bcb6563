#include "tests/winbridge/fake_jni.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pellam::test {
namespace {

// Stands in for every JNI function the library must not call. It never
// returns, so its own signature does not matter.
void JNICALL UnexpectedJniCall() {
    std::fputs("winbridge called a JNI function other than GetStringUTFChars, ReleaseStringUTFChars and NewStringUTF\n",
               stderr);
    std::fflush(stderr);
    std::_Exit(3);
}

}  // namespace

FakeJni::FakeJni() {
    // The table is filled as a plain array of pointers, and before the three real entries are set,
    // as it would overwrite them.
    void** slots = reinterpret_cast<void**>(&table_);
    for (size_t i = 0; i < sizeof table_ / sizeof(void*); ++i) slots[i] = reinterpret_cast<void*>(&UnexpectedJniCall);
    table_.GetStringUTFChars = &FakeJni::GetStringUTFChars;
    table_.ReleaseStringUTFChars = &FakeJni::ReleaseStringUTFChars;
    table_.NewStringUTF = &FakeJni::NewStringUTF;
    holder_.env.functions = &table_;
    // Of casts the JNIEnv pointer back to a Holder, which works only while env is its first
    // member.
    holder_.self = this;
}

FakeJni::~FakeJni() {
    for (auto& entry : outstanding_) delete[] entry.first;
}

jstring FakeJni::string(const std::string& bytes) {
    // A list never moves its elements, so the address given out as a jstring survives later
    // additions.
    strings_.push_back(bytes);
    return reinterpret_cast<jstring>(&strings_.back());
}

std::string FakeJni::bytes(jstring s) { return *reinterpret_cast<std::string*>(s); }

const char* JNICALL FakeJni::GetStringUTFChars(JNIEnv* env, jstring s, jboolean* isCopy) {
    FakeJni& self = Of(env);
    if (!s) {
        self.misuses_.push_back("GetStringUTFChars of a null string");
        return nullptr;
    }
    // The count rises first, so a failAt_ of 0 never matches, and the failing call itself is
    // included in acquired().
    if (++self.acquired_ == self.failAt_) return nullptr;
    const std::string& text = *reinterpret_cast<std::string*>(s);
    char* copy = new char[text.size() + 1];
    std::memcpy(copy, text.c_str(), text.size() + 1);
    self.outstanding_[copy] = s;
    if (isCopy) *isCopy = JNI_TRUE;
    return copy;
}

void JNICALL FakeJni::ReleaseStringUTFChars(JNIEnv* env, jstring s, const char* chars) {
    FakeJni& self = Of(env);
    ++self.released_;
    auto it = self.outstanding_.find(chars);
    if (it == self.outstanding_.end()) {
        self.misuses_.push_back("ReleaseStringUTFChars of bytes not handed out");
        return;
    }
    // A mismatch is recorded but the bytes are still freed, so they do not also show up as
    // outstanding.
    if (it->second != s) self.misuses_.push_back("ReleaseStringUTFChars with another string than they came from");
    delete[] it->first;
    self.outstanding_.erase(it);
}

jstring JNICALL FakeJni::NewStringUTF(JNIEnv* env, const char* utf) {
    FakeJni& self = Of(env);
    ++self.created_;
    if (!utf) {
        self.misuses_.push_back("NewStringUTF of a null pointer");
        return nullptr;
    }
    return self.string(utf);
}

}  // namespace pellam::test
